#pragma once
// Numbers travel as text with "." wherever the program meets the outside
// world (parameter files, the service protocol, trnsduc.cfg, echo-profile
// texts); inside, values carry the user's decimal separator. The separator is
// read once a run (GetWinDecSeparator) and the two conversions change only
// the first occurrence, never the text's length.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kv {

// Where the separator and the screen height come from; a test injects its own.
struct LocaleInfoSource {
    // The user's decimal separator (only the first character is kept); an
    // empty text means the query failed.
    std::function<std::string()> decimalSeparator;
    // The primary screen's height in pixels.
    std::function<int32_t()> screenHeight;

    // The running system: the user's locale and the primary screen (0 when
    // no GUI application exists).
    static LocaleInfoSource system();
    // Fixed answers, for tests.
    static LocaleInfoSource fixed(std::string separator, int32_t height);
};

struct DecimalSeparator {
    std::string win_dec_separator;  // empty until GetWinDecSeparator ran
    int32_t screen_height = 0;

    // Reads the separator and the screen height. When the locale gives no
    // separator, "." is kept, so both conversions change nothing.
    void GetWinDecSeparator(const LocaleInfoSource& source = LocaleInfoSource::system());

    // Outside form ("." separator) to inside form.
    std::string CDecSepInt(std::string_view starget) const;
    // Inside form to outside form.
    std::string CDecSepExt(std::string_view starget) const;
};

} // namespace kv
