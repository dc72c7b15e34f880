#pragma once
// The windows around a service link, as a test or a fuzz target stands them
// in: each records what the link told it, so a test can assert it. Only the
// link's own headers are needed (no widgets, no test framework).
#include <LinkNeighbours.h>
#include <ServiceFrame.h>
#include <ServiceLink.h>
#include <TransferHost.h>

#include <EventPump.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {

// A type-09 frame holding payload, as the instrument sends it.
inline std::string Frame(const std::string& payload) { return BuildPacket(9, payload); }

// Tool states in a short table, every write counted (a test sees that
// unchanged states are not rewritten). Unknown tools read as disabled and
// unchecked. A table, not a map: the link asks for a dozen tools at every
// tick, and a fuzz target's stand-in must cost less than the link does.
class TableToolStates final : public ToolStates {
public:
    int writes = 0;

    bool enabled(const std::string& tool) const override {
        const Slot* s = find(tool);
        return s && s->enabled;
    }
    void setEnabled(const std::string& tool, bool on) override {
        ++writes;
        slot(tool).enabled = on;
    }
    bool checked(const std::string& tool) const override {
        const Slot* s = find(tool);
        return s && s->checked;
    }
    void setChecked(const std::string& tool, bool on) override {
        ++writes;
        slot(tool).checked = on;
    }
    void clear() {
        slots_.clear();
        writes = 0;
    }

private:
    struct Slot {
        std::string name;
        bool enabled = false;
        bool checked = false;
    };
    const Slot* find(const std::string& tool) const {
        for (const Slot& s : slots_)
            if (s.name == tool) return &s;
        return nullptr;
    }
    Slot& slot(const std::string& tool) {
        for (Slot& s : slots_)
            if (s.name == tool) return s;
        return slots_.emplace_back(Slot{tool});
    }
    std::vector<Slot> slots_;
};

// The main window's status bar: the last text and picture of each panel,
// every transient message (panel 2) and every progress value, in order.
struct TraceStatusBar final : StatusBar {
    std::map<int, std::string> text;
    std::map<int, int> picture;
    std::vector<std::string> messages;
    std::vector<int> progress;
    void setPanelText(int panel, const std::string& t) override {
        text[panel] = t;
        if (panel == 2) messages.push_back(t);
    }
    void setPanelPicture(int panel, int p) override { picture[panel] = p; }
    void setProgress(int percent) override { progress.push_back(percent); }
    // The progress shown now (none shown yet: 0).
    int lastProgress() const { return progress.empty() ? 0 : progress.back(); }
    bool saw(const std::string& m) const { return std::find(messages.begin(), messages.end(), m) != messages.end(); }
};

// The parameter editor's reply display: the cells it was told to show, the
// units caption, and its verdict on each reply.
struct RecordingEditor final : LinkReplyHost {
    struct Update {
        int i, point, mark;
    };
    std::vector<Update> updates;
    std::string curUnits;
    bool accepts = true;  // the reply display's verdict
    bool UpdateControl(int i, int point, int mark) override {
        updates.push_back({i, point, mark});
        return accepts;
    }
    void setCurUnits(const std::string& u) override { curUnits = u; }
};

// Goes off-line the way the main window does, as far as the link sees it;
// counts the toggles and keeps the caption.
struct FakeMainWindow final : LinkWindowHost {
    ServiceLink* link = nullptr;
    int toggles = 0;
    std::string caption;
    void ToggleConnection(bool) override {
        ++toggles;
        auto& st = link->state();
        st.transfer.link_busy = false;
        link->setPortUse(false);
        link->OpenCloseComm();
        link->indicators().IndicateCommsStatus(COMMS_OFFLINE);
        link->indicators().DisableAll();
        link->indicators().CommsRelatedToolsEnable(true);
        st.transfer.param_xfr_in_progress = false;
        link->setConnection(ConnectionState::Offline);
    }
    void setCaption(const std::string& c) override { caption = c; }
};

// The echo views, counting their redraws (vertical and horizontal).
struct CountingEcho final : NullEcho {
    int vert = 0, horiz = 0;
    void DisplayProfile() override { ++vert; }
    void DisplayAllProfiles() override { ++horiz; }
};

// The windows identification, the mode switch and the packet transfers
// talk to: what they were told, and a parameter store that reads a file
// through loader (without one every file reads whole).
struct TestHost final : TransferHost {
    bool was_online = true;
    std::string display = "Testmodel";
    std::function<int(const std::string&)> loader;
    std::vector<std::string> loads;
    int gaugePrepared = 0;
    std::vector<std::pair<std::uint32_t, std::string>> gauge;
    int getAllResets = 0;
    int tabsEnabled = 0;

    void prepareModeGauge() override { ++gaugePrepared; }
    void setModeGauge(std::uint32_t rgb, const std::string& caption) override { gauge.emplace_back(rgb, caption); }
    void resetGetAllButton() override { ++getAllResets; }
    void enableParamTabs() override { ++tabsEnabled; }
    bool wasOnline() const override { return was_online; }
    std::string productDisplayName() const override { return display; }
    int LoadParams(const std::string& filename) override {
        loads.push_back(filename);
        return loader ? loader(filename) : 1;
    }
};

// Fake time for an instrument that answers between two rounds of a wait:
// every round advances 10 ms and runs onIdle (which hands on the next piece
// the instrument sent).
class DeliveringClock final : public Clock {
public:
    std::function<void()> onIdle;
    std::int64_t nowMs() const override { return now_; }
    void idle() override {
        now_ += 10;
        if (onIdle) onIdle();
    }

private:
    std::int64_t now_ = 0;
};

// The payloads ("\50\S000\") of frames as an instrument received them, in
// order: what lies between the frame type and the checksum.
inline std::vector<std::string> Payloads(const std::vector<std::string>& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames)
        if (f.size() > 6) out.push_back(f.substr(3, f.size() - 6));
    return out;
}

// How many of payloads are payload.
inline int CountOf(const std::vector<std::string>& payloads, const std::string& payload) {
    return static_cast<int>(std::count(payloads.begin(), payloads.end(), payload));
}

} // namespace kv::test
