#pragma once
// The service link's program-wide state. The application owns one LinkState
// and hands it to the link, the shell, the editor and the echo views; a test
// builds its own. The members keep the names the whole program uses for
// them, so callers read the same in every folder. Flags are bool.
#include <ProgramTitles.h>

#include <array>
#include <cstdint>
#include <string>

namespace kv {

// Transfer states (xfer_state).
enum XferState : std::int16_t {
    XFER_IDLE = 0,
    XFER_PARAMS_FROM_INSTRUMENT = 1,
    XFER_PARAMS_TO_INSTRUMENT = 2,
    XFER_CLOSING = 3,
    XFER_FLASH_FROM_INSTRUMENT = 4,
    XFER_FLASH_TO_INSTRUMENT = 5,
    XFER_LAST_BLOCK_SENT = 6,
    XFER_ECHO_PROFILE = 7,
};

// Indexes of window_flags.
enum WindowFlag : int {
    WF_PARAMS_LOADED = 0,
    WF_COMM_MONITOR = 1,
    WF_PACKET_TRANSFER = 2,
    WF_VERT_ECHO = 4,
    WF_HORIZ_ECHO = 5,
    WF_TIMED_MEASURE = 6,
    WF_READING_MONITOR = 7,
    WF_ECHO_INFO = 8,
    WF_QUICK_START = 9,
};

// Settings of the service port (and, carried along, of the Modbus port).
struct COMMPORTINFO {
    bool enabled = false;          // port use allowed (on-line)
    std::int32_t CommID = 0;       // device handle after opening
    std::int16_t CommPort = 1;     // COM port number
    std::string Settings = "9600,N,8,1";
    std::int16_t InBufferSize = 2048;
    std::int16_t OutBufferSize = 2048;
    std::int16_t InputLen = 0;
    std::int16_t RThreshold = 1;
    std::int16_t Handshaking = 0;  // 0 none, 1 XON/XOFF, 2 RTS/CTS
    std::string rxbuffer;          // received text not yet cut into frames
    std::string lastsent;          // last frame written by PutsCom
    bool replyflag = false;        // a valid command frame arrived since PutsCom
    std::int16_t baudindex = 5;
    std::int16_t databits = 8;
    std::int16_t parityindex = 2;
    std::int16_t stopbitsindex = 0;
    std::int16_t modbustimeout = 7000;
    std::int16_t rtsdelay1 = 2;
    std::int16_t rtsdelay2 = 2;
};

// The send path, the receive path and the link tick (counts are ticks of the
// 500 ms timer). Written by the ServiceLink and its LinkWire; the others ask
// them.
struct WireState {
    static constexpr int kRxFields = 11;

    bool reply_pending = false;
    std::int16_t reply_ticks = 0;
    std::int16_t keepalive_ticks = 200;
    std::int16_t echo_ticks = 0;
    std::int16_t echo_msg_ticks = 0;
    std::int16_t packet_ticks = 0;
    int timeout_count = 0;
    std::int16_t packet_retries = 0;
    bool keepalive_sent = false;
    bool quiet_timeout = false;

    // Fields of the last received command frame.
    std::array<std::string, kRxFields> rx_fields;
    int rx_field_index = 0;
};

// Which transfer runs and what it holds: set by the commands that start one
// and by the PacketTransfers that run it (read by the editor and the main
// window).
struct TransferState {
    std::int16_t xfer_state = XFER_IDLE;
    bool param_xfr_in_progress = false;
    bool link_busy = false;
    bool upload_to_file = false;
    std::string xfer_file_name;       // file of the running transfer
    std::int16_t upload_selector = 0;
    bool getall_warned = false;       // the finish fetches the whole set back
    bool no_send = false;             // the editor sends nothing while set
    std::int32_t flash_file_len = 0;  // Flash ROM download: file length in bytes
    std::int32_t flash_file_pos = 0;
};

// The instrument's status registers as last read: written by the receive
// path and the identification.
struct StatusRegisters {
    std::int16_t run_cal_mode = -1;  // 0 run, 1 program, -1 not yet reported
    std::string inst_product_name;
    std::string inst_revision;
    std::string inst_boot_revision;
    std::string feature_reply;
    std::int16_t security_lock = 0;
    std::int64_t flash_rom_size = 0;
    std::array<bool, 6> s004_features{};
    std::array<bool, 10> s005_features{};
    std::array<bool, 2> s006_features{};
    std::array<bool, 2> s009_features{};
    std::array<bool, 6> s010_features{};
};

struct LinkState {
    // The service port: its settings (the port settings) and its use (the
    // ServiceLink).
    COMMPORTINFO comport;
    WireState wire;
    TransferState transfer;
    StatusRegisters status;

    // Which windows are open: each window sets and clears its own flag.
    std::array<bool, 11> window_flags{};

    // First part of every main window caption (set once by the shell).
    std::string app_title = kAppTitle;
};

} // namespace kv
