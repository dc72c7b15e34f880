#pragma once
// The readers a definition script's keys are read through, one key at a
// time with the scanning rules of the Tabrel library's key reader.
//
// Two key readers give the same answers: TabrelIniReader asks the library
// for every key (which reads the whole file each time); ScriptIniIndex
// (ScriptIniIndex.h) reads a file once and answers every key from an index
// built by the same rules. The loader (ScriptReader.h) takes either.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Size of the value buffer the readers use: 255 characters and the NUL.
inline constexpr int32_t kIniBufferSize = 256;

class IniReader {
public:
    virtual ~IniReader() = default;
    // As the library's CMReadIniString: the value's length (cut to
    // bufferSize - 1), 0 when not found. The buffer receives the value and a
    // NUL only when a value ends (a lone NUL for an empty value); otherwise
    // it is left as it was.
    virtual int32_t readKey(const std::string& file, const std::string& section,
                            const std::string& key, char* buffer, int32_t bufferSize) = 0;
    // A regular file of that name exists.
    virtual bool fileExists(const std::string& file);
    // A load starts: a reader that keeps what it read of a file reads it
    // again at its next call, so that an edit made since is seen. A reader
    // that reads the file for every key has nothing to forget.
    virtual void reset() {}
    // What readKey would return, with value set to the text a C string
    // reader of its buffer would see (up to a NUL), lent from the reader's
    // own copy of the file instead of copied; -1 when the reader keeps no
    // copy (use readKey then). The view lasts until the reader reads the
    // file again or another file.
    virtual int32_t lendKey(const std::string& file, const std::string& section, const std::string& key,
                            int32_t bufferSize, std::string_view& value);
};

// Every key through the Tabrel library (loaded by name at the first call).
class TabrelIniReader final : public IniReader {
public:
    int32_t readKey(const std::string& file, const std::string& section,
                    const std::string& key, char* buffer, int32_t bufferSize) override;
    // Why the last read could not reach the library (empty when it could).
    const std::string& lastError() const { return lastError_; }

private:
    std::string lastError_;
};

// The process-wide library reader (every key read from the whole file).
IniReader& libraryIniReader();

} // namespace kv
