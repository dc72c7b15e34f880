#pragma once
// The binary definition cache: a copy of one loaded definition in a ".bin"
// file beside the script, read instead of the script while it is strictly
// newer (in whole seconds). The file is a plain sequence of little-endian
// typed items without header or version:
//   text    16-bit tag 8, 16-bit length n, n bytes (no terminator)
//   16-bit  signed            32-bit  signed
//   double  IEEE binary64     flag    FF FF true, 00 00 false
// Layout: the thirteen model settings; N and N parameter blocks (with K and
// K option blocks each); F and F page blocks; P and the picture blocks; L and
// the label blocks. Values and dc_factory are not stored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Definitions.h"

namespace kv {

// The cache of a script: its final ".cfg" extension (any letter case)
// replaced by ".bin" ("LEVEL.CFG" -> "LEVEL.bin"). Empty when the path does
// not end in ".cfg": such a script has no cache.
std::string GetBINFileName(const std::string& TheFileName);

// True when the script's cache is a regular file whose modification time,
// in whole seconds, is strictly later than the script's.
bool BINFileExists(const std::string& TheFileName);

// The cache bytes of a definition (what SaveBinFile writes). False when a
// text is too long for the format (65535 bytes).
bool EncodeDefinitionCache(const Definitions& defs, std::vector<uint8_t>& out, std::string* error = nullptr);

// Reads cache bytes into defs. Every tag, length and count is checked and the
// whole input must be used; on any damage defs is left unchanged and the
// result is false. On success dc and dc_factory hold N entries with empty
// values, fm F pages, and pictures/labels are replaced when their counts are
// above 0.
bool DecodeDefinitionCache(const uint8_t* data, std::size_t size, Definitions& defs,
                           std::string* error = nullptr);

// Writes the cache of the script TheCFGFileName: under a temporary name in
// the same folder, renamed over the cache only when complete, so a failed
// write never leaves a fresh damaged cache. False (and no cache) on failure.
bool SaveBinFile(const std::string& TheCFGFileName, const Definitions& defs, std::string* error = nullptr);

// Reads the cache TheBINFileName into defs; false (defs unchanged) when it
// cannot be read or is damaged, so the caller reads the script instead.
bool LoadBinFile(const std::string& TheBINFileName, Definitions& defs, std::string* error = nullptr);

} // namespace kv
