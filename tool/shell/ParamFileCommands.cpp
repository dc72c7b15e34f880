/*
 * Runs the commands that move a parameter set between memory, a file and the connected instrument,
 * and holds two adapters through which the parameter-file code reaches the link and the editor. A
 * command asks the user, completes and remembers the chosen name, tests the link where it needs
 * one, then hands over to ParamFiles or InstrumentTransfers. Dialogs and waits give the link time
 * to change, so its state is tested again at several points on the way. The transfer state in the
 * ServiceLink is shared by these steps: it is begun before a download's load or an upload's
 * packets, and ended when a failed load stops the download.
 */
#include "ParamFileCommands.h"

#include "ShellState.h"

#include "ProgramDirectory.h"
#include "ServiceLink.h"

#include <filesystem>

namespace kv::shell {

kv::FileDialogRequest fileDialogRequest(const ShellState& shell, std::string title, std::string filter) {
    kv::FileDialogRequest r;
    r.title = std::move(title);
    r.filter = std::move(filter);
    r.initialDir = kv::programDirectory().string();
    r.initialName = shell.file_dialog.lastFileName;
    r.defaultExt = shell.file_dialog.defaultExt;
    return r;
}

// Builds on the overload above and replaces only the extension, so the folder and the last file
// name are the same for both.
kv::FileDialogRequest fileDialogRequest(const ShellState& shell, std::string title, std::string filter,
                                        std::string defaultExt) {
    kv::FileDialogRequest r = fileDialogRequest(shell, std::move(title), std::move(filter));
    r.defaultExt = std::move(defaultExt);
    return r;
}

// The extension is passed without its dot: "site" with "prm" gives "site.prm". Whatever follows
// the last dot of the name counts as an extension, so "site.v2" comes back unchanged.
std::string withDefaultExtension(const std::string& path, const std::string& defaultExt) {
    if (defaultExt.empty() || std::filesystem::path(path).has_extension()) return path;
    return path + "." + defaultExt;
}

// Only the name is kept, so "data/site.prm" leaves "site.prm"; the next dialog starts in the
// program folder again.
void rememberDialogFile(ShellState& shell, const std::string& path) {
    shell.file_dialog.lastFileName = std::filesystem::path(path).filename().string();
}

// ---------------------------------------------------------------- host

ShellParamFileHost::ShellParamFileHost(kv::ServiceLink& service, std::function<ParameterEditor*()> editor)
    : service_(service), editor_(std::move(editor)) {}

bool ShellParamFileHost::isOnline() const { return service_.isOnline(); }

int ShellParamFileHost::xferState() const { return service_.state().transfer.xfer_state; }

std::string ShellParamFileHost::instBootRevision() const { return service_.state().status.inst_boot_revision; }

// The editor is asked for anew on each call, as it may not exist yet. Both an empty function and a
// null result count as no editor, and metres are then assumed.
std::string ShellParamFileHost::unitsLabel() const {
    auto* e = editor_ ? editor_() : nullptr;
    return e ? e->unitsLabel() : std::string("m");
}

// Without an editor the change is dropped silently; the three methods below do the same.
void ShellParamFileHost::UpdateGlobalUnits(int units_value) {
    if (auto* e = editor_ ? editor_() : nullptr) e->UpdateGlobalUnits(units_value);
}

void ShellParamFileHost::UpdateQmiUnits() {
    if (auto* e = editor_ ? editor_() : nullptr) e->UpdateQmiUnits();
}

void ShellParamFileHost::tabProps_Update() {
    if (auto* e = editor_ ? editor_() : nullptr) e->tabProps_Update();
}

void ShellParamFileHost::setUnitsCode(int16_t units_code) {
    if (auto* e = editor_ ? editor_() : nullptr) e->setUnitsCode(units_code);
}

void ShellParamFileHost::UpdateStatusMsg(const std::string& message) { service_.indicators().UpdateStatusMsg(message); }

// ---------------------------------------------------------------- link

kv::ReplyOutcome LinkParamValueLink::writeAndWait(const kv::prm::ParamRecord& pv, double limitSecs) {
    // Copies the record into the form the wire takes and hands the outcome back unchanged, so the
    // caller has to deal with a missing reply.
    kv::PARAMVALUE v;
    v.name = pv.name;
    v.point = pv.point;
    v.mark = pv.mark;
    v.units = pv.units;
    v.value = pv.value;
    // The download's own units write: it goes out while the download runs.
    return service_.wire().writeAndWait(v, limitSecs, kv::LinkWire::Asker::Transfer);
}

// ---------------------------------------------------------------- commands

ParamFileCommands::ParamFileCommands(kv::ParamFiles& files, kv::ServiceLink& service, ShellState& shell,
                                     InstrumentTransfers& transfers)
    : files_(files), service_(service), shell_(shell), transfers_(transfers) {}

// The comparison is exact, including case and spaces: "NWB" matches, "nwb" does not.
bool ParamFileCommands::unitsNoteModel(const std::string& product_name) {
    for (const char* m : {"Hoskeld", "KRQ PLUS", "RHT 300", "VQK 500", "TORVAL PLUS", "NWB"})
        if (product_name == m) return true;
    return false;
}

// The silent test, made before a command has started: it picks the path in mnuOpen_Click and gates
// mnuDownload_Click. stillIdleOnline is the one that gives the user a reason.
bool ParamFileCommands::linkIdleOnline() const {
    const auto& st = service_.state();
    return st.transfer.xfer_state == kv::XFER_IDLE && service_.isOnline() && !st.transfer.link_busy;
}

bool ParamFileCommands::stillIdleOnline() {
    const auto& st = service_.state();
    // The connection is tested before the busy state, so a lost link is reported as not connected
    // even if a transfer was still marked as running. The pointer is restored in this case only.
    if (!service_.isOnline() || !service_.portInUse() || !service_.portOpen()) {
        service_.indicators().UpdateStatusMsg(kNotOnline);
        service_.indicators().SetMousePointer(kv::POINTER_DEFAULT);
        return false;
    }
    if (st.transfer.xfer_state != kv::XFER_IDLE || st.transfer.link_busy) {
        service_.indicators().UpdateStatusMsg(kTransferBusy);
        return false;
    }
    return true;
}

void ParamFileCommands::mnuOpen_Click() {
    // Any other state, including an on-line link that is busy, takes the path below, which starts
    // no download.
    if (linkIdleOnline()) {
        loadOnline();
        return;
    }
    const auto file = files_.ui().openFile(fileDialogRequest(shell_, kLoadTitle, kFilter, kExtension));
    if (!file) return;  // Cancel ends the command, nothing changed
    loadOffline(withDefaultExtension(*file, kExtension));
}

void ParamFileCommands::loadOffline(const std::string& file) {
    rememberDialogFile(shell_, file);
    service_.indicators().SetMousePointer(kv::POINTER_HOURGLASS);
    files_.LoadParams(file);  // reports its own failures
    service_.indicators().SetMousePointer(kv::POINTER_DEFAULT);
}

void ParamFileCommands::loadOnline() {
    auto& ui = files_.ui();
    // A reference to the live state, so the lock test further down sees what GetSecurityLock has
    // brought in.
    auto& st = service_.state();
    // Any answer but Yes ends the whole command: the file is not loaded into memory either.
    if (ui.message(kAlsoDownloadText, kAlsoDownloadTitle, kv::MsgButtons::YesNo, kv::MsgIcon::None) !=
        kv::MsgResult::Yes)
        return;
    auto chosen = ui.openFile(fileDialogRequest(shell_, kLoadTitle, kFilter, kExtension));
    if (!chosen) return;
    const std::string file = withDefaultExtension(*chosen, kExtension);
    // Remembered before the link is tested, so the next dialog proposes this file even if the
    // command stops here.
    rememberDialogFile(shell_, file);
    if (!stillIdleOnline()) return;
    // The lock first: loading for a download already writes the units to
    // the instrument. A locked instrument gets nothing; the file is still
    // loaded into memory.
    transfers_.GetSecurityLock();
    if (!stillIdleOnline()) return;
    // GetSecurityLock returns nothing; its result is read here, and 0 means locked. The box
    // appears only after a successful load, because LoadParams reports its own failures.
    if (st.status.security_lock == 0) {
        if (files_.LoadParams(file) == 1)
            ui.message(kLocked, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
        return;
    }
    // Must come before the load: the units record that the load sends goes out as part of a
    // running transfer, and the parameter-file code can read the state through xferState.
    service_.transferFlags().beginTransfer(kv::XFER_PARAMS_TO_INSTRUMENT);
    if (files_.LoadParams(file) != 1) {
        // Without this the link would still count as transferring and the idle tests would turn
        // away the next command.
        service_.transferFlags().endTransfer();
        return;
    }
    // The load may have shown a box (a value it could not take) and sent the
    // units record: the port must still be there for the download.
    service_.indicators().UpdateStatusMsg(kDownloading);
    transfers_.InitPackets(file);
}

void ParamFileCommands::mnuSave_Click() {
    // Saving works from memory alone, so no link test is needed.
    const auto file = files_.ui().saveFile(fileDialogRequest(shell_, kSaveTitle, kFilter, kExtension));
    if (!file) return;
    const std::string path = withDefaultExtension(*file, kExtension);
    rememberDialogFile(shell_, path);
    files_.SaveParams(path, kSaveChangedOnly);  // a failed save has told the user and kept the old file
}

void ParamFileCommands::mnuUpload_Click() {
    const auto file = files_.ui().saveFile(fileDialogRequest(shell_, kUploadTitle, kUploadFilter, kExtension));
    if (!file) return;
    const std::string path = withDefaultExtension(*file, kExtension);
    rememberDialogFile(shell_, path);
    if (!stillIdleOnline()) return;
    service_.indicators().UpdateStatusMsg(kUploading);
    // InitPackets is given only a file name, for uploads and downloads alike, so the direction has
    // to be set in the transfer flags first.
    service_.transferFlags().beginUploadToFile();
    transfers_.InitPackets(path);
}

// Used when a reset was sent but the file did not follow it. The full upload brings memory back in
// line with what the instrument now holds.
void ParamFileCommands::resetUpload() {
    files_.ui().message(kResetUpload, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
    transfers_.UploadAllParams();
}

// The order matters: confirmation, lock, file and model check all come before the reset, and
// leaving at any of them changes no parameter in the instrument. After the reset has gone out, a
// failure leads to an upload instead, provided the link is still usable.
void ParamFileCommands::mnuDownload_Click() {
    if (!linkIdleOnline()) return;
    auto& ui = files_.ui();
    auto& st = service_.state();
    const auto& defs = files_.definitions();
    if (ui.message(kOverwriteText, kOverwriteTitle, kv::MsgButtons::YesNo, kv::MsgIcon::None) != kv::MsgResult::Yes)
        return;
    if (!stillIdleOnline()) return;
    transfers_.GetSecurityLock();
    if (!stillIdleOnline()) return;
    if (st.status.security_lock == 0) {
        ui.message(kLocked, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
        service_.indicators().SetMousePointer(kv::POINTER_DEFAULT);
        return;
    }
    if (unitsNoteModel(defs.product_name)) {
        ui.message(kUnitsNote, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
        // Tested again only inside this branch, since without the box no time has passed since the
        // last test.
        if (!stillIdleOnline()) return;
    }

    // The file before the reset: Cancel or a file of another model leaves
    // the instrument as it was.
    auto chosen = ui.openFile(fileDialogRequest(shell_, kDownloadTitle, kFilter, kExtension));
    if (!chosen) return;
    const std::string file = withDefaultExtension(*chosen, kExtension);
    rememberDialogFile(shell_, file);
    if (!stillIdleOnline()) return;
    // The model is checked here because the reset below cannot be taken back once a wrong file is
    // discovered.
    if (files_.IsValidPrm(file, defs.product_name) == 0) {
        ui.message(files_.wrongModelMessage(file), kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
        return;
    }
    if (!stillIdleOnline()) return;

    // Master reset: one exchange of the link, up to 60 s for its answer.
    kv::PARAMVALUE reset;
    reset.name = "P999";
    reset.point = 0;
    reset.mark = 0;
    reset.value = defs.product_type == "QMI" ? "9" : "";
    // Sent as a user request, unlike the units write in LinkParamValueLink, because no transfer
    // has begun yet.
    const kv::ReplyOutcome r = service_.wire().writeAndWait(reset, kResetWaitSecs, kv::LinkWire::Asker::User,
                                                            kResetRequested);
    // Done before the outcome is looked at, so each path below starts with the link released;
    // stillIdleOnline on the no-reply path would refuse a busy one.
    service_.transferFlags().releaseLink();
    if (r == kv::ReplyOutcome::NotSent || r == kv::ReplyOutcome::LinkLost) {
        // Nothing reached the instrument, or the port is gone (and the link
        // says so): no reset to report, nothing to upload.
        service_.indicators().SetMousePointer(kv::POINTER_DEFAULT);
        // The status bar is written only for a request that was not sent while the port is closed;
        // the link reports a lost port itself.
        if (r == kv::ReplyOutcome::NotSent && !st.comport.enabled) service_.indicators().UpdateStatusMsg(kNotOnline);
        return;
    }
    // Silence does not prove that the reset failed: the instrument may have carried it out, so the
    // values are read back rather than assumed.
    if (r == kv::ReplyOutcome::NoReply) {
        ui.beep();
        ui.message(kNoResponse, kProgramTitle, kv::MsgButtons::Ok, kv::MsgIcon::None);
        if (!stillIdleOnline()) return;
        resetUpload();
        return;
    }

    service_.transferFlags().beginTransfer(kv::XFER_PARAMS_TO_INSTRUMENT);
    service_.indicators().SetMousePointer(kv::POINTER_HOURGLASS);
    service_.indicators().UpdateStatusMsg(kDownloading);
    if (files_.LoadParams(file) == 1) {
        transfers_.InitPackets(file);
        return;
    }
    // The instrument has been reset but did not get the file's values. The download is ended
    // first, so that the upload does not start while it is still marked as running.
    service_.transferFlags().endTransfer();
    service_.indicators().SetMousePointer(kv::POINTER_DEFAULT);
    resetUpload();
}

} // namespace kv::shell
