#include "ParamFileCommands.h"

#include "ShellState.h"

#include "ProgramDirectory.h"
#include "comio.h"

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

void rememberDialogFile(ShellState& shell, const std::string& path) {
    shell.file_dialog.lastFileName = std::filesystem::path(path).filename().string();
}

// ---------------------------------------------------------------- host

ShellParamFileHost::ShellParamFileHost(kv::ServiceLink& service, ShellState& shell,
                                       std::function<ParameterEditor*()> editor)
    : service_(service), shell_(shell), editor_(std::move(editor)) {}

bool ShellParamFileHost::isOnline() const { return service_.isOnline(); }

int ShellParamFileHost::xferState() const { return service_.state().xfer_state; }

std::string ShellParamFileHost::instBootRevision() const { return service_.state().inst_boot_revision; }

std::string ShellParamFileHost::unitsLabel() const {
    auto* e = editor_ ? editor_() : nullptr;
    return e ? e->unitsLabel() : std::string("m");
}

void ShellParamFileHost::UpdateGlobalUnits(int units_value) {
    if (auto* e = editor_ ? editor_() : nullptr) e->UpdateGlobalUnits(units_value);
}

void ShellParamFileHost::UpdateQmiUnits() {
    if (auto* e = editor_ ? editor_() : nullptr) e->UpdateQmiUnits();
}

void ShellParamFileHost::tabProps_Update() {
    if (auto* e = editor_ ? editor_() : nullptr) e->tabProps_Update();
}

void ShellParamFileHost::setUnitsCode(int16_t units_code) { shell_.units_code = units_code; }

void ShellParamFileHost::UpdateStatusMsg(const std::string& message) { service_.UpdateStatusMsg(message); }

// ---------------------------------------------------------------- link

bool LinkParamValueLink::paramXfrInProgress() const { return service_.state().param_xfr_in_progress; }

void LinkParamValueLink::setParamXfrInProgress(bool on) { service_.state().param_xfr_in_progress = on; }

bool LinkParamValueLink::EnterNewValue(const kv::prm::PARAMVALUE& pv) {
    kv::PARAMVALUE v;
    v.name = pv.name;
    v.point = pv.point;
    v.mark = pv.mark;
    v.units = pv.units;
    v.value = pv.value;
    return service_.EnterNewValue(v);
}

void LinkParamValueLink::WaitAndAllowEvents(double duration_in_secs, int check_type) {
    service_.WaitAndAllowEvents(duration_in_secs, check_type);
}

// ---------------------------------------------------------------- commands

ParamFileCommands::ParamFileCommands(kv::ParamFiles& files, kv::ServiceLink& service, ShellState& shell)
    : files_(files), service_(service), shell_(shell) {}

void ParamFileCommands::mnuOpen_Click() {
    const auto file = files_.ui().openFile(fileDialogRequest(shell_, kLoadTitle, kFilter));
    if (!file) return;  // Cancel ends the command, nothing changed
    rememberDialogFile(shell_, *file);
    service_.SetMousePointer(11);
    files_.LoadParams(*file);  // reports its own failures
    service_.SetMousePointer(0);
}

void ParamFileCommands::mnuSave_Click() {
    const auto file = files_.ui().saveFile(fileDialogRequest(shell_, kSaveTitle, kFilter));
    if (!file) return;
    rememberDialogFile(shell_, *file);
    files_.SaveParams(*file, kSaveChangedOnly);  // a failed save has told the user and kept the old file
}

} // namespace kv::shell
