// The shipped sample model set: line ends, every script loads, both key
// readers and the cache give identical tables, and the models carry what
// the other parts of the program look for.
#include <gtest/gtest.h>

#include "DefinitionsTestSupport.h"
#include "DefinitionCache.h"
#include "ScriptIniIndex.h"
#include "ScriptReader.h"

#include <map>
#include <set>
#include <sstream>

using namespace kv;
namespace fs = std::filesystem;

namespace {

// Directory order is unspecified, so the list is sorted to report failures in a steady order. The
// extensions are compared exactly, so a file ending in .CFG would not be picked up.
std::vector<fs::path> textDataFiles()
{
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(kvtest::dataDir())) {
        const std::string ext = e.path().extension().string();
        if (ext == ".cfg" || ext == ".dat" || ext == ".ini")  // .prm/.fac are binary records
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Reads a script in three passes into one definition: parameters and pages first, then pictures,
// then labels. The caller chooses the reader, which lets the same steps run on the index and on
// the library reader. A failed load is reported with EXPECT, since ASSERT cannot be used in a
// function that returns a value, and what was read is still returned.
Definitions loadScript(const fs::path& script, IniReader& ini)
{
    Definitions d;
    EXPECT_TRUE(NLoadConfigFile(ini, script.string(), d)) << script;
    ReadScriptPictures(ini, script.string(), d);
    ReadScriptLabels(ini, script.string(), d);
    return d;
}

} // namespace

// Checks the pairing from both sides. Looking only at each LF would let a lone CR pass, and
// looking only at each CR would let a lone LF pass.
TEST(DefinitionsData, EveryTextLineEndsInCrLf)
{
    const auto files = textDataFiles();
    ASSERT_GE(files.size(), 9u);
    for (const auto& f : files) {
        const std::string bytes = kvtest::readBytes(f.string());
        ASSERT_FALSE(bytes.empty()) << f;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << f << ": last line";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << f << " byte " << i;
            }
            if (bytes[i] == '\r') {
                ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << f << " byte " << i;
            }
        }
    }
}

TEST(DefinitionsData, ProductListNamesAScriptForEveryModel)
{
    const std::string products = (kvtest::dataDir() / "products.dat").string();
    std::vector<std::string> names;
    // Walks prd1, prd2 and so on until a key gives no text, so the numbering must have no gaps: a
    // missing prd3 would hide prd4. The number also links the two parts of the list, as the script
    // of prd2 is cfg1 in section Prod2.
    for (int i = 1;; ++i) {
        std::string name;
        if (NReadIniString(products, "Products", "prd" + std::to_string(i), name) == 0) break;
        names.push_back(name);
        std::string cfg;
        ASSERT_GT(NReadIniString(products, "Prod" + std::to_string(i), "cfg1", cfg), 0) << name;
        EXPECT_TRUE(fs::is_regular_file(kvtest::dataDir() / cfg)) << cfg;
    }
    std::string language;
    EXPECT_GT(NReadIniString(products, "Languages", "lng1", language), 0);
    // The loop above accepts whatever the list holds, even an empty one; these names make sure
    // that it was read and is complete enough.
    for (const char* wanted : {"Sabrevane VQK500 Phase II", "Quinmark 200", "Torvale 200", "RHT 300", "VA100",
                               "RI500", "ZA500"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
}

// The per-key library reader, the one-pass index and a cache round trip give
// the same tables for every shipped script.
TEST(DefinitionsData, LibraryIndexAndCacheAgreeOnEveryScript)
{
    const auto scripts = kvtest::sampleScripts();
    ASSERT_GE(scripts.size(), 7u);
    // Holds only the caches written below. The scripts themselves stay in the data folder.
    kvtest::TempFolder dir;
    for (const auto& script : scripts) {
        ScriptIniIndex index;
        const Definitions fromIndex = loadScript(script, index);
        // The index result is the reference: the library reader is compared with it here, and the
        // decoded cache further down.
        const Definitions fromLibrary = loadScript(script, libraryIniReader());
        EXPECT_TRUE(fromIndex.sameDefinition(fromLibrary)) << script;

        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeDefinitionCache(fromIndex, bytes)) << script;
        Definitions fromCache;
        std::string error;
        ASSERT_TRUE(DecodeDefinitionCache(bytes.data(), bytes.size(), fromCache, &error)) << error;
        EXPECT_TRUE(fromCache.sameDefinition(fromIndex)) << script;

        // The cache file, written piece by piece, holds exactly those bytes.
        const std::string cfg = dir.file(script.filename().string());
        ASSERT_TRUE(SaveBinFile(cfg, fromIndex, &error)) << error;
        EXPECT_EQ(kvtest::readBytes(GetBINFileName(cfg)), std::string(bytes.begin(), bytes.end())) << script;
    }
}

// First applies general rules to every sample script, then checks single models for the pages,
// parameters and values they must have. Lookups by name return 0 when nothing is found, which is
// free to mean that because the tables count from 1.
TEST(DefinitionsData, ModelsCarryWhatTheProgramLooksFor)
{
    ScriptIniIndex ini;
    const fs::path dir = kvtest::dataDir();
    std::vector<std::string> transducerSections;
    {
        const std::string trn = (dir / "trnsduc.cfg").string();
        for (const auto& script : kvtest::sampleScripts()) {
            const Definitions d = loadScript(script, ini);
            ASSERT_GT(d.nr_of_params(), 0) << script;
            for (const DynaControl& p : d.dc) {
                // A parameter that is listed but not defined keeps type 0. It has no page to look
                // up, so the checks below would not apply to it.
                if (p.type == 0) continue;
                EXPECT_NE(getframebyname(p.tabname, d.fm), 0) << script << " " << p.name << " page " << p.tabname;
                // The help number is the parameter's number plus 1000, so P005 has 1005.
                EXPECT_EQ(p.helpcontextid, ParamNameToNumber(p.name) + 1000);
            }
            const int p004 = getdynactlbyname("P004", d.dc);
            if (d.product_type != "QMI" && p004 > 0) {
                // The option's text serves as the section name in trnsduc.cfg, so it must be
                // spelled the same in both places. Renaming a transducer in a model script without
                // renaming its section fails here.
                for (const OPTIONITEM& o : d.dc[p004].options) {  // each transducer has its limits
                    std::string max, blank;
                    EXPECT_GT(NReadIniString(trn, o.option, "max", max), 0) << o.option;
                    EXPECT_GT(NReadIniString(trn, o.option, "blank", blank), 0) << o.option;
                }
            }
        }
    }

    const Definitions vqk = loadScript(dir / "vqk500p2.cfg", ini);
    EXPECT_EQ(vqk.product_name, "VQK 500");
    // Compares the first character only, so a version text has to start with a character above
    // '2', such as "3".
    EXPECT_GT(vqk.software_version[0], '2');
    EXPECT_GT(vqk.nr_of_points, 1);
    EXPECT_GE(vqk.nr_of_params(), 300);
    for (const char* page : {"Basic Setup", "Data Logging", "Data Log Monitor", "Communications", "Discrete I/P's",
                             "mA I/P", "mA O/P", "Echo Proc.", "Fail-safe", "Measurement", "Security",
                             "Temp. Comp.", "Test"})
        EXPECT_NE(vqk.getframebyname(page), 0) << page;
    for (const char* name : {"P001", "P005", "P006", "P007", "P203", "P347", "P348", "P450", "P618", "P740", "P770",
                             "P776", "P780", "P785", "P832", "P911", "P920", "P927", "P999"})
        EXPECT_NE(vqk.getdynactlbyname(name), 0) << name;
    // The tables count from 1, so the parameter count is also the index of the last parameter.
    EXPECT_EQ(vqk.dc[vqk.nr_of_params()].name[0], 'E');  // E parameters come last
    const DynaControl& units = vqk.dc[vqk.getdynactlbyname("P005")];
    ASSERT_EQ(units.options.size(), 5);
    EXPECT_EQ(units.options[1], (OPTIONITEM{"m", 1}));
    EXPECT_EQ(units.options[5], (OPTIONITEM{"in", 5}));
    EXPECT_NE(units.refresh_all, 0);
    EXPECT_EQ(vqk.GetfPTM("P780"), -1);
    EXPECT_EQ(vqk.dc[vqk.getdynactlbyname("P832")].nr_of_marks, 40);
    EXPECT_GT(vqk.nr_of_pictures, 0);
    EXPECT_EQ(vqk.labels[1].frame_name, "Basic Setup");
    // Gathered over all pages, since one page has a single git value and the model needs at least
    // one page of each kind.
    bool pointPage = false, markPage = false;
    for (const FRAME& f : vqk.fm) {
        pointPage |= f.git == 1;
        markPage |= f.git == 2;
    }
    EXPECT_TRUE(pointPage && markPage);

    for (const char* qmi : {"va100.cfg", "ri500.cfg", "za500.cfg"}) {
        const Definitions d = loadScript(dir / qmi, ini);
        EXPECT_EQ(d.product_type, "QMI") << qmi;
        for (const char* name : {"P004", "P005", "P011", "P014", "P015", "P016", "P017"})
            EXPECT_NE(d.getdynactlbyname(name), 0) << qmi << " " << name;
    }
    EXPECT_EQ(loadScript(dir / "rht300.cfg", ini).nr_of_points, 1);
    EXPECT_EQ(loadScript(dir / "quin200.cfg", ini).product_name, "Quinmark 200");
}

namespace {

// The oracle, from the script's text alone: the parameters [Params] lists
// whose own section is missing or says type=0, and the pages [Frames]
// lists that no defined parameter's tabname names.
struct Lacking {
    // Both lists keep the order of the script's own lists, which is the order the warning has to
    // name them in.
    std::vector<std::string> parameters;
    std::vector<std::string> pages;
};

// Works out the gaps without the library's readers, so a fault in those cannot hide itself in the
// expected result. It first collects the keys of each section, then follows the prm and frm
// numbers up to the first one missing.
Lacking lackingByText(const std::string& text)
{
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::vector<std::pair<std::string, std::string>> order;  // section, key (for the lists)
    std::string section;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline stops at LF and leaves the CR of each CR LF on the line; without this step every
        // value would end in a CR and no name would match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // For "[P001]" the bracket is found at 5, so four characters from position 1 are
            // taken: "P001".
            section = line.substr(1, line.find(']') - 1);
            sections[section];
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The line is split at its first '=', so a value may hold further ones. If a key is
        // repeated in a section, the last value stays.
        sections[section][line.substr(0, eq)] = line.substr(eq + 1);
        order.emplace_back(section, line.substr(0, eq));
    }
    Lacking out;
    std::set<std::string> usedPages;
    for (int i = 1;; ++i) {
        const auto& params = sections["Params"];
        const auto it = params.find("prm" + std::to_string(i));
        if (it == params.end()) break;
        const auto sec = sections.find(it->second);
        // The tests run in this order because at() throws for a missing key: the section must
        // exist and have a type before its value is read.
        if (sec == sections.end() || sec->second.count("type") == 0 || sec->second.at("type") == "0")
            out.parameters.push_back(it->second);
        else
            usedPages.insert(sec->second.count("tabname") ? sec->second.at("tabname") : "");
    }
    for (int i = 1;; ++i) {
        const auto& frames = sections["Frames"];
        const auto it = frames.find("frm" + std::to_string(i));
        if (it == frames.end()) break;
        // A page counts as used only through a defined parameter. If the one parameter that names
        // it has lost its section, both the parameter and the page are reported.
        if (!usedPages.count(it->second)) out.pages.push_back(it->second);
    }
    return out;
}

} // namespace

// A script cut short loads, and says what it lacks: every parameter it
// lists but does not define and every page left without parameters, by
// name. The whole sample scripts lack nothing but what Torvale 200 leaves
// undefined on purpose.
TEST(DefinitionsData, LoadedScriptNamesWhatItLacks)
{
    const std::string whole = kvtest::readBytes((fs::path(kvtest::dataDir()) / "rht300.cfg").string());
    kvtest::TempFolder dir;
    struct Case {
        const char* name;
        std::string text;
    };
    // Cut at a line end at half of the file, and just after the lists.
    const std::size_t half = whole.find("\r\n", whole.size() / 2) + 2;
    // The 2 skips the line end before the header, so the text stops right before [P001] and the
    // lists stay while that section and what follows it are gone.
    const std::size_t afterLists = whole.find("\r\n[P001]") + 2;
    const std::vector<Case> cases = {
        {"half", whole.substr(0, half)}, {"lists only", whole.substr(0, afterLists)}, {"whole", whole}};
    for (const auto& c : cases) {
        const std::string file = dir.file("cut.cfg");
        kvtest::writeBytes(file, c.text);
        // Every case writes other text to the same path, so each gets a new index that holds
        // nothing of the text before.
        ScriptIniIndex ini;
        Definitions d;
        ASSERT_TRUE(NLoadConfigFile(ini, file, d)) << c.name;
        const Lacking expected = lackingByText(c.text);
        const std::string warning = UndefinedDefinitionsWarning(d, "cut.cfg");
        if (expected.parameters.empty() && expected.pages.empty()) {
            EXPECT_EQ(warning, "") << c.name;
            continue;
        }
        std::string want = "Definition script cut.cfg:";
        auto join = [](const std::vector<std::string>& v) {
            std::string s;
            for (const auto& n : v) s += (s.empty() ? "" : ", ") + n;
            return s;
        };
        // The 25 is the number of parameters rht300.cfg lists, not the number defined, so it is
        // the same for every cut.
        if (!expected.parameters.empty())
            want += " " + std::to_string(expected.parameters.size()) + " of its 25 parameters are not defined (" +
                    join(expected.parameters) + ")";
        // The semicolon appears only if the parameter part came before. With both parts the text
        // runs like "2 of its 25 parameters are not defined (A, B); 1 page has no parameters (C)."
        if (!expected.pages.empty())
            want += std::string(expected.parameters.empty() ? "" : ";") + " " + std::to_string(expected.pages.size()) +
                    (expected.pages.size() == 1 ? " page has" : " pages have") + " no parameters (" +
                    join(expected.pages) + ")";
        EXPECT_EQ(warning, want + ".") << c.name;
    }
    // The half-cut script of the report: most parameters and several pages.
    EXPECT_GE(lackingByText(cases[0].text).parameters.size(), 10u);
    EXPECT_GE(lackingByText(cases[0].text).pages.size(), 2u);

    for (const auto& e : fs::directory_iterator(kvtest::dataDir())) {
        if (e.path().extension() != ".cfg" || e.path().filename() == "trnsduc.cfg") continue;
        ScriptIniIndex ini;
        const Definitions d = loadScript(e.path(), ini);
        const std::string warning = UndefinedDefinitionsWarning(d, e.path().filename().string());
        // The one sample with gaps must name exactly these two parameters and no page, so every
        // page it lists still has a defined parameter.
        if (e.path().filename() == "torv200.cfg")
            EXPECT_EQ(warning, "Definition script torv200.cfg: 2 of its 50 parameters are not defined (P018, P019).");
        else
            EXPECT_EQ(warning, "") << e.path();
    }
}
