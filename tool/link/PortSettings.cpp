/*
 * Translates the port's settings between the COMMPORTINFO record, the dialog's form and the INI
 * file. FormFromComport cuts the settings string into pieces and looks them up in fixed lists;
 * StoreFormInComport joins the chosen entries again through FormatSettingsString.
 * ApplyPortSettings runs the way back in a fixed order: validate, store, stop and drop a live
 * connection, then save the port number. Both directions share the list positions, so the order of
 * the entries is part of what is stored.
 */
#include "PortSettings.h"

#include "ErrorReporter.h"
#include <LogCategories.h>
#include "IniFile.h"
#include "ProgramDirectory.h"
#include "UserInteraction.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

// ---- lists -------------------------------------------------------------------

const std::vector<std::string>& PortListItems()
{
    // Port n must stay at position n: FormFromComport takes CommPort as the selection and
    // StoreFormInComport writes the selection back as CommPort. The list is built on the first
    // call and the reference stays valid afterwards.
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v{"Modem"};
        for (int n = 1; n <= 16; ++n) v.push_back("COM: " + std::to_string(n));
        return v;
    }();
    return items;
}

const std::vector<std::string>& SpeedListItems()
{
    static const std::vector<std::string> items{"300",   "600",   "1200",  "2400",  "4800",  "9600",
                                                "14400", "19200", "38400", "56000", "57600", "115200"};
    return items;
}

const std::vector<std::string>& DataBitsListItems()
{
    static const std::vector<std::string> items{"7", "8"};
    return items;
}

const std::vector<std::string>& ParityListItems()
{
    // The order must match the switch in FormFromComport (0 for O, 1 for E, 2 for N). The first
    // letters must differ, since FormatSettingsString writes nothing else of the text.
    static const std::vector<std::string> items{"Odd", "Even", "None"};
    return items;
}

const std::vector<std::string>& StopBitsListItems()
{
    // The dot in "1.5" is what tells CutSettingsString that the last piece has three characters
    // instead of one.
    static const std::vector<std::string> items{"1", "1.5", "2"};
    return items;
}

// The comparison is exact, so callers trim the text first where blanks may surround it.
int ListIndexOf(const std::vector<std::string>& items, std::string_view text)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    return -1;
}

// ---- the settings string -----------------------------------------------------

namespace {
// The result points into the caller's text and is usable only as long as that text lives. Text of
// nothing but blanks and tabs gives an empty view.
std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
} // namespace

bool CutSettingsString(std::string_view settings, SettingsParts& parts)
{
    parts = SettingsParts{};
    const std::string_view s = trimSpaces(settings);
    // With "9600,N,8,1" k is 0 and the length 10: the speed is the first 4 characters, the parity
    // is at index 5, the data bits at 7 and the stop bits at 9. With "115200,E,7,1.5" k is 2 and
    // the length 14, which gives 6 characters of speed and the indexes 7, 9 and 11.
    const std::size_t k = s.find('.') != std::string_view::npos ? 2 : 0;
    const std::size_t len = s.size();
    // The lengths are unsigned, so a shorter string would wrap the subtractions below. Exactly k +
    // 6 characters, as in ",N,8,1", still pass and give an empty speed.
    if (len < k + 6) return false;
    parts.speed = std::string(s.substr(0, len - k - 6));
    parts.parity = s[len - k - 5];                              // position len - k - 4, from 1
    parts.dataBits = std::string(1, s[len - k - 3]);            // position len - k - 2, from 1
    parts.stopBits = std::string(s.substr(len - k - 1));        // the last k + 1 characters
    return true;
}

std::string FormatSettingsString(std::string_view speed, std::string_view parityText, std::string_view dataBits,
                                 std::string_view stopBits)
{
    std::string out(trimSpaces(speed));
    out += ',';
    if (!parityText.empty()) out += parityText.front();
    out += ',';
    out += trimSpaces(dataBits);
    out += ',';
    out += trimSpaces(stopBits);
    return out;
}

// ---- the dialog's values -----------------------------------------------------

PortSettingsForm FormFromComport(const COMMPORTINFO& c)
{
    PortSettingsForm f;
    SettingsParts parts;
    const bool cut = CutSettingsString(c.Settings, parts);
    f.speedText = parts.speed;
    // A speed outside the list keeps its text in speedText and only loses its list position.
    f.speedIndex = ListIndexOf(SpeedListItems(), parts.speed);
    switch (parts.parity) {
    case 'O': f.parityIndex = 0; break;
    case 'E': f.parityIndex = 1; break;
    case 'N': f.parityIndex = 2; break;
    default: f.parityIndex = -1; break;
    }
    f.dataBitsIndex = ListIndexOf(DataBitsListItems(), parts.dataBits);
    f.stopBitsIndex = ListIndexOf(StopBitsListItems(), parts.stopBits);
    // The speed is left out of this test because a typed speed need not be in the list.
    if (!cut || f.parityIndex < 0 || f.dataBitsIndex < 0 || f.stopBitsIndex < 0)
        ErrorReporter::log(kv::lcLink(), "CommPort Properties: settings \"" + c.Settings +
                           "\" are not of the form speed,parity,data bits,stop bits");
    // An unknown port becomes -1, which ValidatePortSettingsForm refuses until one is selected,
    // whereas an unknown handshaking value falls back to 0.
    f.port = (c.CommPort >= 0 && c.CommPort < static_cast<int>(PortListItems().size())) ? c.CommPort : -1;
    f.flow = (c.Handshaking >= 0 && c.Handshaking <= 2) ? c.Handshaking : 0;
    f.timeoutText = std::to_string(c.modbustimeout);
    f.rtsKeyupText = std::to_string(c.rtsdelay1);
    f.rtsKeydownText = std::to_string(c.rtsdelay2);
    return f;
}

// The value is written only on success, so after a refusal the caller's variable still holds its
// former number.
bool ParseInt16Text(std::string_view text, int16_t& value)
{
    std::string_view t = trimSpaces(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return false;
    double whole = 0;
    double fraction = 0;
    double scale = 0.1;
    bool digits = false;
    bool point = false;
    for (char c : t) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                fraction += (c - '0') * scale;
                scale /= 10;
            } else {
                whole = whole * 10 + (c - '0');
                // Ends a long run of digits early. 1000000 itself still gets past this line and is
                // refused by the range test at the end.
                if (whole > 1e6) return false;
            }
        } else {
            return false;
        }
    }
    if (!digits) return false;
    double v = whole + fraction;
    // Half to even, as the ordinary conversion rounds.
    double r = std::floor(v);
    // An exact half goes up only from an odd number: 2.5 stays 2 and 3.5 becomes 4. The sign is
    // applied afterwards, so -3.5 becomes -4.
    const double diff = v - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1;
    if (negative) r = -r;
    // The range is tested after rounding: 32767.4 is accepted as 32767, while 32767.5 rounds to
    // 32768 and is refused.
    if (r < -32768 || r > 32767) return false;
    value = static_cast<int16_t>(r);
    return true;
}

std::string ValidatePortSettingsForm(const PortSettingsForm& f)
{
    if (f.port < 0 || f.port >= static_cast<int>(PortListItems().size())) return "Please select a port.";
    const std::string_view speed = trimSpaces(f.speedText);
    // Nine digits at most keep the number, up to 999999999, within a 32-bit integer. The speed
    // need not be one of the listed ones.
    bool speedOk = !speed.empty() && speed.size() <= 9;
    for (char c : speed) speedOk = speedOk && c >= '0' && c <= '9';
    if (!speedOk) return "Baud Rate must be a whole number of bits per second.";
    if (f.dataBitsIndex < 0 || f.dataBitsIndex >= static_cast<int>(DataBitsListItems().size()))
        return "Please select the number of data bits.";
    if (f.parityIndex < 0 || f.parityIndex >= static_cast<int>(ParityListItems().size()))
        return "Please select the parity.";
    if (f.stopBitsIndex < 0 || f.stopBitsIndex >= static_cast<int>(StopBitsListItems().size()))
        return "Please select the number of stop bits.";
    // Only takes the converted numbers so that the texts can be tested; StoreFormInComport
    // converts them again.
    int16_t v = 0;
    if (!ParseInt16Text(f.timeoutText, v)) return "Timeout must be a whole number of ms from -32768 to 32767.";
    if (!ParseInt16Text(f.rtsKeyupText, v)) return "RTS Keyup must be a whole number of ms from -32768 to 32767.";
    if (!ParseInt16Text(f.rtsKeydownText, v))
        return "RTS Keydown must be a whole number of ms from -32768 to 32767.";
    return {};
}

// The selections index the lists directly, so a position of -1 here would read outside them;
// ValidatePortSettingsForm has to accept the form first.
void StoreFormInComport(const PortSettingsForm& f, COMMPORTINFO& c)
{
    c.CommPort = static_cast<int16_t>(f.port);
    c.Settings = FormatSettingsString(f.speedText, ParityListItems()[static_cast<std::size_t>(f.parityIndex)],
                                      DataBitsListItems()[static_cast<std::size_t>(f.dataBitsIndex)],
                                      StopBitsListItems()[static_cast<std::size_t>(f.stopBitsIndex)]);
    c.Handshaking = static_cast<int16_t>(f.flow);
    // Becomes -1 for a typed speed that is not in the list; the settings string still carries that
    // speed.
    c.baudindex = static_cast<int16_t>(ListIndexOf(SpeedListItems(), trimSpaces(f.speedText)));
    c.parityindex = static_cast<int16_t>(f.parityIndex);
    c.stopbitsindex = static_cast<int16_t>(f.stopBitsIndex);
    // The results can be ignored because validation has already converted the same three texts
    // successfully.
    ParseInt16Text(f.timeoutText, c.modbustimeout);
    ParseInt16Text(f.rtsKeyupText, c.rtsdelay1);
    ParseInt16Text(f.rtsKeydownText, c.rtsdelay2);
}

// ---- the program INI file ----------------------------------------------------

bool WriteIniKey(const fs::path& file, std::string_view section, std::string_view key, std::string_view value,
                 std::string* error)
{
    return ini::WriteKey(file, section, key, value, error);
}

// ---- OK ----------------------------------------------------------------------

PortOkResult ApplyPortSettings(const PortSettingsForm& form, COMMPORTINFO& comport, PortDialogLink& link,
                               UserInteraction& ui, const fs::path& iniFile)
{
    if (const std::string problem = ValidatePortSettingsForm(form); !problem.empty()) {
        ui.message(problem, kDefaultMessageTitle, MsgButtons::Ok, MsgIcon::Warning);
        return PortOkResult::Invalid;
    }
    // Comes before the connection is dropped, so comport already holds the new values while the
    // link calls and the notice below run.
    StoreFormInComport(form, comport);
    if (link.isOnline()) {
        // The transfer has to end before the connection under it goes, and its indicators are
        // cleared only once it has stopped.
        if (link.transferRunning()) {
            link.KillPacketOperation();
            link.clearTransferIndicators();
        }
        link.ToggleConnection(true);
        ui.message(kConnectionDropped, kDefaultMessageTitle, MsgButtons::Ok, MsgIcon::None);
    }
    std::string error;
    // A failure here undoes nothing: comport keeps the new values and the connection stays
    // dropped, and the caller learns of it through IniFailed.
    if (!WriteIniKey(iniFile, "Communication", "Comport", std::to_string(comport.CommPort), &error)) {
        ErrorReporter::log(kv::lcLink(), "CommPort Properties: the port number was not saved: " + error);
        return PortOkResult::IniFailed;
    }
    return PortOkResult::Applied;
}

} // namespace kv
