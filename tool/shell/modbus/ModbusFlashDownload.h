#pragma once
// Firmware download over Modbus: the instrument is switched from the
// service protocol to Modbus (P770 := 3), its identity (40064 == 1) and
// Flash size (49900 >= 102) are checked, and the chosen .BSR file goes out
// in blocks through the block control: a header block, data blocks of up to
// 200 bytes (two bytes a register, high byte first) with a read-back of the
// instrument's next expected offset every 21 completions, and a checksum
// block. Each write completion drives the next step; the end switches the
// instrument back and takes the main window off-line.
#include "ModbusConnection.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kv::shell {

// Registers of a data block for the bytes of one block: words 0..n-1 of
// registers 9 onward, first byte high. An odd last byte has a low byte 0.
std::vector<std::int16_t> packBlockWords(const std::uint8_t* bytes, int count);

class ModbusFlashDownload {
public:
    static constexpr std::uint16_t kHeaderCode = 30000;
    static constexpr std::uint16_t kDataCode = 30005;
    static constexpr int kBlockBytes = 200;
    static constexpr long kHardwareRegister = 49900;
    static constexpr std::int16_t kMinimumHardware = 102;

    // Texts.
    static constexpr const char* kSwitchFailed = "Switch to modbus mode failed - download aborted!";
    static constexpr const char* kIdInvalid = "Instrument ID invalid - firmware download not possible!";
    static constexpr const char* kFlash512K =
        "Instrument Flash Eprom is only 512K bytes.\r\nDownload would make instrumet non-functional!\r\n\r\n"
        "Contact Tolvane to arrange for hardware upgrade.";
    static constexpr const char* kBlockWriteFailed = "Block write failed retries - terminating flash download!";
    static constexpr const char* kTryingAgain = "Error in flash download - trying again...";
    static constexpr const char* kStartingOver = "Flash d/l fatal error - starting from beginning!";
    static constexpr const char* kAborting = "Flash download attempted multiple times - aborting!";
    static constexpr const char* kComplete = "Firmware download complete.";
    static constexpr const char* kFileEmpty = "The firmware file is empty - download aborted!";
    static constexpr const char* kFileUnreadable = "The firmware file cannot be read - download aborted!";

    explicit ModbusFlashDownload(ModbusConnection& connection);

    // The tool "mnuDownloadFlash" for a model that loads firmware over
    // Modbus (was_online saved by the dispatch before).
    void DnloadFlashViaModbus();
    // The block control's write completion.
    void ModbusDataCtrl2_WriteFinished();
    // Ends the operation: switch back, close, report, off-line.
    void EndModbusOperation();

    // State of the transfer (read by tests).
    std::string flash_file_name;
    std::int32_t flash_file_len = 0;
    std::int32_t flash_file_pos = 1;
    std::vector<std::uint8_t> flash_block;
    std::int32_t flash_block_len = 0;
    std::int32_t flash_checksum = 0;
    bool flash_first_block = false;
    std::int16_t flash_block_count = 0;
    std::int32_t flash_confirmed_pos = 1;
    std::int32_t flash_confirmed_checksum = 0;  // flash_checksum at flash_confirmed_pos
    std::int16_t flash_verify_allowance = 2;
    std::int16_t flash_restarts_left = 3;

private:
    // The steps of DnloadFlashViaModbus, in their order. A step that answers
    // false has ended the command (and said why).
    bool takeLinkForDownload();  // false: another model is connected
    void switchInstrumentToModbus();  // P770 := 3, the service port closed
    void startModbus();
    bool checkIdentity();
    bool checkHardware();
    bool openFirmwareFile();
    void startBlocks();

    void cancelDownload(const std::string& status, const std::string& message);
    void endFailedCheck();
    void takeOffline();
    void writeHeaderBlock();
    void dataStep();
    bool readBack();  // false: the handler must return (restart, abort, ended)
    void nextDataBlock();
    void writeChecksumBlock();
    void nameDataBlock();  // registers 0 and 1 of a data or checksum block
    void restartDownload();
    void abortDownload();
    void showMessage(const std::string& text);

    ModbusConnection& conn_;
    ModbusState& st_;
    ModbusHost& host_;
    modbus::DataControl& ctrl2_;
    std::int16_t instrumentId_ = 0;  // the identity word read, first word of every block
    std::ifstream file_;
    bool ended_ = false;        // EndModbusOperation ran for this command
    bool writeFailed_ = false;  // a block write failed with every repeat spent
    bool checksumWritten_ = false;  // the checksum block's write completed without error
};

} // namespace kv::shell
