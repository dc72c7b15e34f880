// Value entry without widgets: the key filter by entry format, the off-line
// checks (allowed texts, ranges, transducer limits) under a "." and a ","
// separator, the units captions and conversion, the sound-velocity factor,
// the auto-refresh cycle, and the Find Parameter name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "AutoRefresh.h"
#include "EditorTestSupport.h"
#include "views/FindParam.h"
#include "ParamCommit.h"
#include "TempFolder.h"
#include "UnitsConversion.h"
#include "Validation.h"
#include "ValueEntry.h"
#include "ScriptIniIndex.h"

using namespace kv;
using namespace kv::editor;
namespace fs = std::filesystem;

// ---- Key filter ----

TEST(KeyFilter, EveryFormatAdmitsItsCharactersAndRefusesTheRest) {
    // One row for each entry format: the characters it takes, the ones it turns away, and the
    // message that goes with a refusal. Format 5 has no row because it refuses even Backspace and
    // Enter, which the loop below expects to pass.
    struct Case {
        int format;
        const char* admitted;
        const char* refused;
        const char* message;
    };
    const Case cases[] = {
        {0, "0189,.", "-:aAP ", "Invalid entry - numbers or ',' or '.' only"},
        {1, "09-,.", ":a P", "Invalid entry - numbers or '-' only."},
        {2, "09: ", ",.-a", "Invalid entry - numbers or ':' only."},
        {3, "09azAZ .", ",-:", "Invalid entry - please try again."},
        {4, "09azAZ ,.", "-:", "Invalid entry - please try again."},
        {6, "09:,-. ", "aP/", "Invalid entry - numbers or :/./,/- only."},
        {7, "09", ".,- aP", "Invalid entry - numbers only."},
        {8, "09P", "x.,- ", "Invalid entry - numbers or 'P' only."},
    };
    for (const auto& c : cases) {
        for (const char* p = c.admitted; *p; ++p) {
            // FilterKey can rewrite the key it is given, so it needs a variable and not a
            // temporary. The cast keeps a character from turning into a negative key code.
            int k = static_cast<unsigned char>(*p);
            EXPECT_TRUE(FilterKey(c.format, k).accepted) << c.format << " '" << *p << "'";
        }
        for (const char* p = c.refused; *p; ++p) {
            int k = static_cast<unsigned char>(*p);
            const KeyVerdict v = FilterKey(c.format, k);
            EXPECT_FALSE(v.accepted) << c.format << " '" << *p << "'";
            EXPECT_EQ(v.message, c.message);
        }
        // The two control keys must pass under each format of the table, or the user could neither
        // correct nor finish an entry.
        for (int control : {kKeyBackspace, kKeyEnter}) {
            int k = control;
            EXPECT_TRUE(FilterKey(c.format, k).accepted) << c.format;
        }
        // A paste arrives as one control character, so letting it through would bring in text that
        // had not been filtered character by character.
        int paste = 22;  // Ctrl+V
        EXPECT_FALSE(FilterKey(c.format, paste).accepted) << c.format;
    }
}

TEST(KeyFilter, ReadOnlyRefusesEvenBackspaceAndEnter) {
    // A digit, both editing keys and Ctrl+V get the same message: format 5 refuses before it looks
    // at which key it is.
    for (int key : {int('1'), kKeyBackspace, kKeyEnter, 22}) {
        const KeyVerdict v = FilterKey(5, key);
        EXPECT_FALSE(v.accepted);
        EXPECT_EQ(v.message, "Data entry not allowed (read only parameter).");
    }
}

TEST(KeyFilter, LowerCasePBecomesUpperCaseAndOtherFormatsAcceptAll) {
    // The key is accepted and changed in place, so the caller has to use k after the call, not the
    // key it first read.
    for (int format : {3, 8}) {
        int k = 'p';
        EXPECT_TRUE(FilterKey(format, k).accepted);
        EXPECT_EQ(k, 'P');
    }
    // Formats without a rule of their own let everything tried here through, even the Ctrl+V that
    // the table's formats refuse.
    for (int format : {9, -1}) {
        for (int key : {int('x'), int('-'), 22, int('p')}) {
            int k = key;
            EXPECT_TRUE(FilterKey(format, k).accepted) << format;
        }
    }
}

// ---- Off-line validation ----

namespace {

// Holds a small parameter table and a limits file on disk. Tests change the stored values, the
// product name, the separator or the shown transducer, then call check, which runs the real
// validation against that state. folder must be declared before dir, because members are
// initialised in declaration order and dir takes its path from folder.
struct ValidationFixture : ::testing::Test {
    Definitions defs;
    kvtest::TempFolder folder;
    fs::path dir = folder.path();
    std::string transducerShown = "BNV-3";

    void SetUp() override {
        // Three sections for three outcomes: usable limits of 10 and 0.3, the section that one
        // product is tied to, and a maximum that is not a number.
        folder.write("trnsduc.cfg",
                     "; limits\r\n[BNV-3]\r\nmax=10\r\nblank=0.3\r\n[BNV-12-RHT]\r\nmax=12.0\r\nblank=0.25\r\n"
                     "[Broken]\r\nmax=abc\r\nblank=0.3\r\n");
        defs.product_name = "VQK 500";
        defs.decsep.win_dec_separator = ".";
        using test::addParam;
        using test::param;
        addParam(defs, param("P001", "Basic", 1, 1, 1));
        addParam(defs, param("P004", "Basic", 2, 1, 1));
        addParam(defs, param("P005", "Basic", 2, 1, 1));
        addParam(defs, param("P006", "Basic", 1, 2, 1));
        addParam(defs, param("P007", "Basic", 1, 2, 1));
        // Zero is a real lower bound here: 60 is accepted and 61 refused.
        auto ranged = param("P020", "Basic", 1, 1, 1);
        ranged.minimum = 0;
        ranged.maximum = 60;
        addParam(defs, ranged);
        auto listed = param("P030", "Basic", 1, 1, 1);
        listed.validation_type = 3;
        listed.validation_string = "ON,OFF";
        addParam(defs, listed);
        // The mirror case, with zero as the upper bound, so a range whose maximum is 0 must still
        // count as a range: -6 is refused.
        auto negative = param("P040", "Basic", 1, 1, 1);
        negative.minimum = -5;
        negative.maximum = 0;
        addParam(defs, negative);
        addParam(defs, param("P050", "Basic", 1, 1, 1));  // no range
    }
    void TearDown() override { fs::remove_all(dir); }

    // The result is an index into defs.dc, where the first parameter added sits at 1.
    int idx(const char* n) const { return getdynactlbyname(n, defs.dc); }
    void set(const char* n, const std::string& v, int point = 1) { defs.dc[idx(n)].values.set(point, 1, v); }

    // -1 refused, 0 accepted, 1 warned; message in msg.
    int check(const char* name, const std::string& value, std::string& msg, int point = 1) {
        // A new index for each call, so nothing it holds passes from one check to the next.
        ScriptIniIndex ini;
        // The transducer is handed over as a function that reads the member when called, so a test
        // can change transducerShown between two checks.
        ValidationContext vc{defs, ini, dir, [this] { return transducerShown; }};
        // A message left from an earlier call would turn an accepted value into a warned one,
        // since a warning is told from plain acceptance only by its text.
        msg.clear();
        const bool invalid = IsInvalidParamValue(vc, idx(name), point, 1, value, msg);
        return invalid ? -1 : (msg.empty() ? 0 : 1);
    }
};

} // namespace

TEST_F(ValidationFixture, AllowedTextsAndRanges) {
    // validation and type are written into the definition before the check; verdict uses the codes
    // of check.
    struct Case {
        const char* name;
        const char* validation;  // nullptr: leave the definition's
        int type;
        const char* value;
        int verdict;
        const char* message;
    };
    const std::string notValid = "The text entered is not valid for this parameter!\rPlease try again.";
    // Type 3 takes listed texts only, type 4 also numbers. An empty list admits anything. The
    // entered value is trimmed but the list is not: " OFF " matches "OFF", while "ON, OFF" holds "
    // OFF" and so refuses "OFF". Blanks match the empty item in "ON,,OFF", but a trailing comma
    // does not admit an empty entry. For a ranged parameter four dashes stand for no value and
    // pass; three dashes or nothing count as not numeric.
    const Case cases[] = {
        {"P030", "", 3, "anything", 0, ""},
        {"P030", "ON,OFF", 3, " OFF ", 0, ""},
        {"P030", "ON,OFF", 3, "off", -1, notValid.c_str()},
        {"P030", "ON,OFF", 3, "12", -1, notValid.c_str()},
        {"P030", "ON,OFF", 4, "12.5", 0, ""},
        {"P030", "ON,OFF", 4, "AUTO", -1, notValid.c_str()},
        {"P030", "ON, OFF", 3, "OFF", -1, notValid.c_str()},
        {"P030", "ON,,OFF", 3, "   ", 0, ""},
        {"P030", "ON,OFF,", 3, "", -1, notValid.c_str()},
        {"P020", nullptr, 0, "60", 0, ""},
        {"P020", nullptr, 0, "61", -1, "Acceptable values between 0 and 60 ! "},
        {"P020", nullptr, 0, "abc", -1, "The only acceptable values for P020 are numerical ones !\rPlease try again !"},
        {"P020", nullptr, 0, "----      ", 0, ""},
        {"P020", nullptr, 0, "----", 0, ""},
        {"P020", nullptr, 0, "---", -1, "The only acceptable values for P020 are numerical ones !\rPlease try again !"},
        {"P020", nullptr, 0, "", -1, "The only acceptable values for P020 are numerical ones !\rPlease try again !"},
        {"P040", nullptr, 0, "-6", -1, "Acceptable values between -5 and 0 ! "},
        {"P050", nullptr, 0, "abc", 0, ""},
    };
    for (const auto& c : cases) {
        DynaControl& d = defs.dc[idx(c.name)];
        // This changes the fixture's definition for the rows that follow, which is why each P030
        // row brings its own list.
        if (c.validation) d.validation_string = c.validation;
        d.validation_type = static_cast<int16_t>(c.type);
        std::string msg;
        EXPECT_EQ(check(c.name, c.value, msg), c.verdict) << c.name << " '" << c.value << "'";
        EXPECT_EQ(msg, c.message) << c.name << " '" << c.value << "'";
    }
}

TEST_F(ValidationFixture, EmptyAndSpanAgainstTheTransducer) {
    // The p001, p005 and other columns are stored in the table before the check, because the
    // limits for one value depend on these neighbours.
    struct Case {
        const char* name;
        const char* value;
        const char* p001;   // operation mode
        const char* p005;   // units code
        const char* other;  // the other of P006/P007 at the point
        int verdict;
        const char* message;
    };
    // Limits are kept in metres and scaled to the units code: under code 4 the maximum 10 becomes
    // 10 * 3.281 = 32.81 and the blanking 0.3 becomes 0.9843. Under code 3 the maximum is 10000,
    // so 9999 passes. Blanking counts in mode 3 and not in mode 1, where 0.2 passes because it is
    // above the span of 0.1. Crossing a limit warns; only text that is not a number is refused.
    const Case cases[] = {
        {"P006", "abc", "3", "1", "", -1, "The only acceptable values for P006 are numeric ones !\rPlease try again."},
        {"P007", "11", "3", "1", "", 1, "Max. value for chosen transducer is 10"},
        {"P006", "0.2", "3", "1", "", 1, "Value should not be less than blanking ( 0.3 ) in Distance mode! "},
        {"P006", "0.2", "1", "1", "0.1", 0, ""},
        {"P006", "5", "1", "1", "6", 1, "Empty value should not be less than span value"},
        {"P007", "7", "1", "1", "6", 1, "Span value should not be bigger than Empty value"},
        {"P006", "33", "1", "4", "", 1, "Max. value for chosen transducer is 32.81"},
        {"P006", "0.9", "3", "4", "", 1, "Value should not be less than blanking ( 0.9843 ) in Distance mode! "},
        {"P006", "9999", "1", "3", "", 0, ""},
        {"P006", "5", "", "x", "", 0, ""},  // no P001: distance mode, but 5 m is above the blanking
    };
    for (const auto& c : cases) {
        set("P001", c.p001);
        set("P005", c.p005);
        // The partner parameter gets the row's value and the one under test is blanked, so the
        // verdict must come from the value passed to check and not from what is stored.
        const bool empty = std::string(c.name) == "P006";
        set(empty ? "P007" : "P006", c.other);
        set(c.name, "");
        std::string msg;
        EXPECT_EQ(check(c.name, c.value, msg), c.verdict) << c.name << " " << c.value;
        EXPECT_EQ(msg, c.message) << c.name << " " << c.value;
    }
}

TEST_F(ValidationFixture, UnknownTransducerAndTheFixedSectionOfRht300) {
    std::string msg;
    // With no section of that name there are no limits to compare with, so even 500 passes without
    // a warning.
    transducerShown = "Nonesuch";
    EXPECT_EQ(check("P006", "500", msg), 0);
    transducerShown = "Broken";  // max not numeric: no limits
    EXPECT_EQ(check("P006", "500", msg), 0);
    // transducerShown is still "Broken" here, so a warning can only come from the fixed section.
    // Its "12.0" shows as 12, as the number is formatted anew for the message.
    defs.product_name = "RHT 300";  // always BNV-12-RHT, whatever the list shows
    EXPECT_EQ(check("P006", "13", msg), 1);
    EXPECT_EQ(msg, "Max. value for chosen transducer is 12");
}

TEST_F(ValidationFixture, CommaSeparatorReadsAndWritesNumbersWithComma) {
    // The separator applies to what the user types and reads, not to the limits file, whose "0.3"
    // must still be read with a point: it shows as 0,9843 in feet.
    defs.decsep.win_dec_separator = ",";
    set("P001", "3");
    set("P005", "4");
    std::string msg;
    EXPECT_EQ(check("P006", "0,9", msg), 1);
    EXPECT_EQ(msg, "Value should not be less than blanking ( 0,9843 ) in Distance mode! ");
    EXPECT_EQ(check("P006", "33", msg), 1);
    EXPECT_EQ(msg, "Max. value for chosen transducer is 32,81");
    EXPECT_EQ(check("P020", "59,5", msg), 0);
    EXPECT_EQ(check("P020", "60,5", msg), -1);
    EXPECT_EQ(msg, "Acceptable values between 0 and 60 ! ");
    // A bound with a fraction shows that the range message also writes its numbers with the comma.
    defs.dc[idx("P020")].minimum = 0.5;
    EXPECT_EQ(check("P020", "0,25", msg), -1);
    EXPECT_EQ(msg, "Acceptable values between 0,5 and 60 ! ");
}

TEST_F(ValidationFixture, GetMaxBlankScalesByUnitsAndReadsThroughTheLibrary) {
    const std::string path = (dir / "trnsduc.cfg").string();
    struct Case {
        int units;
        double max, blank;
    };
    // Codes 1 to 5 scale the stored metres by 1, 100, 1000, 3.281 and 39.37. Code 7 has no factor
    // of its own and leaves them as they are.
    for (const Case c : {Case{1, 10, 0.3}, Case{2, 1000, 30}, Case{3, 10000, 300}, Case{4, 32.81, 0.9843},
                         Case{5, 393.7, 11.811}, Case{7, 10, 0.3}}) {
        double max = 0, blank = 0;
        ASSERT_TRUE(GetMaxBlank(libraryIniReader(), path, "BNV-3", max, blank, c.units, defs.decsep)) << c.units;
        EXPECT_NEAR(max, c.max, 1e-9) << c.units;
        EXPECT_NEAR(blank, c.blank, 1e-9) << c.units;
    }
    // A maximum that cannot be read and a file that is not there both give false, so a caller must
    // test the result before it uses max and blank.
    double max = 0, blank = 0;
    EXPECT_FALSE(GetMaxBlank(libraryIniReader(), path, "Broken", max, blank, 1, defs.decsep));
    EXPECT_FALSE(GetMaxBlank(libraryIniReader(), (dir / "none.cfg").string(), "BNV-3", max, blank, 1, defs.decsep));
}

// ---- Units ----

TEST(Units, CaptionsOfLevelAndMassIntegrationModels) {
    // code picks between caption sets for the QMI models, so the same value can differ: for the
    // ZA500, value 4 is lb/min under code 1 but invalid under code 2.
    struct Case {
        const char* type;
        const char* name;
        int code;
        int value;
        const char* caption;  // nullptr: unchanged
        bool invalid;
    };
    // An unknown LEVEL value yields no caption and is not flagged, so the old caption stays. The
    // invalid ZA500 choice does yield one, a single blank.
    const Case cases[] = {
        {"LEVEL", "VQK 500", 0, 4, "ft", false},  {"LEVEL", "VQK 500", 0, 7, nullptr, false},
        {"QMI", "RI500", 1, 2, "LT/hr", false},   {"QMI", "RI500", 2, 1, "tonnes/hr", false},
        {"QMI", "ZA500", 2, 4, " ", true},        {"QMI", "ZA500", 1, 4, "lb/min", false},
        {"QMI", "RI500", 2, 5, "lb/hr", false},   {"QMI", "Q100", 1, 5, "lb/hr", false},
        {"QMI", "Q100", 1, 3, "LT/hr", false},    {"QMI", "Q100", 2, 4, "tons/hr", false},
    };
    for (const auto& c : cases) {
        const CaptionChoice ch = UnitsCaptionFor(c.type, c.name, c.code, c.value);
        // The assertion ends the test on an empty optional, before the line below would
        // dereference it.
        if (c.caption) {
            ASSERT_TRUE(ch.caption.has_value()) << c.name << c.value;
        }
        if (c.caption) EXPECT_EQ(*ch.caption, c.caption);
        else EXPECT_FALSE(ch.caption.has_value());
        EXPECT_EQ(ch.invalid, c.invalid);
    }
}

TEST(Units, QmiDependentUnits) {
    using P = std::vector<std::pair<std::string, std::string>>;
    // The plan lists which parameters get which caption. The mass unit decides the system: lb/min
    // brings feet and lbs/ft, kg/hr brings metres and kg/m.
    EXPECT_EQ(QmiUnitsPlan("RI500", "RI500", "lb/min"),
              (P{{"P011", "lb/min"}, {"P014", "ft/min"}, {"P015", "pulses/ft"}, {"P016", "ft"}, {"P017", "lbs/ft"}}));
    EXPECT_EQ(QmiUnitsPlan("RI500", "RI500", "kg/hr"),
              (P{{"P011", "kg/hr"}, {"P014", "m/sec"}, {"P015", "pulses/m"}, {"P016", "m"}, {"P017", "kg/m"}}));
    // Before any instrument has been identified, an RI500 keeps P014..P017.
    EXPECT_EQ(QmiUnitsPlan("", "RI500", "lb/min"), P{});
    // The blank caption of an invalid choice is still written to P011 and P017 falls back to kg/m,
    // while a caption the plan does not know touches P011 alone.
    EXPECT_EQ(QmiUnitsPlan("", "ZA500", " "), (P{{"P011", " "}, {"P017", "kg/m"}}));
    EXPECT_EQ(QmiUnitsPlan("", "ZA500", "odd"), (P{{"P011", "odd"}}));
    // The captions a P005 reply names map back to their codes.
    EXPECT_EQ(UnitsCodeOfReplyCaption("QMI", "kg/h"), 2);
    EXPECT_EQ(UnitsCodeOfReplyCaption("LEVEL", "in"), 5);
    // Captions are looked up within the instrument type, so a mass caption under LEVEL gives 0 and
    // not its QMI code 2.
    EXPECT_EQ(UnitsCodeOfReplyCaption("LEVEL", "kg/h"), 0);
}

TEST(Units, ConversionOfTheParameterSet) {
    Definitions defs;
    defs.decsep.win_dec_separator = ".";
    using test::addParam;
    using test::param;
    // One value is a number and one is not: the text must survive the conversion without stopping
    // it for the other point.
    auto length = param("P006", "A", 1, 2, 1);
    length.values.set(1, 1, "10");
    length.values.set(2, 1, "abc");
    addParam(defs, length);
    auto speed = param("P700", "B", 1, 1, 1);
    speed.units = "m/S";
    speed.values.set(1, 1, "1");
    addParam(defs, speed);
    auto other = param("P800", "B", 1, 1, 1);
    other.units = "%";
    other.values.set(1, 1, "50");
    addParam(defs, other);
    auto bare = param("P900", "B", 1, 0, 0);  // declares no points or marks
    bare.values.set(1, 1, "2");
    addParam(defs, bare);

    // The result lists the table indexes that were converted. Index 3 is absent because "%" is
    // neither a length nor a speed. Index 4 is present although it declares no points: 2 * 3.28084
    // = 6.56168 is stored as 6.562.
    EXPECT_EQ(ConvertParamUnits(defs, "m", "ft"), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(defs.dc[1].values.get(1, 1), "32.808");
    EXPECT_EQ(defs.dc[1].values.get(2, 1), "abc");
    EXPECT_EQ(defs.dc[1].units, "ft");
    EXPECT_EQ(defs.dc[2].values.get(1, 1), "3.281");
    EXPECT_EQ(defs.dc[2].units, "ft/S");
    EXPECT_EQ(defs.dc[3].values.get(1, 1), "50");
    EXPECT_EQ(defs.dc[4].values.get(1, 1), "6.562");
    // ft to in: speeds keep ft/S but take three decimals.
    defs.dc[2].values.set(1, 1, "12");
    ConvertParamUnits(defs, "ft", "in");
    // Conversion starts from the stored, already rounded text: 32.808 * 12 = 393.696, where the
    // first 10 m would have given 393.701. Repeated changes therefore add up their rounding.
    EXPECT_EQ(defs.dc[1].values.get(1, 1), "393.696");
    EXPECT_EQ(defs.dc[2].values.get(1, 1), "12.000");
    EXPECT_EQ(defs.dc[2].units, "ft/S");
    // Back to m, under a "," separator.
    defs.decsep.win_dec_separator = ",";
    defs.dc[1].values.set(1, 1, "100");
    ConvertParamUnits(defs, "in", "m");
    // 100 * 0.0254 = 2.54, padded to three decimals and written with the comma.
    EXPECT_EQ(defs.dc[1].values.get(1, 1), "2,540");
    EXPECT_EQ(defs.dc[2].units, "m/S");

    // Speeds are kept per metre or per foot whatever the length unit, so mm to ft has the same
    // speed factor as m to ft, and cm to mm has 1. A caption that is not a length gives 1, which
    // leaves values unchanged.
    EXPECT_FLOAT_EQ(ConversionFactors("in", "ft").length, 0.0833333f);
    EXPECT_FLOAT_EQ(ConversionFactors("mm", "ft").speed, 3.28084f);
    EXPECT_FLOAT_EQ(ConversionFactors("cm", "mm").speed, 1.0f);
    EXPECT_FLOAT_EQ(ConversionFactors("kg/hr", "ft").length, 1.0f);
}

TEST(Units, SoundVelocityFactorOfTheCaption) {
    EXPECT_DOUBLE_EQ(UnitsPerUsec("ft", 0), 0.001134062);
    EXPECT_DOUBLE_EQ(UnitsPerUsec("m", 0), 0.0003454);
    EXPECT_DOUBLE_EQ(UnitsPerUsec("in", 0), 0.01360876);
    EXPECT_DOUBLE_EQ(UnitsPerUsec("mm", 0), 0.3454);
    EXPECT_DOUBLE_EQ(UnitsPerUsec("cm", 0), 0.03454);
    // An unrecognised caption returns the second argument. The match is case-sensitive, so "M" is
    // not metres.
    EXPECT_DOUBLE_EQ(UnitsPerUsec("kg/hr", 0.5), 0.5);
    EXPECT_DOUBLE_EQ(UnitsPerUsec("M", 0.5), 0.5);
}

// ---- Master reset and Find Parameter names ----

TEST(MasterReset, SecondQuestionOnlyForAnUnexpectedValue) {
    // An empty string means there is nothing more to ask. The RI500 expects 9 and the VQK 500 a
    // blank, so the same entry can be normal for one and questioned for the other.
    EXPECT_EQ(ParamCommit::MasterResetValueQuestion("QMI", "RI500", "9"), "");
    EXPECT_EQ(ParamCommit::MasterResetValueQuestion("QMI", "RI500", "1"),
              "The value for a RI500 master reset is '9'.\r\nThe value you entered = 1.\r\n\r\n"
              "Do you want to proceed with the master reset?");
    EXPECT_EQ(ParamCommit::MasterResetValueQuestion("LEVEL", "VQK 500", ""), "");
    EXPECT_EQ(ParamCommit::MasterResetValueQuestion("LEVEL", "VQK 500", "3"),
              "The value for a VQK 500 master reset should be blank.\r\nThe value you entered = 3.\r\n\r\n"
              "Do you want to proceed with the master reset?");
}

TEST(FindParamNames, NumbersTakeThreeDigits) {
    DecimalSeparator dot;
    dot.win_dec_separator = ".";
    DecimalSeparator comma;
    comma.win_dec_separator = ",";
    // The number is rounded to a whole one and padded to at least three digits; a longer one such
    // as 1234 is not cut.
    EXPECT_EQ(FindParamName("5", dot), "P005");
    EXPECT_EQ(FindParamName("12", dot), "P012");
    EXPECT_EQ(FindParamName("1234", dot), "P1234");
    EXPECT_EQ(FindParamName("1.5", dot), "P002");
    EXPECT_EQ(FindParamName("1,5", comma), "P002");
    // The number pattern rounds a half away from zero, not to the even neighbour.
    EXPECT_EQ(FindParamName("2.5", dot), "P003");
    EXPECT_EQ(FindParamName("2,5", comma), "P003");
    EXPECT_EQ(FindParamName("0.5", dot), "P001");
    EXPECT_EQ(FindParamName("200.5", dot), "P201");
    EXPECT_EQ(FindParamName("12.49", dot), "P012");
    // Without a number the result is the bare prefix, so a caller has to be ready for a name that
    // matches no parameter.
    EXPECT_EQ(FindParamName("", dot), "P");
    EXPECT_EQ(FindParamName("abc", dot), "P");
    // Both separators are allowed whichever one is configured, since the key check is not told the
    // setting. 8 and 13 below are Backspace and Enter.
    for (char c : std::string("0123456789,.")) EXPECT_TRUE(FindParamKeyAllowed(c));
    EXPECT_TRUE(FindParamKeyAllowed(8));
    EXPECT_TRUE(FindParamKeyAllowed(13));
    for (char c : std::string("-aP ")) EXPECT_FALSE(FindParamKeyAllowed(c));
}

// ---- Auto-refresh ----

namespace {

// Stands in for the instrument link: its public fields set the conditions AutoRefresh asks about,
// and the two request methods log what was asked for, with "R" for plain and "P" for paced
// requests. Nothing replies, so the order of the log depends on the ticks alone.
class FakeLink final : public EditorLink {
public:
    bool usable = true, programMode = true, busy = false;
    int mode = 1;
    std::vector<std::string> requests;  // "R name point mark" / "P ..."
    // Runs inside a paced request, which lets a test act while the send is still under way.
    std::function<void()> duringPaced;

    bool portUsable() const override { return usable; }
    bool programModeChecked() const override { return programMode; }
    int runCalMode() const override { return mode; }
    bool linkBusy() const override { return busy; }
    void setLinkBusy(bool on) override { busy = on; }
    std::string instProductName() const override { return {}; }
    bool getallWarned() const override { return false; }
    void setGetallWarned(bool) override {}
    bool noSend() const override { return no_send; }
    void setNoSend(bool on) override { no_send = on; }
    bool no_send = false;
    ReplyOutcome writeAndWait(const PARAMVALUE&, double, const std::string&) override { return ReplyOutcome::Accepted; }
    ReplyOutcome readAndWait(const PARAMVALUE&, double) override { return ReplyOutcome::Accepted; }
    void RequestValue(const PARAMVALUE& pv) override { requests.push_back("R " + text(pv)); }
    void PacedRequestValue(const PARAMVALUE& pv) override {
        requests.push_back("P " + text(pv));
        // Calling an empty std::function throws, so the hook is tested first. It comes after the
        // logging, so a nested request would show up behind the outer one.
        if (duringPaced) duringPaced();
    }
    void UploadAllParams() override {}
    void UpdateGraphs() override {}
    void SetGauges() override {}
    static std::string text(const PARAMVALUE& pv) {
        return pv.name + " " + std::to_string(pv.point) + " " + std::to_string(pv.mark);
    }
};

} // namespace

TEST(AutoRefreshCycle, TickedParametersInTableOrderOnlyWhenIdle) {
    Definitions defs;
    for (int i = 1; i <= 12; ++i) test::addParam(defs, test::param("P" + std::to_string(100 + i), "A", 1, 1, 1));
    EditorFlags flags;
    RecordingEditorHost host;
    FakeLink link;
    // The point and mark on show for index 9. They differ from the 1 1 of the others, so the log
    // proves that the request asks for the displayed cell.
    std::pair<int, int> shown9{3, 2};
    AutoRefresh ar(defs, flags, host, &link, [&](int i) { return i == 9 ? shown9 : std::pair<int, int>{1, 1}; });
    // Parameters are marked with -1, and 0 unmarks them. With the names starting at P101, index 4
    // is P104.
    for (int i : {4, 9, 12}) defs.dc[i].autorefresh = -1;

    ar.tick();  // the first tick only starts
    EXPECT_TRUE(link.requests.empty());
    EXPECT_EQ(flags.refresh_index, 1);
    ar.tick();  // P101 is not ticked: nothing sent, on to 4
    EXPECT_TRUE(link.requests.empty());
    // Six ticks make two rounds of 4, 9, 12, which shows the wrap from the last marked parameter
    // to the first. The index is left at 4.
    for (int n = 0; n < 6; ++n) ar.tick();
    EXPECT_EQ(link.requests, (std::vector<std::string>{"R P104 1 1", "R P109 3 2", "R P112 1 1", "R P104 1 1",
                                                       "R P109 3 2", "R P112 1 1"}));

    // Busy, transferring, waiting for a commit's reply or off-line: the cycle
    // advances and sends nothing.
    link.requests.clear();
    // Each condition is lifted before the next is set, so each of these ticks is held back by one
    // cause alone.
    link.busy = true;
    ar.tick();
    link.busy = false;
    host.xfer_state = 1;
    ar.tick();
    host.xfer_state = 0;
    host.param_xfr_in_progress = true;
    ar.tick();
    host.param_xfr_in_progress = false;
    link.usable = false;
    ar.tick();
    EXPECT_TRUE(link.requests.empty());
    EXPECT_EQ(flags.refresh_index, 9);  // advanced four times: 4 -> 9 -> 12 -> 4 -> 9

    // Run mode: paced, and no second request while one is going out.
    link.usable = true;
    link.mode = 0;
    int nested = 0;
    link.duringPaced = [&] {
        // The count stops the nesting after one level: if the inner tick did send, its own paced
        // request would otherwise call tick again without end.
        ++nested;
        if (nested == 1) ar.tick();  // a tick arriving during the paced send
    };
    ar.tick();
    EXPECT_EQ(link.requests, (std::vector<std::string>{"P P109 3 2"}));
    // The index moved one step, from 9 to 12, so the inner tick neither sent nor advanced the
    // cycle.
    EXPECT_EQ(flags.refresh_index, 12);

    // Unticking all but one: that one on every tick; unticking it too: it stays.
    defs.dc[4].autorefresh = 0;
    defs.dc[12].autorefresh = 0;
    link.mode = 1;
    link.requests.clear();
    // The index still points at 12, which is no longer marked, so this tick sends nothing and
    // moves on. That is why three ticks give two requests.
    ar.tick();  // P112 is no longer ticked: on to P109
    ar.tick();
    ar.tick();
    EXPECT_EQ(link.requests, (std::vector<std::string>{"R P109 3 2", "R P109 3 2"}));
    defs.dc[9].autorefresh = 0;
    ar.tick();
    EXPECT_EQ(link.requests.size(), 2u);
    EXPECT_EQ(flags.refresh_index, 9);
}

namespace {

// The factor table of the units change, as decimals: from (row) to
// (column) m, cm, mm, ft, in; the speed factor is 3.28084 from the metric
// to the imperial units, 0.3048 back, 1 within a system.
const char* const kUnitNames[] = {"m", "cm", "mm", "ft", "in"};
// Rows and columns follow the order of kUnitNames, metric units first; the test below relies on
// that when it takes indexes up to 2 as metric. The factors are text so that they are parsed
// straight to single precision.
const char* const kLengthFactorText[5][5] = {
    {"1", "100", "1000", "3.28084", "39.37008"},
    {"0.01", "1", "10", "0.0328084", "0.39370078"},
    {"0.001", "0.1", "1", "0.0032808399", "0.03937008"},
    {"0.3048", "30.48", "304.8", "1", "12"},
    {"0.0254", "2.54", "25.4", "0.0833333", "1"},
};

// "###0.000" of a single-precision number's exact value, a half away from
// zero, worked out digit by digit from its binary form.
std::string ruleThreeDecimals(float f) {
    // A float has 24 significant bits, so scaling the fraction by 2 to the 24th gives a whole
    // number and loses nothing. From here f is exactly mant * 2^exp, and the rounding can be done
    // in integers.
    int exp = 0;
    const double frac = std::frexp(static_cast<double>(std::fabs(f)), &exp);
    auto mant = static_cast<unsigned __int128>(std::ldexp(frac, 24));
    exp -= 24;
    unsigned __int128 t = 0;
    if (exp >= 0) {
        // Without fraction bits there is nothing to round. 9999.999 m in mm gets here, as single
        // precision holds it as 9999999.
        t = (mant << exp) * 1000;
    } else if (-exp < 100) {
        // t is the value in thousandths. For 0.0625 the division gives 62 and leaves exactly half
        // of den, so t becomes 63. The bound on the shift keeps den within 128 bits; anything
        // smaller is far below half a thousandth and stays 0.
        const unsigned __int128 num = mant * 1000, den = static_cast<unsigned __int128>(1) << (-exp);
        t = num / den + (((num % den) * 2 >= den) ? 1 : 0);
    }
    // Zero yields no digits at all, so the padding to four is what gives "0.000"; likewise 63
    // becomes "0063" and then "0.063".
    std::string digits;
    for (unsigned __int128 x = t; x > 0; x /= 10) digits.insert(digits.begin(), static_cast<char>('0' + int(x % 10)));
    while (digits.size() < 4) digits.insert(digits.begin(), '0');
    digits.insert(digits.size() - 3, ".");
    // The sign is dropped when the rounded result is zero: -0.0004 gives "0.000", not "-0.000".
    return (f < 0 && t != 0 ? "-" : "") + digits;
}

} // namespace

// Every pair of units, for a length and a speed parameter, on values that
// include products lying at or beside a half of the last decimal.
TEST(UnitsChange, EveryPairOfUnitsFollowsTheSinglePrecisionRule) {
    // 0.3125, -7.3125 and 0.0625 are exact in binary and lie exactly on a half of the third
    // decimal, so with a factor of 1 they show the rounding away from zero: 0.313, -7.313 and
    // 0.063.
    const std::vector<std::string> values = {"834.929", "10", "1", "0.3125", "-7.3125", "1234.5675", "0.0005",
                                             "3.0485",  "0",  "2.54", "9999.999", "-0.0004", "0.0625", "152.4"};
    int cases = 0;
    for (int a = 0; a < 5; ++a) {
        for (int b = 0; b < 5; ++b) {
            if (a == b) continue;
            Definitions defs;
            defs.decsep.win_dec_separator = ".";
            // The parameter has as many points as there are values, so one conversion covers the
            // whole list. Points count from 1, hence the k + 1 below.
            auto length = test::param("P006", "A", 1, static_cast<int>(values.size()), 1);
            length.units = kUnitNames[a];
            auto speed = test::param("P700", "A", 1, static_cast<int>(values.size()), 1);
            speed.units = a <= 2 ? "m/S" : "ft/S";
            for (std::size_t k = 0; k < values.size(); ++k) {
                length.values.set(static_cast<int>(k) + 1, 1, values[k]);
                speed.values.set(static_cast<int>(k) + 1, 1, values[k]);
            }
            test::addParam(defs, length);
            test::addParam(defs, speed);
            ConvertParamUnits(defs, kUnitNames[a], kUnitNames[b]);

            const float lf = std::strtof(kLengthFactorText[a][b], nullptr);
            // Only a change of system alters a speed: 1 when both units are metric or both
            // imperial, otherwise the factor for the direction.
            const float sf = (a <= 2) == (b <= 2) ? 1.0f : a <= 2 ? std::strtof("3.28084", nullptr)
                                                                  : std::strtof("0.3048", nullptr);
            EXPECT_EQ(defs.dc[1].units, kUnitNames[b]);
            EXPECT_EQ(defs.dc[2].units, b <= 2 ? "m/S" : "ft/S");
            for (std::size_t k = 0; k < values.size(); ++k) {
                // Value, factor and product must stay in single precision. 834.929 * 3.28084 is
                // about 2739.26846 and would round to 2739.268, but the nearest float is about
                // 2739.26855, which gives 2739.269.
                const float v = std::strtof(values[k].c_str(), nullptr);
                const std::string pair = std::string(kUnitNames[a]) + " -> " + kUnitNames[b] + " " + values[k];
                EXPECT_EQ(defs.dc[1].values.get(static_cast<int>(k) + 1, 1), ruleThreeDecimals(v * lf)) << pair;
                EXPECT_EQ(defs.dc[2].values.get(static_cast<int>(k) + 1, 1), ruleThreeDecimals(v * sf))
                    << pair << " (speed)";
                ++cases;
            }
        }
    }
    // 20 ordered pairs of different units times 14 values; the count guards against a loop that
    // skips cases and still passes.
    EXPECT_EQ(cases, 20 * 14);
    // Figures worked out by hand.
    EXPECT_EQ(ruleThreeDecimals(834.929f * 3.28084f), "2739.269");
    EXPECT_EQ(ruleThreeDecimals(0.0625f), "0.063");
}
