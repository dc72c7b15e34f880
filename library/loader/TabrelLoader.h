#pragma once
// Access to the shared library Tabrel (libTabrel.so) for the main program.
//
// The program does not link against the library: it loads it by file name at
// the first call of any function below, looking in this order:
//   1. the full path in the environment variable KV_TABREL_LIBRARY,
//   2. kv::programDirectory() / "libTabrel.so",
//   3. the folder of the running executable,
//   4. the system's library search (dlopen("libTabrel.so")).
// When the library cannot be loaded, ensureLoaded() says why and the
// functions return 0, except the table writers, which return
// TABREL_TABLE_NOT_CREATED (0 would claim a table was written).
#include "Tabrel.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace kv {

class TabrelLibrary {
public:
    // The process-wide instance.
    static TabrelLibrary& instance();

    // A separate instance with its own search (the process-wide one is the
    // one the program uses; tests build their own).
    TabrelLibrary() = default;
    // systemSearch false: only the files named by path (1. to 3. above),
    // never a library the process or the system already knows by name.
    explicit TabrelLibrary(bool systemSearch) : systemSearch_(systemSearch) {}
    ~TabrelLibrary() = default; // the library stays loaded for the process
    TabrelLibrary(const TabrelLibrary&) = delete;
    TabrelLibrary& operator=(const TabrelLibrary&) = delete;

    // Loads the library on the first call; later calls report the same
    // outcome. On failure *error (when given) receives the loader's messages.
    bool ensureLoaded(std::string* error = nullptr);
    // File the library was loaded from; empty when not loaded.
    std::string loadedPath() const;

    // Reads one key; the value is cut to bufferSize - 1 bytes.
    int32_t CMReadIniString(const char* file, const char* section, const char* key,
                            char* buffer, int32_t bufferSize);
    // Report tables: 0 when written (see Tabrel.h for the other codes).
    int32_t CreatePrmDesc(const char* path, const PRMDESCREC* recs, int32_t count);
    int32_t CreateOptDesc(const char* path, const OPTDESCREC* recs, int32_t count);
    int32_t CreatePrmData(const char* path, const PRMDATAREC* recs, int32_t count);
    uint32_t filecheck(const char* path);
    uint32_t memcrc(const void* buf, int32_t len);

private:
    void load();

    bool systemSearch_ = true;
    std::once_flag once_;
    std::atomic<void*> handle_{nullptr};
    std::string path_;
    std::string error_;

    decltype(&::CMReadIniStringN) readIniString_ = nullptr;
    decltype(&::CreatePrmDesc) createPrmDesc_ = nullptr;
    decltype(&::CreateOptDesc) createOptDesc_ = nullptr;
    decltype(&::CreatePrmData) createPrmData_ = nullptr;
    decltype(&::filecheck) filecheck_ = nullptr;
    decltype(&::memcrc) memcrc_ = nullptr;
};

} // namespace kv
