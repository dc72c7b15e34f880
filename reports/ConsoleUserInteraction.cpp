/*
 * Prints messages to standard output and picks the answer from the button set alone, so no step
 * waits for a user.
 */
#include "ConsoleUserInteraction.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kv::rpt {

MsgResult ConsoleUserInteraction::message(const std::string& text, const std::string& title,
                                          MsgButtons buttons, MsgIcon) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::printf("KV_RPT message [%s]: %s\n", title.c_str(), line.c_str());
    std::fflush(stdout);
    switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgResult::Yes;
    // Retry is never the answer, so a caller that repeats on Retry cannot loop here.
    case MsgButtons::RetryCancel: return MsgResult::Cancel;
    default: return MsgResult::Ok;
    }
}

bool IsUnattendedRun() {
    // Unset, empty and "0" mean no; any other text, even "no", means yes.
    const char* v = std::getenv("KV_RPT_UNATTENDED");
    return v && *v && std::string(v) != "0";
}

} // namespace kv::rpt
