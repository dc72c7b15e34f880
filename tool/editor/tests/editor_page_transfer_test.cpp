// Page transfers: the requests built per parameter, the progress, the end
// on the first silence, and the refusal of a second transfer.
#include "PageTransfer.h"

#include "Definitions.h"
#include "UserInteraction.h"

#include <gtest/gtest.h>

#include <map>

using namespace kv;
using namespace kv::editor;

namespace {

// One exchange as PageLink saw it, copied at send time so that a test can check place, value and
// kind after the transfer has ended.
struct Request {
    std::string name;
    int point, mark;
    std::string value;
    bool write, paced;
};

// The link: every request answered (the value stored, the flag cleared)
// unless it is the silent one.
class PageLink final : public EditorLink {
public:
    // Must be set before the first read, because answer() stores the reply through it; SetUp does
    // this.
    Definitions* defs = nullptr;
    EditorHost* host = nullptr;
    bool usable = true;
    int mode = 1;
    bool busy = false;
    // 0 silences nothing: a request is recorded before it is answered, so the count compared with
    // this is at least 1.
    int silentAt = 0;  // 1-based request number that gets no reply
    std::vector<Request> requests;
    std::vector<bool> busyDuringWait;
    // Runs inside the wait of every request, so a hook can call back into the transfer while it is
    // still busy.
    std::function<void()> duringWait;

    bool portUsable() const override { return usable; }
    bool programModeChecked() const override { return mode == 1; }
    int runCalMode() const override { return mode; }
    bool linkBusy() const override { return busy; }
    void setLinkBusy(bool on) override { busy = on; }
    std::string instProductName() const override { return {}; }
    bool getallWarned() const override { return false; }
    void setGetallWarned(bool) override {}
    bool noSend() const override { return no_send; }
    void setNoSend(bool on) override { no_send = on; }
    bool no_send = false;
    // The request is recorded before answer() runs, since answer() takes its number from the size
    // of the list and its contents from the last entry.
    ReplyOutcome writeAndWait(const PARAMVALUE& pv, double, const std::string&) override {
        requests.push_back({pv.name, pv.point, pv.mark, pv.value, true, false});
        return answer();
    }
    ReplyOutcome readAndWait(const PARAMVALUE& pv, double) override {
        // The paced mark is worked out from the mode at this moment: mode 1 records a plain read,
        // any other mode a paced one.
        requests.push_back({pv.name, pv.point, pv.mark, "", false, mode != 1});
        return answer();
    }
    void RequestValue(const PARAMVALUE&) override {}
    void PacedRequestValue(const PARAMVALUE&) override {}
    // The wait of the exchange just sent: the reply stored, unless silent.
    ReplyOutcome answer() {
        // Noted before the hook runs, so the hook cannot alter what is recorded about the
        // transfer's own busy flag.
        busyDuringWait.push_back(busy);
        if (duringWait) duringWait();
        // Returning here leaves the stored value as it was, which is how the silence test finds
        // "v3" still in place.
        if (static_cast<int>(requests.size()) == silentAt) return ReplyOutcome::NoReply;
        // Taken after the hook on purpose: a hook that added a request would make the vector grow
        // and could leave an earlier reference dangling.
        const auto& r = requests.back();
        // Only a read changes the definitions. The "got-" prefix tells a fetched value from the
        // "v1" to "v6" put in by SetUp.
        if (!r.write) defs->dc[getdynactlbyname(r.name, defs->dc)].values.set(r.point, r.mark, "got-" + r.name);
        return ReplyOutcome::Accepted;
    }
    void UploadAllParams() override {}
    void UpdateGraphs() override {}
    void SetGauges() override {}
};

// The transfer is declared after the link, the progress list and the counter, so it is destroyed
// before them; it holds a pointer to the link and callbacks that use the others.
class PageTransferTest : public ::testing::Test {
protected:
    Definitions defs;
    EditorFlags flags;
    RecordingEditorHost host;
    ScriptedUserInteraction ui;
    PageLink link;
    std::vector<int> progress;
    int enables = 0;
    std::unique_ptr<PageTransfer> pt;
    std::map<int, std::pair<int, int>> lists;  // idyna -> shown point/mark (0: no list)

    void SetUp() override {
        // Sized before the loop fills entries 1 to 6. Parameters count from 1, so id 4 in a test's
        // page is P004, taken from names[3].
        defs.redimParams(6);
        const char* names[] = {"P001", "P002", "P003", "P004", "P005", "P006"};
        for (int i = 1; i <= 6; ++i) {
            defs.dc[i].name = names[i - 1];
            defs.dc[i].tabname = i == 6 ? "Other" : "Basic";
            defs.dc[i].values.set(1, 1, "v" + std::to_string(i));
        }
        link.defs = &defs;
        link.host = &host;
        pt = std::make_unique<PageTransfer>(PageTransfer::Services{
            defs, flags, host, ui, &link, [this](int p) { progress.push_back(p); }, [this] { ++enables; }});
    }
    // The lists are looked up when the transfer asks, so a test may fill them at any time before
    // the call. An id without an entry gives {0, 0}, no list of either kind.
    PageTransfer::ShownIndexes shown() {
        return [this](int i) {
            auto it = lists.find(i);
            return it == lists.end() ? std::pair<int, int>{0, 0} : it->second;
        };
    }
    // Fits only a test that has run exactly one transfer, because enables must be 1 and is not
    // reset between calls. It also needs at least one progress report, as back() is read
    // unchecked.
    void expectEndState() {
        EXPECT_FALSE(link.busy);
        EXPECT_FALSE(host.param_xfr_in_progress);
        EXPECT_FALSE(flags.page_xfer_active);
        EXPECT_FALSE(pt->running());
        EXPECT_EQ(ui.pointer, 0);
        EXPECT_EQ(progress.back(), 0);
        EXPECT_EQ(enables, 1);
    }
};

TEST_F(PageTransferTest, GettingAPageShowsProgressPerParameterAndEndsComplete) {
    EXPECT_TRUE(pt->RefreshSendPage(false, {1, 2, 3, 4}, shown()));
    // Each answered parameter adds its share, here 100 / 4 = 25, and the closing 0 empties the bar
    // again.
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100, 0}));
    EXPECT_TRUE(host.sawStatus(PageTransfer::kUploading));
    EXPECT_EQ(host.statusMessages.back(), PageTransfer::kComplete);
    ASSERT_EQ(link.requests.size(), 4u);
    for (const auto& r : link.requests) EXPECT_FALSE(r.write || r.paced);  // program mode: plain requests
    for (bool b : link.busyDuringWait) EXPECT_TRUE(b);
    EXPECT_EQ(defs.dc[4].values.get(1, 1), "got-P004");
    expectEndState();
}

TEST_F(PageTransferTest, SilenceAtTheThirdOfFiveStopsWithTwoValuesMoved) {
    // Requests 1 and 2 are answered, the third is recorded and then met with silence, and 4 and 5
    // are never sent. Progress moves only after an answer, so it stops at 40 and drops to 0
    // without showing 60.
    link.silentAt = 3;
    pt->RefreshSendPage(false, {1, 2, 3, 4, 5}, shown());
    EXPECT_EQ(link.requests.size(), 3u);
    EXPECT_EQ(defs.dc[1].values.get(1, 1), "got-P001");
    EXPECT_EQ(defs.dc[2].values.get(1, 1), "got-P002");
    EXPECT_EQ(defs.dc[3].values.get(1, 1), "v3");
    EXPECT_EQ(defs.dc[4].values.get(1, 1), "v4");
    EXPECT_EQ(host.statusMessages.back(), PageTransfer::kNoResponse);
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(progress, (std::vector<int>{20, 40, 0}));
    expectEndState();
}

TEST_F(PageTransferTest, PointsAndMarksComeFromTheListsOrTheRequestedPoint) {
    lists[1] = {2, 5};  // point and mark lists
    lists[2] = {0, 3};  // a mark list only
    lists[3] = {4, 0};  // a point list only
    link.mode = 0;      // run mode: paced requests
    pt->RefreshSendPage(false, {1, 2, 3, 4}, shown());
    ASSERT_EQ(link.requests.size(), 4u);
    // A shown 0 becomes 1 for the point and the mark separately: {0, 3} is sent as {1, 3}, {4, 0}
    // as {4, 1}, and the fourth parameter, without lists, as {1, 1}.
    const std::vector<std::pair<int, int>> want = {{2, 5}, {1, 3}, {4, 1}, {1, 1}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(link.requests[i].point, want[i].first) << i;
        EXPECT_EQ(link.requests[i].mark, want[i].second) << i;
        EXPECT_TRUE(link.requests[i].paced);
    }
    // Point 3 asked for: every parameter with a point list takes it.
    link.requests.clear();
    pt->RefreshSendPage(true, {1, 2, 3, 4}, shown(), 3);
    // The 3 replaces only a point that was not 0: {2, 5} turns into {3, 5} and {4, 0} into {3, 1},
    // while the second and fourth stay at point 1. Marks are untouched.
    const std::vector<std::pair<int, int>> want3 = {{3, 5}, {1, 3}, {3, 1}, {1, 1}};
    ASSERT_EQ(link.requests.size(), 4u);
    for (std::size_t i = 0; i < want3.size(); ++i) {
        EXPECT_EQ(link.requests[i].point, want3[i].first) << i;
        EXPECT_EQ(link.requests[i].mark, want3[i].second) << i;
        EXPECT_TRUE(link.requests[i].write);
    }
    // Depends on the read pass above: P004 uses point 1, mark 1 in both passes, so the value
    // fetched first is the one written now.
    EXPECT_EQ(link.requests[3].value, "got-P004");  // the stored value goes out
    EXPECT_TRUE(host.sawStatus(PageTransfer::kDownloading));
}

TEST_F(PageTransferTest, ASecondTransferDuringAWaitIsRefused) {
    // Starts as true so that the false expected below can come only from the refused call itself.
    bool second = true;
    link.duringWait = [&] {
        // Limited to the first wait, so the second transfer is attempted once, while the first
        // still has a parameter to go.
        if (link.requests.size() == 1) second = pt->RefreshSendPage(true, {1}, shown());
    };
    EXPECT_TRUE(pt->RefreshSendPage(false, {1, 2}, shown()));
    EXPECT_FALSE(second);
    EXPECT_TRUE(host.sawStatus(PageTransfer::kBusy));
    EXPECT_EQ(link.requests.size(), 2u);  // the refused one sent nothing
    // The first transfer still ends as complete, so the refusal neither stopped it nor replaced
    // its final message.
    EXPECT_EQ(host.statusMessages.back(), PageTransfer::kComplete);
}

TEST_F(PageTransferTest, AnEmptyPageOrAClosedPortEndAtOnce) {
    pt->RefreshSendPage(true, {}, shown());
    EXPECT_TRUE(link.requests.empty());
    EXPECT_EQ(host.statusMessages.back(), PageTransfer::kComplete);
    // Port not usable: nothing goes out; the transfer ends as unanswered.
    link.usable = false;
    // Uses the same object as the empty page before it, so it also needs that transfer to have
    // ended; otherwise it would be refused as busy and the last message would differ.
    pt->RefreshSendPage(false, {1, 2}, shown());
    EXPECT_TRUE(link.requests.empty());
    EXPECT_EQ(host.statusMessages.back(), PageTransfer::kNoResponse);
    EXPECT_FALSE(flags.page_xfer_active);
}

} // namespace
