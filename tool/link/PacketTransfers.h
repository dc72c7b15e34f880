#pragma once
// Packet-mode transfers: whole parameter sets and Flash ROM images between
// the instrument and files, in blocks of up to 20 packets.
//
//   xfer_state 1  parameters from the instrument into a .prm file (or into
//                 memory through tmp.prm); 2/3 parameters from memory to the
//                 instrument; 4 Flash ROM into a .hex text file; 5/6 a .hex
//                 file into the instrument.
//
// A caller sets xfer_state, xfer_file_name, upload_to_file and
// upload_selector through the link's TransferFlags and calls InitPackets;
// from then on the receive dispatch and the link tick drive the transfer
// through the PacketTransfer interface, and every end passes through
// FinishPacketOp.
#include "PacketTransferInterface.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>
#include "UserInteraction.h"

namespace kv {

class ServiceLink;
class Identification;
class RunCalMode;
class TransferHost;

class PacketTransfers final : public PacketTransfer {
public:
    static constexpr int kBlockPackets = 20;
    // The instrument's restart after a Flash ROM download, in seconds.
    static constexpr double kRestartWaitSecs = 60.0;
    // Longest wait of a stop request for the running transfer to reach a
    // block boundary (beyond the six packet time-outs of an upload).
    static constexpr double kStopWaitSecs = 90.0;
    // A transfer starts on a quiet line: after an upload into memory that
    // ended at its first "E" record, the instrument still sends the rest of
    // that block (the tail). A start while the tail may still be arriving
    // waits until the block is complete or no record of it has come for this
    // long; what arrives meanwhile is not taken for the new transfer. Only
    // the tail's records count: replies to the program's own requests and
    // line noise neither start nor stretch the wait.
    static constexpr std::int64_t kQuietLineMs = 500;
    // ... and never longer than one packet time-out of an upload.
    static constexpr std::int64_t kQuietLineLimitMs = 12500;
    // At most this many unsendable values are named in the message.
    static constexpr std::size_t kUnsentListed = 20;

    static constexpr const char* kMessageTitle = kv::kProgramTitle;
    static constexpr const char* kResent = "Instrument did not respond - request being resent!";
    static constexpr const char* kUploadLost =
        "Lost Communication during transfer of data from instrument to disk!\r\n\r\n"
        "Kavelin Plus is switching back to 'Off-line' mode.";
    static constexpr const char* kDownloadLost = "Lost communication, during transfer of data to instrument! ";
    static constexpr const char* kUploadStopped = "Upload to file stopped by Instrument!";
    static constexpr const char* kDownloadStopped = "Download from file stopped by instrument!";
    static constexpr const char* kParamsLoaded = "Instrument has finished loading parameters file";
    static constexpr const char* kWaitingRestart = "Waiting for instrument to restart...";
    static constexpr const char* kFlashDownloaded = "Download from file, of instrument's Flash ROM code, is complete.";
    static constexpr const char* kFlashUploaded = "Upload to file, of instrument's Flash ROM, is complete.";
    static constexpr const char* kTransferEnd = "End of instrument transfer operation.";
    static constexpr const char* kAppendError = "Error on 'Open File' for appending";
    static constexpr const char* kEmptyFlashFile = "The Flash ROM file is empty - nothing to download.";
    static constexpr const char* kFileError = "The file could not be opened or written: ";
    static constexpr const char* kFlashFileRefused = "The Flash ROM file cannot be sent: ";
    static constexpr const char* kUnsent =
        "These values were not sent to the instrument, because they contain a character that cannot be sent "
        "(\\ or a control character); the instrument keeps its own values for them:";
    static constexpr const char* kUnsentMore = "... and more: ";
    // Status messages after an upload that did not end with its end record.
    static constexpr const char* kUploadDiscarded = "Upload incomplete - nothing saved to ";
    static constexpr const char* kMemoryUnchanged = "Upload incomplete - parameters in memory unchanged.";
    // A start on a port that is closed or no longer in use.
    static constexpr const char* kNotStarted = "Not connected to the instrument - transfer not started.";

    PacketTransfers(ServiceLink& link, Identification& id, RunCalMode& modes, TransferHost& host);
    ~PacketTransfers() override;

    // Starts the transfer that xfer_state names; returns once the start
    // request is sent (or the start has been refused). The start waits for
    // its turn on the wire and for a quiet line; a port that is closed or
    // no longer in use, before or after any of its waits, refuses it.
    void InitPackets();
    // The port is open and in use (on-line or quick-connected).
    bool linkUsable() const;

    // Receiving side of the uploads (called by the receive dispatch).
    void SavePacketToDisk(const std::string& resp, const std::string& param) override;
    void SaveBlkPacketToDisk(const std::array<std::string, 11>& packet_fields) override;
    void SavePacketEnd(const std::string& resp) override;
    bool DamagedPacket() override;
    void PortLost() override;

    // Sending side of the downloads, time-outs and ends.
    void LoadNextPackets(const std::string& count) override;
    void LoadSamePackets() override;
    bool FilesTimeout() override;
    void KillPacketMode() override;
    // The user's stop request; also the first step of every finish.
    void KillPacketOperation();
    void FinishPacketOp();
    // Progress in percent (rounded halves to even, kept within 0..100).
    void UpdateProgress(double xfer_status);

    // Tests shorten the restart wait.
    void setRestartWaitSeconds(double secs) { restart_wait_secs_ = secs; }

    // Module state, readable for tests and the port settings dialog.
    int block_count() const { return block_count_; }
    std::int16_t saved_run_cal_mode() const { return saved_run_cal_mode_; }
    bool xfer_stop_requested() const { return xfer_stop_requested_; }
    double xfer_byte_count() const { return xfer_byte_count_; }
    int dl_param_index() const { return dl_param_index_; }
    bool flashFileOpen() const { return flash_file_.is_open(); }
    // The file an upload is writing until its end record arrives (empty
    // when none is being written).
    const std::string& partFile() const { return part_file_; }

private:
    void failStart(const std::string& message);
    void completeParamBlock(const std::string& param);
    void completeFlashBlock();
    void requestBlockAgain();
    bool writeParamRecords(int upto, bool append);
    void abandonParamUpload();
    // An upload's file under its temporary name; false (and told) when it
    // cannot be made.
    bool createPartFile(bool withHeader);
    // The finished upload takes its own name; false (told, file removed)
    // when it cannot.
    bool commitPartFile();
    // Removes the unfinished upload and notes it for the status bar.
    void deletePartialFile();
    // The ends of a transfer the instrument (or its port) no longer serves.
    void loseUpload();
    void loseDownload();
    void reportUnsent();
    void waitForQuietLine();
    // A record of an earlier upload's tail has arrived (endOfData: its end record).
    void noteTail(bool endOfData);
    // The start cannot go on: says why when the port is the reason.
    void refuseStart();
    void reidentify();
    void goOffline();
    // End of a Flash ROM transfer: the common finish, or back off-line when
    // it was started off-line.
    void endFlashTransfer();
    void waitForIdle();
    bool isUpload() const;

    ServiceLink& link_;
    Identification& id_;
    RunCalMode& modes_;
    TransferHost& host_;

    std::array<std::string, 21> block_packets_;
    std::array<std::string, 21> prev_block_packets_;
    int block_count_ = 0;
    bool block_damaged_ = false;
    std::int16_t saved_run_cal_mode_ = 0;
    bool xfer_stop_requested_ = false;
    double xfer_byte_count_ = 0;
    int prm_record_no_ = 0;
    double requested_packets_ = 0;
    int dl_param_index_ = 1;
    int dl_point_ = 1;
    int dl_mark_ = 1;
    std::ifstream flash_file_;
    double restart_wait_secs_ = kRestartWaitSecs;
    std::string part_file_;
    bool part_for_memory_ = false;  // the part file is tmp.prm of an upload into memory
    std::string discarded_notice_;  // what the finish tells of an unfinished upload
    std::vector<std::string> unsent_;  // download cells whose value cannot travel in a frame
    bool ignoring_packets_ = false;  // the start waits for a quiet line
    bool tail_expected_ = false;     // an upload ended before the instrument's end record
    int tail_count_ = 0;             // packets of the tail's block that have come
    std::int64_t tail_last_ms_ = 0;  // when the last of them came
};

} // namespace kv
