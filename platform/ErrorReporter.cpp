/*
 * Turns exceptions from a guarded body into a log line and, where possible, a message box. guard
 * catches and passes to report, which logs first and then decides about the box, so the line is
 * kept even if none is shown. One mutex covers the interface pointer, the ring and the box flag;
 * it is not held during Qt's logging or while the box is open.
 */
#include "ErrorReporter.h"

#include "LogCategories.h"
#include "UserInteraction.h"

#include <exception>
#include <mutex>

namespace kv {
namespace {
std::mutex g_reportMutex;
UserInteraction* g_ui = nullptr;
// The history is a ring: once full, a new line takes the oldest line's
// place, so a process that logs steadily neither grows nor churns memory.
std::vector<std::string> g_history;
std::size_t g_oldest = 0;  // where the oldest line is once the ring is full
bool g_showing = false;
} // namespace

void ErrorReporter::setUserInteraction(UserInteraction* ui) {
    std::lock_guard lock(g_reportMutex);
    g_ui = ui;
}

void ErrorReporter::log(const QLoggingCategory& category, const std::string& line) {
    {
        std::lock_guard lock(g_reportMutex);
        if (g_history.size() < kHistoryLimit) {
            g_history.push_back(line);
        } else {
            g_history[g_oldest] = line;
            g_oldest = (g_oldest + 1) % kHistoryLimit;
        }
    }
    if (category.isWarningEnabled()) QMessageLogger().warning(category).noquote() << QString::fromLocal8Bit(line);
}

void ErrorReporter::report(const ErrorContext& c, const std::string& what) {
    std::string line = c.module + " / " + c.signature;
    if (!c.arguments.empty()) line += " (" + c.arguments + ")";
    line += ": " + what;
    log(lcPlatform(), line);
    UserInteraction* ui;
    {
        // Testing and setting the flag under one lock keeps two threads from both opening a box.
        // The lock ends before the box opens, because a report made meanwhile must take it to log.
        std::lock_guard lock(g_reportMutex);
        ui = g_ui;
        if (g_showing) ui = nullptr;  // one box at a time
        if (ui) g_showing = true;
    }
    if (ui) {
        ui->message("An unexpected error occurred in " + c.module + " (" + c.signature + "):\r\n" + what,
                    "Error", MsgButtons::Ok, MsgIcon::Critical);
        std::lock_guard lock(g_reportMutex);
        g_showing = false;
    }
}

bool ErrorReporter::guard(const ErrorContext& c, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        report(c, e.what());
    } catch (...) {
        report(c, "unknown error");
    }
    return false;
}

std::vector<std::string> ErrorReporter::history() {
    std::lock_guard lock(g_reportMutex);
    std::vector<std::string> lines;
    lines.reserve(g_history.size());
    // Until the ring is full g_oldest is 0, so this is plain insertion order.
    for (std::size_t i = 0; i < g_history.size(); ++i) lines.push_back(g_history[(g_oldest + i) % g_history.size()]);
    return lines;
}

void ErrorReporter::clearHistory() {
    std::lock_guard lock(g_reportMutex);
    g_history.clear();
    // A leftover start index would make history() return the refilled lines rotated.
    g_oldest = 0;
}

} // namespace kv
