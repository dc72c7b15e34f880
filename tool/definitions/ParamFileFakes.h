#pragma once
// Test doubles for the parameter files and the report export: a recording
// host (status bar, units label, page refresh), a scripted link for the
// units resend of a download, and a reports program that records its close
// requests and starts.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ParamFiles.h"
#include "ReportExport.h"

namespace kv {

class FakeParamFileHost final : public ParamFileHost {
public:
    bool online = false;
    int xfer_state = 0;
    std::string inst_boot_revision;
    std::string label = "m";  // lblCurUnits
    // UpdateGlobalUnits sets the label from this list (level models: 1 "m" ...
    // 5 "in"); codes outside it leave the label.
    std::vector<std::string> unitsByCode = {"m", "cm", "mm", "ft", "in"};

    std::vector<int> globalUnitsCalls;
    int qmiUnitsCalls = 0;
    int pageRefreshes = 0;
    std::vector<int16_t> unitsCodes;
    std::vector<std::string> statusMessages;

    bool isOnline() const override { return online; }
    int xferState() const override { return xfer_state; }
    std::string instBootRevision() const override { return inst_boot_revision; }
    std::string unitsLabel() const override { return label; }
    void UpdateGlobalUnits(int units_value) override {
        globalUnitsCalls.push_back(units_value);
        if (units_value >= 1 && units_value <= static_cast<int>(unitsByCode.size()))
            label = unitsByCode[static_cast<std::size_t>(units_value - 1)];
    }
    void UpdateQmiUnits() override { ++qmiUnitsCalls; }
    void tabProps_Update() override { ++pageRefreshes; }
    void setUnitsCode(int16_t code) override { unitsCodes.push_back(code); }
    void UpdateStatusMsg(const std::string& message) override { statusMessages.push_back(message); }
};

// Answers each write at once (replies = true) or never.
class FakeParamValueLink final : public ParamValueLink {
public:
    bool replies = true;
    bool accepts = true;  // false: nothing can be sent
    std::vector<prm::ParamRecord> sent;
    std::vector<double> waits;

    ReplyOutcome writeAndWait(const prm::ParamRecord& pv, double secs) override {
        if (!accepts) return ReplyOutcome::NotSent;
        sent.push_back(pv);
        waits.push_back(secs);
        return replies ? ReplyOutcome::Accepted : ReplyOutcome::NoReply;
    }
};

class FakeReportsProgram final : public ReportsProgram {
public:
    // What the program does when asked to close (e.g. delete its tables);
    // closes returns closeResult.
    std::function<void(const std::filesystem::path&)> onClose;
    bool closeResult = true;
    bool startResult = true;
    std::vector<std::filesystem::path> closeRequests;
    struct Start {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };
    std::vector<Start> starts;
    // Every call in order: "close" or "start".
    std::vector<std::string> calls;

    bool closeRunning(const std::filesystem::path& dir) override {
        calls.push_back("close");
        closeRequests.push_back(dir);
        if (onClose) onClose(dir);
        return closeResult;
    }
    bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
        calls.push_back("start");
        starts.push_back({program, arguments});
        return startResult;
    }
};

} // namespace kv
