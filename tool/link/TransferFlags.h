#pragma once
// The one writer of the transfer group of LinkState (LinkState::transfer)
// outside the link itself. The ServiceLink holds one and hands it out as
// transferFlags(); the shell, the editor bridge and the echo code say
// through it what they are doing, and everybody reads the fields directly.
// Each call writes exactly the fields it names, at the moment it is called:
// a caller that holds the link across functions claims and releases it
// explicitly.
#include "LinkState.h"

#include <string>

namespace kv {

class TransferFlags {
public:
    explicit TransferFlags(TransferState& transfer) : t_(transfer) {}
    TransferFlags(const TransferFlags&) = delete;
    TransferFlags& operator=(const TransferFlags&) = delete;

    // ---- The link held for a job (link_busy): while held, the link tick
    // keeps the idle-link tools off and the polls stay out.
    void claimLink() { t_.link_busy = true; }
    void releaseLink() { t_.link_busy = false; }

    // ---- The running transfer (xfer_state, xfer_file_name)
    // A transfer of this kind starts; its file is named when its packets
    // start (setTransferFile), or here.
    void beginTransfer(XferState kind) { t_.xfer_state = kind; }
    void beginTransfer(XferState kind, const std::string& file) {
        t_.xfer_file_name = file;
        t_.xfer_state = kind;
    }
    // The whole parameter set from the instrument into a file (not into
    // memory), from its first record on.
    void beginUploadToFile() {
        t_.upload_to_file = true;
        t_.upload_selector = 0;
        t_.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
    }
    // The file the packets of the starting transfer read or write.
    void setTransferFile(const std::string& file) { t_.xfer_file_name = file; }
    // No transfer runs (any more).
    void endTransfer() { t_.xfer_state = XFER_IDLE; }

    // ---- The whole set fetched back at the finish (getall_warned)
    void markGetallWarned() { t_.getall_warned = true; }
    void clearGetallWarned() { t_.getall_warned = false; }

    // ---- A single parameter exchange in flight (param_xfr_in_progress)
    void beginParamExchange() { t_.param_xfr_in_progress = true; }
    void endParamExchange() { t_.param_xfr_in_progress = false; }

    // ---- The editor's values held back from the instrument (no_send):
    // while the program itself fills its controls.
    void holdEditorSends() { t_.no_send = true; }
    void resumeEditorSends() { t_.no_send = false; }

private:
    TransferState& t_;
};

} // namespace kv
