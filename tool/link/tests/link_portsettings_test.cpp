// The rules of the "CommPort Properties" dialog: lists, the positional
// settings string, the number boxes, OK on- and off-line, and the INI file
// that keeps every other key.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "IniFile.h"
#include "PortSettings.h"
#include "ProgramDirectory.h"
#include "views/PortSettingsDialog.h"
#include "TempFolder.h"
#include "UserInteraction.h"
#include "ScriptReader.h"

using namespace kv;
namespace fs = std::filesystem;

namespace {

using kvtest::readBytes;
using kvtest::TempFolder;
using kvtest::writeBytes;

// Writes down the calls in the order they arrive, so a test can check the sequence and not just
// the number. The toggle entry also carries its argument: "toggle(skip)" for true, "toggle" for
// false.
struct RecordingLink final : PortDialogLink {
    bool online = false;
    bool transfer = false;
    std::vector<std::string> calls;
    bool isOnline() const override { return online; }
    bool transferRunning() const override { return transfer; }
    void KillPacketOperation() override
    {
        calls.push_back("kill");
        transfer = false;
    }
    void clearTransferIndicators() override { calls.push_back("clear"); }
    void ToggleConnection(bool skip) override
    {
        calls.push_back(skip ? "toggle(skip)" : "toggle");
        online = false;
    }
};

// A form that passes the checks, built the way the dialog fills it: "19200,E,7,2" on port 3
// becomes speed index 7, parity 1, data bits 0 and stop bits 2. The number boxes hold the start-up
// values. Tests change single fields from here.
PortSettingsForm validForm()
{
    COMMPORTINFO c;
    c.CommPort = 3;
    c.Settings = "19200,E,7,2";
    return FormFromComport(c);
}

} // namespace

TEST(PortLists, ItemsAsOffered)
{
    const auto& ports = PortListItems();
    // ASSERT stops the test on a wrong size, as the lines below would otherwise index past the end
    // of the list.
    ASSERT_EQ(ports.size(), 17u);
    EXPECT_EQ(ports[0], "Modem");
    EXPECT_EQ(ports[1], "COM: 1");
    EXPECT_EQ(ports[16], "COM: 16");
    EXPECT_EQ(SpeedListItems(), (std::vector<std::string>{"300", "600", "1200", "2400", "4800", "9600", "14400",
                                                           "19200", "38400", "56000", "57600", "115200"}));
    EXPECT_EQ(DataBitsListItems(), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(ParityListItems(), (std::vector<std::string>{"Odd", "Even", "None"}));
    EXPECT_EQ(StopBitsListItems(), (std::vector<std::string>{"1", "1.5", "2"}));
}

TEST(PortSettingsString, ParseAndFormat)
{
    // One row gives a stored string, the speed text and list indexes expected from it, and the
    // string built back from them. An index of -1 means the list has no such item. A null
    // formatted text skips the way back.
    struct Case {
        const char* settings;
        const char* speed;
        int speedIndex, parity, dataBits, stopBits;
        const char* formatted;
    };
    const Case cases[] = {
        {"9600,N,8,1", "9600", 5, 2, 1, 0, "9600,N,8,1"},
        {"115200,E,7,1.5", "115200", 11, 1, 0, 1, "115200,E,7,1.5"},
        {"300,O,8,2", "300", 0, 0, 1, 2, "300,O,8,2"},
        {"  19200,N,8,1  ", "19200", 7, 2, 1, 0, "19200,N,8,1"},
        {"250000,N,8,1", "250000", -1, 2, 1, 0, "250000,N,8,1"},  // typed, not listed
        {"9600,M,8,1", "9600", 5, -1, 1, 0, nullptr},              // a letter the list lacks
    };
    // For "115200,E,7,1.5" the speed is the last of twelve items, index 11, Even is 1, data bits 7
    // is 0 and stop bits 1.5 is 1. Blanks around the string are dropped, so "  19200,N,8,1  "
    // comes back without them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        COMMPORTINFO port;
        port.Settings = c.settings;
        const PortSettingsForm f = FormFromComport(port);
        EXPECT_EQ(f.speedText, c.speed);
        EXPECT_EQ(f.speedIndex, c.speedIndex);
        EXPECT_EQ(f.parityIndex, c.parity);
        EXPECT_EQ(f.dataBitsIndex, c.dataBits);
        EXPECT_EQ(f.stopBitsIndex, c.stopBits);
        // Without this guard the row with parity M would index the parity list with -1.
        if (c.formatted) {
            EXPECT_EQ(FormatSettingsString(f.speedText, ParityListItems()[f.parityIndex],
                                           DataBitsListItems()[f.dataBitsIndex], StopBitsListItems()[f.stopBitsIndex]),
                      c.formatted);
        }
    }
    SettingsParts parts;
    // Three parts are too few and an empty string is refused, but an empty speed with its comma in
    // place is accepted. The cut therefore succeeds without a usable speed, and checking the speed
    // is left to a later step.
    EXPECT_FALSE(CutSettingsString("N,8,1", parts));
    EXPECT_FALSE(CutSettingsString("", parts));
    EXPECT_TRUE(CutSettingsString(",N,8,1", parts));
    EXPECT_EQ(parts.speed, "");
    // Each part is trimmed on its own and the parity word is reduced to its letter, so "None"
    // becomes N.
    EXPECT_EQ(FormatSettingsString(" 9600 ", "None", " 8", "1 "), "9600,N,8,1");
}

TEST(PortSettingsForm, FromComport)
{
    // Each field gets a value of its own, so two swapped fields, such as the key-up and key-down
    // delays 2 and 15, would show. Port 0 is a real choice, the modem, and must not be taken for a
    // missing value.
    COMMPORTINFO c;
    c.CommPort = 0;
    c.Handshaking = 2;
    c.modbustimeout = 7000;
    c.rtsdelay1 = 2;
    c.rtsdelay2 = 15;
    const PortSettingsForm f = FormFromComport(c);
    EXPECT_EQ(f.port, 0);
    EXPECT_EQ(f.flow, 2);
    // Flow choice 2 is the RTS one, the choice that makes the two delays count.
    EXPECT_TRUE(f.rtsDelaysEnabled());
    EXPECT_EQ(f.timeoutText, "7000");
    EXPECT_EQ(f.rtsKeyupText, "2");
    EXPECT_EQ(f.rtsKeydownText, "15");
}

TEST(PortSettingsForm, NumberBoxes)
{
    struct Case {
        const char* text;
        bool ok;
        int16_t value;
    };
    // Fractions are rounded with halves going to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // The 16-bit limits -32768 and 32767 pass and one step beyond either fails. The text must be a
    // number from end to end, so "12a", "1e3" and "1.2.3" are refused, and 99999999999 is refused
    // instead of wrapping round.
    const Case cases[] = {
        {"7000", true, 7000}, {" 2 ", true, 2},         {"2.5", true, 2},     {"3.5", true, 4},
        {"-32768", true, -32768}, {"32767", true, 32767}, {"+5", true, 5},    {"32768", false, 0},
        {"-32769", false, 0}, {"", false, 0},           {"abc", false, 0},    {"12a", false, 0},
        {"1e3", false, 0},    {".", false, 0},          {"1.2.3", false, 0},  {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value no row expects, so the check below also proves that a refused text
        // leaves the caller's variable untouched.
        int16_t v = 123;
        EXPECT_EQ(ParseInt16Text(c.text, v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : int16_t(123)) << '"' << c.text << '"';
    }
}

// Each row breaks one field of a valid form. The result must be Invalid with one message naming
// that field, and the port data, the link and the file must be as before.
TEST(PortSettingsOk, EveryFieldValidatedBeforeAnythingIsStored)
{
    TempFolder dir;
    const fs::path ini = dir.file("KavelinPlus_150.ini");
    struct Case {
        const char* field;
        void (*spoil)(PortSettingsForm&);
    };
    // 70000 is too large for 16 bits. The speed "9600,E" matters most: put into the settings
    // string it would give "9600,E,E,7,2", five parts where four are expected, and shift those
    // that follow. An index of -1 stands for a list with nothing selected.
    const Case cases[] = {
        {"Timeout", [](PortSettingsForm& f) { f.timeoutText = "70000"; }},
        {"RTS Keyup", [](PortSettingsForm& f) { f.rtsKeyupText = "x"; }},
        {"RTS Keydown", [](PortSettingsForm& f) { f.rtsKeydownText = ""; }},
        {"Baud Rate", [](PortSettingsForm& f) { f.speedText = "96.00"; }},
        {"Baud Rate", [](PortSettingsForm& f) { f.speedText = "9600,E"; }},
        {"port", [](PortSettingsForm& f) { f.port = -1; }},
        {"parity", [](PortSettingsForm& f) { f.parityIndex = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        PortSettingsForm f = validForm();
        // Set before spoil runs, since the port row has to overwrite this 4 with -1. In the other
        // rows the 4 is the valid change that must not be stored.
        f.port = 4;
        c.spoil(f);
        COMMPORTINFO port;
        const COMMPORTINFO before = port;
        RecordingLink link;
        // On-line, so a connection dropped too early would leave an entry in calls.
        link.online = true;
        ScriptedUserInteraction ui;
        EXPECT_EQ(ApplyPortSettings(f, port, link, ui, ini), PortOkResult::Invalid);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_NE(ui.shown[0].text.find(c.field), std::string::npos) << ui.shown[0].text;
        EXPECT_EQ(port.CommPort, before.CommPort);
        EXPECT_EQ(port.Settings, before.Settings);
        EXPECT_EQ(port.modbustimeout, before.modbustimeout);
        EXPECT_EQ(port.rtsdelay1, before.rtsdelay1);
        EXPECT_TRUE(link.calls.empty());
        EXPECT_FALSE(fs::exists(ini));
    }
}

TEST(PortSettingsOk, OfflineChangesComportAndThePortKeyOnly)
{
    TempFolder dir;
    const fs::path ini = dir.file("KavelinPlus_150.ini");
    // Holds several things a careless rewrite would damage: a comment, a key with blanks around
    // its equals sign, an empty line and a second Comport in another section. Only the first
    // Comport may change.
    const std::string original =
        "; port settings\r\n[Communication]\r\nDevice1=/dev/ttyUSB0\r\nComport=1\r\nDevice3 = /dev/ttyACM0\r\n"
        "\r\n[Other]\r\nComport=9\r\n";
    writeBytes(ini, original);
    PortSettingsForm f = validForm();
    f.port = 3;
    f.speedText = "250000";
    f.flow = 2;
    f.timeoutText = "2000";
    // Shows the rounding through the whole path: 4.5 is stored as 4. The -3 below shows that a
    // negative delay is accepted.
    f.rtsKeyupText = "4.5";
    f.rtsKeydownText = "-3";
    COMMPORTINFO port;
    RecordingLink link;
    ScriptedUserInteraction ui;
    EXPECT_EQ(ApplyPortSettings(f, port, link, ui, ini), PortOkResult::Applied);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_TRUE(link.calls.empty());
    EXPECT_EQ(port.CommPort, 3);
    EXPECT_EQ(port.Settings, "250000,E,7,2");
    // 250000 was typed and is not in the speed list, hence -1, while Settings carries the rate
    // itself. Parity and stop bits come from validForm as indexes 1 and 2.
    EXPECT_EQ(port.baudindex, -1);
    EXPECT_EQ(port.parityindex, 1);
    EXPECT_EQ(port.stopbitsindex, 2);
    EXPECT_EQ(port.databits, 8);  // the Modbus data bits keep the start-up value
    EXPECT_EQ(port.Handshaking, 2);
    EXPECT_EQ(port.modbustimeout, 2000);
    EXPECT_EQ(port.rtsdelay1, 4);
    EXPECT_EQ(port.rtsdelay2, -3);
    std::string expected = original;
    // find() returns the first match, which is the line under [Communication]; the one under
    // [Other] reads Comport=9. The nine characters replaced are exactly "Comport=1", so the
    // remaining bytes are compared as they were.
    expected.replace(expected.find("Comport=1"), 9, "Comport=3");
    EXPECT_EQ(readBytes(ini), expected);
    int16_t read = 0;
    // Reads the value back with the program's own reader, so writer and reader are shown to agree
    // on the place.
    ASSERT_EQ(ReadIniInt(ini.string(), "Communication", "Comport", read), 1);
    EXPECT_EQ(read, 3);
}

// The modem is stored as a plain 0, and the key is written even though no file existed.
TEST(PortSettingsOk, ModemWritesZero)
{
    TempFolder dir;
    const fs::path ini = dir.file("KavelinPlus_150.ini");
    PortSettingsForm f = validForm();
    f.port = 0;
    COMMPORTINFO port;
    RecordingLink link;
    ScriptedUserInteraction ui;
    EXPECT_EQ(ApplyPortSettings(f, port, link, ui, ini), PortOkResult::Applied);
    EXPECT_EQ(port.CommPort, 0);
    EXPECT_EQ(readBytes(ini), "[Communication]\r\nComport=0\r\n");
}

TEST(PortSettingsOk, OnlineStopsTheTransferAndDropsTheConnection)
{
    // A running transfer is killed and its indicators cleared before the connection is dropped.
    // Without one those two calls are left out, and just the toggle with skip set remains. The
    // message and the saved port are the same in both cases.
    for (bool transfer : {true, false}) {
        SCOPED_TRACE(transfer);
        TempFolder dir;
        const fs::path ini = dir.file("KavelinPlus_150.ini");
        COMMPORTINFO port;
        RecordingLink link;
        link.online = true;
        link.transfer = transfer;
        ScriptedUserInteraction ui;
        EXPECT_EQ(ApplyPortSettings(validForm(), port, link, ui, ini), PortOkResult::Applied);
        const std::vector<std::string> expected =
            transfer ? std::vector<std::string>{"kill", "clear", "toggle(skip)"} : std::vector<std::string>{"toggle(skip)"};
        EXPECT_EQ(link.calls, expected);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text,
                  "In order to apply changes your current connection was dropped\r\n"
                  "You will need to re-connect if you want to continue to work online with the instrument !");
        EXPECT_EQ(ui.shown[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(readBytes(ini), "[Communication]\r\nComport=3\r\n");
    }
}

TEST(IniWriter, KeepsEverythingElse)
{
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        const char* after;
    };
    // Names match in either case and keep the file's spelling, while the text after the equals
    // sign is replaced as a whole, including "; old". A new key follows the section's last entry,
    // ahead of trailing comments and blank lines. The file's own line end is used, and a missing
    // final one is added before new text. Of two sections with the same name the first is changed.
    const Case cases[] = {
        {"new file", nullptr, "[Communication]\r\nComport=5\r\n"},
        {"replace, names in another case", "[communication]\r\ncomport = 1 ; old\r\n",
         "[communication]\r\ncomport = 5\r\n"},
        {"stray CR in the key line", "[Communication]\r\nComport\r=3\r\n", "[Communication]\r\nComport\r=5\r\n"},
        {"TAB inside the brackets", "[\tCommunication]\r\nComport=3\r\n", "[\tCommunication]\r\nComport=5\r\n"},
        {"key added after the section's last entry",
         "[Communication]\r\nDevice1=/dev/x\r\n; note\r\n\r\n[B]\r\nk=v\r\n",
         "[Communication]\r\nDevice1=/dev/x\r\nComport=5\r\n; note\r\n\r\n[B]\r\nk=v\r\n"},
        {"section added, no final line end", "[A]\r\nComport=1", "[A]\r\nComport=1\r\n[Communication]\r\nComport=5\r\n"},
        {"line feeds kept", "[Communication]\nDevice2=/dev/y\n", "[Communication]\nDevice2=/dev/y\nComport=5\n"},
        {"only the first section of that name", "[Communication]\r\nComport=2\r\n[Communication]\r\nComport=7\r\n",
         "[Communication]\r\nComport=5\r\n[Communication]\r\nComport=7\r\n"},
        {"commented key is not the key", "[Communication]\r\n;Comport=2\r\n",
         "[Communication]\r\nComport=5\r\n;Comport=2\r\n"},
        {"empty section at the end", "[Communication]", "[Communication]\r\nComport=5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const fs::path ini = dir.file("p.ini");
        // Left out for the null row, where WriteIniKey has to create the file.
        if (c.before) writeBytes(ini, c.before);
        std::string error;
        ASSERT_TRUE(WriteIniKey(ini, "Communication", "Comport", "5", &error)) << error;
        EXPECT_EQ(readBytes(ini), c.after);
        int16_t v = 0;
        // Reading must find the same line that was written; with two [Communication] sections that
        // is the 5 in the first and not the 7 in the second.
        ReadIniInt(ini.string(), "Communication", "Comport", v);
        EXPECT_EQ(v, 5);
        // Counts the entries of the folder, and the INI file must be the only one.
        EXPECT_EQ(std::distance(fs::directory_iterator(ini.parent_path()), fs::directory_iterator()), 1)
            << "no temporary file left";
    }
}

// The port the user saves is the port the start-up reads, whatever odd bytes
// the file held: a stray CR inside the key line, a TAB inside the brackets.
TEST(IniWriter, ThePortSavedIsThePortGetCOMportReads)
{
    // The last two files hold no usable key: one has no Comport at all, the other has it only
    // before the first section and under [Other]. There the 7 must be added, and the 3 must not be
    // read in its place.
    const char* files[] = {
        "[Communication]\r\nComport\r=3\r\n",
        "[\tCommunication]\r\nComport=3\r\n",
        "[Communication ]\nDevice1=/dev/pts/4\n",
        "Comport=3\r\n[Other]\r\nComport=3\r\n",
    };
    for (const char* before : files) {
        SCOPED_TRACE(before);
        TempFolder dir;
        // GetCOMport takes no path, so the program directory is pointed at the temporary folder to
        // make it read the file written here.
        setProgramDirectoryOverride(dir.path());
        const fs::path ini = programIniFile();
        writeBytes(ini, before);
        std::string error;
        ASSERT_TRUE(WriteIniKey(ini, "Communication", "Comport", "7", &error)) << error;
        EXPECT_EQ(GetCOMport(), 7);
        EXPECT_EQ(ini::ReadKey(ini, "Communication", "Comport"), std::optional<std::string>("7"));
        // The override outlives this pass, so it is reset before dir goes away and does not keep
        // naming a removed folder.
        setProgramDirectoryOverride({});
    }
}

TEST(IniWriter, UnwritableFolderLeavesNothing)
{
    TempFolder dir;
    // The parent folder is never created, so the write has no place to go. It must fail with an
    // error text and leave no file behind.
    const fs::path ini = dir.path() / "missing-folder" / "p.ini";
    std::string error;
    EXPECT_FALSE(WriteIniKey(ini, "Communication", "Comport", "5", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(ini));
}

TEST(PortDialogLinkAdapter, CallbacksOrDefaults)
{
    // With no callbacks set, the questions answer false and the three actions return without doing
    // anything, so a caller may use the adapter before it is wired.
    FunctionPortDialogLink empty;
    EXPECT_FALSE(empty.isOnline());
    EXPECT_FALSE(empty.transferRunning());
    empty.KillPacketOperation();
    empty.clearTransferIndicators();
    empty.ToggleConnection(true);
    FunctionPortDialogLink wired;
    bool skipSeen = false;
    wired.online = [] { return true; };
    // Hands its argument out through skipSeen, which shows that the adapter passes the flag on and
    // does not just make the call.
    wired.toggle = [&](bool s) { skipSeen = s; };
    EXPECT_TRUE(wired.isOnline());
    wired.ToggleConnection(true);
    EXPECT_TRUE(skipSeen);
}
