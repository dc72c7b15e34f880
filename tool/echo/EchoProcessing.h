#pragma once
// The echo-profile exchange with a level instrument and the decoding of a
// received or loaded profile into drawable blocks:
//  - BuildMeasureCommandString: the measure request in one of three forms;
//  - ParseVelmoraProfile: the byte-at-a-time reception of the tagged,
//    checksummed profile stream (unscrambles the blocks at its correct end);
//  - ExtractRawAndTvt: raw echo, threshold curve and processed echo as
//    percentage samples with the profile's tag values, texts and date.
#include "ProfileScrambler.h"
#include "ProfileRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kv::echo {

inline constexpr char kSTX = 2;
inline constexpr char kCR = 13;
inline constexpr char kLF = 10;

// The date and time written after "Date:" in a profile's line 1 and read back
// from it (the system's general date: short date, then the time).
inline constexpr const char* kProfileDateFormat = "M/d/yyyy h:mm:ss AP";
inline constexpr const char* kProfileDateOnlyFormat = "M/d/yyyy";
std::string FormatProfileDate(const QDateTime& d);

// Request forms (definition setting `measure`): 1 STX "16" CR shot CR;
// 2 eleven STX, "16", point as "000", shot, CR LF; 3 STX "VELMORA" CR shot CR.
// Another form leaves cmd as passed and gives false.
bool BuildMeasureCommandString(std::string& cmd, std::int16_t point, const std::string& shot,
                               std::int16_t product);

// One received byte (in velmorafp.curbyte): 0 go on, 1 the stream ended
// correctly (blocks unscrambled, valid set), -1 the byte broke the format
// (header length, data length, tag byte or checksum).
int ParseVelmoraProfile(TVelmoraFile& velmorafp, const ProfileScrambler& scrambler);

// Resets the reception fields the way a new measure request does.
void PrepareForReception(TVelmoraFile& velmorafp);

// The text of the first entry tagged with the first two characters of
// tag_name (entries scanned from 0 while the tag is not 0); "" when none.
std::string GetTagValue(const TVelmoraFile& velmorafp, std::string_view tag_name);

// The date after "Date:" and one further character of txt; d is written only
// on success.
bool GetDateFromTxt(const std::string& txt, QDateTime& d);

void ClearProfileBlock(PROFILEBLOCK& pb);

// The amplitude axis range of the echo charts for a raw block's conversion.
// false when a bound does not fit a 16-bit integer.
bool ComputeAmplitudeRange(double offset, double scale, std::int16_t amin, std::int16_t amax,
                           std::int16_t& lower, std::int16_t& upper);

// The raw echo's conversion kept by the last decoding.
struct AmplitudeState {
    double amp_offset = 0;
    double amp_scale = 0;
    std::int16_t amp_min = 0;
    std::int16_t amp_max = 0;
};

// What the decoding needs of the rest of the program.
struct DecodeEnv {
    std::string product_name;          // the loaded model's name
    std::string dec_separator = ".";   // the user's decimal separator
    std::function<QDateTime()> now;    // null: the system clock
    std::function<void(const std::string&)> statusMsg;                    // status bar panel 2
    std::function<void(std::int16_t lower, std::int16_t upper)> amplitudeRange;  // open charts
};

// Status-bar texts of a failed decoding, by the block being decoded.
inline constexpr const char* kFailedRaw = "Failed to process raw profile !";
inline constexpr const char* kFailedTvt = "Failed to process tvt profile !";
inline constexpr const char* kFailedProcessed = "Failed to process processed profile !";
inline constexpr const char* kFailedParse = "Unexpected error while trying to parse echo profile !";

// Decodes velmorafp into the three blocks (threshold curve first, as the
// callers pass them). The callers judge success by raw.valid.
void ExtractRawAndTvt(const TVelmoraFile& velmorafp, PROFILEBLOCK& tvt, PROFILEBLOCK& raw,
                      PROFILEBLOCK& pecho, AmplitudeState& amp, const DecodeEnv& env);

// Reads a tag's text as a number ("." or the user's separator as decimal
// point, blanks around allowed); false when it is none.
bool ReadTagNumber(const std::string& text, const std::string& dec_separator, double& value);

// Round half to even to a 16-bit whole number; false when out of range.
bool RoundToInt16(double x, std::int16_t& out);

} // namespace kv::echo
