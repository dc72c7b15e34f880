// Product options: the option words, the model tests, the nine application
// steps on the Phase II sample model, the dual-point lists and the
// controller's order of calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "DefinitionsTestSupport.h"
#include "ErrorReporter.h"
#include "ProductOptions.h"
#include "ScriptIniIndex.h"
#include "ScriptReader.h"

using namespace kv;

namespace {

// Loads a sample model in two steps that share one index: NLoadConfigFile fills the index and the
// definition, then ReadScriptLabels uses that index for the page labels. The labels are needed
// because DualPointChanges looks for the one on "Basic Setup".
Definitions loadSample(const std::string& file)
{
    Definitions d;
    ScriptIniIndex ini;
    const std::string path = (kvtest::dataDir() / file).string();
    EXPECT_TRUE(NLoadConfigFile(ini, path, d)) << path;
    ReadScriptLabels(ini, path, d);
    return d;
}

// Loads the model once, on first use, and hands it out as const. Tests copy it before changing
// anything, so no test sees another's changes.
const Definitions& phase2Pristine()
{
    static const Definitions d = loadSample("vqk500p2.cfg");
    return d;
}

// A missing name gives -99, which no test expects as a count, so a misspelt name fails the
// comparison instead of passing as 0.
int16_t pointsOf(const Definitions& d, const std::string& name)
{
    const int i = d.getdynactlbyname(name);
    return i > 0 ? d.dc[i].nr_of_points : int16_t(-99);
}

// Point count of the parameters of a page; -99 when they disagree or none.
int16_t pagePoints(const Definitions& d, const std::string& page)
{
    // -99 means no parameter of the page has been met yet. The first match sets the count and
    // later ones must agree with it; a difference returns -98, so a half-applied change to a page
    // cannot pass.
    int16_t n = -99;
    for (const DynaControl& p : d.dc) {
        // Parameters are matched by their own tabname, not through the page table, so this still
        // works after a test renames an entry in fm.
        if (p.tabname != page) continue;
        if (n == -99) n = p.nr_of_points;
        else if (n != p.nr_of_points) return -98;
    }
    return n;
}

// The result refers into d, so it is valid as long as d lives and its page table is not resized.
const FRAME& page(const Definitions& d, const std::string& name)
{
    const int i = d.getframebyname(name);
    EXPECT_GT(i, 0) << name;
    return d.fm[i];
}

void setValue(Definitions& d, const std::string& name, const std::string& text)
{
    const int i = d.getdynactlbyname(name);
    ASSERT_GT(i, 0) << name;
    // Point 1, mark 1 is the slot that getparamvalue reads when no point or mark is given.
    d.dc[i].values.set(1, 1, text);
}

// Stands in for the editor and records what the controller asks of it, in order. The tests compare
// calls as a whole list, so a new entry in it changes their expected sequences.
class RecordingEditor final : public OptionsEditorView {
public:
    std::vector<std::string> calls;
    // The page the controller takes as selected; it decides whether a not-available notice is due.
    std::string caption = "Basic Setup";
    std::vector<std::pair<int, bool>> labelChanges;
    struct Shown {
        int which, left, top;
    };
    std::vector<Shown> notices;

    void tabProps_Update() override { calls.push_back("tabProps_Update"); }
    void SetGlobalIndexFrame() override { calls.push_back("SetGlobalIndexFrame"); }
    std::string selectedTabCaption() const override { return caption; }
    // Label changes go into a list of their own, so they do not appear in the sequences compared
    // through calls.
    void setPageLabelVisible(int index, bool visible) override { labelChanges.push_back({index, visible}); }
    void hideNotAvailableLabels() override { calls.push_back("hide"); }
    // Reports fixed sizes with a different label width for each notice, so the centring of the two
    // can be told apart.
    bool noticeGeometry(int which, int& fw, int& fh, int& lw) const override
    {
        fw = 800;
        fh = 400;
        lw = which == 1 ? 200 : 180;
        return true;
    }
    void showNotAvailableLabel(int which, int left, int top) override
    {
        calls.push_back("notice" + std::to_string(which));
        notices.push_back({which, left, top});
    }
};

// Stands in for the main window. A test sets online, which the controller reads through isOnline,
// and toolEnabled keeps the last state written.
class FakeShell final : public OptionsShellView {
public:
    bool online = false;
    int toolWrites = 0;
    bool toolEnabled = false;
    bool isOnline() const override { return online; }
    void setModulesAndFeaturesEnabled(bool e) override
    {
        ++toolWrites;
        toolEnabled = e;
    }
};

} // namespace

TEST(OptionWords, HexadecimalTextToSigned16Bit)
{
    struct Case {
        const char* text;
        bool ok;
        int16_t value;
    };
    // One to four hexadecimal digits are read as a signed 16-bit number: "8000" is 32768, less
    // 65536 gives -32768. Outer blanks are allowed; a sign, a prefix, an inner blank or a fifth
    // digit is refused, and the value is then 0.
    const Case cases[] = {
        {"8000", true, -32768}, {"FFFF", true, -1},  {"7fff", true, 32767}, {" 2000 ", true, 0x2000},
        {"0", true, 0},         {"e000", true, int16_t(0xE000)},            {"", false, 0},
        {"   ", false, 0},      {"12345", false, 0}, {"-1", false, 0},      {"G0", false, 0},
        {"&h10", false, 0},     {"1 2", false, 0},   {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // ok starts as the opposite of the expected result, so a function that forgot to write it
        // would fail.
        bool ok = !c.ok;
        EXPECT_EQ(OptionWordFromText(c.text, &ok), c.value) << '"' << c.text << '"';
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
    }
}

TEST(OptionWords, BitsToFlags)
{
    // The second word holds three options in its top bits: 0x8000 dual point, 0x4000 data logging
    // and 0x2000 auxiliary hardware, together 0xE000.
    ProductOptionFlags f = FlagsFromOptionWords(0, int16_t(0xE000));
    EXPECT_TRUE(f.options_known && f.dual_point_operation && f.data_logging && f.auxiliary_hardware);
    // The first word holds the boards: 0x4000 two in and two out, 0x2000 digital inputs, 0x1000
    // analog inputs, 0x0800 analog outputs and 0x0400 the combined board. Their sum is 0x7C00.
    f = FlagsFromOptionWords(int16_t(0x7C00), 0);
    EXPECT_TRUE(f.digital_input_board && f.analog_input_output_board && f.analog_input_board &&
                f.analog_output_board && f.super_input_output_board);
    EXPECT_FALSE(f.dual_point_operation || f.data_logging || f.auxiliary_hardware);
    // These are the complements of 0x7C00 and 0xE000. No option may come from them, yet
    // options_known is set because it records that words were taken, not what they held.
    f = FlagsFromOptionWords(int16_t(0x83FF), int16_t(0x1FFF));  // only bits outside the options
    EXPECT_EQ(f, ProductOptionFlags{.options_known = true});
}

TEST(ModelTests, Phase2AndQuinmark)
{
    struct Case {
        const char* product;
        const char* version;
        bool online;
        const char* display;
        bool expected;
    };
    // On-line, the product name and software version decide and the display name is ignored;
    // off-line, the product name and display name decide and the version is ignored. The product
    // name must match exactly in both cases, trailing blank included. "10.01" fails, so the
    // version test is not a plain "3 or higher".
    const Case cases[] = {
        {"VQK 500", "3.05", true, "", true},
        {"VQK 500", "2.10", true, "Sabrevane VQK500 Phase II", false},
        {"VQK 500", "10.01", true, "", false},
        {"VQK 500", "x3", true, "", false},
        {"VQK 500", "", true, "", false},
        {"VQK 500", "1.00", false, "Sabrevane VQK500 Phase II", true},
        {"VQK 500", "3.05", false, "Sabrevane VQK500", false},
        {"VQK500", "3.05", true, "Sabrevane VQK500 Phase II", false},
        {"VQK 500 ", "3.05", false, "Sabrevane VQK500 Phase II", false},
    };
    for (const Case& c : cases) {
        Definitions d;
        d.product_name = c.product;
        d.software_version = c.version;
        EXPECT_EQ(VQK500Phase2Instrument(d, c.online, c.display), c.expected)
            << c.product << " " << c.version << " " << c.online << " " << c.display;
    }
    // The names are compared exactly: another case or a trailing blank is enough to fail.
    for (const auto& [name, expected] : std::vector<std::pair<std::string, bool>>{
             {"Quinmark 100", true}, {"Quinmark 200", true}, {"quinmark 100", false},
             {"Quinmark 100 ", false}, {"Quinmark 300", false}}) {
        Definitions d;
        d.product_name = name;
        EXPECT_EQ(QuinmarkInstrument(d), expected) << name;
    }
}

TEST(ShowThisFrame, PagesThatNeedAnOption)
{
    // With no option set, a page that still shows is one that needs none. The second argument
    // tells whether the model is the one these rules apply to.
    ProductOptionFlags none;
    EXPECT_FALSE(ShowThisFrame("Data Logging", true, none));
    EXPECT_FALSE(ShowThisFrame("Data Log Monitor", true, none));
    EXPECT_FALSE(ShowThisFrame("mA O/P", true, none));
    EXPECT_TRUE(ShowThisFrame("mA I/P", true, none));
    EXPECT_TRUE(ShowThisFrame("Discrete I/P's", true, none));
    EXPECT_TRUE(ShowThisFrame("Communications", true, none));
    EXPECT_TRUE(ShowThisFrame("mA O/P ", true, none));  // untrimmed comparison
    EXPECT_TRUE(ShowThisFrame("mA O/P", false, none));  // another model shows every page
    ProductOptionFlags logging{.data_logging = true};
    EXPECT_TRUE(ShowThisFrame("Data Log Monitor", true, logging));
    // Any one of the boards with analog outputs is enough to open the page, so each is tried alone
    // through a pointer to its flag.
    for (auto board : {&ProductOptionFlags::analog_input_output_board, &ProductOptionFlags::analog_output_board,
                       &ProductOptionFlags::super_input_output_board}) {
        ProductOptionFlags f;
        f.*board = true;
        EXPECT_TRUE(ShowThisFrame("mA O/P", true, f));
    }
    // A board with inputs alone does not open the output page.
    ProductOptionFlags inputs{.analog_input_board = true};
    EXPECT_FALSE(ShowThisFrame("mA O/P", true, inputs));
}

// The instrument's option words applied to the Phase II sample model.
TEST(Phase2Options, OptionWordsGiveThePages)
{
    struct Case {
        const char* p347;
        const char* p348;
        int16_t p001, comms, discrete, maIn, maInGit, maOut, maOutGit, outs, dataLogGit, sharedXdcr;
        bool mAOutShown;
    };
    // The rows show how the steps combine. With 2000/0000 the auxiliary bit is missing, so the
    // board is dropped and the discrete inputs stay at 8, not 16. With 5000/2000 both analog
    // boards are set: the 4-input step leaves 5 input points where the 2/2 board alone gives 3,
    // while the outputs stay at 2.
    const Case cases[] = {
        // p347  p348    P001 com dis mAI git mAO git outs DL xdcr  mA O/P shown
        {"0000", "8000", 3, 2, 8, 1, 0, 2, 0, 0, 0, 0, false},  // dual point alone
        {"0000", "E000", 3, 3, 8, 1, 0, 2, 0, 0, 1, 0, false},  // dual, logging, auxiliary
        {"0000", "6000", 1, 3, 8, 1, 0, 2, 0, 0, 1, 1, false},  // logging, auxiliary
        {"2000", "2000", 1, 3, 16, 1, 0, 2, 0, 0, 0, 1, false}, // 8 digital inputs
        {"2000", "0000", 1, 2, 8, 1, 0, 2, 0, 0, 0, 1, false},  // board without auxiliary: cleared
        {"1800", "2000", 1, 3, 8, 5, 1, 4, 1, 4, 0, 1, true},   // 4 AI and 4 AO at once
        {"5000", "2000", 1, 3, 8, 5, 1, 2, 1, 2, 0, 1, true},   // 2 AI/2 AO then 4 AI
        {"0400", "2000", 1, 3, 16, 3, 1, 2, 1, 2, 0, 1, true},  // the combined board
        {"4000", "A000", 3, 3, 8, 3, 1, 2, 1, 2, 0, 0, true},   // dual point, 2 AI/2 AO
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.p347) + "/" + c.p348);
        // A fresh copy for each row, since applying the options changes point counts and page
        // settings in place.
        Definitions d = phase2Pristine();
        setValue(d, "P347", c.p347);
        setValue(d, "P348", c.p348);
        FakeShell shell;
        shell.online = true;  // script revision 3.05: Phase II on-line
        RecordingEditor editor;
        ProductOptionsController opts(d);
        // The shell has to be attached before the call. No display name is set here, so the model
        // is recognised by the on-line rule alone.
        opts.setShell(&shell);
        opts.setEditor(&editor);
        // This one call reads both words, sets the flags, applies them to the definition and
        // refreshes the editor; the checks below look at each of these results.
        opts.GetHardwareFeaturesForRaradiz();

        EXPECT_TRUE(opts.flags().options_known);
        // Dual point gives P001 three points and single point gives it one, while shared_xdcr goes
        // the other way: 0 for dual, 1 for single.
        EXPECT_EQ(pointsOf(d, "P001"), c.p001);
        EXPECT_EQ(pagePoints(d, "Communications"), c.comms);
        EXPECT_EQ(page(d, "Communications").gim, c.comms);
        EXPECT_EQ(pagePoints(d, "Discrete I/P's"), c.discrete);
        EXPECT_EQ(page(d, "Discrete I/P's").gim, c.discrete);
        EXPECT_EQ(pagePoints(d, "mA I/P"), c.maIn);
        EXPECT_EQ(page(d, "mA I/P").git, c.maInGit);
        // gim and gic are compared where an analog input board has turned git on; gim then equals
        // the point count, 3 or 5.
        if (c.maInGit) {
            EXPECT_EQ(page(d, "mA I/P").gim, c.maIn);
            EXPECT_EQ(page(d, "mA I/P").gic, "mA I/P #");
        }
        EXPECT_EQ(pagePoints(d, "mA O/P"), c.maOut);
        EXPECT_EQ(page(d, "mA O/P").git, c.maOutGit);
        if (c.maOutGit) {
            EXPECT_EQ(page(d, "mA O/P").gim, c.maOut);
        }
        EXPECT_EQ(d.nr_of_mA_outs, c.outs);
        EXPECT_EQ(page(d, "Data Logging").git, c.dataLogGit);
        EXPECT_EQ(d.shared_xdcr, c.sharedXdcr);
        EXPECT_EQ(opts.ShowThisFrame("mA O/P"), c.mAOutShown);
        EXPECT_EQ(opts.ShowThisFrame("Data Logging"), c.dataLogGit == 1);
        // The editor follows: hide the notices, rebuild, notice, global index.
        ASSERT_GE(editor.calls.size(), 3u);
        // The first two calls and the last are pinned, and not the whole list, because notices
        // come between them when the selected page is not available.
        EXPECT_EQ(editor.calls.front(), "hide");
        EXPECT_EQ(editor.calls[1], "tabProps_Update");
        EXPECT_EQ(editor.calls.back(), "SetGlobalIndexFrame");
        // The "Basic Setup" label shows for single point only.
        ASSERT_EQ(editor.labelChanges.size(), 1u);
        EXPECT_EQ(editor.labelChanges[0], std::make_pair(1, c.sharedXdcr == 1));
    }
}

TEST(Phase2Options, BoardFlagClearedWithoutAuxiliary)
{
    Definitions d = phase2Pristine();
    // The second word is 0, so the board is requested without the auxiliary option.
    ProductOptionFlags f = FlagsFromOptionWords(0x2000, 0);
    ASSERT_TRUE(f.digital_input_board);
    ApplyPhase2Options(d, f);
    // The flags are passed by reference, so the caller sees the board removed and later page
    // checks agree with the pages.
    EXPECT_FALSE(f.digital_input_board);
}

TEST(Phase2Options, MissingPagesSkipTheirStep)
{
    // No "Communications" page: the board flags stay, so the 8-input board
    // still gives 16 inputs without the auxiliary bit.
    {
        Definitions d = phase2Pristine();
        // Renaming the page makes its lookup fail, so the step that depends on it is skipped. The
        // parameters keep their tabname, so pagePoints can still count them.
        d.fm[d.getframebyname("Communications")].name = "Comms";
        ProductOptionFlags f = FlagsFromOptionWords(0x2000, 0);
        ApplyPhase2Options(d, f);
        // Dropping boards without auxiliary hardware belongs to the "Communications" step, so the
        // flag survives when that page is missing.
        EXPECT_TRUE(f.digital_input_board);
        EXPECT_EQ(pagePoints(d, "Discrete I/P's"), 16);
        EXPECT_EQ(pointsOf(d, "P400"), 2);  // untouched
    }
    // No "mA O/P" page with the 4-output board: its step sets nothing, and
    // the last step (an output board is fitted) leaves the count as loaded.
    {
        Definitions d = phase2Pristine();
        d.fm[d.getframebyname("mA O/P")].name = "Outputs";
        // The 4-output board with the auxiliary bit, so the board itself is not dropped.
        ProductOptionFlags f = FlagsFromOptionWords(0x0800, 0x2000);
        ApplyPhase2Options(d, f);
        EXPECT_EQ(d.nr_of_mA_outs, 2);
        EXPECT_EQ(pagePoints(d, "mA O/P"), 2);
    }
    // No "mA O/P" page and no output board: the count still becomes 0.
    {
        Definitions d = phase2Pristine();
        d.fm[d.getframebyname("mA O/P")].name = "Outputs";
        ProductOptionFlags f;
        ApplyPhase2Options(d, f);
        // The last step does not depend on the page: without an output board it sets the count to
        // 0.
        EXPECT_EQ(d.nr_of_mA_outs, 0);
    }
    // No "mA I/P" page with the 2 AI/2 AO board: the outputs still follow.
    {
        Definitions d = phase2Pristine();
        d.fm[d.getframebyname("mA I/P")].name = "Inputs";
        ProductOptionFlags f = FlagsFromOptionWords(0x4000, 0x2000);
        ApplyPhase2Options(d, f);
        // The input step was skipped, so the count stays at 1 and does not become 3, while the
        // output step of the same board still sets 2.
        EXPECT_EQ(pagePoints(d, "mA I/P"), 1);
        EXPECT_EQ(d.nr_of_mA_outs, 2);
    }
}

TEST(Phase2Options, NotHexadecimalCountsZeroAndIsLogged)
{
    Definitions d = phase2Pristine();
    // Neither text is a valid word. Each counts as 0 and is reported, and the options are still
    // applied, so the model ends up in single point.
    setValue(d, "P347", "");
    setValue(d, "P348", "12 4");
    FakeShell shell;
    shell.online = true;
    ProductOptionsController opts(d);
    opts.setShell(&shell);
    opts.flags().dual_point_operation = true;  // an earlier off-line choice
    // The history is shared by the whole program, so it is emptied just before the call to count
    // the entries of this call alone.
    ErrorReporter::clearHistory();
    opts.GetHardwareFeaturesForRaradiz();
    // The words replace the flags as a whole: the earlier dual-point choice is gone, not merged.
    EXPECT_EQ(opts.flags(), ProductOptionFlags{.options_known = true});
    EXPECT_EQ(pointsOf(d, "P001"), 1);
    const auto& h = ErrorReporter::history();
    // One entry for each unreadable word, P347 before P348; the second quotes the offending text.
    ASSERT_EQ(h.size(), 2u);
    EXPECT_NE(h[0].find("P347"), std::string::npos);
    EXPECT_NE(h[1].find("\"12 4\""), std::string::npos);
}

TEST(DualPoint, SwitchAndBackOnPhase2)
{
    Definitions d = phase2Pristine();
    ASSERT_EQ(pointsOf(d, "P001"), 1);
    ASSERT_EQ(pointsOf(d, "P618"), 1);
    // Each pair holds the expected counts of P001 and P618. P001 moves between 3 and 1, but P618
    // goes from its loaded 1 to 2 at the first switch and stays there, so switching back does not
    // restore every loaded count.
    const std::vector<std::pair<bool, std::pair<int, int>>> steps = {
        {true, {3, 2}}, {false, {1, 2}}, {true, {3, 2}}, {false, {1, 2}}};
    for (const auto& [dual, expected] : steps) {
        // The function changes the definition but returns the label to show or hide; acting on the
        // editor is left to the caller.
        const BasicSetupLabel l = DualPointChanges(d, dual);
        EXPECT_EQ(pointsOf(d, "P001"), expected.first);
        EXPECT_EQ(pointsOf(d, "P618"), expected.second);
        EXPECT_EQ(pointsOf(d, "P007"), 3);
        EXPECT_EQ(pointsOf(d, "P002"), dual ? 2 : 1);
        EXPECT_EQ(d.shared_xdcr, dual ? 0 : 1);
        EXPECT_EQ(l.index, 1);
        EXPECT_EQ(l.visible, !dual);
    }
    // A name the definition lacks is skipped; DualPointChg says so.
    EXPECT_FALSE(DualPointChg(d, "P998", 2));
    Definitions lacking = phase2Pristine();
    // The row number is taken before the rename, because the lookup would no longer find the row
    // afterwards.
    const int p618 = lacking.getdynactlbyname("P618");
    lacking.dc[p618].name = "X618";
    DualPointChanges(lacking, true);
    // The entry without a matching parameter is passed over and the rest of the list is still
    // applied, as P001 shows.
    EXPECT_EQ(lacking.dc[p618].nr_of_points, 1);
    EXPECT_EQ(pointsOf(lacking, "P001"), 3);
    // Blanks around the name are ignored, and the given count is written as it stands.
    EXPECT_TRUE(DualPointChg(d, " P001 ", 2));
    EXPECT_EQ(pointsOf(d, "P001"), 2);
}

TEST(DualPoint, NoBasicSetupLabel)
{
    Definitions d = phase2Pristine();
    // With no label on "Basic Setup" the returned index is 0, the value for nothing to show or
    // hide.
    for (LABELINFO& l : d.labels) l.frame_name = "Other";
    EXPECT_EQ(DualPointChanges(d, true).index, 0);
}

TEST(DualPoint, ListCounts)
{
    const auto& p2 = Phase2DualPointList();
    const auto& q = QuinmarkDualPointList();
    // The single-point count is one lower than the dual-point count, so one entry takes no part in
    // the switch back. SwitchAndBackOnPhase2 sees this on P618.
    EXPECT_EQ(DualPointListCount(p2, false), 127);
    EXPECT_EQ(DualPointListCount(p2, true), 128);
    EXPECT_EQ(DualPointListCount(q, false), 121);
    EXPECT_EQ(DualPointListCount(q, true), 121);
    // A set drops duplicates, so equal sizes below prove that each name is listed once. It is also
    // sorted, which set_difference and includes require.
    auto names = [](const std::vector<DualPointEntry>& l) {
        std::set<std::string> s;
        for (const auto& e : l) s.insert(e.name);
        return s;
    };
    const auto p2Names = names(p2), qNames = names(q);
    EXPECT_EQ(p2Names.size(), p2.size());  // no name twice
    EXPECT_EQ(qNames.size(), q.size());
    std::vector<std::string> onlyPhase2;
    std::set_difference(p2Names.begin(), p2Names.end(), qNames.begin(), qNames.end(),
                        std::back_inserter(onlyPhase2));
    // These seven names account for the whole difference between the lists: 128 - 7 = 121.
    EXPECT_EQ(onlyPhase2, (std::vector<std::string>{"P324", "P325", "P326", "P327", "P609", "P612", "P618"}));
    EXPECT_TRUE(std::includes(p2Names.begin(), p2Names.end(), qNames.begin(), qNames.end()));
    // The search result is dereferenced directly, so the name asked for must be in the list.
    auto entry = [](const std::vector<DualPointEntry>& l, const std::string& n) {
        return *std::find_if(l.begin(), l.end(), [&](const DualPointEntry& e) { return n == e.name; });
    };
    // The two lists disagree on these parameters: dual point gives 3 in the first and 2 in the
    // second, where single point returns them to 3. Code that used the wrong list would show up
    // here.
    for (const char* n : {"P007", "P071", "P072"}) {
        EXPECT_EQ(entry(p2, n).dual, 3) << n;
        EXPECT_EQ(entry(q, n).dual, 2) << n;
        EXPECT_EQ(entry(q, n).single, 3) << n;
    }
}

TEST(Quinmark, P348SelectsDualPoint)
{
    const Definitions pristine = loadSample("quin100.cfg");
    struct Case {
        const char* p348;
        bool dual;
        int16_t p007;
    };
    // 8000 has just the dual-point bit and 7FFF has every bit but that one, so the other bits must
    // not matter. Empty and unreadable text count as 0 and therefore give single point.
    for (const Case& c : {Case{"8000", true, 2}, Case{"7FFF", false, 3}, Case{"", false, 3}, Case{"zz", false, 3}}) {
        SCOPED_TRACE(c.p348);
        Definitions d = pristine;
        setValue(d, "P348", c.p348);
        RecordingEditor editor;
        ProductOptionsController opts(d);
        opts.setEditor(&editor);
        opts.GetQuinHardwareFeaturesForRaradiz();
        EXPECT_TRUE(opts.flags().options_known);
        EXPECT_EQ(opts.flags().dual_point_operation, c.dual);
        EXPECT_EQ(pointsOf(d, "P007"), c.p007);
        EXPECT_EQ(pointsOf(d, "P001"), c.dual ? 3 : 1);
        EXPECT_EQ(d.shared_xdcr, c.dual ? 0 : 1);
        EXPECT_EQ(editor.labelChanges, (std::vector<std::pair<int, bool>>{{1, !c.dual}}));
        // Unlike the sequence for the other model, there is no hiding of notices and no notice
        // here, just the rebuild and the global index.
        EXPECT_EQ(editor.calls, (std::vector<std::string>{"tabProps_Update", "SetGlobalIndexFrame"}));
    }
}

namespace {
// Stands in for the features dialog: it keeps the flags it was handed and answers with flags
// chosen by the test, so both directions can be checked.
class FakeFeaturesDialog final : public FeaturesDialogRunner {
public:
    ProductOptionFlags seen;
    ProductOptionFlags answer;
    int runs = 0;
    void runFeaturesDialog(ProductOptionFlags& f) override
    {
        ++runs;
        // The incoming flags must be copied before the answer overwrites them.
        seen = f;
        f = answer;
    }
};
// Stands in for the other dialog. With confirm false it leaves the flags alone, as closing the
// real one does.
class FakeQuinDialog final : public QuinmarkDialogRunner {
public:
    bool confirm = true;
    bool dual = false;
    void runQuinmarkDialog(ProductOptionFlags& f) override
    {
        // The second argument is the on-line choice; false means the dual setting is taken from
        // the dialog.
        if (confirm) ApplyQuinmarkChoice(f, false, dual);
    }
};
} // namespace

TEST(Controller, FeaturesDialogAtStartUp)
{
    Definitions d = phase2Pristine();
    FakeShell shell;
    RecordingEditor editor;
    // The selected page needs an output board, which the answer below does not include, so the
    // controller has to show its notice.
    editor.caption = "mA O/P";
    FakeFeaturesDialog dialog;
    dialog.answer = FlagsFromFeaturesChoice({.dualPoint = true, .auxiliary = true, .board = kBoardAnalogInput});
    ProductOptionsController opts(d);
    opts.setShell(&shell);
    opts.setEditor(&editor);
    opts.setFeaturesDialog(&dialog);

    // Another model chosen at start-up: nothing at all.
    opts.setProductDisplayName("Quinmark 200");
    opts.ShowFeaturesForRaradizForm();
    EXPECT_EQ(dialog.runs, 0);
    EXPECT_TRUE(editor.calls.empty());

    opts.setProductDisplayName("Sabrevane VQK500 Phase II");
    // Set beforehand so that the test can see the controller reset it before the dialog opens.
    opts.flags().options_known = true;
    opts.ShowFeaturesForRaradizForm();
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_FALSE(dialog.seen.options_known);  // cleared before the dialog
    EXPECT_EQ(pointsOf(d, "P001"), 3);
    // The answer contains the 4-input board, which gives 5 input points and no outputs.
    EXPECT_EQ(pagePoints(d, "mA I/P"), 5);
    EXPECT_EQ(d.nr_of_mA_outs, 0);
    // "mA O/P" is selected and no output board: the notice is shown, centred.
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"hide", "tabProps_Update", "notice1", "notice2",
                                                      "SetGlobalIndexFrame"}));
    ASSERT_EQ(editor.notices.size(), 2u);
    // Each notice is centred by its own width: (800-200)/2 = 300 for the first and (800-180)/2 =
    // 310 for the second, which is also placed lower.
    EXPECT_EQ(editor.notices[0].left, 300);
    EXPECT_EQ(editor.notices[0].top, 100);
    EXPECT_EQ(editor.notices[1].left, 310);
    EXPECT_EQ(editor.notices[1].top, 160);

    // A page the options allow gets no notice.
    editor.calls.clear();
    editor.caption = "mA I/P";
    opts.ShowNotAvailableMessage();
    // For an allowed page this call does nothing, not even hide earlier notices; the hiding
    // belongs to the longer sequence above.
    EXPECT_TRUE(editor.calls.empty());
}

TEST(Controller, ToolEnabledExactlyOffline)
{
    Definitions d = phase2Pristine();
    FakeShell shell;
    ProductOptionsController opts(d);
    opts.setShell(&shell);
    // Goes off-line, on-line and off-line again, so enabling the tool after it was disabled is
    // checked too.
    for (bool online : {false, true, false}) {
        shell.online = online;
        opts.SetToolBarModulesAndFeatures();
        EXPECT_EQ(shell.toolEnabled, !online);
    }
    // Without a shell nothing happens and nothing breaks.
    ProductOptionsController bare(d);
    bare.SetToolBarModulesAndFeatures();
}

TEST(Controller, OtherModelsUntouched)
{
    Definitions d = loadSample("quin200.cfg");
    const Definitions before = d;
    ProductOptionsController opts(d);
    opts.setProductDisplayName("Quinmark 200");
    // Every option bit is set, so if the features were applied to this model at all, the
    // comparison with the earlier copy would fail.
    opts.flags() = FlagsFromOptionWords(0x7C00, int16_t(0xE000));
    opts.SetFeaturesForRaradiz();
    opts.ShowNotAvailableMessage();
    EXPECT_TRUE(d.sameDefinition(before));
    // The page shows because the option rules do not apply to this model, whatever its flags say.
    EXPECT_TRUE(opts.ShowThisFrame("mA O/P"));
}

TEST(Controller, QuinmarkDialogAtStartUp)
{
    const Definitions pristine = loadSample("quin200.cfg");
    // With confirm false the flags keep their defaults, so the model is set to single point and
    // P007 has 3 points, not 2.
    for (bool confirm : {true, false}) {
        Definitions d = pristine;
        FakeQuinDialog dialog;
        dialog.confirm = confirm;
        dialog.dual = true;
        RecordingEditor editor;
        ProductOptionsController opts(d);
        opts.setQuinmarkDialog(&dialog);
        opts.setEditor(&editor);
        opts.ShowQuinFeaturesForRaradizForm();
        EXPECT_EQ(opts.flags().dual_point_operation, confirm);
        EXPECT_EQ(pointsOf(d, "P007"), confirm ? 2 : 3);
        // The options are applied and the editor is refreshed in both cases, also when the dialog
        // was left without confirming.
        EXPECT_EQ(editor.calls, (std::vector<std::string>{"tabProps_Update", "SetGlobalIndexFrame"}));
    }
}

TEST(DialogChoices, FeaturesChoiceToFlags)
{
    // First OK of a new dialog: off-line, nothing ticked.
    EXPECT_EQ(FlagsFromFeaturesChoice({}), ProductOptionFlags{.options_known = true});
    // On-line choice clears everything, ticks or not.
    EXPECT_EQ(FlagsFromFeaturesChoice({.online = true, .dualPoint = true, .dataLogging = true, .auxiliary = true,
                                       .board = kBoardSuperInOut}),
              ProductOptionFlags{});
    // A selected board without auxiliary hardware sets no board.
    EXPECT_EQ(FlagsFromFeaturesChoice({.board = kBoardDigitalInput}), ProductOptionFlags{.options_known = true});
    // Auxiliary without a board.
    EXPECT_EQ(FlagsFromFeaturesChoice({.auxiliary = true}),
              (ProductOptionFlags{.options_known = true, .auxiliary_hardware = true}));
    // Pairs each board number with the one flag it must set. Comparing whole flag sets below also
    // catches a number that sets a second board.
    const std::pair<int, bool ProductOptionFlags::*> boards[] = {
        {kBoardDigitalInput, &ProductOptionFlags::digital_input_board},
        {kBoardAnalogInOut, &ProductOptionFlags::analog_input_output_board},
        {kBoardAnalogInput, &ProductOptionFlags::analog_input_board},
        {kBoardAnalogOutput, &ProductOptionFlags::analog_output_board},
        {kBoardSuperInOut, &ProductOptionFlags::super_input_output_board}};
    for (const auto& [board, member] : boards) {
        ProductOptionFlags expected{.options_known = true, .dual_point_operation = true, .auxiliary_hardware = true};
        expected.*member = true;
        EXPECT_EQ(FlagsFromFeaturesChoice({.dualPoint = true, .auxiliary = true, .board = board}), expected) << board;
    }
    // data_logging has no control in this dialog, so it must survive, while the on-line choice
    // clears options_known and the dual flag even though dual is passed as true.
    ProductOptionFlags q{.options_known = true, .dual_point_operation = true, .data_logging = true};
    ApplyQuinmarkChoice(q, true, true);
    EXPECT_EQ(q, ProductOptionFlags{.data_logging = true});
}
