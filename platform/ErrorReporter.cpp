#include "ErrorReporter.h"

#include "LogCategories.h"
#include "UserInteraction.h"

#include <exception>
#include <mutex>

namespace kv {
namespace {
std::mutex g_mutex;
UserInteraction* g_ui = nullptr;
std::deque<std::string> g_history;
bool g_showing = false;
} // namespace

void ErrorReporter::setUserInteraction(UserInteraction* ui) {
    std::lock_guard lock(g_mutex);
    g_ui = ui;
}

void ErrorReporter::log(const QLoggingCategory& category, const std::string& line) {
    {
        std::lock_guard lock(g_mutex);
        g_history.push_back(line);
        while (g_history.size() > kHistoryLimit) g_history.pop_front();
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
        std::lock_guard lock(g_mutex);
        ui = g_ui;
        if (g_showing) ui = nullptr;  // one box at a time
        if (ui) g_showing = true;
    }
    if (ui) {
        ui->message("An unexpected error occurred in " + c.module + " (" + c.signature + "):\r\n" + what,
                    "Error", MsgButtons::Ok, MsgIcon::Critical);
        std::lock_guard lock(g_mutex);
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

const std::deque<std::string>& ErrorReporter::history() { return g_history; }

void ErrorReporter::clearHistory() {
    std::lock_guard lock(g_mutex);
    g_history.clear();
}

} // namespace kv
