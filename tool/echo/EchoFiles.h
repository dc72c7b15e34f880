#pragma once
// The echo-profile file trio of one base name:
//  ".raw"  the raw-echo block (header then data, data scrambled);
//  ".msc"  the tagged text entries (tag low byte first, text, zero), then
//          "1P" and the processed-echo block (scrambled), "2P" and the
//          threshold-curve block (plain), and "ZZ";
//  ".txt"  the descriptive lines, CR LF after each (Windows-1252 bytes).
// Results: true on success. Blocks in memory are always left unscrambled.
// A block is stored only when its header states its own length and its data
// length; a header shorter than 10 bytes has no scramble marker of its own,
// so such a block's data are stored and read plain. The savers write nothing
// (and give false) for a block or entry that would not read back as it is.
#include "Encrypt.h"
#include "ProfileRecords.h"

#include <cstdio>
#include <string>

namespace kv {
class UserInteraction;
}

namespace kv::echo {

inline constexpr const char* kTxtMissing = "The .txt file associated with the requested .raw file, does NOT exist!";

// One block in block form from an open file. On failure the block is left
// empty (both lengths 0).
bool LoadProfile(std::FILE* fp, TProfile& profile);

bool LoadRawProfile(const std::string& filename, TVelmoraFile& velmorafp, const Encrypt& scrambler);
bool LoadMscProfile(const std::string& filename, TVelmoraFile& velmorafp, const Encrypt& scrambler);
bool SaveRawProfile(const std::string& filename, TVelmoraFile& velmorafp, const Encrypt& scrambler);
bool SaveMscProfile(const std::string& filename, TVelmoraFile& velmorafp, const Encrypt& scrambler);

// Writes user_info into the lines first (the lines change even when the
// file cannot be written), then lines 0..linecount.
bool SaveTextfile(const std::string& filename, TVelmoraFile& velmorafp, const USERINFO& user_info);
// Reads the lines (at most 11; a line ends at CR or CR LF), sets linecount
// and takes the user information from them. A missing file shows kTxtMissing
// with the title given and changes nothing.
bool LoadTextfile(const std::string& filename, TVelmoraFile& velmorafp, USERINFO& user_info,
                  UserInteraction& ui, const std::string& title);

// The trio's names: path less its last four characters, plus ext.
std::string TrioName(const std::string& path, const char* ext);

} // namespace kv::echo
