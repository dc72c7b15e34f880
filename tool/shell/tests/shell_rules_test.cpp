// Pure start-up rules and helpers of the shell.
#include "CommSetup.h"
#include "HelpLayer.h"
#include "ProductList.h"
#include "StartupRules.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace kv::shell;

// The third argument is the baud index held before the call. It is 3 for each row, so a rate from
// the table has to replace it, while the settings text is built from the rate even when the table
// lacks it.
TEST(ShellCommSetup, SettingsAndBaudIndexByRate) {
    struct Case {
        long rate;
        const char* settings;
        int index;
    };
    const Case cases[] = {
        {300, "300,N,8,1", 0},       {9600, "9600,N,8,1", 5},     {14400, "14400,N,8,1", 6},
        {19200, "19200,N,8,1", 7},   {56000, "56000,N,8,1", 9},   {115200, "115200,N,8,1", 11},
        {12345, "12345,N,8,1", 3},  // not a table rate: the earlier index (3) stays
    };
    for (const auto& c : cases) {
        const auto v = setupCommValues(0, c.rate, 3);
        EXPECT_EQ(v.Settings, c.settings) << c.rate;
        EXPECT_EQ(v.baudindex, c.index) << c.rate;
        // From here on the values do not depend on the rate, so they are compared again in each
        // pass, the odd rate 12345 included.
        EXPECT_EQ(v.InBufferSize, 2048);
        EXPECT_EQ(v.OutBufferSize, 2048);
        EXPECT_EQ(v.InputLen, 0);
        EXPECT_EQ(v.RThreshold, 1);
        EXPECT_EQ(v.Handshaking, 0);
        EXPECT_EQ(v.databits, 8);
        EXPECT_EQ(v.parityindex, 2);
        EXPECT_EQ(v.stopbitsindex, 0);
        EXPECT_EQ(v.modbustimeout, 7000);
        EXPECT_EQ(v.rtsdelay1, 2);
        EXPECT_EQ(v.rtsdelay2, 2);
    }
}

TEST(ShellCommSetup, PortFromIniNumber) {
    // Comport missing (read as 0), 0, negative, 3.
    EXPECT_EQ(setupCommValues(0, 9600).CommPort, 1);
    // A number below 1 falls back to port 1, so -2 gives 1 and 3 passes through unchanged.
    EXPECT_EQ(setupCommValues(-2, 9600).CommPort, 1);
    EXPECT_EQ(setupCommValues(3, 9600).CommPort, 3);
}

TEST(ShellStartupRules, FirmwareToolsByFlashSupport) {
    struct Case {
        const char* value;
        bool download, upload;
    };
    // The value is compared exactly, case included: "Kavelin" switches both tools on, "kavelin"
    // neither. Empty or unknown text leaves both off.
    const Case cases[] = {{"Kavelin", true, true},
                          {"Modbus", true, false},
                          {"Kavelin_down_only", true, false},
                          {"", false, false},
                          {"kavelin", false, false},
                          {"Other", false, false}};
    for (const auto& c : cases) {
        const auto t = firmwareToolsFor(c.value);
        EXPECT_EQ(t.downloadEnabled, c.download) << c.value;
        EXPECT_EQ(t.uploadEnabled, c.upload) << c.value;
    }
}

TEST(ShellStartupRules, DebugOnlyForTheExactSingleWord) {
    EXPECT_TRUE(isDebugCommandLine({"debug"}));
    EXPECT_FALSE(isDebugCommandLine({"Debug"}));
    EXPECT_FALSE(isDebugCommandLine({"DEBUG"}));
    // The whole argument list counts, not just its first word, so a second argument turns debug
    // off. The empty list below must give false as well.
    EXPECT_FALSE(isDebugCommandLine({"debug", "1"}));
    EXPECT_FALSE(isDebugCommandLine({}));
}

TEST(ShellStartupRules, HelpFileNameFromScript) {
    EXPECT_EQ(helpFileNameForScript("xyz.cfg"), "xyz.hlp");
    // The ending is replaced whatever its case, and the stem keeps its own. A name without an
    // ending, as below, just gets .hlp added.
    EXPECT_EQ(helpFileNameForScript("Level100.CFG"), "Level100.hlp");
    EXPECT_EQ(helpFileNameForScript("ab"), "ab.hlp");
}

TEST(ShellStartupRules, WindowHeightByScreenHeight) {
    struct Case {
        int screen;
        std::optional<int> height;
    };
    // 768 and 1024 share 738, but 720 and 599 give no height at all: they do not fall to the next
    // smaller entry. A caller has to handle the empty result.
    const Case cases[] = {{768, 738}, {1024, 738}, {600, 620}, {480, 520}, {720, std::nullopt}, {599, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(mainWindowHeightForScreen(c.screen), c.height) << c.screen;
    EXPECT_EQ(twipsToPixels(15), 1);
    // 15 twips make one pixel: 12885 / 15 = 859 and 7335 / 15 = 489.
    EXPECT_EQ(twipsToPixels(12885), 859);
    EXPECT_EQ(twipsToPixels(7335), 489);
}

TEST(ShellHelpLayer, ResolvesPagesWithoutRegardToCase) {
    kvtest::TempFolder folder;
    const auto& dir = folder.path();
    folder.write("KV.HTML", "<html></html>");
    std::vector<std::string> opened, status;
    HelpLayer help(dir, [&](const std::string& u) { opened.push_back(u); return true; },
                   [&](const std::string& s) { status.push_back(s); });
    EXPECT_TRUE(help.showContents("Kv.hlp"));
    EXPECT_TRUE(help.showContext("kv.hlp", 10));
    ASSERT_EQ(opened.size(), 2u);
    // The name asked for was "Kv.hlp", so the opened address must carry the name as it stands on
    // disk. A name merely built from the request would miss the file on a case-sensitive file
    // system.
    EXPECT_NE(opened[0].find("KV.HTML"), std::string::npos);
    EXPECT_NE(opened[1].find("#context-10"), std::string::npos);
    EXPECT_FALSE(help.showContents("level.hlp"));
    // Exactly one message also proves that the two pages opened above reported nothing.
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0], "No help is installed for level.hlp.");
    // A name with folders stays in the program folder.
    EXPECT_FALSE(help.pageFor("../../etc/kv.hlp") == std::nullopt);
    EXPECT_EQ(help.pageFor("../../etc/kv.hlp")->parent_path(), dir);
    std::filesystem::remove_all(dir);
}

TEST(ShellProductList, ListsEndAtFirstMissingOrEmptyKey) {
    // Keys are written as section/key. prd3 is absent on purpose, so "After gap" must not reach
    // the list.
    std::map<std::string, std::string> ini = {
        {"Products/prd1", "Level 100"}, {"Products/prd2", "Level 200"}, {"Products/prd4", "After gap"},
        {"Languages/lng1", "English"},  {"Prod2/cfg1", "level200.cfg"},
    };
    int reads = 0;
    IniKeyReader reader = [&](const std::string&, const std::string& s, const std::string& k, std::string& v) {
        ++reads;
        auto it = ini.find(s + "/" + k);
        // Missing and empty keys both return 0 and leave v untouched; otherwise the result is the
        // length of the value.
        if (it == ini.end() || it->second.empty()) return 0;
        v = it->second;
        return static_cast<int>(v.size());
    };
    auto list = readProductList("products.dat", reader);
    EXPECT_EQ(list.products, (std::vector<std::string>{"Level 100", "Level 200"}));
    EXPECT_EQ(list.languages, (std::vector<std::string>{"English"}));
    // Products are numbered from 1, so 2 is the second entry and 0 names none.
    EXPECT_EQ(list.productName(2), "Level 200");
    EXPECT_EQ(list.productName(0), "");
    // The product number picks the section and the language number the key: 2 and 1 read cfg1 in
    // Prod2. Product 1 has no such section and gives an empty name.
    EXPECT_EQ(definitionScriptFor("products.dat", 2, 1, reader), "level200.cfg");
    EXPECT_EQ(definitionScriptFor("products.dat", 1, 1, reader), "");
    EXPECT_EQ(definitionScriptFor("products.dat", 0, 1, reader), "");

    // The reader holds ini by reference, so it sees this change. The emptied second key now ends
    // the list after "Level 100".
    ini["Products/prd2"] = "";
    list = readProductList("products.dat", reader);
    EXPECT_EQ(list.products.size(), 1u);
}
