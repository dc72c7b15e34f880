#pragma once
// Report tables for the report benchmarks: the five dBASE tables the main
// program exports for the largest sample model, written through its own
// export, and copies of them scaled to n times the rows.
#include <filesystem>
#include <string>

namespace kv::bench {

// Writes prmdesc.dbf, options.dbf, memory.dbf, file.dbf and facset.dbf of
// the model cfgName (a definition script in dataDir, beside its factory
// set; productDisplayName picks its parameter-file form) into dir, as the
// main program's report export writes them. The
// memory set is the factory set with every 10th parameter changed, the file
// set the factory set with every 15th changed, so both comparisons list
// rows. Empty when it worked, else the reason.
std::string WriteModelReportTables(const std::filesystem::path& dataDir, const std::string& cfgName,
                                   const std::string& productDisplayName, const std::filesystem::path& dir);

// Copies the five tables of `from` into `to` with every row repeated
// `factor` times: copy 0 keeps the names, copy k renames "P001" to
// "P001_k" (its descriptions and options with it). Empty when it worked.
std::string WriteScaledReportTables(const std::filesystem::path& from, const std::filesystem::path& to,
                                    int factor);

} // namespace kv::bench
