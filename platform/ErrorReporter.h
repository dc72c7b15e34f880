#pragma once
// In place of a statement-level error-reporting kit: unexpected failures
// (exceptions) at event-handler boundaries are caught, logged with the
// procedure's context (module, signature, argument dump) and shown in one
// message box. There is no retry of the failing statement.
#include <functional>
#include <string>
#include <vector>

namespace kv {

class UserInteraction;

struct ErrorContext {
    std::string module;     // "Globals"
    std::string signature;  // "Sub SaveParams"
    std::string arguments;  // "filename=..., <Missing>"
};

class ErrorReporter {
public:
    // ui may be null (log only). The log goes to stderr and to the list
    // below (kept for tests and for the About box's diagnostics).
    static void setUserInteraction(UserInteraction* ui);
    // Runs body; on an exception logs and shows it, returns false.
    static bool guard(const ErrorContext& context, const std::function<void()>& body);
    static void report(const ErrorContext& context, const std::string& what);
    // Failures that are logged only (no box), e.g. a value that is ignored.
    static void log(const std::string& line);
    static const std::vector<std::string>& history();
    static void clearHistory();
};

} // namespace kv
