#pragma once
// Unattended runs (KV_RPT_UNATTENDED=1 in the environment, used by the
// process tests): messages are written to standard output, one line each,
// and answered with their default button instead of waiting for a user.
#include "UserInteraction.h"

namespace kv::rpt {

class ConsoleUserInteraction final : public kv::UserInteraction {
public:
    MsgResult message(const std::string& text, const std::string& title, MsgButtons buttons,
                      MsgIcon icon) override;
    std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
    void beep() override {}
    void setMousePointer(int) override {}
};

// Whether this run is unattended.
bool IsUnattendedRun();

} // namespace kv::rpt
