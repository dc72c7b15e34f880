// kvdef-dump: loads a definition script (or its fresh .bin cache, as the
// program does at start-up) and prints the model settings, pages and
// parameters. Where the definition came from goes to stderr, so two runs
// can be compared by their output.
//
//   kvdef-dump [--script] [--library] <script.cfg>
//     --script   ignore the cache (the cache is still rewritten)
//     --library  read the script (never the cache) with every key through
//                libTabrel, which reads the whole script for each key (slow)
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "DefinitionLoader.h"
#include "DefinitionCache.h"

using namespace kv;

namespace {

// Uses the shortest text that reads back as the same double, such as 0.1 or 20, and no locale, so
// equal values print equally in two runs. The question mark stands in if the text does not fit the
// buffer.
std::string number(double v)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// Prints in a fixed order from the loaded tables alone, with nothing about cache or script, so a
// definition from either source can be compared line by line. The tables are read from index 1, as
// the loader fills them.
void dump(const Definitions& d, std::ostream& out)
{
    out << "[Info]\n"
        << "product_name=" << d.product_name << "\n"
        << "software_version=" << d.software_version << "\n"
        << "boot_version=" << d.boot_version << "\n"
        << "def_param_file=" << d.def_param_file << "\n"
        << "input_device=" << d.input_device << "\n"
        << "shared_xdcr=" << d.shared_xdcr << "\n"
        << "measure=" << d.measure << "\n"
        << "default_baud_rate=" << d.default_baud_rate << "\n"
        << "tvt_adjust=" << d.tvt_adjust << "\n"
        << "nr_of_points=" << d.nr_of_points << "\n"
        << "nr_of_mA_outs=" << d.nr_of_mA_outs << "\n"
        << "product_type=" << d.product_type << "\n"
        << "flash_support=" << d.flash_support << "\n"
        << "nr_of_frames=" << d.nr_of_frames() << "\n"
        << "nr_of_params=" << d.nr_of_params() << "\n"
        << "nr_of_pictures=" << d.nr_of_pictures << "\n"
        << "nr_of_labels=" << d.nr_of_labels << "\n\n";
    for (int i = 1; i <= d.nr_of_frames(); ++i) {
        const FRAME& f = d.fm[i];
        out << "page " << i << ": \"" << f.name << "\" global index kind " << f.git << " \"" << f.gic << "\" 1.."
            << f.gim << "\n";
    }
    out << "\n";
    for (int i = 1; i <= d.nr_of_params(); ++i) {
        const DynaControl& p = d.dc[i];
        out << i << " " << p.name;
        // Only the name is printed here: for a parameter of type 0 NLoadParamConfig stops before
        // it reads any other key.
        if (p.type == PARAM_UNDEFINED) {
            out << " (not defined)\n";
            continue;
        }
        out << " type " << p.type << " \"" << p.description << "\" page \"" << p.tabname << "\" points "
            << p.nr_of_points << " marks " << p.nr_of_marks << " units \"" << p.units << "\" help id "
            << p.helpcontextid << " at " << p.left << "," << p.top;
        // A range of 0..0 is left out. 0..100 prints because of its maximum, -50..0 because of its
        // minimum.
        if (p.minimum != 0 || p.maximum > 0) out << " range " << number(p.minimum) << ".." << number(p.maximum);
        if (p.refresh_all != 0) out << " refresh_all " << p.refresh_all;
        if (p.mapPTM) out << " mapPTM";
        if (p.no_checkbox != 0) out << " no_checkbox";
        if (p.validation_type != 0) out << " validation " << p.validation_type;
        if (!p.validation_string.empty()) out << " accepts \"" << p.validation_string << "\"";
        out << "\n";
        // The type is tested because the loader gives every defined parameter at least one option
        // slot, even when the script lists no options; without the test other types would print an
        // empty option.
        if (p.type == PARAM_OPTION_LIST)
            for (int j = 1; j <= p.options.size(); ++j)
                out << "    option " << j << ": " << p.options[j].value << " \"" << p.options[j].option << "\"\n";
        if (!p.help.empty()) out << "    help: " << p.help << "\n";
    }
    // The count comes from a key of the script and the table is sized in a separate step, so the
    // index is checked as well and the loop ends at the first one the table does not hold.
    for (int i = 1; i <= d.nr_of_pictures && d.pictures.valid(i); ++i) {
        const PICTUREINFO& p = d.pictures[i];
        out << "picture " << i << ": \"" << p.picture_file << "\" on \"" << p.frame_name << "\" at " << p.left
            << "," << p.top << " size " << p.width << "x" << p.height << "\n";
    }
    for (int i = 1; i <= d.nr_of_labels && d.labels.valid(i); ++i) {
        const LABELINFO& l = d.labels[i];
        out << "label " << i << ": \"" << l.text << "\" on \"" << l.frame_name << "\" font \"" << l.font << "\" "
            << l.size << " colour " << l.colour << " at " << l.left << "," << l.top << " size " << l.width << "x"
            << l.height << "\n";
    }
}

} // namespace

// Exit codes: 0 after a dump, 1 when the definition cannot be loaded, 2 for a wrong command line.
// The dump goes to standard output and everything else to standard error.
int main(int argc, char** argv)
{
    bool ignoreCache = false;
    bool library = false;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--script") ignoreCache = true;
        else if (a == "--library") library = true;
        else if (!a.empty() && a[0] != '-' && script.empty()) script = a;
        else {
            std::cerr << "usage: kvdef-dump [--script] [--library] <script.cfg>\n";
            return 2;
        }
    }
    if (script.empty()) {
        std::cerr << "usage: kvdef-dump [--script] [--library] <script.cfg>\n";
        return 2;
    }
    // From here on the messages and the cache name are built from the full path, whatever the
    // current directory is.
    script = std::filesystem::absolute(script).string();
    ScriptIniIndex index;
    IniReader& ini = library ? libraryIniReader() : static_cast<IniReader&>(index);

    Definitions d;
    // The library switch also bypasses the cache, since a cached definition would be shown without
    // one key having gone through the library.
    const DefinitionLoadResult r =
        ignoreCache || library ? LoadScriptDefinitions(script, d, ini) : LoadModelDefinitions(script, d, ini);
    if (!r.ok) {
        // The cast gives null for the in-process index, which keeps no error text; only the
        // library reader can name a cause of its own, such as a library that did not load.
        const auto* reader = dynamic_cast<const TabrelIniReader*>(&ini);
        if (reader != nullptr && !reader->lastError().empty())
            std::cerr << "kvdef-dump: " << reader->lastError() << "\n";
        else
            std::cerr << "kvdef-dump: " << script << " is not a usable definition script\n";
        return 1;
    }
    std::cerr << "loaded from " << (r.source == DefinitionSource::Cache ? "cache " + GetBINFileName(script) : "script")
              << (r.cacheWritten ? " (cache written)" : "") << "\n";
    // A successful load can still carry a message; it is shown without changing the exit code.
    if (!r.message.empty()) std::cerr << r.message << "\n";
    dump(d, std::cout);
    return 0;
}
