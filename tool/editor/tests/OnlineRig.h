/*
 * Runs the real editor window and link against a simulated instrument in one process. Bytes
 * written to the fake port are fed to the simulator, its output waits in pieces, and the event
 * pump moves it back to the port and has the link read it. The constructor connects all this
 * before it opens the port, and the destructor takes it down in the opposite direction. Hook calls
 * from the window and the link are kept in plain members for tests to inspect.
 */
#pragma once
// The editor window on the link rig through its link bridge, against the
// instrument simulator in process: a fake port, the fake clock, the model of
// CommitTestSupport.h. What the shell's hooks receive is recorded.
#include <QLineEdit>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommitTestSupport.h"
#include "EditorLinkBridge.h"
#include "InstrumentSim.h"
#include "LinkRig.h"
#include "TempFolder.h"
#include "views/EditorWindow.h"
#include "views/PageControls.h"
#include "views/ValueDisplay.h"

namespace kv::editor::test {

struct Rig : kv::test::LinkRig {
    kvtest::TempFolder tmp;
    std::filesystem::path dir;
    FakeSerialPort port;
    FakeClock clock{10};
    EventPump pump{clock};
    std::unique_ptr<LinkEditorHost> editorHost;
    std::unique_ptr<LinkEditorLink> editorLink;
    EditorFlags flags;
    std::unique_ptr<frmParams> w;
    std::unique_ptr<ReplyDisplay> replies;
    kv::sim::InstrumentSim sim;
    // Simulator output not yet delivered, oldest first.
    std::deque<std::string> pieces;
    // What the shell's hooks were given.
    int uploads = 0;
    int gauges = 0;
    bool appClosing = false;
    std::string caption;
    std::vector<std::string> helpFiles;
    std::vector<int> helpContexts;

    explicit Rig(const std::string& type = "LEVEL") {
        dir = tmp.path();
        // The files must exist before the window loads them, and the simulator later reads the
        // same model.cfg, so both sides agree on the parameters.
        test::writeCommitModel(dir, type);
        defs.decsep.win_dec_separator = ".";
        wire(port, pump);
        editorHost = std::make_unique<LinkEditorHost>(
            *link, LinkEditorHost::ShellHooks{[this](const std::string& m) { link->indicators().UpdateStatusMsg(m); },
                                       [this] { return appClosing; },
                                       [this](const std::string& c) { caption = c; },
                                       [this](const std::string& f) { helpFiles.push_back(f); },
                                       [this](int context) { helpContexts.push_back(context); }});
        editorLink = std::make_unique<LinkEditorLink>(
            *link, LinkEditorLink::Hooks{[this] { ++uploads; }, {}, [this] { ++gauges; }});
        // The context refers to the host and the link bridge, so both have to be created first.
        frmParams::Context ctx{defs, flags, *editorHost, ui, "model.cfg", "Testmodel", "model.hlp", {}, {}, dir, nullptr,
                               editorLink.get(), nullptr};
        w = std::make_unique<frmParams>(std::move(ctx));
        if (!w->load()) throw std::runtime_error("load failed");
        w->values().setCurUnits("m");
        // Made after the window because it works through the window's value display; from then on
        // the link passes replies to it.
        replies = std::make_unique<ReplyDisplay>(defs, flags, w->values());
        link->setEditor(replies.get());

        if (!sim.loadDefinition(dir / "model.cfg")) throw std::runtime_error("sim definition");
        sim.setStatus("S002", "1");
        port.onWrite = [this](const std::string& b) { sim.feed(b); };
        sim.setOutput([this](const std::string& b) { pieces.push_back(b); });
        pump.setProcessQtEvents(false);
        // Each drain hands over at most one piece, so a reply made of several pieces arrives over
        // several turns of the pump. The link drains the port even when nothing was waiting.
        pump.setSerialDrain([this] {
            if (!pieces.empty()) {
                port.inject(pieces.front());
                pieces.pop_front();
            }
            link->DrainPort();
        });
        // Opened only now that the simulator is connected in both directions, so traffic caused by
        // opening can be answered.
        if (!openOnline()) throw std::runtime_error("port");
        tools.setChecked("tlbRunCalToggle", true);
        st.status.run_cal_mode = 1;
    }
    // The windows hold the link: they go first, then the link, then its port.
    ~Rig() {
        replies.reset();
        w.reset();
        editorLink.reset();
        editorHost.reset();
        unwire();
    }

    int idx(const char* n) const { return getdynactlbyname(n, defs.dc); }
    const DynaControl& d(const char* n) const { return defs.dc[idx(n)]; }
    QLineEdit* box(const char* n) const { return w->controls().txtValue(d(n).txtValue); }
    std::string value(const char* n, int p = 1, int m = 1) const {
        return std::string(trimBlanks(d(n).values.get(p, m)));
    }
    // The user has typed text into the box of n, which remembered old.
    bool commit(const char* n, const std::string& old, const std::string& text) {
        const int k = d(n).txtValue;
        // The tag holds the text the box had before typing. It is set first so that
        // ProcessTextChange can tell the old text from the new one.
        w->values().setTag(kTxtValue, k, old);
        box(n)->setText(QString::fromStdString(text));
        return w->commit().ProcessTextChange(k, idx(n));
    }
    bool sawStatus(const std::string& m) const { return status.saw(m); }
    // The value requests (command 1) the simulator received, as "name point".
    std::vector<std::string> reads() const {
        std::vector<std::string> out;
        for (const auto& f : sim.framesReceived()) {
            const auto p = f.find("\\1\\");
            // A request has its command right after three leading characters. In "abc\1\P006 1\"
            // the match is at 3, the text starts at 6 and ends before the next backslash, which
            // gives "P006 1". Frames with the command elsewhere are skipped.
            if (p != 3) continue;
            const auto e = f.find('\\', p + 3);
            out.push_back(f.substr(p + 3, e - p - 3));
        }
        return out;
    }
};

} // namespace kv::editor::test
