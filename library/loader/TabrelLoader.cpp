/*
 * Finds libTabrel.so at run time, binds six of its exports to function pointers and forwards calls
 * through them. Each forwarding method first goes through ensureLoaded(), which runs load() once;
 * load() tries the candidate files in order and keeps the first one that opens and has all six
 * exports. If none does, the collected messages become error_ and the forwarders return their
 * fallback values.
 */
#include "TabrelLoader.h"

#include "ProgramDirectory.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kv {
namespace {

constexpr const char* kLibraryName = "libTabrel.so";

std::string executableDirectory() {
    std::error_code ec;
    // The error_code overload doesn't throw; a failed read gives an empty string, which
    // candidates() leaves out.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::vector<std::string> candidates(bool systemSearch) {
    std::vector<std::string> list;
    auto add = [&list](std::string candidate) {
        // Compares the text only, so a program directory equal to the executable's folder is tried
        // and reported once.
        if (std::find(list.begin(), list.end(), candidate) == list.end()) list.push_back(std::move(candidate));
    };
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("KV_TABREL_LIBRARY"); env && *env) add(env);
    add((programDirectory() / kLibraryName).string());
    if (auto dir = executableDirectory(); !dir.empty()) add((std::filesystem::path(dir) / kLibraryName).string());
    if (systemSearch) add(kLibraryName); // the system's search
    return list;
}

template <typename F>
bool bind(void* handle, const char* name, F& target, std::string& error) {
    // Clears any older message, so that the dlerror() below speaks of this dlsym().
    dlerror();
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        const char* why = dlerror();
        error += std::string("missing export ") + name + (why ? std::string(": ") + why : "") + "; ";
        return false;
    }
    target = reinterpret_cast<F>(symbol);
    return true;
}

} // namespace

TabrelLibrary& TabrelLibrary::instance() {
    static TabrelLibrary library;
    return library;
}

void TabrelLibrary::load() {
    std::string errors;
    for (const auto& candidate : candidates(systemSearch_)) {
        // A name without '/' goes to the system's search; a path that does
        // not exist is skipped quietly after noting it.
        bool isPath = candidate.find('/') != std::string::npos;
        std::error_code ec;
        if (isPath && !std::filesystem::exists(candidate, ec)) {
            errors += candidate + ": no such file; ";
            continue;
        }
        // RTLD_NOW makes unresolved symbols fail here, while the next candidate can still be
        // tried, instead of at a later call.
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            errors += why ? std::string(why) + "; " : candidate + ": cannot be loaded; ";
            continue;
        }
        std::string missing;
        bool ok = bind(handle, "CMReadIniStringN", readIniString_, missing);
        // bind() stands before "&& ok" so that it runs even after a failure and the message lists
        // every missing export.
        ok = bind(handle, "CreatePrmDesc", createPrmDesc_, missing) && ok;
        ok = bind(handle, "CreateOptDesc", createOptDesc_, missing) && ok;
        ok = bind(handle, "CreatePrmData", createPrmData_, missing) && ok;
        ok = bind(handle, "filecheck", filecheck_, missing) && ok;
        ok = bind(handle, "memcrc", memcrc_, missing) && ok;
        if (!ok) {
            errors += candidate + ": " + missing;
            // Some pointers may already be bound; they would dangle into the library once
            // dlclose() unmaps it.
            readIniString_ = nullptr;
            createPrmDesc_ = nullptr;
            createOptDesc_ = nullptr;
            createPrmData_ = nullptr;
            filecheck_ = nullptr;
            memcrc_ = nullptr;
            dlclose(handle);
            continue;
        }
        Dl_info info{};
        // For a bare name found by the system's search, only dladdr() tells which file was really
        // mapped.
        if (dladdr(reinterpret_cast<void*>(readIniString_), &info) && info.dli_fname)
            path_ = info.dli_fname;
        else
            path_ = candidate;
        handle_.store(handle); // published last: loadedPath() reads it unlocked
        return;
    }
    error_ = std::string(kLibraryName) + " could not be loaded: " + errors;
    while (!error_.empty() && (error_.back() == ' ' || error_.back() == ';')) error_.pop_back();
}

bool TabrelLibrary::ensureLoaded(std::string* error) {
    // Threads arriving during the first load wait here until it ends. A failed load is not tried
    // again, so error_ no longer changes and can be read without a lock.
    std::call_once(once_, [this] { load(); });
    const bool loaded = handle_.load() != nullptr;
    if (!loaded && error) *error = error_;
    return loaded;
}

std::string TabrelLibrary::loadedPath() const { return handle_.load() ? path_ : std::string(); }

int32_t TabrelLibrary::CMReadIniString(const char* file, const char* section, const char* key,
                                       char* buffer, int32_t bufferSize) {
    // Without the library the buffer stays untouched, so after a 0 its content means nothing.
    return ensureLoaded() ? readIniString_(file, section, key, buffer, bufferSize) : 0;
}

int32_t TabrelLibrary::CreatePrmDesc(const char* path, const PRMDESCREC* recs, int32_t count) {
    return ensureLoaded() ? createPrmDesc_(path, recs, count) : TABREL_TABLE_NOT_CREATED;
}

int32_t TabrelLibrary::CreateOptDesc(const char* path, const OPTDESCREC* recs, int32_t count) {
    return ensureLoaded() ? createOptDesc_(path, recs, count) : TABREL_TABLE_NOT_CREATED;
}

int32_t TabrelLibrary::CreatePrmData(const char* path, const PRMDATAREC* recs, int32_t count) {
    return ensureLoaded() ? createPrmData_(path, recs, count) : TABREL_TABLE_NOT_CREATED;
}

uint32_t TabrelLibrary::filecheck(const char* path) { return ensureLoaded() ? filecheck_(path) : 0; }

// An empty buffer gives 0xFFFFFFFF from the library itself, so it differs from the 0 returned when
// nothing is loaded.
uint32_t TabrelLibrary::memcrc(const void* buf, int32_t len) { return ensureLoaded() ? memcrc_(buf, len) : 0; }

} // namespace kv
