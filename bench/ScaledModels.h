#pragma once
// The large models the definition and start-up benchmarks share: the largest
// sample model with k times its parameters. Every parameter section of its
// script is copied k - 1 times under the names <name>_2 .. <name>_<k> (the
// copies keep their page and design place, so every page holds k times its
// controls), and its factory set gets the same copies of its records. 80
// times the largest sample, 32,480 parameters, is near the script format's
// limit of 32,767.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTools.h"
#include "DefinitionCache.h"
#include "DefinitionLoader.h"
#include "TempFolder.h"

namespace kvbench {

// The script text with scale times its parameters: [Info] nr_of_params and
// [Params] follow the new count, and every parameter section is copied
// scale - 1 times under the names <name>_2 .. <name>_<scale>.
inline std::string scaledScript(const std::string& text, int scale)
{
    // Blocks of lines, each starting at a line that begins with "[".
    struct Block {
        std::string name;
        std::string lines;
    };
    std::vector<Block> blocks(1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] == '[') blocks.push_back(Block{line.substr(1, line.find(']') - 1), ""});
        blocks.back().lines += line;
        start = end;
    }
    std::vector<std::string> names;
    for (const Block& b : blocks) {
        if (b.name != "Params") continue;
        std::size_t at = 0;
        while ((at = b.lines.find("\r\nprm", at)) != std::string::npos) {
            const std::size_t eq = b.lines.find('=', at);
            const std::size_t end = b.lines.find("\r\n", eq);
            names.push_back(b.lines.substr(eq + 1, end - eq - 1));
            at = end;
        }
    }
    const int count = static_cast<int>(names.size()) * scale;
    if (names.empty() || count > 32767) {
        std::fprintf(stderr, "cannot scale a script of %zu parameters by %d\n", names.size(), scale);
        std::exit(1);
    }
    std::string out;
    std::string copies;
    for (const Block& b : blocks) {
        if (b.name == "Info") {
            const std::size_t at = b.lines.find("nr_of_params=");
            const std::size_t end = b.lines.find("\r\n", at);
            out.append(b.lines, 0, at).append("nr_of_params=").append(std::to_string(count)).append(b.lines, end);
        } else if (b.name == "Params") {
            out += "[Params]\r\n";
            for (int i = 0; i < count; ++i) {
                const std::string& base = names[static_cast<std::size_t>(i) % names.size()];
                const int copy = i / static_cast<int>(names.size()) + 1;
                out.append("prm").append(std::to_string(i + 1)).append("=").append(base);
                if (copy > 1) out.append("_").append(std::to_string(copy));
                out.append("\r\n");
            }
        } else {
            out += b.lines;
            if (std::find(names.begin(), names.end(), b.name) != names.end())
                for (int copy = 2; copy <= scale; ++copy)
                    copies.append("[").append(b.name).append("_").append(std::to_string(copy)).append("]")
                        .append(b.lines, b.lines.find('\n') - 1);
        }
    }
    return out + copies;
}

// A parameter file (.prm/.fac) with scale times its value records: the
// header, the records, then each record again under <name>_2 ..
// <name>_<scale>, copy by copy. The record length follows the header (point
// 2: the 54-byte form, else the 44-byte one).
inline std::string scaledParamFile(const std::string& bytes, int scale)
{
    constexpr std::size_t kNameLen = 20;
    if (bytes.size() < 22) return bytes;
    const int headerPoint = static_cast<unsigned char>(bytes[20]) | (static_cast<unsigned char>(bytes[21]) << 8);
    const std::size_t length = headerPoint == 2 ? 54 : 44;
    const std::string header = bytes.substr(0, length);
    const std::string records = bytes.substr(length, (bytes.size() - length) / length * length);
    std::string out = header + records;
    for (int copy = 2; copy <= scale; ++copy) {
        for (std::size_t at = 0; at < records.size(); at += length) {
            std::string record = records.substr(at, length);
            std::string name = record.substr(0, kNameLen);
            name.erase(name.find_last_not_of(' ') + 1);
            name += "_" + std::to_string(copy);
            name.resize(kNameLen, ' ');
            out += name + record.substr(kNameLen);
        }
    }
    return out;
}

// One scaled model on disk.
struct ScaledModel {
    std::filesystem::path folder;  // holds nothing but this model's files
    std::string script;            // named as the sample script
    std::string cache;             // fresh (newer than the script)
    std::string factorySet;        // empty when the sample has none
    int parameters = 0;
};

// Writes the largest sample model at scale into folder (made if missing):
// its scaled script under the sample's own name, a fresh binary cache beside
// it, and the scaled factory set when the sample has one. Ends the program
// when the model cannot be written.
inline ScaledModel writeScaledModel(const std::filesystem::path& folder, int scale)
{
    namespace fs = std::filesystem;
    const fs::path source = largestScript();
    fs::create_directories(folder);
    ScaledModel m;
    m.folder = folder;
    m.script = (folder / source.filename()).string();
    kvtest::writeBytes(m.script, scaledScript(readWhole(source.string()), scale));
    // The cache counts as fresh only when strictly newer than the script.
    fs::last_write_time(m.script, fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::path factory = source;
    factory.replace_extension(".fac");
    if (fs::exists(factory)) {
        m.factorySet = (folder / factory.filename()).string();
        kvtest::writeBytes(m.factorySet, scaledParamFile(readWhole(factory.string()), scale));
    }
    kv::Definitions d;
    kv::ScriptIniIndex ini;
    std::string why;
    if (!kv::NLoadConfigFile(ini, m.script, d) || !kv::SaveBinFile(m.script, d, &why)) {
        std::fprintf(stderr, "cannot load %s or write its cache: %s\n", m.script.c_str(), why.c_str());
        std::exit(1);
    }
    m.cache = kv::GetBINFileName(m.script);
    m.parameters = d.nr_of_params();
    return m;
}

} // namespace kvbench
