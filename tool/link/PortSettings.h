#pragma once
// The rules behind the "CommPort Properties" dialog, kept apart from the
// widgets: the lists it offers, the positional reading of the port's settings
// string ("9600,N,8,1", "115200,E,7,1.5"), the writing of the chosen values
// into the link's COMMPORTINFO, and the one INI key the dialog stores.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramDirectory.h"
#include "LinkState.h"
#include "UserInteraction.h"

namespace kv {

class UserInteraction;

// ---- lists -------------------------------------------------------------------

// "Modem", then "COM: 1" .. "COM: 16"; the position is the port number.
const std::vector<std::string>& PortListItems();
// "300" .. "115200" (twelve speeds).
const std::vector<std::string>& SpeedListItems();
// "7", "8".
const std::vector<std::string>& DataBitsListItems();
// "Odd", "Even", "None".
const std::vector<std::string>& ParityListItems();
// "1", "1.5", "2".
const std::vector<std::string>& StopBitsListItems();
// Position of text in items; -1 when absent.
int ListIndexOf(const std::vector<std::string>& items, std::string_view text);

// ---- the settings string -----------------------------------------------------

// The pieces of a settings string cut by position from its end.
struct SettingsParts {
    std::string speed;     // everything before ",p,d,s"
    char parity = '\0';    // the parity letter
    std::string dataBits;  // one character
    std::string stopBits;  // "1", "2" or "1.5"
};

// Cuts the trimmed string by positions counted from its end (two more when
// it holds a "." for 1.5 stop bits). False when it is too short to cut; the
// pieces are then left empty.
bool CutSettingsString(std::string_view settings, SettingsParts& parts);

// speed "," first letter of the parity text "," data bits "," stop bits,
// each trimmed of blanks.
std::string FormatSettingsString(std::string_view speed, std::string_view parityText,
                                 std::string_view dataBits, std::string_view stopBits);

// ---- the dialog's values -----------------------------------------------------

// What the dialog shows and OK reads.
struct PortSettingsForm {
    int port = -1;               // position in PortListItems()
    std::string speedText;       // the speed box's text (may be typed)
    int speedIndex = -1;         // position in SpeedListItems(), -1 when typed
    int dataBitsIndex = -1;
    int parityIndex = -1;
    int stopBitsIndex = -1;
    int flow = 0;                // 0 None, 1 Xon/Xoff, 2 RTS
    std::string timeoutText;     // Modbus answer time-out, ms
    std::string rtsKeyupText;    // ms
    std::string rtsKeydownText;  // ms

    bool rtsDelaysEnabled() const { return flow == 2; }
};

// The form for the current settings. A settings string that cannot be cut,
// or whose pieces are not in their lists, leaves those selections at -1 (and
// is logged).
PortSettingsForm FormFromComport(const COMMPORTINFO& comport);

// The ordinary text-to-16-bit conversion of the number boxes: blanks around,
// an optional sign, digits with an optional fraction (rounded half to even).
// False for any other text or a value outside -32768..32767.
bool ParseInt16Text(std::string_view text, int16_t& value);

// Checks every value of the form; empty when all can be stored, otherwise the
// message for the first that cannot (nothing is stored then).
std::string ValidatePortSettingsForm(const PortSettingsForm& form);

// Writes the form into comport (port, settings string, handshaking, list
// positions, time-out and RTS delays). Precondition: the form validated.
void StoreFormInComport(const PortSettingsForm& form, COMMPORTINFO& comport);

// ---- the program INI file ----------------------------------------------------

// The program's INI file is kv::programIniFile() (ProgramDirectory.h).

// Sets one key of an INI file by the rules of IniFile.h (the value replaced
// in place, every other byte kept, the file replaced whole). False (file
// unchanged) when it cannot be read or written.
bool WriteIniKey(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value, std::string* error = nullptr);

// ---- OK and Cancel -----------------------------------------------------------

// What OK needs of the link and the main window.
class PortDialogLink {
public:
    virtual ~PortDialogLink() = default;
    // The checked state of "mnuLive".
    virtual bool isOnline() const = 0;
    // xfer_state is not idle.
    virtual bool transferRunning() const = 0;
    // Stops the running transfer at its next block boundary, letting events
    // run until it has stopped.
    virtual void KillPacketOperation() = 0;
    // After a stopped transfer: the progress picture off status-bar panel 4,
    // the packet-transfer window flag cleared, link_busy false.
    virtual void clearTransferIndicators() = 0;
    // frmMain.ToggleConnection.
    virtual void ToggleConnection(bool skip_warning) = 0;
};

inline constexpr const char* kConnectionDropped =
    "In order to apply changes your current connection was dropped\r\n"
    "You will need to re-connect if you want to continue to work online with the instrument !";
// Title of message boxes shown with the application's default title.
inline constexpr const char* kDefaultMessageTitle = kv::kProgramTitle;

enum class PortOkResult {
    Applied,   // comport changed, INI written: close the dialog
    Invalid,   // a value was refused with a message: nothing changed, stay open
    IniFailed, // applied, but the INI file could not be written (reported)
};

// OK of the dialog: validates the whole form first (a refused value gets a
// message and changes nothing), then stores it in comport; on-line it stops
// a running transfer, drops the connection without switching the instrument
// to run mode and shows the two-line notice; last it writes the port number
// to [Communication] Comport of iniFile.
PortOkResult ApplyPortSettings(const PortSettingsForm& form, COMMPORTINFO& comport, PortDialogLink& link,
                               UserInteraction& ui, const std::filesystem::path& iniFile);

} // namespace kv
