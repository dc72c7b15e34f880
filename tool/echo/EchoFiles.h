#pragma once
// The echo-profile file trio of one base name:
//  ".raw"  the raw-echo block (header then data, data scrambled), nothing else;
//  ".msc"  the tagged text entries (tag low byte first, text, zero), then
//          "1P" and the processed-echo block (scrambled), "2P" and the
//          threshold-curve block (plain), and "ZZ", nothing after it;
//  ".txt"  the descriptive lines, CR LF after each (Windows-1252 bytes).
// Results: true on success. Blocks in memory are always left unscrambled.
// A block is stored only when its header states its own length and its data
// length; a header shorter than 10 bytes has no scramble marker of its own,
// so such a block's data are stored and read plain. The savers write nothing
// (and give false) for a block or entry that would not read back as it is,
// and write each file whole under a temporary name first, so a failed save
// leaves no partial file and an older file of the name as it was.
#include "ProfileScrambler.h"
#include "ProfileRecords.h"

#include <cstdio>
#include <optional>
#include <string>

namespace kv {
class UserInteraction;
}

namespace kv::echo {

inline constexpr const char* kNothingChanged = "\nNo file was changed.";
inline constexpr const char* kTxtMissing = "The .txt file associated with the requested .raw file, does NOT exist!";

// One block in block form from an open file. On failure the block is left
// empty (both lengths 0).
bool LoadProfile(std::FILE* fp, TProfile& profile);

// The .raw file holds exactly one block; anything short of it or beyond it
// is refused, leaving P0 empty.
bool LoadRawProfile(const std::string& filename, TVelmoraFile& velmorafp, const ProfileScrambler& scrambler);
// True when the end tag was read and nothing follows it.
bool LoadMscProfile(const std::string& filename, TVelmoraFile& velmorafp, const ProfileScrambler& scrambler);
// False, writing nothing, when P0 is empty or would not read back as it is.
bool SaveRawProfile(const std::string& filename, TVelmoraFile& velmorafp, const ProfileScrambler& scrambler);
bool SaveMscProfile(const std::string& filename, TVelmoraFile& velmorafp, const ProfileScrambler& scrambler);

// Writes user_info into the lines first (the lines change even when the
// file cannot be written), then lines 0..linecount.
bool SaveTextfile(const std::string& filename, TVelmoraFile& velmorafp, const USERINFO& user_info);
// Reads the lines (at most 11; a line ends at CR or CR LF), sets linecount
// and takes the user information from them. A missing file shows kTxtMissing
// with the title given and changes nothing.
bool LoadTextfile(const std::string& filename, TVelmoraFile& velmorafp, USERINFO& user_info,
                  UserInteraction& ui, const std::string& title);

// The bytes each file of the trio holds for a profile; nothing for a block
// or entry that would not read back as it is (and, for the .raw file, for
// an empty raw block). The profile is not changed.
std::optional<std::string> RawFileBytes(const TVelmoraFile& velmorafp, const ProfileScrambler& scrambler);
std::optional<std::string> MscFileBytes(const TVelmoraFile& velmorafp, const ProfileScrambler& scrambler);
std::string TextFileBytes(const TVelmoraFile& velmorafp);

// The whole trio of rawPath (that file itself as the raw block, then the
// .msc and .txt files of its base name) read into velmorafp and user_info,
// in place. False with the file and the reason in why as soon as one file
// does not read whole; the record is then partly filled, so callers read
// into a copy and keep it only when this and the decoding succeed.
bool ReadProfileTrio(const std::string& rawPath, TVelmoraFile& velmorafp, USERINFO& user_info,
                     const ProfileScrambler& scrambler, UserInteraction& ui, const std::string& title, std::string& why);

// The trio of base name path less its last four characters: the user
// information goes into the lines, then the three files are made whole in
// memory and written together (WriteFilesTogether): all three under
// temporary names first, renamed over the old files only when all three are
// whole. Nothing is written when one of them cannot be made (an empty raw
// block, a block or entry that would not read back); false with the reason
// in why, which ends with kNothingChanged when every older file is as it
// was.
bool SaveProfileTrio(const std::string& path, TVelmoraFile& velmorafp, const USERINFO& user_info,
                     const ProfileScrambler& scrambler, std::string& why);

// The trio's names: path less its last four characters, plus ext.
std::string TrioName(const std::string& path, const char* ext);

} // namespace kv::echo
