#pragma once
// Start-up loading of a model's definitions, in the order the parameter
// editor needs: the cache when it is strictly newer than the script (and
// undamaged), else the script with one progress step per parameter, its
// pictures and labels, and then a fresh cache.
#include <string>

#include "Definitions.h"
#include "ScriptIniIndex.h"
#include "ScriptReader.h"

namespace kv {

class UserInteraction;

enum class DefinitionSource { None, Script, Cache };

struct DefinitionLoadResult {
    bool ok = false;                      // false: the script is missing or unusable
    DefinitionSource source = DefinitionSource::None;
    bool cacheRejected = false;           // a fresh cache was damaged and ignored
    bool cacheWritten = false;            // after a load from the script
    std::string message;                  // why the cache was ignored or not written
};

// cfgPath: full path of the script. ini: the key reader for the script (a
// ScriptIniIndex reads the file once; libraryIniReader() asks the library
// for every key). progress: the splash window, for script loads only.
// ui (optional): shows the busy pointer while the cache is read or written.
DefinitionLoadResult LoadModelDefinitions(const std::string& cfgPath, Definitions& defs,
                                          IniReader& ini, const LoadProgress* progress = nullptr,
                                          UserInteraction* ui = nullptr);

// The same from the script alone, whatever cache there is: the script, its
// pictures and labels, and then a fresh cache.
DefinitionLoadResult LoadScriptDefinitions(const std::string& cfgPath, Definitions& defs,
                                           IniReader& ini, const LoadProgress* progress = nullptr,
                                           UserInteraction* ui = nullptr);

} // namespace kv
