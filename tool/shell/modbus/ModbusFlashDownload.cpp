/*
 * Sends a firmware file to the instrument in blocks. DnloadFlashViaModbus takes the link, moves
 * the instrument to Modbus, checks its identity and hardware, opens the file and writes a header
 * block. From there each write completion drives the next step through mb_download_state: 1 sends
 * data, 2 the checksum, 3 finishes. Now and then the loader's address is read back, and a mismatch
 * returns to the last confirmed position, then starts over, then aborts. The waits pump events, so
 * the watchdog can end the operation inside them; ended_ tells the waiting code.
 */
#include "ModbusFlashDownload.h"

#include "LogCategories.h"
#include "ProgramDirectory.h"
#include "UserInteraction.h"

#include <cmath>

namespace kv::shell {

// The first byte of a pair becomes the high half, and an odd last byte is padded with 0: 12 34 56
// (hex) gives the words 1234 and 5600.
std::vector<std::int16_t> packBlockWords(const std::uint8_t* bytes, int count) {
    std::vector<std::int16_t> words;
    words.reserve(static_cast<std::size_t>((count + 1) / 2));
    for (int i = 0; i < count; i += 2) {
        const unsigned hi = bytes[i];
        const unsigned lo = i + 1 < count ? bytes[i + 1] : 0u;
        words.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(hi * 256u + lo)));
    }
    return words;
}

namespace {
int percent(std::int32_t pos, std::int32_t len) {
    // Calculated in double because pos * 100 would overflow 32 bits for positions above about 21
    // million.
    return len > 0 ? static_cast<int>(std::lround(static_cast<double>(pos) * 100.0 / len)) : 0;
}
} // namespace

// Both callbacks capture this, and ctrl2_ refers into the connection's kit, so this object and the
// connection must live as long as either is used.
ModbusFlashDownload::ModbusFlashDownload(ModbusConnection& connection)
    : conn_(connection), st_(connection.state()), host_(connection.host()), ctrl2_(connection.kit().ctrl2) {
    conn_.setEndOperation([this] { EndModbusOperation(); });
    conn_.setBlockWriteFinished([this] { ModbusDataCtrl2_WriteFinished(); });
}

void ModbusFlashDownload::showMessage(const std::string& text) {
    conn_.ui().message(text, ModbusConnection::kProgramTitle, MsgButtons::Ok, MsgIcon::None);
}

// The checks and the file choice close the connection themselves before they return false, so a
// plain return is enough here. After startBlocks the work goes on from write completions, not from
// this call.
void ModbusFlashDownload::DnloadFlashViaModbus() {
    ended_ = false;
    writeFailed_ = false;
    checksumWritten_ = false;
    if (!takeLinkForDownload()) return;
    startModbus();
    if (!checkIdentity()) return;
    if (!checkHardware()) return;
    if (!openFirmwareFile()) return;
    startBlocks();
}

bool ModbusFlashDownload::takeLinkForDownload() {
    qCDebug(kv::lcModbus) << "download: connecting over the service protocol";
    st_.mb_check_ok = false;
    host_.setInstrumentMismatch(false);
    host_.SetMousePointer(kv::POINTER_HOURGLASS);
    conn_.kit().serial.HangupCall();
    host_.WaitAndAllowEvents(1.0);
    // A failed connect without a mismatch does not stop the download: the instrument may be in
    // Modbus mode already, and the identity read settles that.
    const bool connected = host_.QuickConnect(true);
    if (!connected && host_.instrumentMismatch()) return false;
    // From here to the end the link belongs to this command (and the service
    // port closes): the link tick must keep the on-line tools disabled.
    host_.setLinkBusy(true);
    if (connected) switchInstrumentToModbus();
    return true;
}

void ModbusFlashDownload::switchInstrumentToModbus() {
    qCDebug(kv::lcModbus) << "download: switching the instrument to Modbus";
    host_.CommsRelatedToolsEnable(false);
    host_.UpdateStatusMsg(" ");
    const kv::ReplyOutcome r = host_.writeAndWait("P770", 1, 1, "3", 3.0, "Switching to Modbus mode");
    if (host_.ignoreValueClick()) host_.setIgnoreValueClick(false);
    // No reply is only reported; whether the switch worked is found out by checkIdentity.
    if (r == kv::ReplyOutcome::NoReply) {
        conn_.ui().beep();
        host_.UpdateStatusMsg("No response from instrument via Kavelin mode");
    }
    // The service port is closed before Modbus_Init opens the port for the kit.
    host_.setPortEnabled(false);
    host_.OpenCloseComm();
}

void ModbusFlashDownload::startModbus() {
    host_.CommsRelatedToolsEnable(false);
    host_.SetMousePointer(kv::POINTER_HOURGLASS);
    host_.IndicateCommsStatus(kv::COMMS_CONNECTING);
    host_.WaitAndAllowEvents(1.0);
    conn_.Modbus_Init(0);
    host_.UpdateStatusMsg("Modbus initiated");
}

bool ModbusFlashDownload::checkIdentity() {
    qCDebug(kv::lcModbus) << "download: checking the instrument's identity";
    const ModbusReply id = conn_.readIdentity();
    // Only the identity word 1 passes. Another word brings both messages below, a read ended by
    // the watchdog only the second.
    st_.mb_check_ok = id.answered() && id.value == 1;
    if (id.answered() && !st_.mb_check_ok) showMessage(kIdInvalid);
    if (!st_.mb_check_ok) {
        showMessage(kSwitchFailed);
        endFailedCheck();
        return false;
    }
    // Kept because it goes into register 0 of every block.
    instrumentId_ = static_cast<std::int16_t>(id.value);
    return true;
}

bool ModbusFlashDownload::checkHardware() {
    qCDebug(kv::lcModbus) << "download: checking the Flash size";
    host_.IndicateCommsStatus(kv::COMMS_FLASH);
    const ModbusReply hw = conn_.readParameter(kHardwareRegister);
    const bool small = hw.answered() && hw.value < kMinimumHardware;
    if (small) showMessage(kFlash512K);
    st_.mb_check_ok = hw.answered() && !small;
    // ended_ is tested too, so that an operation already ended does not go on to the file choice.
    if (!st_.mb_check_ok || ended_) {
        if (!small) host_.UpdateStatusMsg("Modbus comm's failed!");
        endFailedCheck();
        return false;
    }
    return true;
}

bool ModbusFlashDownload::openFirmwareFile() {
    qCDebug(kv::lcModbus) << "download: choosing the firmware file";
    FileDialogRequest req;
    req.title = "Download Firmware to Instrument";
    req.filter = "Binary S-Records (*.BSR) | *.BSR|All files (*.*) | *.*";
    req.initialDir = programDirectory().string();
    const auto chosen = conn_.ui().openFile(req);
    // A dismissed dialog, an empty name and the bare pattern all count as cancelling.
    if (!chosen || chosen->empty() || *chosen == "*.BSR") {
        cancelDownload("Flash download cancelled by user.", {});
        return false;
    }
    flash_file_name = *chosen;
    file_.close();
    // close() sets the fail state when no file was open; this removes it along with any state left
    // by an earlier download.
    file_.clear();
    file_.open(flash_file_name, std::ios::binary);
    if (!file_) {
        cancelDownload({}, kFileUnreadable);
        return false;
    }
    file_.seekg(0, std::ios::end);
    const std::streamoff len = file_.tellg();
    if (len <= 0 || len > INT32_MAX) {
        file_.close();
        // A failed tellg gives -1, which is reported as unreadable; only a length of exactly 0 is
        // reported as empty.
        cancelDownload({}, len == 0 ? kFileEmpty : kFileUnreadable);
        return false;
    }
    flash_file_len = static_cast<std::int32_t>(len);
    return true;
}

void ModbusFlashDownload::startBlocks() {
    qCDebug(kv::lcModbus) << "download: sending" << flash_file_len << "bytes";
    // Positions count from 1 and name the next byte to send, so 1 means nothing has been sent.
    flash_file_pos = 1;
    host_.UpdateProgress(percent(flash_file_pos, flash_file_len));

    flash_checksum = 0;
    flash_confirmed_pos = 1;
    flash_confirmed_checksum = 0;
    host_.UpdateStatusMsg("Downloading...");
    st_.mb_timeout_ticks = 20;
    flash_first_block = true;
    // Already the data state, so the completion of the header block leads straight to the first
    // data block.
    st_.mb_download_state = 1;
    st_.mb_retries_left = st_.mb_max_retries;
    flash_block_count = 0;
    // Two mismatches without a match between them use this up and lead to a restart.
    flash_verify_allowance = 2;
    writeHeaderBlock();
    flash_restarts_left = 3;
}

// Leaves the code and length as a header needs them; the completion handler changes both for data
// once the header is taken.
void ModbusFlashDownload::writeHeaderBlock() {
    ctrl2_.Register(0) = instrumentId_;
    ctrl2_.Register(1) = static_cast<std::int16_t>(kHeaderCode);
    for (int i = 2; i <= 7; ++i) ctrl2_.Register(i) = 0;
    ctrl2_.Register(8) = 1;
    ctrl2_.Length = 9;
    st_.mb_timeout_ticks = 20;
    conn_.writeBlock();
}

void ModbusFlashDownload::ModbusDataCtrl2_WriteFinished() {
    // Renewed at each completion, so the watchdog times a single block and not the whole download.
    st_.mb_timeout_ticks = 20;
    const int status = ctrl2_.WriteStatus();
    if (status != 0) {
        if (st_.mb_retries_left > 0) {
            if (host_.debugMode())
                host_.UpdateStatusMsg("Modbus error: " + getStatusMessage(static_cast<std::int16_t>(status)) +
                                      " - retrying...");
            --st_.mb_retries_left;
            // A header block goes again as a header; a data or checksum block
            // gets its code back in case a read-back overwrote it.
            ctrl2_.Register(1) = static_cast<std::int16_t>(flash_first_block ? kHeaderCode : kDataCode);
            // Goes to the control directly, since a failed write leaves its request pending. The
            // data words are still in the registers, so neither the position nor the checksum
            // moves on a repeat.
            ctrl2_.WriteBlock();
            return;
        }
        showMessage(kBlockWriteFailed);
        // Set before the ending so that it cannot report a completed download.
        writeFailed_ = true;
        EndModbusOperation();
        return;
    }
    // The block was taken (which ended its request).
    st_.mb_retries_left = st_.mb_max_retries;
    if (flash_first_block) {
        flash_first_block = false;
        ctrl2_.Register(0) = instrumentId_;
        ctrl2_.Register(1) = static_cast<std::int16_t>(kDataCode);
        ctrl2_.Length = modbus::kCtrl2Length;
    }
    // Cleared before the switch, because writeChecksumBlock puts the sum into these two registers.
    ctrl2_.Register(2) = 0;
    ctrl2_.Register(3) = 0;
    // The state was set when the block just taken was sent, so it names the step that follows that
    // block.
    switch (st_.mb_download_state) {
    case 0:
        host_.UpdateProgress(0);
        host_.IndicateCommsStatus(kv::COMMS_OFFLINE);
        host_.SetMousePointer(kv::POINTER_DEFAULT);
        host_.CommsRelatedToolsEnable(true);
        break;
    case 1: dataStep(); break;
    case 2: writeChecksumBlock(); break;
    case 3:
        checksumWritten_ = true;
        EndModbusOperation();
        break;
    default: break;
    }
}

// The header's completion counts as well, so the first read-back comes after the header and 19
// data blocks. The completion after it makes the count 21, which resets it to 0, so later
// read-backs come every 21 completions.
void ModbusFlashDownload::dataStep() {
    ++flash_block_count;
    if (flash_block_count == 20) {
        // False means that the download was restarted, aborted or ended, so no data block may
        // follow from here.
        if (!readBack()) return;
    } else if (flash_block_count > 20) {
        flash_block_count = 0;
        host_.UpdateStatusMsg("Downloading...");
    }
    nextDataBlock();
}

// Draws on the same retry count as the block writes, one per attempt. It returns true when sending
// should go on, either from the current position or from the confirmed one it went back to.
bool ModbusFlashDownload::readBack() {
    st_.mb_timeout_ticks = 20;
    bool answered = false;
    while (!answered && st_.mb_retries_left > 0) {
        st_.mb_timeout_ticks = 20;
        const ModbusReply next = conn_.readNextAddress();
        // The wait inside the read may have run the watchdog's ending, after which the file and
        // the connection are closed.
        if (ended_) return false;
        answered = next.answered();
        if (!answered) {
            // Not sent: the connection has said so.
            if (next.outcome != ModbusOutcome::NotSent) host_.UpdateStatusMsg("No response to Modbus update request!");
        } else if (next.value == flash_file_pos) {
            // After 1000 bytes the position is 1001, which matches when the loader reports 1000 as
            // its last address. Position and sum are saved together, so a later step back restores
            // a matching pair.
            flash_confirmed_pos = flash_file_pos;
            flash_confirmed_checksum = flash_checksum;
            flash_verify_allowance = 2;
        } else {
            // From 2, the first mismatch leaves 1 and resends from the confirmed position; a
            // second one before any match leaves 0.
            --flash_verify_allowance;
            if (flash_verify_allowance > 0) showMessage(kTryingAgain);
            // Back to the last confirmed position, and the byte sum with
            // it, so that no byte counts twice.
            flash_file_pos = flash_confirmed_pos;
            flash_checksum = flash_confirmed_checksum;
            if (flash_verify_allowance <= 0) {
                if (flash_restarts_left > 0) restartDownload();
                else abortDownload();
                return false;
            }
        }
        --st_.mb_retries_left;
    }
    if (st_.mb_retries_left <= 0) {
        st_.mb_retries_left = 0;
        // Silence does not stop the download. The confirmed position stays where it was, so a
        // later mismatch goes back past this unverified stretch as well.
        host_.UpdateStatusMsg("No response to multiple update requests!");
    } else {
        st_.mb_retries_left = st_.mb_max_retries;
    }
    return true;
}

void ModbusFlashDownload::nextDataBlock() {
    if (flash_block_count == 5 || flash_block_count == 10 || flash_block_count == 15 || flash_block_count == 20)
        host_.UpdateProgress(percent(flash_file_pos, flash_file_len));
    // The 1 is added because positions count from 1: with 1000 bytes and position 991, 10 remain.
    // The last block is usually shorter.
    flash_block_len = std::min<std::int32_t>(flash_file_len - flash_file_pos + 1, kBlockBytes);
    // The loader and seekg both take an offset from 0, so position 1 becomes offset 0.
    const std::int32_t offset = flash_file_pos - 1;
    ctrl2_.Register(6) = highOfLong(offset);
    ctrl2_.Register(7) = lowOfLong(offset);
    ctrl2_.Register(8) = static_cast<std::int16_t>(flash_block_len);
    ctrl2_.Length = modbus::kCtrl2Length;
    flash_block.assign(static_cast<std::size_t>(flash_block_len), 0);
    file_.clear();
    // Sought for each block, because a read-back may have moved the position back since the last
    // read.
    file_.seekg(offset);
    file_.read(reinterpret_cast<char*>(flash_block.data()), flash_block_len);
    if (file_.gcount() != flash_block_len) {
        // The file shrank under us: nothing sound can be sent.
        showMessage(kFileUnreadable);
        writeFailed_ = true;
        EndModbusOperation();
        return;
    }
    nameDataBlock();
    const auto words = packBlockWords(flash_block.data(), flash_block_len);
    // Registers 0 to 8 hold the block's heading, so the data starts at 9.
    for (std::size_t i = 0; i < words.size(); ++i) ctrl2_.Register(9 + static_cast<int>(i)) = words[i];
    // Sum and position move on when the block is sent, not when it is confirmed; that is why
    // readBack needs the confirmed pair to return to.
    for (std::uint8_t b : flash_block) flash_checksum += b;
    flash_file_pos += flash_block_len;
    // After the last byte of a 1000-byte file the position is 1001, and the next completion then
    // writes the checksum.
    if (flash_file_pos > flash_file_len) st_.mb_download_state = 2;
    conn_.writeBlock();
}

// Goes out under the data code with a byte count of 0 in register 8 and the sum in registers 2 and
// 3, high word first. Nine registers are enough, as no data follows.
void ModbusFlashDownload::writeChecksumBlock() {
    host_.UpdateProgress(100);
    host_.UpdateStatusMsg("Writing checksum...");
    nameDataBlock();
    ctrl2_.Register(2) = highOfLong(flash_checksum);
    ctrl2_.Register(3) = lowOfLong(flash_checksum);
    ctrl2_.Register(8) = 0;
    ctrl2_.Length = 9;
    st_.mb_timeout_ticks = 20;
    conn_.writeBlock();
    st_.mb_download_state = 3;
}

void ModbusFlashDownload::nameDataBlock() {
    // A read-back answer lands in the same registers: whatever its first two
    // words held, the block goes out with the identity word and the data
    // block code, never with words the instrument sent.
    ctrl2_.Register(0) = instrumentId_;
    ctrl2_.Register(1) = static_cast<std::int16_t>(kDataCode);
}

// The file stays open and the state stays 1, since read-backs happen only in that state; the
// header's completion therefore leads to the first data block again.
void ModbusFlashDownload::restartDownload() {
    flash_checksum = 0;
    flash_confirmed_pos = 1;
    flash_confirmed_checksum = 0;
    host_.UpdateStatusMsg("Downloading...");
    st_.mb_timeout_ticks = 20;
    flash_first_block = true;
    st_.mb_retries_left = st_.mb_max_retries;
    flash_verify_allowance = 2;
    flash_block_count = 0;
    flash_file_pos = 1;
    showMessage(kStartingOver);
    writeHeaderBlock();
    // Three restarts are allowed per download; the mismatch that would need a fourth aborts
    // instead.
    --flash_restarts_left;
}

void ModbusFlashDownload::abortDownload() {
    showMessage(kAborting);
    file_.close();
    st_.mb_download_state = 0;
    host_.UpdateProgress(0);
    host_.IndicateCommsStatus(kv::COMMS_OFFLINE);
    host_.SetMousePointer(kv::POINTER_DEFAULT);
    host_.CommsRelatedToolsEnable(true);
    // The instrument stays in Modbus mode (going on-line switches it back),
    // but the port is released and the window goes off-line, so nothing is
    // left half open.
    conn_.dropRequest();
    // Set, with the request dropped, before CloseModbus pumps events for a second, so watchdog
    // ticks in that time find nothing pending.
    ended_ = true;
    conn_.CloseModbus();
    host_.setLinkBusy(false);
    takeOffline();
}

// The common ending for a checksum block taken, a block given up, a file that came up short and
// the watchdog. The switch back has to come before CloseModbus, which releases the port it is sent
// through.
void ModbusFlashDownload::EndModbusOperation() {
    // Set first because the calls below pump events, and code waiting further up the stack tests
    // it when it gets control back.
    ended_ = true;
    host_.UpdateProgress(0);
    conn_.SwitchBackToKavelin();
    conn_.CloseModbus();
    // Above 0 the blocks had started, so the file is open. The state is reset only after the
    // completion test has used it.
    if (st_.mb_download_state > 0) {
        file_.close();
        // Only a checksum block the instrument took completes the download;
        // the watchdog also ends here while that block still waits.
        if (st_.mb_download_state == 3 && checksumWritten_ && !writeFailed_) showMessage(kComplete);
    }
    st_.mb_download_state = 0;
    conn_.dropRequest();
    host_.setLinkBusy(false);
    takeOffline();
}

void ModbusFlashDownload::takeOffline() {
    // Marked on-line first, whatever the state was, so that the toggle leads off-line.
    host_.setOnline(true);
    host_.ToggleConnection(true);
}

// Reached with the operation still open or after the watchdog has closed it; only the first case
// has a port to release and a busy link to free.
void ModbusFlashDownload::endFailedCheck() {
    conn_.dropRequest();
    if (ended_) return;  // the watchdog has ended the operation already
    ended_ = true;
    conn_.CloseModbus();
    host_.setLinkBusy(false);
    takeOffline();
}

// An empty text is not shown, so a caller passes a status line, a message box or both. The
// instrument has answered both checks by now and is switched back while the port is still open.
void ModbusFlashDownload::cancelDownload(const std::string& status, const std::string& message) {
    if (!status.empty()) host_.UpdateStatusMsg(status);
    if (!message.empty()) showMessage(message);
    conn_.SwitchBackToKavelin();
    conn_.CloseModbus();
    conn_.dropRequest();
    host_.setLinkBusy(false);
    ended_ = true;
    // A session that was on-line before the download gets its service port back; a result other
    // than 2 from OpenCloseComm goes to the connection toggle instead.
    if (host_.wasOnline()) {
        host_.setPortEnabled(true);
        if (host_.OpenCloseComm() == 2) host_.IndicateCommsStatus(kv::COMMS_ONLINE);
        else host_.ToggleConnection(true);
    } else {
        takeOffline();
    }
}

} // namespace kv::shell
