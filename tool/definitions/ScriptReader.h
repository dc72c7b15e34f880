#pragma once
// Reading a model's definition script (INI syntax, CR LF lines) into the
// model settings and the tables of Definitions.h, one key at a time through
// a key reader (IniReaders.h, ScriptIniIndex.h); the numbers of its keys
// are read by the rules of ScriptNumbers.h.
#include <cstdint>
#include <functional>
#include <string>

#include "Definitions.h"
#include "IniReaders.h"

namespace kv {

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

// Why a script did not load (NLoadConfigFile false), naming the file, for
// the box that tells the user: missing, unreadable, or without the numbers
// of pages and parameters.
std::string ScriptLoadFailure(const std::string& inifname);

// What a loaded model lacks: the parameters its script lists but does not
// define (type 0: no section, or one that says so) and the pages that no
// defined parameter is on. Empty when nothing is missing; else one line
// naming them, for the log and the status bar.
std::string UndefinedDefinitionsWarning(const Definitions& defs, const std::string& scriptName);

// Reads [Info] nr_of_pictures / nr_of_labels and the [pictN] / [labelN]
// sections into defs.pictures and defs.labels (what the parameter editor
// reads from a script before it places them on its pages). A key that a
// section lacks takes its value from the section before it.
void ReadScriptPictures(IniReader& ini, const std::string& inifname, Definitions& defs);
void ReadScriptLabels(IniReader& ini, const std::string& inifname, Definitions& defs);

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
