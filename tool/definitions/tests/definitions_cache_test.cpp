// The binary definition cache: its bytes, its name, its freshness, damage
// handling and the start-up order of cache and script.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "DefinitionLoader.h"
#include "DefinitionsTestSupport.h"
#include "DefinitionCache.h"

using namespace kv;
using kvtest::TempFolder;
using kvtest::writeBytes;
using kvtest::writeScript;
namespace fs = std::filesystem;

namespace {

// Keeps only the hex digits of the text, so the spaces that group the golden bytes play no part,
// and turns each pair of digits into one byte: "80 25" gives 0x80, 0x25.
std::vector<uint8_t> hex(const std::string& text)
{
    std::vector<uint8_t> out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    // Takes two digits at a time. The bound i + 1 keeps substr from pairing a lone last digit with
    // nothing; such a digit is dropped.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Builds the definition that kTwoParameterBytes spells out, so a value changed here has to change
// there too. The tables count from 1. P005 has most of its fields filled with distinct values,
// while P006 keeps its defaults, so both a full and a nearly empty record are encoded.
Definitions twoParameters()
{
    Definitions d;
    d.product_name = "AB";
    d.measure = 1;
    d.default_baud_rate = 9600;
    d.nr_of_points = 1;
    d.shared_xdcr = 1;
    d.redimParams(2);
    DynaControl& p = d.dc[1];
    p.name = "P005";
    p.nr_of_points = 1;
    p.nr_of_marks = 1;
    p.description = "U";
    p.helpcontextid = 1005;
    p.tabname = "B";
    p.refresh_all = 1;
    p.mapPTM = true;
    p.no_checkbox = -1;
    p.left = 120;
    p.top = 240;
    p.type = 2;
    p.maximum = 100.0;
    p.options.redim(1);
    p.options[1] = {"m", 1};
    d.dc[2].name = "P006";  // listed without a section: no option list
    d.fm.redim(1);
    d.fm[1].name = "B";
    return d;
}

// The expected cache of twoParameters(), low byte first. A text is the tag 08 00, a two-byte
// length and then its characters. Most numbers take two bytes, default_baud_rate and helpcontextid
// take four, and the limits are eight-byte doubles. Each list is preceded by its count. The whole
// is 242 bytes, with N at offsets 44 and 45, and the damage test relies on those offsets.
const char* kTwoParameterBytes =
    "08 00 02 00 41 42"   // product_name "AB"
    "08 00 00 00"         // software_version
    "08 00 00 00"         // boot_version
    "08 00 00 00"         // def_param_file
    "01 00"               // measure
    "80 25 00 00"         // default_baud_rate 9600
    "00 00"               // tvt_adjust
    "01 00"               // nr_of_points
    "00 00"               // nr_of_mA_outs
    "08 00 00 00"         // flash_support
    "08 00 00 00"         // product_type
    "08 00 00 00"         // input_device
    "01 00"               // shared_xdcr
    "02 00"               // N
    // P005
    "08 00 04 00 50 30 30 35"  // name
    "01 00 01 00"              // points, marks
    "08 00 01 00 55"           // description
    "08 00 00 00"              // help
    "ED 03 00 00"              // helpcontextid 1005
    "08 00 00 00"              // units
    "08 00 01 00 42"           // tabname
    "00 00 01 00"              // autorefresh, refresh_all
    "FF FF"                    // mapPTM true
    "FF FF"                    // no_checkbox -1
    "78 00 F0 00 02 00"        // left, top, type
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // seven control indexes
    "00 00"                    // validation_type
    "08 00 00 00"              // validation_string
    "00 00 00 00 00 00 59 40"  // maximum 100
    "00 00 00 00 00 00 00 00"  // minimum 0
    "01 00 08 00 01 00 6D 01 00"  // K = 1, "m", 1
    // P006
    "08 00 04 00 50 30 30 36"
    "00 00 00 00 08 00 00 00 08 00 00 00 00 00 00 00 08 00 00 00 08 00 00 00"
    "00 00 00 00 00 00 00 00 00 00 00 00"  // autorefresh .. top
    "00 00"                    // type 0
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // seven control indexes
    "00 00 08 00 00 00"        // validation_type, validation_string
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
    "00 00"                    // K = 0
    "01 00 08 00 01 00 42 08 00 00 00 00 00 00 00"  // F = 1: "B", "", 0, 0
    "00 00 00 00";             // P = 0, L = 0

// Sets a file's time as a count from the file clock's own epoch, which need not be that of the
// system clock. The numbers therefore mean something only against other times set here or taken
// from nowSeconds(). extraMs places a file inside a second without moving it to the next one.
void setSeconds(const std::string& path, long long seconds, int extraMs = 0)
{
    using namespace std::chrono;
    fs::last_write_time(path, fs::file_time_type(duration_cast<fs::file_time_type::duration>(
                                  seconds * 1s + extraMs * 1ms)));
}

// Reads the same clock that setSeconds() writes, so a time worked out from this result can be
// compared with the time of a file the library has just written.
long long nowSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(fs::file_time_type::clock::now().time_since_epoch()).count();
}

} // namespace

// Fixes the byte layout in both directions: the encoder must produce the golden bytes, and
// decoding them must give back an equal definition. A change to the order or width of a field
// fails here even if encoder and decoder still agree with each other.
TEST(DefinitionsCache, GoldenBytesOfATwoParameterDefinition)
{
    const Definitions d = twoParameters();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeDefinitionCache(d, bytes));
    EXPECT_EQ(bytes, hex(kTwoParameterBytes));

    Definitions back;
    back.pictures.redim(1);  // counts of 0 leave the lists as they were
    back.pictures[1].picture_file = "kept.bmp";
    std::string error;
    ASSERT_TRUE(DecodeDefinitionCache(bytes.data(), bytes.size(), back, &error)) << error;
    EXPECT_EQ(back.pictures[1].picture_file, "kept.bmp");
    // The picture put in before decoding is not part of d, so it has to go before the two
    // definitions can compare equal.
    back.pictures.clear();
    EXPECT_TRUE(back.sameDefinition(d));
    EXPECT_TRUE(back.dc[2].options.empty());
    // The factory table is not among the cached bytes; decoding has to size it to the parameter
    // count all the same.
    EXPECT_EQ(back.dc_factory.size(), 2);
}

// Only a final .cfg, in whatever letter case, is exchanged for a lower-case .bin, and the rest of
// the path keeps its spelling. An empty result means that the path has no cache name, as for
// "level.cfg.old" or "mycfg", which has no dot.
TEST(DefinitionsCache, CacheName)
{
    struct Case { const char* script; const char* cache; } cases[] = {
        {"/tool/level.cfg", "/tool/level.bin"},
        {"/tool/LEVEL.CFG", "/tool/LEVEL.bin"},
        {"/data/cfgset/level.cfg", "/data/cfgset/level.bin"},  // a folder named cfg... stays
        {"/tool/level.Cfg", "/tool/level.bin"},
        {"/tool/level.cfg.old", ""},
        {"/tool/level", ""},
        {"/tool/mycfg", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetBINFileName(c.script), c.cache) << c.script;
}

// A cache counts as fresh only if its time, cut to whole seconds, is greater than the script's.
// With the cache at t + 0.7 s and the script at t + 0.2 s both become t, so the script is read.
TEST(DefinitionsCache, FreshnessInWholeSeconds)
{
    TempFolder dir;
    const std::string cfg = dir.file("m.cfg");
    const std::string bin = dir.file("m.bin");
    writeScript(cfg, {"[Info]"});
    EXPECT_FALSE(BINFileExists(cfg));  // no cache
    writeBytes(bin, "x");
    const long long t = 1700000000;
    struct Case { long long cacheSeconds; int cacheMs; int scriptMs; bool fresh; } cases[] = {
        {t, 0, 0, false},        // equal: the script is read
        {t + 1, 0, 0, true},     // one second newer
        {t, 700, 200, false},    // newer only within the same second
        {t - 1, 0, 0, false},    // older
    };
    for (const auto& c : cases) {
        setSeconds(cfg, t, c.scriptMs);
        setSeconds(bin, c.cacheSeconds, c.cacheMs);
        EXPECT_EQ(BINFileExists(cfg), c.fresh) << c.cacheSeconds - t;
    }
    fs::remove(bin);
    fs::create_directory(bin);  // a folder does not count
    setSeconds(cfg, t - 10);
    EXPECT_FALSE(BINFileExists(cfg));
    EXPECT_FALSE(BINFileExists(dir.file("m.txt")));
}

// Decoding is all or nothing: on failure it returns false, gives an error text and leaves the
// target as it was. A caller can therefore go on using its tables after a rejected cache.
TEST(DefinitionsCache, DamagedCachesAreRejectedWithoutChangingTheTables)
{
    const Definitions d = twoParameters();
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodeDefinitionCache(d, good));

    std::vector<std::vector<uint8_t>> damaged;
    // The cuts fall at different places: no data, half of the first tag, between the two letters
    // of "AB" (four bytes of tag and length, then one letter), the middle of the data, and one
    // byte short of the end.
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(5), good.size() / 2, good.size() - 1})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    auto patched = [&](std::size_t at, uint8_t byte) {
        auto b = good;
        b[at] = byte;
        return b;
    };
    damaged.push_back(patched(0, 9));       // first text tag not 8
    // The length becomes 240, but after the four bytes of tag and length only 238 of the 242 bytes
    // remain.
    damaged.push_back(patched(2, 0xF0));    // text length past the end
    damaged.push_back(patched(44, 0x00));   // N = 0 (low byte of N)
    // The low byte stays 02, so N reads as 0x8002, which is -32766 as a signed 16-bit number.
    damaged.push_back(patched(45, 0x80));   // N negative
    auto extra = good;
    extra.push_back(0);
    damaged.push_back(extra);               // bytes after the last item

    for (std::size_t i = 0; i < damaged.size(); ++i) {
        // The target starts with valid tables and a name that the cache does not hold, so even a
        // partial overwrite would show.
        Definitions target = twoParameters();
        target.product_name = "untouched";
        std::string error;
        EXPECT_FALSE(DecodeDefinitionCache(damaged[i].data(), damaged[i].size(), target, &error)) << i;
        EXPECT_FALSE(error.empty()) << i;
        EXPECT_EQ(target.product_name, "untouched") << i;
        EXPECT_EQ(target.nr_of_params(), 2) << i;
    }
}

// A flag is FF FF or 00 00; any other pair of bytes is damage, not "true".
TEST(DefinitionsCache, FlagsOtherThanFFFFOr0000AreDamage)
{
    // The two definitions differ in this one flag, so the first byte in which their encodings
    // differ is where the flag starts. That finds the offset without counting fields; the equal
    // sizes confirm that nothing else moved.
    Definitions on = twoParameters(), off = twoParameters();
    on.dc[1].mapPTM = true;
    off.dc[1].mapPTM = false;
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(EncodeDefinitionCache(on, a));
    ASSERT_TRUE(EncodeDefinitionCache(off, b));
    ASSERT_EQ(a.size(), b.size());
    const std::size_t at = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
    ASSERT_EQ(a[at], 0xFF);
    ASSERT_EQ(a[at + 1], 0xFF);
    // The result is 1 for true, 0 for false and -1 for a cache that must be rejected.
    struct Case { uint8_t lo, hi; int result; } cases[] = {
        {0xFF, 0xFF, 1}, {0x00, 0x00, 0}, {0x01, 0x00, -1}, {0xFF, 0x00, -1}, {0x00, 0xFF, -1}, {0xFE, 0xFF, -1}};
    for (const Case& c : cases) {
        auto bytes = a;
        bytes[at] = c.lo;
        bytes[at + 1] = c.hi;
        Definitions back;
        std::string error;
        const bool read = DecodeDefinitionCache(bytes.data(), bytes.size(), back, &error);
        EXPECT_EQ(read, c.result >= 0) << int(c.lo) << " " << int(c.hi);
        if (read) EXPECT_EQ(back.dc[1].mapPTM, c.result == 1);
        else EXPECT_NE(error.find("flag"), std::string::npos) << error;
    }
}

// Follows one model through its starts: the script is read and a cache written, the cache is used,
// a damaged cache is replaced, an outdated one is passed over, and without a script nothing loads.
// Each step uses the files the step before left behind, so their order matters.
TEST(DefinitionsCache, StartUpLoadsScriptThenCacheAndRecoversFromDamage)
{
    TempFolder dir;
    const std::string cfg = dir.file("level.cfg");
    const std::string bin = dir.file("level.bin");
    writeScript(cfg, {"[Info]", "nr_of_frames=1", "nr_of_params=2", "product_name=Level", "nr_of_labels=1",
                      "[Frames]", "frm1=Basic Setup", "[Params]", "prm1=P005", "prm2=P006",
                      "[P005]", "type=2", "nr_of_options=2", "option1=m", "value1=1", "option2=ft", "value2=4",
                      "tabname=Basic Setup",
                      "[P006]", "type=1", "units=m", "values=0 60", "tabname=Basic Setup",
                      "[label1]", "frame_name=Basic Setup", "text=Hello", "colour=255"});
    // The script is dated 100 seconds back so that the cache written during the first load is
    // newer by whole seconds. Two files of the same second would send the second load to the
    // script again.
    const long long t = nowSeconds() - 100;
    setSeconds(cfg, t);

    ScriptIniIndex ini;
    int steps = 0;
    LoadProgress progress{nullptr, [&](int) { ++steps; }};
    Definitions first;
    DefinitionLoadResult r = LoadModelDefinitions(cfg, first, ini, &progress);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.source, DefinitionSource::Script);
    EXPECT_TRUE(r.cacheWritten);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(first.labels[1].text, "Hello");
    ASSERT_TRUE(fs::exists(bin));
    EXPECT_FALSE(fs::exists(bin + ".tmp"));

    Definitions second;
    steps = 0;
    r = LoadModelDefinitions(cfg, second, ini, &progress);
    EXPECT_EQ(r.source, DefinitionSource::Cache);
    EXPECT_EQ(steps, 0);  // no progress steps from the cache
    EXPECT_TRUE(second.sameDefinition(first));

    // A truncated cache that is still newer than the script: ignored and rewritten.
    const std::string whole = kvtest::readBytes(bin);
    writeBytes(bin, whole.substr(0, whole.size() / 3));
    // Keeps the damaged file newer than the script, so the time check lets it through and it is
    // the decoder that has to refuse it.
    setSeconds(bin, t + 50);
    Definitions third;
    r = LoadModelDefinitions(cfg, third, ini, &progress);
    EXPECT_EQ(r.source, DefinitionSource::Script);
    EXPECT_TRUE(r.cacheRejected);
    EXPECT_TRUE(r.cacheWritten);
    EXPECT_TRUE(third.sameDefinition(first));
    // The rewritten cache matches the first one byte for byte, so the same script gives the same
    // file each time.
    EXPECT_EQ(kvtest::readBytes(bin), whole);

    // A script edited after the cache: the script wins.
    setSeconds(bin, t + 1);
    // Equal seconds are enough to make the script win, because a cache must be strictly newer to
    // be used.
    setSeconds(cfg, t + 1);
    Definitions fourth;
    EXPECT_EQ(LoadModelDefinitions(cfg, fourth, ini).source, DefinitionSource::Script);

    // No script: nothing loads, even with a cache beside it.
    fs::remove(cfg);
    Definitions none;
    r = LoadModelDefinitions(cfg, none, ini);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.source, DefinitionSource::None);
}

// A save can fail because the folder is missing, the path has no cache name or the content does
// not fit. Each returns false, and the content failure must not leave a level.bin that a later
// start could pick up.
TEST(DefinitionsCache, FailedWriteLeavesNoCache)
{
    TempFolder dir;
    const Definitions d = twoParameters();
    std::string error;
    EXPECT_FALSE(SaveBinFile(dir.file("no-folder/level.cfg"), d, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(SaveBinFile(dir.file("level.txt"), d, &error));  // no .cfg: no cache name

    Definitions tooLong = d;
    // A text's length is stored in two bytes, which hold at most 65535, so 70000 characters cannot
    // be written.
    tooLong.dc[1].help.assign(70000, 'h');
    const std::string cfg = dir.file("level.cfg");
    EXPECT_FALSE(SaveBinFile(cfg, tooLong, &error));
    EXPECT_FALSE(fs::exists(dir.file("level.bin")));
    // The same path works with a definition that fits, which shows that the failure before came
    // from the long text. Saving takes the script's path and derives the cache name; loading takes
    // the cache's own path.
    EXPECT_TRUE(SaveBinFile(cfg, d, &error)) << error;
    Definitions back;
    EXPECT_TRUE(LoadBinFile(dir.file("level.bin"), back, &error)) << error;
    EXPECT_TRUE(back.sameDefinition(d));
}
