#pragma once
// The one-pass index of a definition script: a key reader that reads a file
// once and answers every key as the Tabrel library's scan of it would.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "IniReaders.h"

namespace kv {

// Reads a file once, at the first call that names it, and answers every
// later call for that file exactly as the library's scan of the file as it
// was read would; nothing on disk is looked at again until reset() or a
// call for another file. The loaders call reset() where a load starts, so a
// changed script is seen at the next load. One thread at a time: answers
// update what the reader remembers of where it found the last ones.
class ScriptIniIndex final : public IniReader {
public:
    ScriptIniIndex();
    ~ScriptIniIndex() override;
    int32_t readKey(const std::string& file, const std::string& section,
                    const std::string& key, char* buffer, int32_t bufferSize) override;
    bool fileExists(const std::string& file) override;
    int32_t lendKey(const std::string& file, const std::string& section, const std::string& key,
                    int32_t bufferSize, std::string_view& value) override;
    // Forget the file read, so the next call reads it again.
    void reset() override;
    // Takes bytes the caller holds as the content of file: later calls for
    // file answer from them without looking at the disk, also after reset(),
    // until a call for another file.
    void useBytes(const std::string& file, std::string_view bytes);

private:
    struct Index;
    const Index* indexFor(const std::string& file);
    void indexBytes(Index& idx);
    std::unique_ptr<Index> index_;
};

} // namespace kv
