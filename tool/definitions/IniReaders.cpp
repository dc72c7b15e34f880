/*
 * Supplies the default behaviour of a key reader and the reader that passes each key request on to
 * the Tabrel library.
 */
#include "IniReaders.h"

#include <filesystem>
#include <system_error>

#include "TabrelLoader.h"

namespace kv {

namespace fs = std::filesystem;

bool IniReader::fileExists(const std::string& file)
{
    // With an error code the lookup returns false on failure instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(fs::path(file), ec);
}

int32_t IniReader::lendKey(const std::string&, const std::string&, const std::string&, int32_t,
                           std::string_view&)
{
    return -1;
}

int32_t TabrelIniReader::readKey(const std::string& file, const std::string& section,
                                 const std::string& key, char* buffer, int32_t bufferSize)
{
    TabrelLibrary& lib = TabrelLibrary::instance();
    // Cleared first, so that the error of an earlier call does not outlive a read that reaches the
    // library.
    lastError_.clear();
    if (!lib.ensureLoaded(&lastError_)) return 0;
    return lib.CMReadIniString(file.c_str(), section.c_str(), key.c_str(), buffer, bufferSize);
}

IniReader& libraryIniReader()
{
    static TabrelIniReader reader;
    return reader;
}

} // namespace kv
