// The definition-script loader: key reading rules, the model settings, one
// parameter's section, and the two key readers giving identical answers.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>

#include "DefinitionsTestSupport.h"
#include "ProgramDirectory.h"
#include "DefinitionCache.h"
#include "ScriptIniIndex.h"
#include "ScriptNumbers.h"
#include "ScriptReader.h"

using namespace kv;
using kvtest::TempFolder;
using kvtest::writeBytes;
using kvtest::writeScript;

namespace {

// Both readers must agree with each other on every script; most cases run
// against both.
struct Readers {
    // One index serves all the cases a test runs through this struct, so it also has to cope when
    // the file path changes from one call to the next.
    ScriptIniIndex index;
    IniReader& library = libraryIniReader();
    // The pointers lead into this object, so the Readers must outlive the vector. The library
    // comes first: when a case fails for both readers, its failure is reported first.
    std::vector<IniReader*> all() { return {&library, &index}; }
};

// The library and the index give the same result and the same buffer for
// one key of file f.
testing::AssertionResult sameAnswer(IniReader& library, IniReader& index, const std::string& f, const char* section,
                                    const char* key)
{
    // Both buffers start full of '#', because the result alone can't tell a missing key from an
    // empty one: both give 0. A missing key leaves the '#' in place, an empty one writes "". If
    // the two readers disagree on that, the texts differ although the numbers match.
    char a[kIniBufferSize], b[kIniBufferSize];
    std::memset(a, '#', sizeof a);
    std::memset(b, '#', sizeof b);
    const int32_t ra = library.readKey(f, section, key, a, kIniBufferSize);
    const int32_t rb = index.readKey(f, section, key, b, kIniBufferSize);
    // strnlen, not strlen: a buffer that was not written has no terminator, and strlen would run
    // past its end.
    const std::string va(a, strnlen(a, sizeof a)), vb(b, strnlen(b, sizeof b));
    if (ra == rb && va == vb) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "[" << section << "] " << key << ": library " << ra << " \"" << va
                                       << "\", index " << rb << " \"" << vb << '"';
}

// Writes a script in which the sections each show a different rule: P005 a full option list, P006
// blanks and no options, P007 fewer options than announced, P780 three range numbers, P010 type 0,
// P011 no type, P012 positions out of range. P404 is listed under [Params] but has no section at
// all. The tests address the entries by their prm number, so a new one belongs at the end, with
// nr_of_params raised to match.
void writeModel(const std::string& path)
{
    writeScript(path, {
        "; sample",
        "[Info]",
        "nr_of_frames=2",
        "nr_of_params=8",
        "product_name= \"VQK 500\" ",
        "software_version=3.05   ; trailing comment",
        "def_param_file=model.fac",
        "shared_xdcr=1",
        "measure=2",
        "default_baud_rate=auto",
        "tvt_adjust=40000",
        "nr_of_points=2",
        "nr_of_mA_outs=2.5",
        "product_type=LEVEL",
        "[Frames]",
        "frm1=Basic Setup",
        "gic1=Point #",
        "git1=1",
        "gim1=2",
        "frm2=Volume",
        "git2=2",
        "gim2=20",
        "[Params]",
        "prm1=P005",
        "prm2=P006",
        "prm3=P007",
        "prm4=P780",
        "prm5=P010",
        "prm6=P011",
        "prm7=P404",
        "prm8=P012",
        "[P005]",
        "type=2",
        "nr_of_points=1",
        "nr_of_marks=1",
        "nr_of_options=5",
        "left=120",
        "top=240",
        "description=\"Level units\"",
        "units=",
        "tabname=Basic Setup",
        "help=Units of every length.",
        "option1=m", "value1=1", "option2=cm", "value2=2", "option3=mm", "value3=3",
        "option4=ft", "value4=4", "option5=in", "value5=5",
        "refresh_all=1",
        "no_checkbox=5",
        "values=low 0 high 100",
        "[P006]",
        "type=1",
        "nr_of_points=2",
        "description=Empty",
        "units=  m  ",
        "values=  -5   5  ",
        "mapPTM=-1",
        "validation_type=2",
        "validation_string=ON,OFF",
        "[P007]",
        "type=1",
        "nr_of_options=3",
        "option1=only",
        "value1=7",
        "values=100",
        "[P780]",
        "type=1",
        "nr_of_points=2",
        "nr_of_marks=20",
        "mapPTM=1",
        "values=0 100 200",
        "[P010]",
        "type=0",
        "description=not read",
        "[P011]",
        "description=no type",
        "[P012]",
        "type=1",
        "left=99999",
        "top=-40000",
        "values=1.5e1 2.5",
    });
}

} // namespace

// Runs one script with awkward lines through both readers, key by key, and checks the length
// returned, the text and whether the buffer was touched.
TEST(DefinitionsLoader, ReadersFollowTheLibraryScanRules)
{
    TempFolder dir;
    const std::string f = dir.file("rules.cfg");
    // Written byte for byte because the line ends are part of the test. A lone \n does not end a
    // line, so "lf" reads as "one\ntwo", 3 + 1 + 3 = 7 characters, and "last", with no line end
    // after it, is not found. [Info] comes twice, and "later" in the second one must still be
    // found. [ Info ] is a section of its own, since blanks inside the brackets count.
    writeBytes(f,
               "[info]\r\n"
               "   type  =   1\r\n"
               "KEY=upper\r\n"
               "dup=first\r\n"
               "dup=second\r\n"
               "comment=value   ; note\r\n"
               "empty=\r\n"
               "blank=   \r\n"
               "quoted=\"\"\r\n"
               "; c=comment line [Other]\r\n"
               "tab=\ta\r\n"
               "[ Info ]\r\n"
               "spaced=1\r\n"
               "[Other]\r\n"
               "only=other\r\n"
               "[Info]\r\n"
               "later=found\r\n"
               "inval=a[b]c\r\n"
               "lf=one\ntwo\r\n"
               "last=unterminated");
    // A null value means the key is not found and the buffer stays as it was; "" means it is found
    // but empty. The length is 0 for both. Blanks after '=' are dropped but a tab is kept, and so
    // are the blanks before a ';': "value" and three blanks give 8. The pair b/c checks that the
    // brackets inside "a[b]c" do not open a section.
    struct Case { const char* section; const char* key; int32_t length; const char* value; } cases[] = {
        {"Info", "type", 1, "1"},
        {"INFO", "key", 5, "upper"},
        {"Info", "dup", 5, "first"},
        {"Info", "comment", 8, "value   "},
        {"Info", "empty", 0, ""},
        {"Info", "blank", 0, ""},
        {"Info", "quoted", 2, "\"\""},
        {"Info", "tab", 2, "\ta"},
        {"Info", "later", 5, "found"},
        {"Info", "only", 0, nullptr},
        {"Other", "only", 5, "other"},
        {" Info ", "spaced", 1, "1"},
        {"Info", "spaced", 0, nullptr},
        {"Info", "inval", 5, "a[b]c"},
        {"b", "c", 0, nullptr},
        {"Info", "lf", 7, "one\ntwo"},
        {"Info", "last", 0, nullptr},
        {"Missing", "type", 0, nullptr},
    };
    Readers readers;
    for (IniReader* reader : readers.all()) {
        for (const auto& c : cases) {
            char buffer[kIniBufferSize];
            // The '#' shows afterwards whether the reader wrote anything.
            std::memset(buffer, '#', sizeof buffer);
            const int32_t n = reader->readKey(f, c.section, c.key, buffer, kIniBufferSize);
            EXPECT_EQ(n, c.length) << c.section << "/" << c.key;
            if (c.value) EXPECT_STREQ(buffer, c.value) << c.section << "/" << c.key;
            else EXPECT_EQ(buffer[0], '#') << c.section << "/" << c.key;  // not written
        }
        char buffer[kIniBufferSize] = "x";
        EXPECT_EQ(reader->readKey(dir.file("none.cfg"), "Info", "type", buffer, kIniBufferSize), 0);
    }
}

// A value longer than the buffer is cut, not refused, and the count returned is that of the
// characters stored, not of those in the file.
TEST(DefinitionsLoader, ReadersCutLongValuesToTheBuffer)
{
    TempFolder dir;
    const std::string f = dir.file("long.cfg");
    writeScript(f, {"[S]", "k=" + std::string(300, 'v')});
    Readers readers;
    for (IniReader* reader : readers.all()) {
        char buffer[kIniBufferSize];
        // Of the 300 characters 255 arrive; the terminator takes the last place in the buffer.
        EXPECT_EQ(reader->readKey(f, "S", "k", buffer, kIniBufferSize), 255);
        EXPECT_EQ(std::strlen(buffer), 255u);
        std::string value;
        // The string version reads with the same limit, so a long text is cut there too, without
        // an error.
        EXPECT_EQ(NReadIniString(*reader, f, "S", "k", value), 255);
    }
}

// The typed readers built on readKey: the text one strips blanks and quotes, the integer one
// rounds and checks the range. A key that can't be used leaves the caller's variable alone, which
// is how defaults survive a load.
TEST(DefinitionsLoader, NReadIniStringAndInt)
{
    using namespace std::string_literals;
    TempFolder dir;
    const std::string f = dir.file("keys.cfg");
    writeScript(f, {"[S]", "text=  \"Level units\"  ", "pair=\"\"", "half=\"open", "n=12", "frac=2.5",
                    "frac2=3.5", "neg=-7", "big=40000", "hex=&HFFFF", "word=abc", "exp=1E2"});
    // A NUL in a value ends the text there, as it ends the library's buffer.
    const std::string nul = dir.file("nul.cfg");
    // The s suffix keeps the NULs in the string. As a plain literal it would end at the first one,
    // and the file would stop after "nul=ab".
    writeBytes(nul, "[S]\r\nnul=ab\0cd\r\nlead=\0x\r\nnum=7\0 8\r\n"s);
    const std::string none = dir.file("none.cfg");

    // The result is 0 for "pair", "lead" and "missing" alike. What tells them apart is the target:
    // the first two are found and set it to "", the missing key leaves "old".
    struct TextCase { const std::string& file; const char* key; int result; const char* value; } texts[] = {
        {f, "text", 11, "Level units"}, {f, "pair", 0, ""}, {f, "half", 4, "open"},
        {f, "missing", 0, "old"},  // missing: target unchanged
        {nul, "nul", 2, "ab"}, {nul, "lead", 0, ""},  // found, but nothing before the NUL
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. &HFFFF is taken as a
    // 16-bit pattern and gives -1, while decimal 40000 does not fit and counts as missing. Result
    // 0 with value 99 means that nothing was stored.
    struct IntCase { const std::string& file; const char* key; int16_t result; int16_t value; } ints[] = {
        {f, "n", 12, 12}, {f, "frac", 2, 2}, {f, "frac2", 4, 4}, {f, "neg", -7, -7}, {f, "hex", -1, -1},
        {f, "exp", 100, 100}, {nul, "num", 7, 7},
        {f, "big", 0, 99}, {f, "word", 0, 99}, {f, "missing", 0, 99}, {none, "n", 0, 99},  // target unchanged
    };
    Readers readers;
    for (IniReader* r : readers.all()) {
        for (const auto& c : texts) {
            // Set anew for each case, so that a text left by the case before can't pass for an
            // unchanged target.
            std::string value = "old";
            EXPECT_EQ(NReadIniString(*r, c.file, "S", c.key, value), c.result) << c.key;
            EXPECT_EQ(value, c.value) << c.key;
        }
        for (const auto& c : ints) {
            int16_t value = 99;
            EXPECT_EQ(NReadIniInt(*r, c.file, "S", c.key, value), c.result) << c.key;
            EXPECT_EQ(value, c.value) << c.key;
        }
    }
}

// Picks the numbers out of a text of words separated by blanks. Words that are not numbers are
// skipped, and "1,5" is such a word as a whole: "1,5 2" yields just 2.
TEST(DefinitionsLoader, ParseNumericalValues)
{
    struct Case { const char* text; std::vector<double> numbers; } cases[] = {
        {"0 100", {0, 100}}, {"  -5   5  ", {-5, 5}}, {"100", {100}}, {"low 0 high 100", {0, 100}},
        {"", {}}, {"1.5 -2.25 3e2", {1.5, -2.25, 300}}, {"1,5 2", {2}},
    };
    for (const auto& c : cases) {
        // Starts with a stale element to show that the old contents don't add to the result.
        std::vector<double> out{42};
        EXPECT_EQ(ParseNumericalValues(c.text, out), static_cast<int>(c.numbers.size())) << c.text;
        // The numbers are stored from index 1, so the vector is one longer than the count
        // returned: "0 100" returns 2 and leaves three elements, and an empty text returns 0 and
        // leaves one.
        ASSERT_EQ(out.size(), c.numbers.size() + 1) << c.text;
        for (std::size_t i = 0; i < c.numbers.size(); ++i) EXPECT_DOUBLE_EQ(out[i + 1], c.numbers[i]);
    }
}

// Loads the sample model with both readers and checks the settings, the pages and each parameter's
// entry, including what happens to fields the script leaves out or fills badly.
TEST(DefinitionsLoader, LoadsSettingsPagesAndParameters)
{
    TempFolder dir;
    const std::string f = dir.file("model.cfg");
    writeModel(f);
    Readers readers;
    for (IniReader* r : readers.all()) {
        // A new object for each reader, so the second can't pass on values the first one loaded.
        Definitions d;
        d.nr_of_mA_outs = 9;         // overwritten: 2.5 rounds to 2
        d.default_baud_rate = 1200;  // "auto" keeps it
        d.tvt_adjust = 3;            // 40000 is out of range: kept
        std::vector<std::pair<int, int>> ranges;
        std::vector<int> steps;
        // The first callback receives the highest number before the lowest, so eight parameters
        // are announced as (8, 1). The second one is then called with each parameter's number.
        LoadProgress progress{[&](int mx, int mn) { ranges.emplace_back(mx, mn); },
                              [&](int i) { steps.push_back(i); }};
        ASSERT_TRUE(NLoadConfigFile(*r, f, d, &progress));
        EXPECT_EQ(d.product_name, "VQK 500");
        EXPECT_EQ(d.software_version, "3.05");
        EXPECT_EQ(d.def_param_file, "model.fac");
        EXPECT_EQ(d.shared_xdcr, 1);
        EXPECT_EQ(d.measure, 2);
        EXPECT_EQ(d.default_baud_rate, 1200);
        EXPECT_EQ(d.tvt_adjust, 3);
        EXPECT_EQ(d.nr_of_points, 2);
        EXPECT_EQ(d.nr_of_mA_outs, 2);  // 2.5 rounds half to even
        EXPECT_EQ(d.product_type, "LEVEL");
        EXPECT_EQ(d.flash_support, "");
        EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{8, 1}}));
        // Parameters of type 0, without a type or without a section count as steps too, so the
        // progress reaches the announced maximum.
        EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

        ASSERT_EQ(d.nr_of_frames(), 2);
        // The fields come from frm1, gic1, git1 and gim1 in that order. Page 2 has no gic2, and
        // its caption below is empty, not carried over from page 1. Pictures and labels behave
        // differently: there a missing key is inherited.
        EXPECT_EQ(d.fm[1], (FRAME{"Basic Setup", "Point #", 1, 2}));
        EXPECT_EQ(d.fm[2], (FRAME{"Volume", "", 2, 20}));
        ASSERT_EQ(d.nr_of_params(), 8);
        // The factory table gets as many entries as the working one.
        EXPECT_EQ(d.dc_factory.size(), 8);

        const DynaControl& units = d.dc[1];
        EXPECT_EQ(units.type, 2);
        EXPECT_EQ(units.description, "Level units");
        EXPECT_EQ(units.units, "");
        EXPECT_EQ(units.left, 120);
        EXPECT_EQ(units.top, 240);
        EXPECT_EQ(units.tabname, "Basic Setup");
        // No key of [P005] holds this number; the loader supplies it. The entries of type 0
        // further down keep 0.
        EXPECT_EQ(units.helpcontextid, 1005);
        EXPECT_EQ(units.refresh_all, 1);
        // The script says 5 and the field holds -1, so the number itself is not kept. P006 has no
        // such key and holds 0.
        EXPECT_EQ(units.no_checkbox, -1);
        // The range text is "low 0 high 100": the words are skipped and the two numbers are taken.
        EXPECT_DOUBLE_EQ(units.minimum, 0);
        EXPECT_DOUBLE_EQ(units.maximum, 100);
        ASSERT_EQ(units.options.size(), 5);
        EXPECT_EQ(units.options[1], (OPTIONITEM{"m", 1}));
        EXPECT_EQ(units.options[5], (OPTIONITEM{"in", 5}));

        const DynaControl& empty = d.dc[2];
        EXPECT_EQ(empty.units, "m");
        // mapPTM=-1 reads as false, although it is not zero; P780 with mapPTM=1 reads as true.
        EXPECT_FALSE(empty.mapPTM);
        EXPECT_EQ(empty.no_checkbox, 0);
        EXPECT_EQ(empty.validation_type, 2);
        EXPECT_EQ(empty.validation_string, "ON,OFF");
        // The text is "  -5   5  ": extra blanks around and between the numbers make no
        // difference.
        EXPECT_DOUBLE_EQ(empty.minimum, -5);
        EXPECT_DOUBLE_EQ(empty.maximum, 5);
        ASSERT_EQ(empty.options.size(), 1);  // no options: one empty item
        EXPECT_EQ(empty.options[1], OPTIONITEM{});

        const DynaControl& span = d.dc[3];
        // The size follows nr_of_options=3 even though the script gives just option1. The places
        // without keys hold empty items, so code that walks the options must expect blanks.
        ASSERT_EQ(span.options.size(), 3);
        EXPECT_EQ(span.options[1], (OPTIONITEM{"only", 7}));
        EXPECT_EQ(span.options[3], OPTIONITEM{});
        EXPECT_DOUBLE_EQ(span.minimum, 0);  // a single number: no range
        EXPECT_DOUBLE_EQ(span.maximum, 0);

        const DynaControl& ptm = d.dc[4];
        EXPECT_TRUE(ptm.mapPTM);
        EXPECT_EQ(ptm.nr_of_marks, 20);
        // The range is "0 100 200": the maximum is the second number, not the last or the largest.
        EXPECT_DOUBLE_EQ(ptm.maximum, 100);
        EXPECT_EQ(GetfPTM(d, "P780"), -1);

        for (int i : {5, 6, 7}) {  // type 0, no type, no section: name only
            EXPECT_EQ(d.dc[i].type, 0) << i;
            EXPECT_TRUE(d.dc[i].options.empty()) << i;
            EXPECT_TRUE(d.dc[i].description.empty()) << i;
            EXPECT_EQ(d.dc[i].helpcontextid, 0) << i;
        }
        // The name comes from [Params], so a parameter without a section still takes its place and
        // P012 after it stays at index 8.
        EXPECT_EQ(d.dc[7].name, "P404");

        const DynaControl& odd = d.dc[8];
        EXPECT_EQ(odd.left, 0);  // out of the 16-bit range: missing
        EXPECT_EQ(odd.top, 0);
        EXPECT_DOUBLE_EQ(odd.minimum, 15);
        // The numbers are taken in the order written, 1.5e1 as minimum and 2.5 as maximum. They
        // are not swapped when the minimum is the larger.
        EXPECT_DOUBLE_EQ(odd.maximum, 2.5);
    }
}

// A script whose page count or parameter count is missing, zero, negative or not a number is
// refused before anything is stored: the caller's Definitions keeps its contents and no progress
// is reported.
TEST(DefinitionsLoader, UnusableScriptsLoadNothing)
{
    TempFolder dir;
    // The first two scripts each lack one of the counts; the other three have both, but
    // nr_of_frames is 0, -2 or a word.
    struct Case { const char* name; std::initializer_list<std::string> lines; } cases[] = {
        {"noparams.cfg", {"[Info]", "nr_of_frames=1", "product_name=X", "[Frames]", "frm1=A"}},
        {"noframes.cfg", {"[Info]", "nr_of_params=1", "product_name=X", "[Params]", "prm1=P001"}},
        {"zero.cfg", {"[Info]", "nr_of_frames=0", "nr_of_params=1", "product_name=X"}},
        {"negative.cfg", {"[Info]", "nr_of_frames=-2", "nr_of_params=1", "product_name=X"}},
        {"text.cfg", {"[Info]", "nr_of_frames=two", "nr_of_params=1", "product_name=X"}},
    };
    Readers readers;
    for (const auto& c : cases) {
        writeScript(dir.file(c.name), c.lines);
        for (IniReader* r : readers.all()) {
            Definitions d;
            // Each script names the product X, so "before" surviving shows that the settings were
            // not read into the object ahead of the refusal.
            d.product_name = "before";
            bool progressed = false;
            // Both callbacks set the same flag, so even announcing the range would be noticed.
            LoadProgress progress{[&](int, int) { progressed = true; }, [&](int) { progressed = true; }};
            EXPECT_FALSE(NLoadConfigFile(*r, dir.file(c.name), d, &progress)) << c.name;
            EXPECT_EQ(d.product_name, "before") << c.name;
            EXPECT_TRUE(d.dc.empty() && d.dc_factory.empty() && d.fm.empty()) << c.name;
            EXPECT_FALSE(progressed);
        }
    }
    // A file that does not exist fails in the same way. No progress is passed here, which the
    // loader allows.
    Definitions d;
    EXPECT_FALSE(NLoadConfigFile(readers.index, dir.file("missing.cfg"), d));
}

// Reads pictures and labels without loading the model first: both functions take their counts from
// [Info] themselves, and the items are stored from index 1.
TEST(DefinitionsLoader, PicturesAndLabels)
{
    TempFolder dir;
    const std::string f = dir.file("pics.cfg");
    writeScript(f, {"[Info]", "nr_of_pictures=1", "nr_of_labels=2",
                    "[pict1]", "frame_name=Basic Setup", "picture_file=tank.bmp", "left=10", "top=20",
                    "width=30", "height=40",
                    "[label1]", "frame_name=Basic Setup", "text=\"Hello\"", "font=Arial", "colour=&H800000",
                    "left=1", "top=2", "width=3", "height=4", "size=9",
                    "[label2]", "frame_name=Test", "text=Two"});
    Definitions d;
    ScriptIniIndex ini;
    ReadScriptPictures(ini, f, d);
    ReadScriptLabels(ini, f, d);
    ASSERT_EQ(d.nr_of_pictures, 1);
    EXPECT_EQ(d.pictures[1], (PICTUREINFO{"Basic Setup", "tank.bmp", 10, 20, 30, 40}));
    ASSERT_EQ(d.nr_of_labels, 2);
    // The colour stays as the text of the script, and its quotes would be stripped like those of
    // "Hello". Turning it into a number is left to ParseColour.
    EXPECT_EQ(d.labels[1], (LABELINFO{"Basic Setup", "Hello", "Arial", "&H800000", 1, 2, 3, 4, 9}));
    EXPECT_EQ(d.labels[2].text, "Two");

    uint32_t colour = 0;
    EXPECT_TRUE(ParseColour("&H800000", colour));
    EXPECT_EQ(colour, 0x800000u);
    EXPECT_TRUE(ParseColour("255", colour));
    EXPECT_EQ(colour, 255u);
    // A closing '&' is accepted, and the top bit survives because the result is unsigned:
    // 0x80000012 does not fit a signed 32-bit number.
    EXPECT_TRUE(ParseColour("&H80000012&", colour));
    EXPECT_EQ(colour, 0x80000012u);
    EXPECT_FALSE(ParseColour("red", colour));
}

// A key that a picture or label section lacks, or an integer that is not
// numeric, takes the value of the section read before it; the cache keeps
// what was read.
TEST(DefinitionsLoader, PictureAndLabelSectionsInheritMissingKeys)
{
    TempFolder dir;
    const std::string f = dir.file("inherit.cfg");
    // The third picture gives only unusable values: "wide" is not numeric and "\"\"" is empty. It
    // must end up equal to the second, with top 300 from [pict2] and left 6150, which [pict2]
    // itself took from [pict1]. The inheritance thus runs from section to section, not back to the
    // first one.
    writeScript(f, {"[Info]", "nr_of_frames=1", "nr_of_params=1", "product_name=X", "nr_of_pictures=3",
                    "nr_of_labels=3", "[Frames]", "frm1=Basic Setup", "[Params]", "prm1=P001",
                    "[pict1]", "frame_name=Basic Setup", "picture_file=tank.bmp", "left=6150", "top=3400",
                    "width=1500", "height=2100",
                    "[pict2]", "frame_name=Test", "picture_file=vessel.bmp", "top=300",
                    "[pict3]", "left=wide", "height=\"\"",
                    "[label1]", "frame_name=Basic Setup", "text=First", "font=Arial", "colour=&H800000",
                    "left=120", "top=4000", "width=3000", "height=300", "size=12",
                    "[label2]", "text=Second", "colour=255", "width=2000",
                    "[label3]", "frame_name=Test", "text=Third", "top=900"});
    Readers readers;
    for (IniReader* r : readers.all()) {
        // Begun afresh for each reader, so an inherited value can come only from an earlier
        // section of the same run.
        Definitions d;
        ASSERT_TRUE(NLoadConfigFile(*r, f, d));
        ReadScriptPictures(*r, f, d);
        ReadScriptLabels(*r, f, d);
        ASSERT_EQ(d.pictures.size(), 3);
        EXPECT_EQ(d.pictures[1], (PICTUREINFO{"Basic Setup", "tank.bmp", 6150, 3400, 1500, 2100}));
        EXPECT_EQ(d.pictures[2], (PICTUREINFO{"Test", "vessel.bmp", 6150, 300, 1500, 2100}));
        EXPECT_EQ(d.pictures[3], (PICTUREINFO{"Test", "vessel.bmp", 6150, 300, 1500, 2100}));
        ASSERT_EQ(d.labels.size(), 3);
        EXPECT_EQ(d.labels[1], (LABELINFO{"Basic Setup", "First", "Arial", "&H800000", 120, 4000, 3000, 300, 12}));
        // Frame, font, left, top, height and size come from [label1]; text, colour and width are
        // its own. The colour 255 then passes on to the third label.
        EXPECT_EQ(d.labels[2], (LABELINFO{"Basic Setup", "Second", "Arial", "255", 120, 4000, 2000, 300, 12}));
        EXPECT_EQ(d.labels[3], (LABELINFO{"Test", "Third", "Arial", "255", 120, 900, 2000, 300, 12}));

        std::vector<uint8_t> bytes;
        // The decoder is given the bytes and no script, so the inherited values must be in the
        // cache already filled in. If the gaps were stored instead, the comparison below would
        // fail.
        ASSERT_TRUE(EncodeDefinitionCache(d, bytes));
        Definitions back;
        std::string error;
        ASSERT_TRUE(DecodeDefinitionCache(bytes.data(), bytes.size(), back, &error)) << error;
        EXPECT_EQ(back.pictures, d.pictures);
        EXPECT_EQ(back.labels, d.labels);
    }
}

// The port number comes from an ini file next to the program, named after the executable. A
// missing file, a missing key and a number out of range all give 0.
TEST(DefinitionsLoader, GetCOMportReadsTheProgramIniFile)
{
    TempFolder dir;
    // The override holds for the whole process, not just this test, so it is taken back on the
    // last line; later tests would otherwise look for program files in this folder. The checks
    // between are EXPECTs, which don't return early and so can't skip that line.
    setProgramDirectoryOverride(dir.path());
    EXPECT_EQ(GetCOMport(), 0);  // no file
    const std::string ini = programFile(executableName() + ".ini").string();
    // The Comport of [Other] comes first, so a search that ignored sections would give 9. Lines
    // ending in a bare \n are accepted here, unlike in the definition scripts.
    writeBytes(ini, "[Other]\nComport=9\n[Communication]\nComport=3\n");
    EXPECT_EQ(GetCOMport(), 3);
    // Section and key match in any case, and blanks around the key and the number are ignored.
    writeBytes(ini, "[communication]\r\n comport = 12 \r\n");
    EXPECT_EQ(GetCOMport(), 12);
    writeBytes(ini, "[Communication]\r\nBaud=9600\r\n");
    EXPECT_EQ(GetCOMport(), 0);
    // 70000 is beyond 16 bits; it gives 0 and is neither wrapped nor cut.
    writeBytes(ini, "[Communication]\r\nComport=70000\r\n");
    EXPECT_EQ(GetCOMport(), 0);
    setProgramDirectoryOverride({});
}

// Scripts made of the characters the scan rules care about: the one-pass
// index must answer every section and key exactly as the library does.
TEST(DefinitionsLoader, IndexMatchesLibraryOnGeneratedScripts)
{
    TempFolder dir;
    const std::string f = dir.file("gen.cfg");
    // Single characters stand beside whole headers and key starts, so that a random row holds
    // broken lines as well as enough proper ones for keys to be found at all.
    const char* pieces[] = {"[", "]", "=", "\r\n", "\r", "\n", ";", " ", "a", "A", "b", "ab", "[a]", "[b]",
                            "a=", "b=", "=x", "[A]\r\n"};
    const char* names[] = {"", "a", "A", "b", "ab", " a", "x"};
    // A fixed seed: a failure comes back with the same scripts on the next run, and the round
    // number in the message identifies the one concerned.
    std::mt19937 rng(20240611);
    ScriptIniIndex index;
    IniReader& library = libraryIniReader();
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // From 5 to 64 pieces for each script.
        const int n = 5 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) text += pieces[rng() % std::size(pieces)];
        writeBytes(f, text);
        // The path is the same in every round. Without the reset the index would go on answering
        // from the previous round's text while the library reads the new one.
        index.reset();
        for (const char* section : names)
            for (const char* key : names)
                ASSERT_TRUE(sameAnswer(library, index, f, section, key)) << "round " << round << " in \"" << text << '"';
    }
}

// Long scripts made of whole lines (mostly keys, so that sections run long
// enough to be searched through the lines of each key), asked in a random
// order and then again in another, without reading the file again: every
// answer must equal the library's.
TEST(DefinitionsLoader, IndexMatchesLibraryOnLongGeneratedScripts)
{
    TempFolder dir;
    const std::string f = dir.file("long.cfg");
    const char* lines[] = {"a=1\r\n", "b=2\r\n", "A=3\r\n", "ab = 4 \r\n", "x=5\r\n", "a=6;c\r\n", "b=\r\n",
                           "[a]\r\n", "[b]\r\n", "[A]\r\n", "[ab]\r\n", "x=[a]\r\n", "; a=c [b]\r\n", " =7\r\n",
                           "[a]b=8\r\n", "[b] =9\r\n", "[b] = [a]\r\n", "a=lf\n", "\r\n", "b=10[x]\r\n"};
    // Key lines ten times as likely as the rest.
    std::vector<const char*> weighted;
    // The copies make the weighting: 11 of the 20 lines count as key lines, which gives 110
    // entries of 119. Lines starting with '[' or ';' count once even if they contain '=', so
    // headers stay rare and the sections long.
    for (const char* line : lines) {
        const bool keyLine = std::strchr(line, '=') != nullptr && line[0] != '[' && line[0] != ';';
        weighted.insert(weighted.end(), keyLine ? 10 : 1, line);
    }
    const char* names[] = {"", "a", "A", "b", "ab", "x", "c"};
    // All 49 pairs of section and key, among them the empty name and "c", which no line sets.
    std::vector<std::pair<const char*, const char*>> queries;
    for (const char* section : names)
        for (const char* key : names) queries.emplace_back(section, key);

    std::mt19937 rng(20250117);
    ScriptIniIndex index;
    IniReader& library = libraryIniReader();
    for (int round = 0; round < 60; ++round) {
        std::string text;
        // From 40 to 439 lines for each script.
        const int n = 40 + static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) text += weighted[rng() % weighted.size()];
        writeBytes(f, text);
        // Once for each round and not for each pass: the second pass has to be answered from what
        // the first one left in the index, so an answer that depends on earlier questions would
        // show.
        index.reset();
        for (int pass = 0; pass < 2; ++pass) {
            std::shuffle(queries.begin(), queries.end(), rng);
            for (const auto& [section, key] : queries)
                ASSERT_TRUE(sameAnswer(library, index, f, section, key)) << "round " << round << " in \"" << text << '"';
        }
    }
}

// The one-pass reader takes the file as it was when a load started: it does
// not look at the file again for further keys of the same load (an edit, or
// even removing the file, shows only at the next load).
TEST(DefinitionsLoader, IndexReadsTheFileOncePerLoad)
{
    TempFolder dir;
    const std::string f = dir.file("once.cfg");
    writeScript(f, {"[Info]", "nr_of_frames=1", "nr_of_params=1", "product_name=First", "nr_of_labels=1",
                    "[Frames]", "frm1=Page", "[Params]", "prm1=P001", "[P001]", "type=1",
                    "[label1]", "text=Old"});
    // The same index serves the whole test, since what it remembers between calls is the point
    // here.
    ScriptIniIndex ini;
    Definitions d;
    ASSERT_TRUE(NLoadConfigFile(ini, f, d));
    EXPECT_EQ(d.product_name, "First");

    // Product name and label text both change on disk, but nothing tells the index.
    writeScript(f, {"[Info]", "nr_of_frames=1", "nr_of_params=1", "product_name=Second", "nr_of_labels=1",
                    "[Frames]", "frm1=Page", "[Params]", "prm1=P001", "[P001]", "type=1",
                    "[label1]", "text=New"});
    ReadScriptLabels(ini, f, d);  // the same load: the script as it was read
    ASSERT_EQ(d.nr_of_labels, 1);
    EXPECT_EQ(d.labels[1].text, "Old");

    ASSERT_TRUE(NLoadConfigFile(ini, f, d));  // the next load sees the edit
    EXPECT_EQ(d.product_name, "Second");
    ReadScriptLabels(ini, f, d);
    EXPECT_EQ(d.labels[1].text, "New");

    std::filesystem::remove(f);
    std::string value;
    // Six characters, "Second": the key is answered from the text read by the last load although
    // the file is gone.
    EXPECT_EQ(NReadIniString(ini, f, "Info", "product_name", value), 6);
    // The existence check answers from memory as well, so it agrees with the keys until a new load
    // looks at the disk.
    EXPECT_TRUE(ini.fileExists(f));
    Definitions gone;
    EXPECT_FALSE(NLoadConfigFile(ini, f, gone));  // a new load: the file is missing
    EXPECT_FALSE(ini.fileExists(f));
}

// The index can be given a script's bytes in place of a file. It must then answer for that path as
// the library does for a file with the same bytes, also when it lends a view instead of filling a
// buffer.
TEST(DefinitionsLoader, IndexOnBytesInMemoryAnswersLikeTheLibraryOnTheFile)
{
    TempFolder dir;
    const std::string f = dir.file("memory.cfg");
    const std::string script = "[Info]\r\nproduct_name=\"Fuzz 100\"\r\nnr_of_frames=1\r\nnr_of_params=1\r\n"
                               "[Frames]\r\nfrm1=Page\r\n[Params]\r\nprm1=P001\r\n"
                               "[P001]\r\ntype=1\r\ndescription=A value of twenty-two bytes ; comment\r\n";
    writeBytes(f, script);
    ScriptIniIndex index;
    // The bytes are tied to this path; a question about another one goes to the disk, as the end
    // of the test shows.
    index.useBytes(f, script);
    std::filesystem::remove(f);  // answered from memory: the disk is not looked at
    IniReader& library = libraryIniReader();
    EXPECT_TRUE(index.fileExists(f));
    Definitions d;
    ASSERT_TRUE(NLoadConfigFile(index, f, d));  // the load's reset keeps the bytes given
    EXPECT_EQ(d.product_name, "Fuzz 100");

    // lendKey lends what the library's buffer of each size holds.
    writeBytes(f, script);
    // With the blank before its ';' the description is 28 characters long, so the sizes up to 21
    // cut it at different places and 256 holds it whole. The one-character "type" covers the
    // smallest sizes and "missing" the case of no answer.
    for (int32_t size : {1, 2, 3, 5, 8, 13, 19, 20, 21, 256})
        for (const char* key : {"description", "type", "missing"}) {
            SCOPED_TRACE(std::to_string(size) + " " + key);
            char buffer[kIniBufferSize];
            std::memset(buffer, '#', sizeof buffer);
            const int32_t expected = library.readKey(f, "P001", key, buffer, size);
            std::string_view lent;
            EXPECT_EQ(index.lendKey(f, "P001", key, size, lent), expected);
            // Without a positive result the buffer may still be all '#', with no terminator for
            // strlen to stop at, so just the numbers are compared.
            if (expected > 0) {
                EXPECT_EQ(lent, std::string_view(buffer, std::strlen(buffer)));
            }
        }

    // Another file is read from disk again.
    const std::string g = dir.file("other.cfg");
    writeScript(g, {"[Info]", "product_name=Other"});
    std::string value;
    EXPECT_EQ(NReadIniString(index, g, "Info", "product_name", value), 5);
    EXPECT_EQ(value, "Other");
}
