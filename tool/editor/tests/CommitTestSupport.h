#pragma once
// A small level model written as a definition script, its transducer file,
// and a link that answers writes as the test says.
#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EditorLink.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"

namespace kv::editor::test {

inline void writeCommitModel(const std::filesystem::path& dir, const std::string& productType = "LEVEL",
                             const std::string& productName = "Testmodel") {
    struct P {
        const char* name;
        const char* page;
        int type, points, marks;
        const char* extra;  // further key lines
    };
    // The rows cover different entry formats: 0 for plain numbers, 3 with a list of allowed texts,
    // 5 for read only, 7 for digits and 8 for digits or "P". "P006" and "P007" have two points,
    // and "P999" has three. The "Other" page holds two parameters, so tests can work with one that
    // is not on the first page.
    const P params[] = {
        {"P001", "Basic Setup", 2, 1, 1, "nr_of_options=2\r\noption1=Level\r\nvalue1=1\r\noption2=Distance\r\nvalue2=3\r\n"},
        {"P004", "Basic Setup", 2, 1, 1, "nr_of_options=2\r\noption1=BNV-3\r\nvalue1=100\r\noption2=BNV-6\r\nvalue2=101\r\n"},
        {"P005", "Basic Setup", 2, 1, 1,
         "refresh_all=1\r\nnr_of_options=5\r\noption1=m\r\nvalue1=1\r\noption2=cm\r\nvalue2=2\r\noption3=mm\r\n"
         "value3=3\r\noption4=ft\r\nvalue4=4\r\noption5=in\r\nvalue5=5\r\n"},
        {"P006", "Basic Setup", 1, 2, 1, "units=m\r\nvalidation_type=0\r\nvalues=0 60\r\n"},
        {"P007", "Basic Setup", 1, 2, 1, "units=m\r\nvalidation_type=0\r\nvalues=0 60\r\n"},
        {"P010", "Basic Setup", 1, 1, 1, "units=m/S\r\nvalidation_type=0\r\nvalues=0 10\r\n"},
        {"P011", "Basic Setup", 1, 1, 1, "units=t\r\nvalidation_type=0\r\n"},
        {"P020", "Basic Setup", 1, 1, 1, "validation_type=3\r\nvalidation_string=ON,OFF\r\n"},
        {"P030", "Basic Setup", 1, 1, 1, "refresh_all=1\r\nvalidation_type=7\r\nvalues=0 100\r\n"},
        {"P040", "Basic Setup", 1, 1, 1, "validation_type=5\r\n"},
        {"P050", "Basic Setup", 1, 1, 1, "validation_type=8\r\n"},
        {"P999", "Basic Setup", 1, 3, 1, "validation_type=1\r\nno_checkbox=1\r\n"},
        {"P100", "Other", 1, 1, 1, "validation_type=0\r\n"},
        {"P101", "Other", 2, 1, 1, "nr_of_options=2\r\noption1=Off\r\nvalue1=0\r\noption2=On\r\nvalue2=1\r\n"},
    };
    // Binary mode keeps the written "\r\n" as it is; in text mode Windows would turn it into
    // "\r\r\n".
    std::ofstream f(dir / "model.cfg", std::ios::binary);
    f << "[Info]\r\nproduct_name=" << productName << "\r\nsoftware_version=1.00\r\nboot_version=1.00\r\n"
      << "product_type=" << productType << "\r\nnr_of_points=2\r\nnr_of_frames=2\r\nnr_of_params="
      << std::size(params) << "\r\n\r\n[Frames]\r\nfrm1=Basic Setup\r\ngit1=0\r\nfrm2=Other\r\ngit2=0\r\n\r\n[Params]\r\n";
    for (std::size_t i = 0; i < std::size(params); ++i) f << "prm" << i + 1 << "=" << params[i].name << "\r\n";
    int top = 120;
    for (const auto& p : params) {
        f << "\r\n[" << p.name << "]\r\ntype=" << p.type << "\r\nnr_of_points=" << p.points
          << "\r\nnr_of_marks=" << p.marks << "\r\nleft=120\r\ntop=" << top << "\r\ndescription=Param " << p.name
          << "\r\ntabname=" << p.page << "\r\n" << p.extra;
        // Each parameter gets its own position: the first is at 120, the second at 480 and the
        // last of the fourteen at 4800.
        top += 360;
    }
    f.close();
    std::ofstream t(dir / "trnsduc.cfg", std::ios::binary);
    // The section names equal the option texts of "P004", because the limits are looked up by the
    // text shown there. Both maxima are in metres before scaling by the units code.
    t << "[BNV-3]\r\nmax=10\r\nblank=0.3\r\n[BNV-6]\r\nmax=15\r\nblank=0.3\r\n";
}

// Answers each write at the end of its wait, as the test sets it.
class FakeEditorLink final : public EditorLink {
public:
    // Accept answers for the mark written, Silent gives no answer after the wait, and OtherMark
    // answers for the mark after it.
    enum class Reply { Accept, Silent, OtherMark };
    frmParams* w = nullptr;
    EditorHost* host = nullptr;
    // Tests set these directly and the overrides below hand them back. Of the four, writeAndWait
    // itself looks only at refuseSend; the others matter only to callers that ask.
    bool usable = true, programMode = true, busy = false, refuseSend = false;
    int mode = 1;
    bool getall = false;
    Reply reply = Reply::Accept;
    std::string replyValue;  // empty: the value written
    std::vector<PARAMVALUE> writes;
    std::vector<double> waits;
    int uploads = 0;
    std::function<void()> duringWait;

    bool portUsable() const override { return usable; }
    bool programModeChecked() const override { return programMode; }
    int runCalMode() const override { return mode; }
    bool linkBusy() const override { return busy; }
    void setLinkBusy(bool on) override { busy = on; }
    std::string instProductName() const override { return {}; }
    bool getallWarned() const override { return getall; }
    void setGetallWarned(bool on) override { getall = on; }
    bool noSend() const override { return no_send; }
    void setNoSend(bool on) override { no_send = on; }
    bool no_send = false;
    // The link's exchange: the write, the wait (duringWait runs in it), the
    // reply shown by the window, whose verdict is the outcome.
    ReplyOutcome writeAndWait(const PARAMVALUE& pv, double secs, const std::string& sentStatus) override {
        // A refused send is not recorded, so writes and waits stay as they were and duringWait
        // does not run.
        if (refuseSend) return ReplyOutcome::NotSent;
        writes.push_back(pv);
        // The transfer flag is set around the wait, so code in duringWait sees the window as it is
        // in the middle of an exchange. It is cleared before the reply is handled, and also when
        // there is none.
        if (host) host->setParamXfrInProgress(true);
        if (host && !sentStatus.empty()) host->UpdateStatusMsg(sentStatus);
        waits.push_back(secs);
        if (duringWait) duringWait();
        if (host) host->setParamXfrInProgress(false);
        if (reply == Reply::Silent) return ReplyOutcome::NoReply;
        Definitions& defs = w->defs();
        const int i = getdynactlbyname(pv.name, defs.dc);
        // A point or mark of zero or less stands for the first one, as the value table counts from
        // 1.
        const int point = pv.point > 0 ? pv.point : 1;
        int mark = pv.mark > 0 ? pv.mark : 1;
        if (reply == Reply::OtherMark) mark += 1;
        // The reply is stored before the control is updated, so that the window finds the new
        // value in the definitions. "P999" is left out: its control is updated without a change to
        // its stored value.
        if (trimBlanks(pv.name) != "P999")
            defs.dc[i].values.set(point, mark, replyValue.empty() ? pv.value : replyValue);
        w->values().UpdateControl(i, point, mark);
        // The verdict is read only after UpdateControl, since the outcome depends on the flag as
        // it stands once the reply has been shown.
        return w->flags().change_rejected ? ReplyOutcome::Refused : ReplyOutcome::Accepted;
    }
    // Reads are never answered and the value requests do nothing, so only writes can bring in new
    // values. Full uploads are merely counted.
    ReplyOutcome readAndWait(const PARAMVALUE&, double) override { return ReplyOutcome::NoReply; }
    void RequestValue(const PARAMVALUE&) override {}
    void PacedRequestValue(const PARAMVALUE&) override {}
    void UploadAllParams() override { ++uploads; }
    void UpdateGraphs() override {}
    void SetGauges() override {}
};

} // namespace kv::editor::test
