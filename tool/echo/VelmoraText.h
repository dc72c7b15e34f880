#pragma once
// The eleven descriptive text lines of an echo profile (its ".txt" file) and
// the user information that travels in them.
#include "ProfileRecords.h"

#include <ProgramTitles.h>

#include <functional>
#include <string>

namespace kv::echo {

// Label texts of the descriptive lines (fixed for the life of the program).
inline constexpr const char* label_rule = "_________________________ ";
inline constexpr const char* label_date = "Date:";
inline constexpr const char* label_transducer = "Transducer:";
inline constexpr const char* label_product = "Product:";
inline constexpr const char* label_revision = "Revision:";
inline constexpr const char* label_shots = "Shots:";
inline constexpr const char* label_freq = "Freq (KHz):";
inline constexpr const char* label_txmit = "Txmit (uS):";
inline constexpr const char* label_temp = "Temp C:";
inline constexpr const char* label_vel = "Vel=";
inline constexpr const char* label_personnel = "Personnel:";
inline constexpr const char* label_location = "Location:";
inline constexpr const char* label_material = "Material:";
inline constexpr const char* label_roped = "Roped(meters):";
inline constexpr const char* label_bin = "Bin diameter:";
inline constexpr const char* label_xducer = "Xducer to wall:";
inline constexpr const char* label_comment = "Comment:";

// What the line builder needs of the program.
struct TextEnv {
    std::string app_title = kv::kProgramTitle;
    int version_major = 0;  // defaults: the program's own version
    int version_minor = 0;
    std::string legal_notice = "Copyright \xA9 Tolvane. All rights reserved.";  // Windows-1252
    std::string dec_separator = ".";
    std::function<QDateTime()> now;  // null: the system clock

    TextEnv();
};

// L(n, x): x left-aligned in n characters; a longer x is kept whole.
std::string LeftField(std::size_t n, const std::string& x);

// Builds lines 0..10 from the profile's tagged texts and sets linecount 10.
void CreateVelmoraText(TVelmoraFile& velmorafp, const TextEnv& env);

// The seven user-information texts into lines 2..6 (line lengths kept,
// except the comment line, which is cut after its label and refilled).
void WriteUserInfo(TVelmoraFile& velmorafp, const USERINFO& user_info);
// ... and back; a field whose label is missing keeps its value.
void ReadUserInfo(const TVelmoraFile& velmorafp, USERINFO& user_info);

} // namespace kv::echo
