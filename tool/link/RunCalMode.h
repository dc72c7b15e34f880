#pragma once
// Run and program mode: the switch of the connected instrument's mode
// through register "S002", the toolbar's mode toggle, the full upload of
// every parameter into memory, and the warning before going on-line.
#include <cstdint>

namespace kv {

class ServiceLink;
class TransferHost;
class PacketTransfers;

class RunCalMode {
public:
    static constexpr int kSwitchTries = 5;
    static constexpr int kSwitchTicks = 10;
    static constexpr const char* kSwitchingToRun = "Switching to 'Run' mode...";
    static constexpr const char* kUploading = "Parameters uploading from instrument...";
    static constexpr const char* kWarningTitle = "Warning";
    static constexpr const char* kWarningText =
        "You have requested 'On-line' operation, which will overwrite\r\n"
        "all parameters in Kavelin Plus memory, with those from the instrument.\r\n"
        "\r\n"
        "Make sure you have saved to a file, any parameter changes you\r\n"
        "made while you were working in 'Off-line' mode, by clicking [No],\r\n"
        "and then select 'File..Save Parameters to File'.\r\n"
        "\r\n"
        "Do you want to proceed with the overwrite?";
    static constexpr std::uint32_t kRunGauge = 0x00C000;      // green
    static constexpr std::uint32_t kProgramGauge = 0xFF0000;  // red
    static constexpr const char* kNotInRun = "(not in Run)";

    RunCalMode(ServiceLink& link, TransferHost& host) : link_(link), host_(host) {}

    // The packet transfers that UploadAllParams starts (set by PacketTransfers).
    void setPacketTransfers(PacketTransfers* packets) { packets_ = packets; }

    // Mode 0 Run, 1 program. Returns at once when the instrument has no
    // mode register, is already in that mode, or port use is disabled (no
    // link tick would end a try); else up to five tries of 10 ticks.
    void SetRunCalMode(int Mode);
    void RunCalToggle();
    // Everything from the instrument into memory; the transfer runs on after
    // the call returns. Does nothing while a transfer runs or off-line.
    void UploadAllParams();
    // The question before going on-line: 6 Yes, 7 No.
    int WarnAndGetResponse();

private:
    ServiceLink& link_;
    TransferHost& host_;
    PacketTransfers* packets_ = nullptr;
};

} // namespace kv
