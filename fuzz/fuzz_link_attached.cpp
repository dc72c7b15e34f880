// The service link's receive path with the program's windows attached: the
// real parameter editor (its reply display and on-line commits through the
// editor's link bridge), the Communication Monitor log and the echo profile
// (its parser takes the bytes of a measurement). The input is the timeline of
// LinkTimeline.h. Commands, each with an argument byte a: an auto-refresh tick
// of the editor (two parameters ticked), a value typed into the editor and
// committed on-line, a measurement requested by the echo window (the request
// form and the shot from a), a value read for the editor's page without a
// wait, a value written and its reply awaited. Checked: the invariants of
// LinkTimeline.h; a measurement request goes out whole in the form the model
// asks for.
#include "LinkTimeline.h"

#include <CommitTestSupport.h>
#include <EchoProcessing.h>
#include <EchoProfiles.h>
#include <EditorLinkBridge.h>
#include <views/EditorWindow.h>
#include <views/PageControls.h>
#include <views/ValueDisplay.h>
#include <ParamCommit.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <memory>

using namespace kv;
using namespace kv::fuzz;
using namespace kv::editor;
using namespace kv::echo;

namespace {

const char* const kNames[] = {"P001", "P005", "P006", "P010", "P020", "P030", "P999", "P101"};

// The editor's link for the run: the editor is built once and keeps the
// link it was given, so this one passes each call on to the bridge of the
// run's link (none between runs: the port is not usable).
class RunLink final : public EditorLink {
public:
    EditorLink* run = nullptr;
    bool portUsable() const override { return run && run->portUsable(); }
    bool programModeChecked() const override { return run && run->programModeChecked(); }
    int runCalMode() const override { return run ? run->runCalMode() : -1; }
    bool linkBusy() const override { return run && run->linkBusy(); }
    void setLinkBusy(bool on) override { if (run) run->setLinkBusy(on); }
    std::string instProductName() const override { return run ? run->instProductName() : std::string(); }
    bool getallWarned() const override { return run && run->getallWarned(); }
    void setGetallWarned(bool on) override { if (run) run->setGetallWarned(on); }
    bool noSend() const override { return run && run->noSend(); }
    void setNoSend(bool on) override { if (run) run->setNoSend(on); }
    ReplyOutcome writeAndWait(const PARAMVALUE& pv, double limitSecs, const std::string& sentStatus) override {
        return run ? run->writeAndWait(pv, limitSecs, sentStatus) : ReplyOutcome::NotSent;
    }
    ReplyOutcome readAndWait(const PARAMVALUE& pv, double limitSecs) override {
        return run ? run->readAndWait(pv, limitSecs) : ReplyOutcome::NotSent;
    }
    void RequestValue(const PARAMVALUE& pv) override { if (run) run->RequestValue(pv); }
    void PacedRequestValue(const PARAMVALUE& pv) override { if (run) run->PacedRequestValue(pv); }
    void UploadAllParams() override { if (run) run->UploadAllParams(); }
    void UpdateGraphs() override { if (run) run->UpdateGraphs(); }
    void SetGauges() override { if (run) run->SetGauges(); }
};

// The windows, built once: building the editor reads its model script and
// makes its widgets; the echo state holds ten reference profiles. Each run
// gets the state back as built.
struct Windows {
    LinkTimeline::Shared shared;
    Definitions defs, pristine;
    EditorFlags flags;
    ServiceLink* link = nullptr;  // the link of the run
    // The editor host outlives every run's link: it writes the shared
    // state's transfer group through flags of its own over that group.
    TransferFlags transfers{shared.st.transfer};
    std::unique_ptr<LinkEditorHost> host;
    RunLink runLink;
    std::unique_ptr<frmParams> editor;
    std::unique_ptr<ReplyDisplay> replies;
    EchoProfiles echo{shared.st, defs};
    // What the link and a measurement may change in the echo state.
    struct EchoState {
        TVelmoraFile cur_profile;
        PROFILEBLOCK raw, tvt, pecho;
        AmplitudeState amp;
        USERINFO user_info;
        TIMEDMEASUREINFO tminfo;
        bool new_profile = false;
        TimedSetupValues timed_setup;
        ReadingValues reading;
    } echoPristine;

    Windows()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_link_attached";
        static char* argv[] = {name, nullptr};
        static QApplication app(argc, argv);
        const std::filesystem::path dir = WorkFolder() / "model";
        std::filesystem::create_directories(dir);
        editor::test::writeCommitModel(dir, "LEVEL");
        defs.decsep.win_dec_separator = ".";
        host = std::make_unique<LinkEditorHost>(
            shared.st, transfers, shared.tools,
            LinkEditorHost::ShellHooks{[this](const std::string& m) {
                                           if (link) link->indicators().UpdateStatusMsg(m);
                                       },
                                       [] { return false; }, {}, {}, {}});
        frmParams::Context ctx{defs, flags, *host, shared.ui, "model.cfg", "Testmodel", "model.hlp", {}, {}, dir,
                               nullptr, &runLink, nullptr};
        editor = std::make_unique<frmParams>(std::move(ctx));
        KV_FUZZ_CHECK(editor->load());
        editor->values().setCurUnits("m");
        for (const char* n : {"P006", "P030"}) {
            const DynaControl& d = defs.dc[index(n)];
            editor->controls().chkAuto(d.chkAuto)->setChecked(true);
            editor->values().chkAuto_Click(d.chkAuto);
        }
        replies = std::make_unique<ReplyDisplay>(defs, flags, editor->values());
        IndexNames(defs);
        pristine = defs;
        echo.InitEncryptArray();
        echo.now = [] { return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)); };
        echoPristine = {echo.cur_profile, echo.raw,    echo.tvt,         echo.pecho,  echo.amp,
                        echo.user_info,   echo.tminfo, echo.new_profile, echo.timed_setup, echo.reading};
    }

    int index(const char* n) const { return getdynactlbyname(n, defs.dc); }

    void reset()
    {
        shared.reset();
        defs = pristine;
        const EchoState& e = echoPristine;
        echo.cur_profile = e.cur_profile;
        echo.raw = e.raw;
        echo.tvt = e.tvt;
        echo.pecho = e.pecho;
        echo.amp = e.amp;
        echo.user_info = e.user_info;
        echo.tminfo = e.tminfo;
        echo.new_profile = e.new_profile;
        echo.timed_setup = e.timed_setup;
        echo.reading = e.reading;
    }
};

PARAMVALUE request(uint8_t a)
{
    PARAMVALUE pv;
    pv.name = kNames[a % 8];
    pv.point = static_cast<std::int16_t>(1 + (a >> 3) % 2);
    pv.mark = 1;
    pv.value = (a & 0x80) ? "1,5" : "1.5";
    return pv;
}

// Texts a user might type into a value box.
std::string typed(uint8_t a)
{
    static const char* const texts[] = {"1", "2.5", "ON", "OFF", "-3", "1e9", "abc", "", "60", "0.001", "3,5", "m"};
    return texts[a % std::size(texts)];
}

Windows* windows = nullptr;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The windows are built, and every command run once, before the first run:
// what the system's font configuration keeps for the life of the process
// (loaded when a widget first shows text) is no leak of a run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    windows = new Windows;
    const uint8_t warmUp[] = {0, 1, 0xC0, 0, 0xC1, 0, 0xC1, 0x12, 0xC2, 1, 0xC3, 0, 0xC4, 0, 0xFF};
    LLVMFuzzerTestOneInput(warmUp, sizeof warmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    Windows& w = *windows;
    w.reset();
    LinkTimeline rig(w.defs, data, size, &w.shared);
    ServiceLink& link = rig.link();
    w.link = &link;
    LinkEditorLink editorLink(link);
    w.runLink.run = &editorLink;
    link.setEditor(w.replies.get());
    w.echo.attachLink(link);

    rig.setCommand(5, [&](int command, uint8_t a) {
        switch (command) {
        case 0: w.editor->RefreshTimer_Timer(); break;
        case 1: {
            const int i = w.index(kNames[a % 8]);
            const int k = w.defs.dc[i].txtValue;
            if (QLineEdit* box = w.editor->controls().txtValue(k)) {
                w.editor->values().setTag(kTxtValue, k, box->text().toStdString());
                box->setText(QString::fromStdString(typed(a >> 3)));
                w.editor->commit().ProcessTextChange(k, i);
            }
            break;
        }
        case 2: {
            w.defs.measure = static_cast<std::int16_t>(a % 4);
            const std::int16_t point = static_cast<std::int16_t>(1 + (a >> 2) % 10);
            const std::string shot(1, "SNLI"[(a >> 6) % 4]);
            // The request is built after the wait for the wire, where a
            // nested command may have set another product: the form of
            // this point and shot for any product is the request asked for.
            for (std::int16_t product = 1; product <= 3; ++product) {
                std::string form;
                if (BuildMeasureCommandString(form, point, shot, product)) rig.allowRequest(form);
            }
            w.echo.GetEcho(point, shot);
            break;
        }
        case 3: link.RequestValue(request(a), (a & 0x40) ? LinkWire::Asker::Periodic : LinkWire::Asker::User); break;
        case 4: link.wire().writeAndWait(request(a), 3.0, LinkWire::Asker::User); break;
        }
    });
    rig.start();
    rig.run();

    w.runLink.run = nullptr;
    w.link = nullptr;
    return 0;
}
