/*
 * Finds the program's folder and builds file paths in it. The override comes first, then
 * KV_PROGRAM_DIR, the executable's folder and at last the current folder.
 */
#include "ProgramDirectory.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace kv {
namespace {
std::mutex g_directoryMutex;
std::filesystem::path g_override;

std::filesystem::path executablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}
} // namespace

std::filesystem::path programDirectory() {
    {
        std::lock_guard lock(g_directoryMutex);
        // The path is copied while the lock is held, so a concurrent override cannot change it
        // midway.
        if (!g_override.empty()) return g_override;
    }
    // A variable set to nothing counts as not set.
    if (const char* env = std::getenv("KV_PROGRAM_DIR"); env && *env)
        return std::filesystem::path(env);
    auto exe = executablePath();
    if (!exe.empty()) return exe.parent_path();
    return std::filesystem::current_path();
}

void setProgramDirectoryOverride(const std::filesystem::path& dir) {
    std::lock_guard lock(g_directoryMutex);
    g_override = dir;
}

std::string executableName() {
    auto exe = executablePath();
    return exe.empty() ? std::string("KavelinPlus_150") : exe.filename().string();
}

std::filesystem::path programFile(const std::string& name) { return programDirectory() / name; }

// An override moves the folder only; the name still follows the running executable.
std::filesystem::path programIniFile() { return programFile(executableName() + ".ini"); }

} // namespace kv
