#pragma once
// Reading a model's definition script (INI syntax, CR LF lines) into the
// model settings and the tables of Definitions.h, one key at a time with the
// scanning rules of the Tabrel library's key reader.
//
// Two key readers give the same answers: TabrelIniReader asks the library
// for every key (which reads the whole file each time); ScriptIniIndex reads
// a file once and answers every key from an index built by the same rules.
// The loader takes either.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Definitions.h"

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

// The process-wide library reader (every key read from the whole file).
IniReader& libraryIniReader();

// One text key: trimmed of blanks, a leading and a trailing double quote
// dropped. Returns the text's length; 0 with Value unchanged when the key is
// missing or empty (0 with Value empty for a value of only quotes).
int NReadIniString(IniReader& ini, const std::string& inifname, const std::string& section,
                   const std::string& key, std::string& Value);
int NReadIniString(const std::string& inifname, const std::string& section,
                   const std::string& key, std::string& Value);

// One whole-number key (a fraction rounded half to even). Returns the value;
// 0 with Value unchanged when the file or key is missing, the text is not
// numeric, or the number lies outside the 16-bit range.
int16_t NReadIniInt(IniReader& ini, const std::string& inifname, const std::string& section,
                    const std::string& key, int16_t& Value);
int16_t NReadIniInt(const std::string& inifname, const std::string& section,
                    const std::string& key, int16_t& Value);

// Numeric text as the scripts write numbers: blanks around, an optional
// sign, digits with an optional "." fraction and exponent, or "&H" hex /
// "&O" octal. The decimal separator is always ".", whatever the locale.
bool IsNumericText(std::string_view text);
// The number of such a text (precondition: IsNumericText).
double NumericTextValue(std::string_view text);

// Splits svalues at blanks and appends every numeric token to dnumval.
// Returns the number of numbers appended.
int ParseNumericalValues(std::string_view svalues, std::vector<double>& dnumval);

// Reads the section param.name into param. 1 when the parameter is defined,
// 0 when its type is 0 or missing (nothing else read then).
int16_t NLoadParamConfig(IniReader& ini, DynaControl& param, const std::string& filename);

// Where the loader reports its progress (the splash window): the range is
// set once (maximum first, then minimum), then one step per parameter. The
// step is also the place to let pending window messages run.
struct LoadProgress {
    std::function<void(int maximum, int minimum)> setRange;
    std::function<void(int value)> SetProgres;
};

// Loads the whole script into defs (settings, fm, dc, dc_factory). False,
// with nothing sized or changed, when the file is missing or nr_of_frames or
// nr_of_params is missing, not numeric or not above 0. Starts a load of ini
// (reset()): the pictures and labels of the same load are read after it
// from the same reader.
bool NLoadConfigFile(IniReader& ini, const std::string& inifname, Definitions& defs,
                     const LoadProgress* progress = nullptr);

// Reads [Info] nr_of_pictures / nr_of_labels and the [pictN] / [labelN]
// sections into defs.pictures and defs.labels (what the parameter editor
// reads from a script before it places them on its pages). A key that a
// section lacks takes its value from the section before it.
void ReadScriptPictures(IniReader& ini, const std::string& inifname, Definitions& defs);
void ReadScriptLabels(IniReader& ini, const std::string& inifname, Definitions& defs);

// A label colour as written ("255", "&HFF0000", "&H80000012&"): false when
// it is not a number.
bool ParseColour(std::string_view text, uint32_t& colour);

// A whole number of a plain INI file (the rules of IniFile.h). 1 when the
// file exists (Value = the key's number, 0 when the key is missing or not a
// 16-bit number), 0 when it does not (Value unchanged).
int16_t ReadIniInt(const std::string& inifname, const std::string& section,
                   const std::string& key, int16_t& Value);

// The serial port number from the program INI file (program directory,
// executable name + ".ini", [Communication] Comport); 0 when the file or key
// is missing.
int16_t GetCOMport();

} // namespace kv
