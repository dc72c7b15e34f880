// Packet-mode transfers: set-up, uploads, downloads, time-outs and ends.
#include "PacketTransfers.h"

#include "FlashFile.h"
#include "Identification.h"
#include "RunCalMode.h"
#include "TransferHost.h"
#include "ServiceLink.h"

#include <AtomicFile.h>
#include <ErrorReporter.h>
#include <EventPump.h>
#include <LogCategories.h>
#include <ParamFiles.h>
#include <UserInteraction.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

// One parameter-file record in the form the chosen model uses.
std::string encodeRecord(const PARAMVALUE& pv, prm::RecordForm form) {
    return prm::encodeRecord(prm::ParamRecord{pv.name, pv.point, pv.mark, pv.units, pv.value}, form);
}

// The leading digits of text as a number (0 when there are none).
double leadingNumber(const std::string& text) {
    // Counts in a double, so a long run of digits cannot overflow an integer. "  120A" gives 120
    // and "A5" gives 0.
    double n = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n * 10 + (text[i] - '0');
    return n;
}

// Parameters that LoadNextPackets() passes over whatever their values; names are compared whole,
// after blanks are trimmed.
const char* const kNeverDownloaded[] = {"P770", "P771", "P772", "P773", "P774", "P775", "P776"};

} // namespace

PacketTransfers::PacketTransfers(ServiceLink& link, Identification& id, RunCalMode& modes, TransferHost& host)
    : link_(link), id_(id), modes_(modes), host_(host) {
    // Registered for as long as this object lives; the destructor takes the pointer back so that
    // modes_ is not left with one to a destroyed object.
    modes_.setPacketTransfers(this);
}

PacketTransfers::~PacketTransfers() {
    modes_.setPacketTransfers(nullptr);
    // An upload the program leaves unfinished leaves no file behind.
    if (!part_file_.empty()) {
        std::error_code ec;
        // The error_code form does not throw on a file system error, which matters in a
        // destructor.
        std::filesystem::remove(part_file_, ec);
    }
}

bool PacketTransfers::isUpload() const {
    const auto s = link_.state().transfer.xfer_state;
    return s == XFER_PARAMS_FROM_INSTRUMENT || s == XFER_FLASH_FROM_INSTRUMENT;
}

// ---------------------------------------------------------------- start

void PacketTransfers::failStart(const std::string& message) {
    auto& st = link_.state();
    // Worked out before xfer_state is set idle below, because the last step still has to know
    // which kind of transfer failed.
    const bool flash =
        st.transfer.xfer_state == XFER_FLASH_FROM_INSTRUMENT || st.transfer.xfer_state == XFER_FLASH_TO_INSTRUMENT;
    if (!message.empty()) link_.ui().message(message, kMessageTitle);
    if (flash_file_.is_open()) flash_file_.close();
    st.transfer.xfer_state = XFER_IDLE;
    st.window_flags[WF_PACKET_TRANSFER] = false;
    st.transfer.link_busy = false;
    st.transfer.param_xfr_in_progress = false;
    link_.indicators().SetMousePointer(kv::POINTER_DEFAULT);
    // A Flash ROM transfer that connected just for itself goes back off-line.
    if (flash && !host_.wasOnline()) goOffline();
}

bool PacketTransfers::linkUsable() const {
    return link_.state().comport.enabled && link_.port().isOpen();
}

void PacketTransfers::refuseStart() {
    // Shown only when the port is the reason. When the turn was not won, awaitTurn() has already
    // put its own text in the status bar. The empty message keeps failStart() from opening a box.
    if (!linkUsable()) link_.indicators().UpdateStatusMsg(kNotStarted);
    qCDebug(lcTransfer) << "start refused: state" << link_.state().transfer.xfer_state << "port usable" << linkUsable();
    failStart("");
}

void PacketTransfers::noteTail(bool endOfData) {
    // Counts packets that arrive after their upload has ended. tail_count_ starts with what the
    // block already held: ended at packet 7 of 20, it takes 13 more to complete the tail.
    if (!tail_expected_) return;
    tail_last_ms_ = link_.pump().clock().nowMs();
    ++tail_count_;
    // The block is complete (or ended with the end record): nothing more comes.
    if (endOfData || tail_count_ >= kBlockPackets) tail_expected_ = false;
}

void PacketTransfers::waitForQuietLine() {
    auto& st = link_.state();
    auto& clock = link_.pump().clock();
    // The silence is measured from the last straggler, as noteTail() moves tail_last_ms_ with each
    // one it counts. Withdrawn port use ends the wait too, since nothing more can arrive then.
    auto quiet = [&] {
        return !tail_expected_ || clock.nowMs() - tail_last_ms_ >= kQuietLineMs || !st.comport.enabled;
    };
    if (!quiet()) {
        qCDebug(lcTransfer) << "start waits for the tail of the last upload," << tail_count_ << "packets so far";
        // xfer_state already names the new transfer at this point. Without this flag the receive
        // methods would take packets of the old upload for the first block of the new one.
        ignoring_packets_ = true;
        link_.pump().waitUntil(quiet, kQuietLineLimitMs);
        ignoring_packets_ = false;
    }
    tail_expected_ = false;
}

bool PacketTransfers::createPartFile(bool withHeader) {
    auto& st = link_.state();
    namespace fs = std::filesystem;
    part_file_.clear();
    std::string name;
    // The descriptor serves only to create the file and set its mode; later writes open the file
    // again by name.
    const int fd = CreateFileBeside(fs::path(st.transfer.xfer_file_name), name);
    if (fd < 0) {
        failStart(kFileError + st.transfer.xfer_file_name);
        return false;
    }
    // The permissions a file made the usual way gets (the name comes later).
    ::fchmod(fd, NewFileMode());
    ::close(fd);
    part_file_ = name;
    // Kept from the start, because deletePartialFile() words its notice by it: an upload into
    // memory leaves the parameters unchanged, one to a file loses that file.
    part_for_memory_ = st.transfer.xfer_state == XFER_PARAMS_FROM_INSTRUMENT && !st.transfer.upload_to_file;
    if (!withHeader) return true;
    const auto form = prm::recordFormFor(host_.productDisplayName());
    const auto& d = link_.definitions();
    // The header is stored as an ordinary parameter record, with the product name as its name, the
    // software version as its units and the boot version as its value.
    PARAMVALUE header;
    header.name = d.product_name;
    header.point = form == prm::RecordForm::Long ? 2 : 0;
    header.mark = 0;
    header.units = d.software_version;
    header.value = d.boot_version;
    std::ofstream out(part_file_, std::ios::binary | std::ios::trunc);
    out << encodeRecord(header, form);
    out.close();
    // Tested after close(), because buffered output may fail only when it is finally written.
    if (!out) {
        std::error_code ec;
        fs::remove(part_file_, ec);
        part_file_.clear();
        failStart(kFileError + st.transfer.xfer_file_name);
        return false;
    }
    return true;
}

bool PacketTransfers::commitPartFile() {
    auto& st = link_.state();
    std::error_code ec;
    // On one file system the rename replaces a file of that name in a single step, so the name
    // stands for either the old contents or the whole new ones.
    std::filesystem::rename(part_file_, st.transfer.xfer_file_name, ec);
    if (!ec) {
        part_file_.clear();
        return true;
    }
    ErrorReporter::log(kv::lcTransfer(), "Packet upload: cannot name " + part_file_ + " " + st.transfer.xfer_file_name +
                                             ": " + ec.message());
    // The message comes before deletePartialFile(), which clears xfer_file_name.
    link_.ui().message(kFileError + st.transfer.xfer_file_name, kMessageTitle);
    deletePartialFile();
    return false;
}

// Expects xfer_state and xfer_file_name to be set. Each step that may wait (the turn, the quiet
// line, the mode switch) is followed by a look at the port, since events run during it. It ends by
// sending the opening request; from then on the frames of the instrument and the packet time-outs
// drive the transfer.
void PacketTransfers::InitPackets() {
    auto& st = link_.state();
    // Never on a port that is closed or no longer in use (lost under a
    // dialog, or while an earlier step waited): nothing would ever end it.
    if (!linkUsable()) {
        refuseStart();
        return;
    }
    // The request on the wire (a paced read, a reply awaited) goes first.
    if (!link_.wire().awaitTurn(LinkWire::Asker::User) || !linkUsable()) {
        refuseStart();
        return;
    }
    // Whatever the instrument still sends of an earlier transfer is not this one's.
    waitForQuietLine();
    if (!linkUsable()) {
        refuseStart();
        return;
    }
    st.transfer.param_xfr_in_progress = true;
    link_.indicators().SetMousePointer(kv::POINTER_HOURGLASS);
    // Taken before the switch to mode 1 below; FinishPacketOp() compares against it and goes back
    // to it.
    saved_run_cal_mode_ = st.status.run_cal_mode;
    if (st.status.s004_features[1]) {
        if (st.status.run_cal_mode != 1) modes_.SetRunCalMode(1);
        if (!linkUsable()) {
            refuseStart();
            return;
        }
        // With this feature set the transfer needs run_cal_mode 1. If the switch did not take, the
        // start ends here without a message box.
        if (st.status.run_cal_mode != 1) {
            failStart("");
            return;
        }
    }
    block_count_ = 0;
    block_damaged_ = false;
    link_.ResetPacketTimer();
    st.window_flags[WF_PACKET_TRANSFER] = true;
    st.transfer.link_busy = true;
    // The end of the last transfer left this set, through KillPacketOperation(). Not cleared, it
    // would stop the new transfer at its first block.
    xfer_stop_requested_ = false;
    xfer_byte_count_ = 0;

    namespace fs = std::filesystem;
    discarded_notice_.clear();
    qCDebug(lcTransfer).noquote() << "start: state" << st.transfer.xfer_state << "file"
                                  << QString::fromLocal8Bit(st.transfer.xfer_file_name);
    switch (st.transfer.xfer_state) {
    case XFER_PARAMS_FROM_INSTRUMENT: {
        // Emptied so that a first block equal to the last one of an earlier upload is not taken
        // for a repeat and skipped.
        prev_block_packets_.fill({});
        st.wire.packet_retries = 6;
        // The file takes its name only when the end record has arrived; a
        // file of that name stays as it is until then.
        if (!createPartFile(true)) return;
        prm_record_no_ = 2;
        UpdateProgress(5);
        link_.PutsComQvrt(9, "\\20\\20\\" + std::to_string(st.transfer.upload_selector) + "\\", 0);
        break;
    }
    case XFER_PARAMS_TO_INSTRUMENT:
        // The place in the parameter table, counted from 1. LoadNextPackets() moves it on and
        // resumes from it at each request for a block.
        dl_param_index_ = dl_point_ = dl_mark_ = 1;
        unsent_.clear();
        link_.PutsComQvrt(9, "\\21\\", 0);
        break;
    case XFER_FLASH_FROM_INSTRUMENT: {
        prev_block_packets_.fill({});
        st.wire.packet_retries = 6;
        if (!createPartFile(false)) return;
        id_.GetFlashRomSize();
        // The port lost during that read has ended the upload already.
        if (st.transfer.xfer_state != XFER_FLASH_FROM_INSTRUMENT || !linkUsable()) return;
        link_.PutsComQvrt(9, "\\25\\2\\\\20\\", 0);
        break;
    }
    case XFER_FLASH_TO_INSTRUMENT: {
        if (flash_file_.is_open()) flash_file_.close();
        flash_file_.clear();
        flash_file_.open(st.transfer.xfer_file_name, std::ios::binary);
        std::error_code ec;
        const auto size = fs::file_size(st.transfer.xfer_file_name, ec);
        if (!flash_file_.is_open() || ec) {
            failStart(kFileError + st.transfer.xfer_file_name);
            return;
        }
        // Nothing to send, and no length to measure progress against.
        if (size == 0) {
            failStart(kEmptyFlashFile);
            return;
        }
        if (const std::string why = CheckFlashFile(st.transfer.xfer_file_name); !why.empty()) {
            failStart(kFlashFileRefused + why);
            return;
        }
        st.transfer.flash_file_len = static_cast<std::int32_t>(size);
        st.transfer.flash_file_pos = 1;
        UpdateProgress(static_cast<double>(st.transfer.flash_file_pos) / st.transfer.flash_file_len * 100.0);
        link_.PutsComQvrt(9, "\\26\\2\\", 0);
        break;
    }
    default: break;
    }
    // The preparation may have taken a while, so the packet time-out is counted from here, after
    // the opening request.
    link_.ResetPacketTimer();
}

// ---------------------------------------------------------------- uploads

void PacketTransfers::requestBlockAgain() {
    qCDebug(lcTransfer) << "block damaged: asked for again";
    // Both are reset before the request goes out, so that the repeated packets fill the block from
    // its first place and are judged afresh.
    block_count_ = 0;
    block_damaged_ = false;
    link_.ResetPacketTimer();
    link_.PutsComQvrt(9, "\\23\\20\\", 0);
}

bool PacketTransfers::DamagedPacket() {
    // Packets nobody wants, from an upload already over or while a start waits for a quiet line,
    // are only counted. Returning false keeps the caller from asking for their block again.
    if (ignoring_packets_ || (tail_expected_ && link_.state().transfer.xfer_state == XFER_IDLE)) {
        noteTail(false);
        return false;
    }
    // Outside an upload the request goes out at once, as it always did.
    if (!isUpload()) return true;
    // Keep the damaged packet's place, so the packets that follow it in the
    // same block keep theirs; at the block's end the whole block is asked
    // for again and counted from its first packet.
    link_.ResetPacketTimer();
    block_damaged_ = true;
    // If the 7th packet is damaged, place 6 is emptied and the count becomes 7, so the 8th still
    // goes to place 7. The repeat is requested once the count reaches 20.
    if (block_count_ < kBlockPackets) block_packets_[static_cast<std::size_t>(block_count_++)].clear();
    if (block_count_ >= kBlockPackets) requestBlockAgain();
    return false;
}

bool PacketTransfers::writeParamRecords(int upto, bool append) {
    auto& st = link_.state();
    const auto form = prm::recordFormFor(host_.productDisplayName());
    const auto reclen = prm::recordLength(form);
    // Opened for reading and writing without truncation, so that the records already stored stay
    // and new ones can be placed by position.
    std::fstream f(part_file_, std::ios::binary | std::ios::in | std::ios::out);
    if (!f.is_open()) {
        ErrorReporter::log(kv::lcTransfer(),
                           "Packet upload: cannot open " + part_file_ + " for " + st.transfer.xfer_file_name);
        return false;
    }
    if (append) {
        f.seekg(0, std::ios::end);
        const auto len = static_cast<std::size_t>(f.tellg());
        // A header and 40 records make 41 record lengths, so the next number is 42 and is written
        // at offset 41 x reclen, the end of the file.
        prm_record_no_ = static_cast<int>(len / reclen) + 1;
    }
    if (prm_record_no_ < 2) prm_record_no_ = 2;  // record 1 is the header
    for (int i = 0; i < upto; ++i) {
        const auto& entry = block_packets_[static_cast<std::size_t>(i)];
        // The same packet at the same place as in the block before means that the block was sent
        // again, for instance because the request for the next one got lost. Skipping it keeps its
        // records from being stored twice.
        if (entry == prev_block_packets_[static_cast<std::size_t>(i)]) continue;
        PARAMVALUE pv;
        // An entry that cannot be read uses no record number, so the records after it close up
        // without a gap.
        if (!MsgtoParVal(link_.definitions(), entry, pv)) continue;
        f.seekp(static_cast<std::streamoff>((prm_record_no_ - 1) * reclen));
        f << encodeRecord(pv, form);
        ++prm_record_no_;
    }
    return static_cast<bool>(f);
}

void PacketTransfers::abandonParamUpload() {
    // A file that takes no more records would silently lose some: stop.
    auto& st = link_.state();
    link_.ui().message(kFileError + st.transfer.xfer_file_name, kMessageTitle);
    deletePartialFile();
    // Idle before FinishPacketOp(), which otherwise would sit in waitForIdle() for an upload that
    // is already over.
    st.transfer.xfer_state = XFER_IDLE;
    link_.setInstrumentMode(saved_run_cal_mode_);
    FinishPacketOp();
}

void PacketTransfers::SavePacketToDisk(const std::string& resp, const std::string& param) {
    auto& st = link_.state();
    if (st.transfer.xfer_state != XFER_PARAMS_FROM_INSTRUMENT || ignoring_packets_) {
        noteTail(false);
        return;
    }
    // A full block waits for its re-request; it never grows past 20.
    if (block_count_ >= kBlockPackets) return;
    block_packets_[static_cast<std::size_t>(block_count_++)] = resp;
    if (block_count_ < kBlockPackets) return;
    completeParamBlock(param);
}

void PacketTransfers::completeParamBlock(const std::string& param) {
    auto& st = link_.state();
    if (block_damaged_) {
        requestBlockAgain();
        return;
    }
    st.wire.packet_retries = 6;
    link_.ResetPacketTimer();
    // The block is stored before the next is requested, so the instrument does not move on from
    // data that has not reached the file.
    if (!writeParamRecords(block_count_, false)) {
        abandonParamUpload();
        return;
    }
    for (int i = 0; i < block_count_; ++i)
        prev_block_packets_[static_cast<std::size_t>(i)] = block_packets_[static_cast<std::size_t>(i)];
    // "P500" gives 500 and so 25 percent, "E500" gives 1500 and so 75. An upload into memory ends
    // at the first "E" record, so its share is doubled: there "P500" shows 50 percent.
    double n = param.size() > 1 ? leadingNumber(param.substr(1)) : 0;
    if (!param.empty() && (param[0] == 'E' || param[0] == 'e')) n += 1000;
    qCDebug(lcTransfer).noquote() << "parameter block stored, last" << QString::fromLocal8Bit(param);
    double p = n / 1999.0 * 100.0;
    if (!st.transfer.upload_to_file) p *= 2;
    UpdateProgress(p);
    block_count_ = 0;
    // A stop takes effect here, between two blocks: going idle lets waitForIdle() return, and no
    // further block is asked for.
    if (xfer_stop_requested_) st.transfer.xfer_state = XFER_IDLE;
    else link_.PutsComQvrt(9, "\\22\\20\\", 0);
}

void PacketTransfers::SaveBlkPacketToDisk(const std::array<std::string, 11>& packet_fields) {
    auto& st = link_.state();
    if (st.transfer.xfer_state != XFER_FLASH_FROM_INSTRUMENT || ignoring_packets_) return;
    link_.ResetPacketTimer();
    if (block_count_ >= kBlockPackets) return;
    const std::string& line = packet_fields[3];
    block_packets_[static_cast<std::size_t>(block_count_++)] = line;
    // Ten characters of each line are not counted as data, and the rest stand for one byte per
    // pair: a line of 42 characters adds 16.
    xfer_byte_count_ += (static_cast<double>(line.size()) - 10.0) / 2.0;
    if (block_count_ >= kBlockPackets) completeFlashBlock();
}

void PacketTransfers::completeFlashBlock() {
    auto& st = link_.state();
    if (block_damaged_) {
        requestBlockAgain();
        return;
    }
    st.wire.packet_retries = 6;
    std::ofstream out(part_file_, std::ios::binary | std::ios::app);
    if (!out.is_open()) {
        // The block stays; the packet time-out asks for it again.
        link_.ui().message(kAppendError, kMessageTitle);
        return;
    }
    for (int i = 0; i < block_count_; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // As with parameter records, a line equal to the one at the same place in the previous
        // block is a repeat and is not written again.
        if (block_packets_[k] != prev_block_packets_[k]) out << block_packets_[k] << "\r\n";
        prev_block_packets_[k] = block_packets_[k];
    }
    out.close();
    qCDebug(lcTransfer) << "flash block stored," << xfer_byte_count_ << "bytes so far";
    block_count_ = 0;
    // Without a known size there is nothing to divide by, and the progress shown stays as it was.
    if (st.status.flash_rom_size != 0)
        UpdateProgress(xfer_byte_count_ / static_cast<double>(st.status.flash_rom_size) * 100.0);
    if (xfer_stop_requested_) st.transfer.xfer_state = XFER_IDLE;
    else link_.PutsComQvrt(9, "\\22\\20\\", 0);
}

void PacketTransfers::SavePacketEnd(const std::string& resp) {
    auto& st = link_.state();
    if (ignoring_packets_ || (tail_expected_ && st.transfer.xfer_state != XFER_PARAMS_FROM_INSTRUMENT)) {
        std::array<std::string, 11> f;
        int index = 0;
        // Command 31 ends the tail at once, as nothing follows it. An "E" record counts like any
        // other packet.
        noteTail(ParseMT09(resp, f, index) && WireCommand(f[1]) == 31);
        return;
    }
    if (st.transfer.xfer_state == XFER_PARAMS_FROM_INSTRUMENT) {
        link_.ResetPacketTimer();
        if (block_count_ <= kBlockPackets) block_packets_[static_cast<std::size_t>(block_count_++)] = resp;
        std::array<std::string, 11> f;
        int index = 0;
        const bool endOfData = ParseMT09(resp, f, index) && WireCommand(f[1]) == 31;
        if (block_damaged_) {
            // An "E" record of a damaged block is one more packet of it: the
            // rest of the block is still on its way, so the same block is
            // asked for once it is complete (or at the end of data).
            if (endOfData || block_count_ >= kBlockPackets) requestBlockAgain();
            return;
        }
        // Ended at an "E" record, the instrument still sends the rest of its
        // block: the next start waits until that has passed.
        tail_expected_ = !endOfData && block_count_ < kBlockPackets;
        tail_count_ = block_count_;
        tail_last_ms_ = link_.pump().clock().nowMs();
        // The end frame (or the "E" record) joined the block; it is never written.
        if (!writeParamRecords(block_count_ - 1, true)) {
            abandonParamUpload();
            return;
        }
        for (int i = 0; i < block_count_; ++i)
            prev_block_packets_[static_cast<std::size_t>(i)] = block_packets_[static_cast<std::size_t>(i)];
        UpdateProgress(110);
        qCDebug(lcTransfer) << "parameter upload ended, end of data:" << endOfData;
        block_count_ = 0;
        link_.ResetPacketTimer();
        st.transfer.xfer_state = XFER_IDLE;
        // When a stop was asked for, going idle is all that is needed: KillPacketOperation() is
        // waiting for it, then deletes the part file and sends the end itself.
        if (!xfer_stop_requested_) {
            link_.PutsComQvrt(9, "\\24\\", 0);
            // The end record has arrived: the file is whole and takes its name.
            const bool whole = commitPartFile();
            FinishPacketOp();
            // Loaded only after a successful rename, since a failed one has deleted the part file
            // and cleared xfer_file_name.
            if (whole) host_.LoadParams(st.transfer.xfer_file_name);
        }
    } else if (st.transfer.xfer_state == XFER_FLASH_FROM_INSTRUMENT) {
        link_.ResetPacketTimer();
        if (block_damaged_) {
            requestBlockAgain();
            return;
        }
        std::ofstream out(part_file_, std::ios::binary | std::ios::app);
        if (!out.is_open()) {
            // The image cannot be completed: nothing partial is left behind.
            link_.ui().message(kAppendError, kMessageTitle);
            deletePartialFile();
            st.transfer.xfer_state = XFER_IDLE;
            link_.setInstrumentMode(saved_run_cal_mode_);
            endFlashTransfer();
            return;
        }
        // Unlike in a parameter upload, the end frame is not put in the block here, so all
        // block_count_ entries are image lines.
        for (int i = 0; i < block_count_; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (block_packets_[k] != prev_block_packets_[k]) out << block_packets_[k] << "\r\n";
            prev_block_packets_[k] = block_packets_[k];
        }
        out.close();
        UpdateProgress(110);
        qCDebug(lcTransfer) << "flash upload ended," << xfer_byte_count_ << "bytes";
        block_count_ = 0;
        link_.ResetPacketTimer();
        st.transfer.xfer_state = XFER_IDLE;
        if (!xfer_stop_requested_) {
            link_.PutsComQvrt(9, "\\24\\", 0);
            if (commitPartFile()) link_.ui().message(kFlashUploaded, kMessageTitle);
            endFlashTransfer();
        }
    }
}

// ---------------------------------------------------------------- downloads

void PacketTransfers::LoadNextPackets(const std::string& count) {
    auto& st = link_.state();
    if (ignoring_packets_) return;
    // A count that is not plainly numeric still gives its leading digits. A result below 1 is
    // ignored, which leaves the last block in place for a repeat.
    requested_packets_ = WireIsNumeric(count) ? WireNumber(count) : leadingNumber(count);
    if (requested_packets_ < 1) return;
    // Never more than a block holds.
    if (requested_packets_ > kBlockPackets) requested_packets_ = kBlockPackets;
    const auto& defs = link_.definitions();

    if (st.transfer.xfer_state == XFER_PARAMS_TO_INSTRUMENT) {
        block_count_ = 0;
        const int last = defs.dc.ubound();
        const bool noP780 = defs.product_name == "RI500" || defs.product_name == "ZA500";
        auto progress = [&] { UpdateProgress(last > 0 ? static_cast<double>(dl_param_index_) / last * 100.0 : 110); };
        // The place in the table outlives the call: when a block is full the method returns from
        // inside the loops, and the next request goes on from the same parameter, point and mark.
        while (dl_param_index_ <= last) {
            const DynaControl& p = defs.dc[dl_param_index_];
            const DynaControl& f = defs.dc_factory[dl_param_index_];
            const std::string name = std::string(trimBlanks(p.name));
            bool skip = name == "P780" && noP780;
            for (const char* n : kNeverDownloaded) skip = skip || name == n;
            if (!skip) {
                while (dl_point_ <= p.nr_of_points) {
                    while (dl_mark_ <= p.nr_of_marks) {
                        const int point = dl_point_, mark = dl_mark_;
                        const std::string value = FixedText(p.values.get(point, mark), PARAMVALUE::kValueLen);
                        const std::string& factory = f.values.get(point, mark);
                        // An empty factory cell never equals a value (not even blanks).
                        const bool same =
                            !factory.empty() && SameValueAsSeen(value, FixedText(factory, PARAMVALUE::kValueLen));
                        // Only values that differ from the factory table are sent; equal ones take
                        // no place in the block.
                        if (!same) {
                            PARAMVALUE pv;
                            pv.name = FixedText(p.name, PARAMVALUE::kNameLen);
                            pv.point = static_cast<std::int16_t>(point);
                            pv.mark = static_cast<std::int16_t>(mark);
                            pv.units = FixedText(p.units, PARAMVALUE::kUnitsLen);
                            pv.value = defs.decsep.CDecSepExt(value);
                            std::string msg;
                            // A result of 0 means that no message was made for this value. It
                            // takes no place in the block and is kept for reportUnsent(), so the
                            // user learns which values are missing.
                            if (ParValtoMsg(link_.definitions(), msg, pv, 30) != 0)
                                block_packets_[static_cast<std::size_t>(block_count_++)] = msg;
                            else
                                unsent_.push_back(name + " point " + std::to_string(point) + " mark " +
                                                  std::to_string(mark));
                        }
                        // Moved on before the test for a full block, so that the next call starts
                        // with the following cell. Otherwise the last value of each full block
                        // would be sent twice.
                        ++dl_mark_;
                        if (block_count_ >= requested_packets_) {
                            progress();
                            LoadSamePackets();
                            return;
                        }
                    }
                    dl_mark_ = 1;
                    ++dl_point_;
                }
            }
            dl_point_ = 1;
            dl_mark_ = 1;
            ++dl_param_index_;
        }
        std::string end;
        ParValtoMsg(link_.definitions(), end, PARAMVALUE{}, 31);
        // There is room for the end frame, as the loops return once the block reaches
        // requested_packets_: at most 19 places are taken here. If nothing differs from the
        // factory values, the block is the end frame alone.
        block_packets_[static_cast<std::size_t>(block_count_++)] = end;
        progress();
        LoadSamePackets();
        // If a stop was pending, LoadSamePackets() has set the state idle and sent nothing. The
        // test keeps that from being turned into a transfer that awaits its end.
        if (st.transfer.xfer_state == XFER_PARAMS_TO_INSTRUMENT) st.transfer.xfer_state = XFER_CLOSING;
    } else if (st.transfer.xfer_state == XFER_FLASH_TO_INSTRUMENT) {
        block_count_ = 0;
        std::string line;
        while (flash_file_.is_open() && std::getline(flash_file_, line)) {
            // getline() drops only the line feed, so a file with CR LF ends would otherwise send
            // the CR inside the packet.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            block_packets_[static_cast<std::size_t>(block_count_++)] = BuildPacket(9, "\\32\\2\\" + line + "\\");
            // Counts the line without its line end, whereas flash_file_len includes the ends, so
            // the sum stays a little short; the final 110 brings the display to full.
            xfer_byte_count_ += static_cast<double>(line.size());
            if (block_count_ >= requested_packets_) {
                UpdateProgress(st.transfer.flash_file_len > 0 ? xfer_byte_count_ / st.transfer.flash_file_len * 100.0 : 110);
                LoadSamePackets();
                return;
            }
        }
        block_packets_[static_cast<std::size_t>(block_count_++)] = BuildPacket(9, "\\31\\");
        flash_file_.close();
        // Set before the block goes out, so that a pending stop can still turn it to idle in
        // LoadSamePackets().
        st.transfer.xfer_state = XFER_LAST_BLOCK_SENT;
        UpdateProgress(110);
        LoadSamePackets();
    }
}

// Sends the block in memory, both the first time, called by LoadNextPackets(), and when the
// instrument asks for it again. The packets therefore have to stay untouched until the next block
// is built.
void PacketTransfers::LoadSamePackets() {
    auto& st = link_.state();
    if (ignoring_packets_) return;
    const auto s = st.transfer.xfer_state;
    if (s != XFER_PARAMS_TO_INSTRUMENT && s != XFER_CLOSING && s != XFER_FLASH_TO_INSTRUMENT &&
        s != XFER_LAST_BLOCK_SENT)
        return;
    // A stopped download ends at the instrument's next request: it gets no block, and the idle
    // state releases waitForIdle().
    if (xfer_stop_requested_) {
        st.transfer.xfer_state = XFER_IDLE;
        return;
    }
    qCDebug(lcTransfer) << "sending a block of" << block_count_ << "packets, state" << st.transfer.xfer_state;
    for (int i = 0; i < block_count_; ++i) link_.PutsCom(block_packets_[static_cast<std::size_t>(i)]);
    link_.ResetPacketTimer();
}

// ---------------------------------------------------------------- time-outs and ends

void PacketTransfers::deletePartialFile() {
    auto& st = link_.state();
    if (!part_file_.empty()) {
        std::error_code ec;
        std::filesystem::remove(part_file_, ec);
        part_file_.clear();
        // The finish says what became of the upload.
        discarded_notice_ = part_for_memory_
                                ? std::string(kMemoryUnchanged)
                                : kUploadDiscarded + std::filesystem::path(st.transfer.xfer_file_name).filename().string();
    }
    // Cleared last, as the notice above is made from it. Callers that show the name in a message
    // do so before calling this.
    st.transfer.xfer_file_name.clear();
}

void PacketTransfers::loseUpload() {
    auto& st = link_.state();
    link_.ui().message(kUploadLost, kMessageTitle);
    link_.portLossTold();
    // Comes before FinishPacketOp(), which shows the notice set here as its last status text.
    deletePartialFile();
    st.transfer.xfer_state = XFER_IDLE;
    link_.setInstrumentMode(saved_run_cal_mode_);
    FinishPacketOp();
    goOffline();
}

void PacketTransfers::loseDownload() {
    auto& st = link_.state();
    // Read before the state is reset. The last block sent still belongs to a Flash ROM download,
    // which ends by its own route and has no unsent values to report.
    const bool flash =
        st.transfer.xfer_state == XFER_FLASH_TO_INSTRUMENT || st.transfer.xfer_state == XFER_LAST_BLOCK_SENT;
    link_.ui().message(kDownloadLost, kMessageTitle);
    link_.portLossTold();
    if (flash_file_.is_open()) flash_file_.close();
    if (!flash) reportUnsent();
    st.transfer.xfer_state = XFER_IDLE;
    link_.setInstrumentMode(saved_run_cal_mode_);
    if (flash) endFlashTransfer();
    else FinishPacketOp();
}

void PacketTransfers::reportUnsent() {
    if (unsent_.empty()) return;
    std::string text = kUnsent;
    for (std::size_t i = 0; i < unsent_.size() && i < kUnsentListed; ++i) text += "\r\n" + unsent_[i];
    // Only the first kUnsentListed values are named; with three more than that, the last line
    // gives the number 3.
    if (unsent_.size() > kUnsentListed) text += "\r\n" + std::string(kUnsentMore) + std::to_string(unsent_.size() - kUnsentListed);
    // Emptied before the box opens, so that another end reached while it is open does not report
    // the same values again.
    unsent_.clear();
    link_.ui().message(text, kMessageTitle, MsgButtons::Ok, MsgIcon::Warning);
}

void PacketTransfers::PortLost() {
    auto& st = link_.state();
    // Port use is withdrawn already: the ends below send and wait for nothing.
    if (!st.window_flags[WF_PACKET_TRANSFER]) return;  // the restart wait ends by itself
    switch (st.transfer.xfer_state) {
    case XFER_PARAMS_FROM_INSTRUMENT:
    case XFER_FLASH_FROM_INSTRUMENT: loseUpload(); break;
    case XFER_PARAMS_TO_INSTRUMENT:
    case XFER_FLASH_TO_INSTRUMENT:
    case XFER_LAST_BLOCK_SENT: loseDownload(); break;
    case XFER_CLOSING:
        // Everything was sent; only the instrument's end is missing.
        st.transfer.xfer_state = XFER_IDLE;
        FinishPacketOp();
        break;
    default: break;
    }
}

void PacketTransfers::goOffline() {
    if (link_.isOnline()) link_.mainWindow().ToggleConnection(true);
}

void PacketTransfers::reidentify() {
    // When the identification fails, the features are reset and the caption is made from the
    // definitions still in memory.
    if (!id_.InitForProduct()) {
        id_.ResetFeatures();
        link_.mainWindow().setCaption(link_.state().app_title + " - " + link_.definitions().product_name);
    }
}

void PacketTransfers::endFlashTransfer() {
    auto& st = link_.state();
    if (host_.wasOnline()) {
        FinishPacketOp();
        return;
    }
    // The link was opened just for this transfer, so only the display and the busy flags are put
    // back before it closes. The mode and the parameters are left alone, unlike in
    // FinishPacketOp().
    UpdateProgress(0);
    st.window_flags[WF_PACKET_TRANSFER] = false;
    st.transfer.link_busy = false;
    st.transfer.param_xfr_in_progress = false;
    link_.indicators().SetMousePointer(kv::POINTER_DEFAULT);
    host_.enableParamTabs();
    goOffline();
}

bool PacketTransfers::FilesTimeout() {
    auto& st = link_.state();
    bool result = true;
    if (!st.window_flags[WF_PACKET_TRANSFER] || st.transfer.xfer_state == XFER_IDLE) return result;
    qCDebug(lcTransfer) << "packet time-out: state" << st.transfer.xfer_state << "retries left" << st.wire.packet_retries;
    switch (st.transfer.xfer_state) {
    case XFER_PARAMS_TO_INSTRUMENT:
    case XFER_FLASH_TO_INSTRUMENT: loseDownload(); break;
    case XFER_PARAMS_FROM_INSTRUMENT:
    case XFER_FLASH_FROM_INSTRUMENT:
        --st.wire.packet_retries;
        // Each stored block sets the count back to 6. Without one, the first five time-outs ask
        // again (6 down to 1) and the sixth ends the upload.
        if (st.wire.packet_retries > 0) {
            result = false;
            // The request makes the instrument send the whole block again, so the part received so
            // far is dropped and the count starts at its first place.
            block_count_ = 0;
            block_damaged_ = false;
            link_.PutsComQvrt(9, "\\23\\20\\", 0);
            link_.ui().beep();
            link_.indicators().UpdateStatusMsg(kResent);
        } else {
            loseUpload();
        }
        break;
    case XFER_CLOSING:
        st.transfer.xfer_state = XFER_IDLE;
        FinishPacketOp();
        break;
    default: break;
    }
    return result;
}

void PacketTransfers::KillPacketMode() {
    auto& st = link_.state();
    if (ignoring_packets_) return;
    qCDebug(lcTransfer) << "instrument ended the transfer: state" << st.transfer.xfer_state;
    switch (st.transfer.xfer_state) {
    case XFER_PARAMS_FROM_INSTRUMENT:
    case XFER_FLASH_FROM_INSTRUMENT: {
        const bool flash = st.transfer.xfer_state == XFER_FLASH_FROM_INSTRUMENT;
        link_.ui().message(kUploadStopped, kMessageTitle);
        deletePartialFile();
        st.transfer.xfer_state = XFER_IDLE;
        if (flash) endFlashTransfer();
        else FinishPacketOp();
        break;
    }
    case XFER_PARAMS_TO_INSTRUMENT:
        link_.ui().message(kDownloadStopped, kMessageTitle);
        reportUnsent();
        st.transfer.xfer_state = XFER_IDLE;
        FinishPacketOp();
        break;
    case XFER_FLASH_TO_INSTRUMENT:
        link_.ui().message(kDownloadStopped, kMessageTitle);
        if (flash_file_.is_open()) flash_file_.close();
        // Idle first, so no packet time-out can end the transfer a second
        // time while the identification waits.
        st.transfer.xfer_state = XFER_IDLE;
        reidentify();
        endFlashTransfer();
        break;
    case XFER_CLOSING:
        link_.ui().message(kParamsLoaded, kMessageTitle);
        reportUnsent();
        host_.LoadParams(st.transfer.xfer_file_name);
        // Has to be set before FinishPacketOp(), which then runs UploadAllParams() instead of
        // enabling the tools directly.
        st.transfer.getall_warned = true;
        st.transfer.xfer_state = XFER_IDLE;
        FinishPacketOp();
        break;
    case XFER_LAST_BLOCK_SENT:
        link_.indicators().UpdateStatusMsg(kWaitingRestart);
        // With the flag clear, FilesTimeout() and PortLost() return at once and leave the end to
        // the wait below. xfer_state is still not idle, so the wire goes on refusing other value
        // requests.
        st.window_flags[WF_PACKET_TRANSFER] = false;
        // The wait ends early when the port goes away meanwhile.
        link_.pump().waitUntil([&] { return !st.comport.enabled; },
                               static_cast<std::int64_t>(restart_wait_secs_ * 1000.0 + 0.5));
        // Tells a wait cut short by the loss of the port from one that ran its full length; only
        // after the full wait is the instrument identified again.
        if (!st.comport.enabled) {
            link_.ui().message(kDownloadLost, kMessageTitle);
            link_.portLossTold();
            st.transfer.xfer_state = XFER_IDLE;
            endFlashTransfer();
            break;
        }
        reidentify();
        link_.ui().message(kFlashDownloaded, kMessageTitle);
        st.transfer.xfer_state = XFER_IDLE;
        endFlashTransfer();
        break;
    default: break;
    }
}

void PacketTransfers::waitForIdle() {
    auto& st = link_.state();
    auto& pump = link_.pump();
    const auto start = pump.clock().nowMs();
    const auto limit = static_cast<std::int64_t>(kStopWaitSecs * 1000.0);
    while (st.transfer.xfer_state != XFER_IDLE) {
        // Off-line no packet time-out will end the transfer; and never wait
        // without end.
        if (!st.comport.enabled || pump.clock().nowMs() - start >= limit) {
            st.transfer.xfer_state = XFER_IDLE;
            break;
        }
        // Pumping runs the receive path and the time-outs, and it is their handlers that see the
        // stop request and set the state idle.
        pump.pumpOnce();
        pump.clock().idle();
    }
}

void PacketTransfers::KillPacketOperation() {
    auto& st = link_.state();
    // Stays set until the next InitPackets(), so blocks or requests that still come in are not
    // followed up.
    xfer_stop_requested_ = true;
    qCDebug(lcTransfer) << "stop: state" << st.transfer.xfer_state;
    switch (st.transfer.xfer_state) {
    case XFER_PARAMS_TO_INSTRUMENT: waitForIdle(); break;
    case XFER_FLASH_TO_INSTRUMENT:
        waitForIdle();
        // Closed only after the wait, during which LoadNextPackets() may still be reading from it.
        if (flash_file_.is_open()) flash_file_.close();
        link_.PutsComQvrt(9, "\\24\\", 0);
        link_.ResetPacketTimer();
        reidentify();
        return;
    case XFER_PARAMS_FROM_INSTRUMENT:
    case XFER_FLASH_FROM_INSTRUMENT:
        waitForIdle();
        // Deleted after the wait, because a block completed meanwhile is still written to the part
        // file.
        deletePartialFile();
        break;
    default: break;
    }
    // Also reached with the state already idle, when FinishPacketOp() calls this at the end of a
    // transfer.
    link_.PutsComQvrt(9, "\\24\\", 0);
    link_.ResetPacketTimer();
}

void PacketTransfers::FinishPacketOp() {
    auto& st = link_.state();
    KillPacketOperation();
    UpdateProgress(0);
    link_.indicators().UpdateStatusMsg(kTransferEnd);
    // Shown after the general end text, so that the fate of a discarded upload is what stays in
    // the status bar.
    if (!discarded_notice_.empty()) {
        link_.indicators().UpdateStatusMsg(discarded_notice_);
        discarded_notice_.clear();
    }
    st.window_flags[WF_PACKET_TRANSFER] = false;
    st.transfer.link_busy = false;
    // param_xfr_in_progress is still set during this switch and cleared after it, which keeps
    // periodic requests off the wire until the mode is back.
    if (st.status.run_cal_mode != saved_run_cal_mode_) modes_.SetRunCalMode(saved_run_cal_mode_);
    st.transfer.param_xfr_in_progress = false;
    qCDebug(lcTransfer) << "finished";
    link_.indicators().SetMousePointer(kv::POINTER_DEFAULT);
    host_.enableParamTabs();
    if (st.transfer.getall_warned) {
        modes_.UploadAllParams();
        st.transfer.getall_warned = false;
    } else {
        link_.indicators().CommsRelatedToolsEnable(true);
    }
}

void PacketTransfers::UpdateProgress(double xfer_status) {
    // Rounded and held within 0 to 100, so callers may pass 110 to mean finished: 49.6 shows as
    // 50, and 110 as 100.
    double v = std::nearbyint(xfer_status);
    if (!(v >= 0)) v = 0;  // also NaN
    if (v > 100) v = 100;
    link_.indicators().UpdateProgress(static_cast<int>(v));
}

} // namespace kv
