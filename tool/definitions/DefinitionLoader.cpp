/*
 * Decodes a fresh cache straight into defs and stops there; without one, or when decoding fails,
 * it reads the script and saves a new cache from the result. LoadModelDefinitions makes that
 * choice and hands over to LoadScriptDefinitions, which also works alone. Trouble with the cache
 * only ends up in the result's message; an unusable script alone leaves ok false.
 */
#include "DefinitionLoader.h"

#include "UserInteraction.h"
#include "DefinitionCache.h"

namespace kv {

namespace {
// Busy pointer (11) for the life of the object, normal (0) afterwards.
class BusyPointer {
public:
    explicit BusyPointer(UserInteraction* ui) : ui_(ui)
    {
        if (ui_) ui_->setMousePointer(kv::POINTER_HOURGLASS);
    }
    ~BusyPointer()
    {
        if (ui_) ui_->setMousePointer(kv::POINTER_DEFAULT);
    }
    // A copy's destructor would set the normal pointer back while the original is still busy.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    UserInteraction* ui_;
};
} // namespace

DefinitionLoadResult LoadModelDefinitions(const std::string& cfgPath, Definitions& defs,
                                          IniReader& ini, const LoadProgress* progress, UserInteraction* ui)
{
    std::string rejected;
    if (BINFileExists(cfgPath)) {
        std::string why;
        bool loaded = false;
        {
            // The inner block ends the busy pointer before any script reading starts.
            BusyPointer busy(ui);
            loaded = LoadBinFile(GetBINFileName(cfgPath), defs, &why);
        }
        if (loaded) {
            DefinitionLoadResult result;
            result.ok = true;
            result.source = DefinitionSource::Cache;
            return result;
        }
        // A damaged cache is never trusted: the script is read and the cache rewritten.
        rejected = "definition cache ignored: " + why;
    }
    // A failed decode left defs unchanged, so the script load starts from the caller's own state.
    DefinitionLoadResult result = LoadScriptDefinitions(cfgPath, defs, ini, progress, ui);
    if (!rejected.empty()) {
        result.cacheRejected = true;
        result.message = result.message.empty() ? rejected : rejected + "; " + result.message;
    }
    return result;
}

DefinitionLoadResult LoadScriptDefinitions(const std::string& cfgPath, Definitions& defs,
                                           IniReader& ini, const LoadProgress* progress, UserInteraction* ui)
{
    DefinitionLoadResult result;
    if (!NLoadConfigFile(ini, cfgPath, defs, progress)) return result;
    result.ok = true;
    result.source = DefinitionSource::Script;
    // Pictures and labels must be in defs before SaveBinFile, which stores them too.
    ReadScriptPictures(ini, cfgPath, defs);
    ReadScriptLabels(ini, cfgPath, defs);
    std::string why;
    {
        BusyPointer busy(ui);
        result.cacheWritten = SaveBinFile(cfgPath, defs, &why);
    }
    // ok stays true here: the definitions are loaded, and only the next start is slower.
    if (!result.cacheWritten) result.message = "definition cache not written: " + why;
    return result;
}

} // namespace kv
