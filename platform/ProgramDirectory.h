#pragma once
// The program directory: the folder of the executable, where products.dat,
// the definition scripts, trnsduc.cfg, the program INI file, tmp.prm, the
// .bin caches and Reports/ live. KV_PROGRAM_DIR in the environment (or an
// override set by a test) points it elsewhere, e.g. at a temporary folder.
#include <filesystem>
#include <string>

namespace kv {

std::filesystem::path programDirectory();
// Empty path clears the override.
void setProgramDirectoryOverride(const std::filesystem::path& dir);
// The executable's file name without directory ("KavelinPlus_150").
std::string executableName();
// programDirectory() / name
std::filesystem::path programFile(const std::string& name);
// The program's INI file: the executable's name with ".ini", in the program
// directory ([Communication] Comport and our Device<n> keys).
std::filesystem::path programIniFile();

} // namespace kv
