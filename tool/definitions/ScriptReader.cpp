/*
 * Fills a Definitions object from a definition script and words the messages for a script that
 * fails or is incomplete. Every script value passes through readText, then through NReadIniString
 * or NReadIniInt, which leave the target as it was when the key is missing; defaults therefore
 * have to be in place before a read. NLoadConfigFile comes first, since it resets the reader and
 * sizes the tables; pictures and labels are read afterwards through the same reader. The COM port
 * takes another path, through the program's own INI file.
 */
#include "ScriptReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "IniFile.h"
#include "ProgramDirectory.h"
#include "ScriptNumbers.h"

namespace kv {

namespace fs = std::filesystem;

// ---- keys ----------------------------------------------------------------------

namespace {

// A key's text as NReadIniString gives it: up to 255 bytes, cut at a NUL,
// blanks trimmed, a leading and a trailing double quote dropped. False when
// the key is missing or empty. buffer holds the text when the reader cannot
// lend it.
bool readText(IniReader& ini, const std::string& inifname, const std::string& section, const std::string& key,
              char (&buffer)[kIniBufferSize], std::string_view& text)
{
    // A negative result means the reader cannot lend the value, and only then is it copied into
    // buffer. In both cases text is a view into storage this function does not own, so callers
    // copy or parse it before they read another key.
    int32_t n = ini.lendKey(inifname, section, key, kIniBufferSize, text);
    if (n < 0) {
        // The reader writes the value and its NUL whenever it returns more than 0.
        buffer[0] = '\0';
        n = ini.readKey(inifname, section, key, buffer, kIniBufferSize);
        text = std::string_view(buffer, n > 0 ? strnlen(buffer, kIniBufferSize) : 0);
    }
    if (n <= 0) return false;
    text = trimBlanks(text);
    // Quotes go after the blanks around them, so blanks inside quotes survive. Each end is tested
    // separately, which also handles a value that is a single quote character. A value of just two
    // quotes ends up empty but still counts as found.
    if (!text.empty() && text.front() == '"') text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return true;
}

} // namespace

// Returns the length stored. 0 has two meanings: the key is missing or empty and Value is
// unchanged, or the key holds nothing but quotes or blanks and Value is now empty.
int NReadIniString(IniReader& ini, const std::string& inifname, const std::string& section,
                   const std::string& key, std::string& Value)
{
    char buffer[kIniBufferSize];
    std::string_view text;
    if (!readText(ini, inifname, section, key, buffer, text)) return 0;
    Value.assign(text);
    return static_cast<int>(text.size());
}

int NReadIniString(const std::string& inifname, const std::string& section,
                   const std::string& key, std::string& Value)
{
    return NReadIniString(libraryIniReader(), inifname, section, key, Value);
}

// Returns the number stored, so 0 stands for a stored 0 as well as for a missing, non-numeric or
// out-of-range value; in the latter cases Value keeps what it held. "2.5" stores 2, while "40000"
// exceeds 32767 and stores nothing.
int16_t NReadIniInt(IniReader& ini, const std::string& inifname, const std::string& section,
                    const std::string& key, int16_t& Value)
{
    // A missing file reads as a missing key: 0, Value unchanged.
    char buffer[kIniBufferSize];
    std::string_view text;
    if (!readText(ini, inifname, section, key, buffer, text)) return 0;
    const NumberParse num = parseNumber(text);
    if (!num.ok) return 0;
    const double rounded = roundHalfEven(num.value);
    if (rounded < std::numeric_limits<int16_t>::min() || rounded > std::numeric_limits<int16_t>::max())
        return 0;
    Value = static_cast<int16_t>(rounded);
    return Value;
}

int16_t NReadIniInt(const std::string& inifname, const std::string& section,
                    const std::string& key, int16_t& Value)
{
    return NReadIniInt(libraryIniReader(), inifname, section, key, Value);
}

// ---- parameters and the whole script --------------------------------------------

namespace {
// The keys of a parameter's section, made once: a load reads them for every
// parameter.
struct ParamKeys {
    const std::string type{"type"}, nr_of_points{"nr_of_points"}, nr_of_marks{"nr_of_marks"},
        nr_of_options{"nr_of_options"}, left{"left"}, top{"top"}, description{"description"}, units{"units"},
        tabname{"tabname"}, help{"help"}, refresh_all{"refresh_all"}, mapPTM{"mapPTM"},
        no_checkbox{"no_checkbox"}, validation_type{"validation_type"}, validation_string{"validation_string"},
        values{"values"};
};
} // namespace

// param.name must be set before the call, because it is the section all keys are read from. An
// undefined type ends the load at once with 0 and leaves the other fields untouched; otherwise the
// result is 1, however many keys were missing.
int16_t NLoadParamConfig(IniReader& ini, DynaControl& param, const std::string& filename)
{
    static const ParamKeys keys;
    const std::string& section = param.name;
    NReadIniInt(ini, filename, section, keys.type, param.type);
    if (param.type == PARAM_UNDEFINED) return 0;

    NReadIniInt(ini, filename, section, keys.nr_of_points, param.nr_of_points);
    NReadIniInt(ini, filename, section, keys.nr_of_marks, param.nr_of_marks);
    int16_t count = 0;
    NReadIniInt(ini, filename, section, keys.nr_of_options, count);
    // The table gets at least one entry even without options. A count of zero or less also keeps
    // the loop over option1, value1 and so on from running, so that entry stays as redim left it.
    param.options.redim(count > 0 ? count : 1);

    NReadIniInt(ini, filename, section, keys.left, param.left);
    NReadIniInt(ini, filename, section, keys.top, param.top);
    NReadIniString(ini, filename, section, keys.description, param.description);
    NReadIniString(ini, filename, section, keys.units, param.units);
    // Trimmed a second time because readText keeps blanks that stood inside quotes.
    param.units = std::string(trimBlanks(param.units));
    NReadIniString(ini, filename, section, keys.tabname, param.tabname);
    NReadIniString(ini, filename, section, keys.help, param.help);
    for (int j = 1; j <= count; ++j) {
        const std::string n = std::to_string(j);
        NReadIniString(ini, filename, section, "option" + n, param.options[j].option);
        NReadIniInt(ini, filename, section, "value" + n, param.options[j].value);
    }

    NReadIniInt(ini, filename, section, keys.refresh_all, param.refresh_all);
    int16_t map = 0;
    NReadIniInt(ini, filename, section, keys.mapPTM, map);
    // Only exactly 1 switches this on, unlike no_checkbox below, where any value other than 0 is
    // stored as -1.
    param.mapPTM = map == 1;
    param.helpcontextid = ParamNameToNumber(param.name) + 1000;
    int16_t noCheckbox = 0;
    NReadIniInt(ini, filename, section, keys.no_checkbox, noCheckbox);
    param.no_checkbox = noCheckbox != 0 ? int16_t(-1) : int16_t(0);
    NReadIniInt(ini, filename, section, keys.validation_type, param.validation_type);
    NReadIniString(ini, filename, section, keys.validation_string, param.validation_string);

    std::string values;
    if (NReadIniString(ini, filename, section, keys.values, values) > 0) {
        std::vector<double> numbers;
        // The limits are set as a pair or not at all: "0 100 5" gives 0 and 100, while "100" alone
        // leaves both as they were.
        if (ParseNumericalValues(values, numbers) >= 2) {
            param.minimum = numbers[0];
            param.maximum = numbers[1];
        }
    }
    return 1;
}

// Returns false for a missing file or unusable counts, and up to that point defs has not been
// touched. After that the result is true even if single keys or whole parameter sections are
// absent; UndefinedDefinitionsWarning can report those. progress may be null, and so may either of
// its callbacks.
bool NLoadConfigFile(IniReader& ini, const std::string& inifname, Definitions& defs,
                     const LoadProgress* progress)
{
    ini.reset();  // a new load: the script as it is now
    if (!ini.fileExists(inifname)) return false;
    int16_t frames = 0, params = 0;
    NReadIniInt(ini, inifname, "Info", "nr_of_frames", frames);
    NReadIniInt(ini, inifname, "Info", "nr_of_params", params);
    // A count below 1 cannot size a table: the script is not usable.
    if (frames <= 0 || params <= 0) return false;

    NReadIniString(ini, inifname, "Info", "product_name", defs.product_name);
    NReadIniString(ini, inifname, "Info", "software_version", defs.software_version);
    NReadIniString(ini, inifname, "Info", "boot_version", defs.boot_version);
    NReadIniString(ini, inifname, "Info", "def_param_file", defs.def_param_file);
    NReadIniString(ini, inifname, "Info", "input_device", defs.input_device);
    NReadIniInt(ini, inifname, "Info", "shared_xdcr", defs.shared_xdcr);
    NReadIniInt(ini, inifname, "Info", "measure", defs.measure);
    std::string baud;
    NReadIniString(ini, inifname, "Info", "default_baud_rate", baud);
    // Handled here and not with NReadIniInt because that stops at 32767, and a rate such as 115200
    // needs 32 bits. Missing, non-numeric or out-of-range text keeps the rate defs already had.
    if (const NumberParse num = parseNumber(baud); num.ok) {
        const double rounded = roundHalfEven(num.value);
        if (rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max())
            defs.default_baud_rate = static_cast<int32_t>(rounded);
    }
    NReadIniInt(ini, inifname, "Info", "tvt_adjust", defs.tvt_adjust);
    NReadIniInt(ini, inifname, "Info", "nr_of_points", defs.nr_of_points);
    NReadIniInt(ini, inifname, "Info", "nr_of_mA_outs", defs.nr_of_mA_outs);
    NReadIniString(ini, inifname, "Info", "product_type", defs.product_type);
    NReadIniString(ini, inifname, "Info", "flash_support", defs.flash_support);

    defs.fm.redim(frames);
    defs.redimParams(params);

    for (int i = 1; i <= frames; ++i) {
        const std::string n = std::to_string(i);
        FRAME& f = defs.fm[i];
        NReadIniString(ini, inifname, "Frames", "frm" + n, f.name);
        NReadIniString(ini, inifname, "Frames", "gic" + n, f.gic);
        NReadIniInt(ini, inifname, "Frames", "git" + n, f.git);
        NReadIniInt(ini, inifname, "Frames", "gim" + n, f.gim);
    }
    // All names are read before any parameter is loaded, since NLoadParamConfig uses the name as
    // its section.
    for (int i = 1; i <= params; ++i)
        NReadIniString(ini, inifname, "Params", "prm" + std::to_string(i), defs.dc[i].name);

    if (progress && progress->setRange) progress->setRange(params, 1);
    for (int i = 1; i <= params; ++i) {
        NLoadParamConfig(ini, defs.dc[i], inifname);
        if (progress && progress->SetProgres) progress->SetProgres(i);
    }
    defs.dc.reindex();
    return true;
}

// Does not reset the reader, so a reader that keeps the file it read answers from the same content
// as the load before it. With a count of zero or less the existing picture table is left alone.
void ReadScriptPictures(IniReader& ini, const std::string& inifname, Definitions& defs)
{
    NReadIniInt(ini, inifname, "Info", "nr_of_pictures", defs.nr_of_pictures);
    if (defs.nr_of_pictures <= 0) return;
    defs.pictures.redim(defs.nr_of_pictures);
    // The keys are read into one record for all sections: a key that a
    // section lacks (or an integer that is not numeric) keeps the value of
    // the section read before it; the first section starts empty.
    PICTUREINFO p;
    for (int i = 1; i <= defs.nr_of_pictures; ++i) {
        const std::string section = "pict" + std::to_string(i);
        NReadIniString(ini, inifname, section, "frame_name", p.frame_name);
        NReadIniString(ini, inifname, section, "picture_file", p.picture_file);
        NReadIniInt(ini, inifname, section, "left", p.left);
        NReadIniInt(ini, inifname, section, "top", p.top);
        NReadIniInt(ini, inifname, section, "width", p.width);
        NReadIniInt(ini, inifname, section, "height", p.height);
        // Stores a copy, so p can carry its values on: if pict1 has left=10 and pict2 has no left,
        // pict2 gets 10 too.
        defs.pictures[i] = p;
    }
}

// Needs the same order of calls as ReadScriptPictures: after the load, on the same reader. The
// colour stays text here and is not checked.
void ReadScriptLabels(IniReader& ini, const std::string& inifname, Definitions& defs)
{
    NReadIniInt(ini, inifname, "Info", "nr_of_labels", defs.nr_of_labels);
    if (defs.nr_of_labels <= 0) return;
    defs.labels.redim(defs.nr_of_labels);
    // As for pictures: a missing key keeps the previous section's value.
    LABELINFO l;
    for (int i = 1; i <= defs.nr_of_labels; ++i) {
        const std::string section = "label" + std::to_string(i);
        NReadIniString(ini, inifname, section, "frame_name", l.frame_name);
        NReadIniString(ini, inifname, section, "text", l.text);
        NReadIniString(ini, inifname, section, "font", l.font);
        NReadIniString(ini, inifname, section, "colour", l.colour);
        NReadIniInt(ini, inifname, section, "left", l.left);
        NReadIniInt(ini, inifname, section, "top", l.top);
        NReadIniInt(ini, inifname, section, "width", l.width);
        NReadIniInt(ini, inifname, section, "height", l.height);
        NReadIniInt(ini, inifname, section, "size", l.size);
        defs.labels[i] = l;
    }
}

// ---- the program INI file ----------------------------------------------------------

int16_t ReadIniInt(const std::string& inifname, const std::string& section,
                   const std::string& key, int16_t& Value)
{
    return ini::ReadInt(fs::path(inifname), section, key, Value);
}

// Returns 0 when no port is configured; a stored 0 cannot be told apart from that.
int16_t GetCOMport()
{
    const std::string ini = programIniFile().string();
    int16_t port = 0;
    if (ReadIniInt(ini, "Communication", "Comport", port) != 0) return port;
    return 0;
}

// Finds the reason by elimination, so it is meant for use after NLoadConfigFile has returned
// false. It looks at the disk again, and if the file exists, is regular and opens, the counts in
// [Info] are what remains to blame.
std::string ScriptLoadFailure(const std::string& inifname) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(inifname, ec);
    if (!fs::exists(status)) return "The definition script " + inifname + " is missing.";
    if (!fs::is_regular_file(status)) return "The definition script " + inifname + " is not a file.";
    // Opened only to see whether reading is permitted. The regular-file test has to come first, as
    // on Linux fopen can also open a directory for reading.
    if (std::FILE* f = std::fopen(inifname.c_str(), "rb")) {
        std::fclose(f);
    } else {
        return "The definition script " + inifname + " cannot be read (" + std::strerror(errno) + ").";
    }
    return "The definition script " + inifname +
           " is not valid: its [Info] section needs nr_of_frames and nr_of_params, both above 0.";
}

std::string UndefinedDefinitionsWarning(const Definitions& defs, const std::string& scriptName) {
    std::vector<std::string> undefined;
    // One slot more than there are pages, because pages count from 1 and the page number is the
    // index; slot 0 stays unused.
    std::vector<bool> pageUsed(static_cast<std::size_t>(std::max(0, defs.fm.size())) + 1, false);
    for (int i = 1; i <= defs.dc.size(); ++i) {
        const DynaControl& p = defs.dc[i];
        if (p.type == PARAM_UNDEFINED) {
            // A parameter without a name is listed by its key in the Params section, such as prm3,
            // so it can still be found in the script.
            undefined.push_back(trimBlanks(p.name).empty() ? "prm" + std::to_string(i) : std::string(trimBlanks(p.name)));
            continue;
        }
        // Undefined parameters never get this far, so a page that only they would have filled is
        // reported as empty. A tabname that matches no page marks nothing.
        if (const int page = getframebyname(p.tabname, defs.fm); page > 0) pageUsed[static_cast<std::size_t>(page)] = true;
    }
    std::vector<std::string> emptyPages;
    for (int f = 1; f <= defs.fm.size(); ++f)
        if (!pageUsed[static_cast<std::size_t>(f)]) emptyPages.push_back(defs.fm[f].name);
    if (undefined.empty() && emptyPages.empty()) return {};
    auto join = [](const std::vector<std::string>& names) {
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
        return out;
    };
    // With both kinds of finding the text reads, for example, "Definition script X: 2 of its 40
    // parameters are not defined (a, b); 1 page has no parameters (Main)." With neither, the
    // function has already returned an empty string.
    std::string text = "Definition script " + scriptName + ":";
    if (!undefined.empty())
        text += " " + std::to_string(undefined.size()) + " of its " + std::to_string(defs.dc.size()) +
                " parameters are not defined (" + join(undefined) + ")";
    if (!emptyPages.empty())
        text += std::string(undefined.empty() ? "" : ";") + " " + std::to_string(emptyPages.size()) +
                (emptyPages.size() == 1 ? " page has" : " pages have") + " no parameters (" + join(emptyPages) + ")";
    return text + ".";
}

} // namespace kv
