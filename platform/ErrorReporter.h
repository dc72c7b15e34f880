#pragma once
// Unexpected failures (exceptions) at event-handler boundaries are caught,
// logged with the procedure's context (module, signature, argument dump)
// and shown in one message box. There is no retry of the failing statement.
// Failures that are only logged go to the module's logging category as
// warnings; the last kHistoryLimit lines are kept for tests and diagnostics.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class QLoggingCategory;

namespace kv {

class UserInteraction;

struct ErrorContext {
    std::string module;     // "Globals"
    std::string signature;  // "Sub SaveParams"
    std::string arguments;  // "filename=..., <Missing>"
};

class ErrorReporter {
public:
    static constexpr std::size_t kHistoryLimit = 500;

    // ui may be null (log only).
    static void setUserInteraction(UserInteraction* ui);
    // Runs body; on an exception logs and shows it, returns false.
    static bool guard(const ErrorContext& context, const std::function<void()>& body);
    static void report(const ErrorContext& context, const std::string& what);
    // Failures that are logged only (no box), e.g. a value that is ignored:
    // a warning on the module's category (see LogCategories.h).
    static void log(const QLoggingCategory& category, const std::string& line);
    // The last kHistoryLimit lines logged or reported, oldest first (a copy:
    // another thread may log meanwhile).
    static std::vector<std::string> history();
    static void clearHistory();
};

} // namespace kv
