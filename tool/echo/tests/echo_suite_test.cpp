// The echo windows together: the file commands of the main window, opening
// and closing the views, Measure loading the vertical view, redraws reaching
// the open views, the mode gauge and the printed horizontal chart.
#include "EchoStreams.h"
#include "TempFolder.h"

#include "views/EchoSuite.h"
#include <UserInteraction.h>
#include <AtomicFile.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <PdfPages.h>
#include <PrintPage.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

using namespace kv;
using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// A trio as bytes; a file left out is missing.
struct Trio {
    // No value means that the file does not exist; an empty string means that it exists with no
    // bytes. The damage cases need both.
    std::optional<std::string> raw, msc, txt;
};

// A file that cannot be opened also gives an empty string, so a caller that must tell missing from
// empty has to check first, as ReadTrio does.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the files on disk match the trio exactly. The tests reuse one base name for a whole list
// of cases, so each file is removed first; otherwise one left by the previous case would stand in
// for a missing one.
void WriteTrio(const std::string& base, const Trio& t) {
    for (const auto& [ext, bytes] : {std::pair{".raw", &t.raw}, std::pair{".msc", &t.msc}, std::pair{".txt", &t.txt}}) {
        std::filesystem::remove(base + ext);
        // bytes points to an optional, hence the two dereferences: the first reaches the optional,
        // the second its content.
        if (*bytes) std::ofstream(base + ext, std::ios::binary) << **bytes;
    }
}

// The pointers lead into t, so assigning through them fills the result. A file that is not there
// leaves its member without a value.
Trio ReadTrio(const std::string& base) {
    Trio t;
    for (const auto& [ext, bytes] : {std::pair{".raw", &t.raw}, std::pair{".msc", &t.msc}, std::pair{".txt", &t.txt}})
        if (std::filesystem::exists(base + ext)) *bytes = ReadBytes(base + ext);
    return t;
}

// A damaged trio, made from the good one.
struct Damage {
    std::string what;
    // Changes the trio in place. The functions dereference the optionals and index into the bytes,
    // so they need a complete trio, and callers hand in a copy of the good one.
    std::function<void(Trio&)> apply;
};

// Where the threshold-curve block of a .msc file begins (after "2P").
std::size_t BlockAt(const std::string& msc) { return msc.find("2P") + 2; }

// The offsets fit the profile from makeProfile, whose .raw has 18 bytes: a 12-byte header and 6
// data bytes. Byte 0 is the header length, bytes 10 and 11 are the data length with the high byte
// first. A change to makeProfile means checking these numbers again.
std::vector<Damage> DamagedTrios() {
    auto cutRaw = [](std::size_t n) { return [n](Trio& t) { t.raw->resize(n); }; };
    auto rawByte = [](std::size_t i, int b) { return [i, b](Trio& t) { (*t.raw)[i] = static_cast<char>(b); }; };
    // Splits the length over two bytes: 300 becomes 1 and 44, 6099 becomes 23 and 211. Only the
    // promised length changes; the six data bytes stay.
    auto rawLength = [](int n) {
        return [n](Trio& t) {
            (*t.raw)[10] = static_cast<char>(n >> 8);
            (*t.raw)[11] = static_cast<char>(n & 0xFF);
        };
    };
    // Counts from the start of the block: index 0 is its header length, index 11 the low byte of
    // its data length. The file must contain "2P", because find would otherwise return npos and
    // adding 2 would wrap to 1.
    auto mscBlockByte = [](std::size_t i, int b) {
        return [i, b](Trio& t) { (*t.msc)[BlockAt(*t.msc) + i] = static_cast<char>(b); };
    };
    // The data length must match the file exactly: promising 300 bytes with 6 present is refused,
    // and so is promising 3. A header length of 20 is under the limit of 29 but more than the 18
    // bytes of the file, so it needs a check against the file size as well.
    return {
        {".raw empty", [](Trio& t) { t.raw = ""; }},
        {".raw cut after 1 byte", cutRaw(1)},
        {".raw cut inside its header", cutRaw(7)},
        {".raw cut after its header", cutRaw(12)},
        {".raw cut inside its data", cutRaw(15)},
        {".raw length promising 300 bytes", rawLength(300)},
        {".raw length promising 6099 bytes", rawLength(6099)},
        {".raw length 6100", rawLength(6100)},
        {".raw length promising fewer bytes than it holds", rawLength(3)},
        {".raw with bytes beyond its block", [](Trio& t) { *t.raw += "x"; }},
        {".raw header length 0", rawByte(0, 0)},
        {".raw header length 1", rawByte(0, 1)},
        {".raw header length 30", rawByte(0, 30)},
        {".raw header length beyond its file", rawByte(0, 20)},
        {".raw missing", [](Trio& t) { t.raw.reset(); }},
        {".msc empty", [](Trio& t) { t.msc = ""; }},
        {".msc cut inside an entry", [](Trio& t) { t.msc->resize(3); }},
        {".msc cut inside a block header", [](Trio& t) { t.msc->resize(BlockAt(*t.msc) + 5); }},
        {".msc cut before its end", [](Trio& t) { t.msc->resize(t.msc->size() - 2); }},
        {".msc block length promising 200 bytes", mscBlockByte(11, 200)},
        {".msc block header length 0", mscBlockByte(0, 0)},
        {".msc block header length 1", mscBlockByte(0, 1)},
        {".msc block header length 30", mscBlockByte(0, 30)},
        {".msc junk", [](Trio& t) { t.msc = "garbage that is no echo profile at all, none"; }},
        {".msc with bytes after its end", [](Trio& t) { *t.msc += "x"; }},
        {".msc without the threshold curve",
         [](Trio& t) { t.msc = t.msc->substr(0, BlockAt(*t.msc) - 2) + "ZZ"; }},
        {".msc missing", [](Trio& t) { t.msc.reset(); }},
        {".txt missing", [](Trio& t) { t.txt.reset(); }},
    };
}

// What a profile shows: its decoded blocks, field by field.
std::string Shown(const PROFILEBLOCK& b) {
    // int() makes the two limits print as numbers even if they are held in a character type. The
    // stream writes floating-point values with six significant digits, so smaller differences do
    // not show in a comparison.
    std::ostringstream o;
    o << b.valid << ' ' << b.kind << ' ' << b.step << ' ' << int(b.minval) << ' ' << int(b.maxval) << ' '
      << b.npoints << ' ' << b.tagAV << ' ' << b.velocity << ' ' << b.model << ' ' << b.transducer << ' '
      << b.mdate.toString(Qt::ISODate).toStdString() << ':';
    for (float v : b.values) o << ' ' << v;
    return o.str();
}

// Puts the whole chart into one string, so that a single EXPECT_EQ compares origins, increments
// and points. A point has a blank before it and an origin has not, so a search for " 100" finds
// points only.
std::string Traces(const std::array<PlotTrace, 15>& traces) {
    std::ostringstream o;
    for (const PlotTrace& t : traces) {
        o << t.origin << '/' << t.increment << ':';
        for (double v : t.points) o << ' ' << v;
        o << ';';
    }
    return o.str();
}

// Runs an EchoSuite on scripted answers. ui supplies the replies to the file dialogs and records
// the boxes shown and the files asked for, while messages collects the status texts in the order
// they were posted.
class EchoSuiteTest : public ::testing::Test {
protected:
    LinkState st;
    Definitions defs;
    EchoProfiles echo{st, defs};
    ScriptedUserInteraction ui;
    std::vector<std::string> messages;
    // Declared after st, defs, echo and ui, which it is given, so it is destroyed before them.
    std::unique_ptr<EchoSuite> suite;
    kvtest::TempFolder dir;

    void SetUp() override {
        echo.statusMsg = [this](const std::string& m) { messages.push_back(m); };
        EchoEnvironment env;
        env.unitsCaption = [] { return std::string("m"); };
        suite = std::make_unique<EchoSuite>(echo, st, defs, nullptr, ui, env);
    }

    // Builds a valid profile without an instrument. The six data bytes of P0 are the six trace
    // points the tests expect. None of the entry texts contains "2P", which BlockAt searches for
    // in the saved file.
    void makeProfile() {
        TVelmoraFile& v = echo.cur_profile;
        AddEntry(v, "AA", "XPL");
        AddEntry(v, "AH", "344");
        AddEntry(v, "AV", "1000");
        MakeBlock(v.P0, Header(12, 6), Bytes({10, 100, 200, 50, 20, 10}));
        MakeBlock(v.P2, Header(12, 6), Bytes({90, 80, 70, 60, 50, 40}));
        v.valid = true;
        echo.CreateVelmoraText();
        echo.ExtractRawAndTvt();
        // A failure here ends only this helper; the calling test goes on.
        ASSERT_TRUE(echo.raw.valid && echo.tvt.valid);
    }
    std::string path(const char* name) { return dir.file(name); }
};

} // namespace

TEST_F(EchoSuiteTest, SaveAndLoadTheTrio) {
    // Nothing valid yet: refused, no dialog.
    suite->mnuSvVelmora_Click();
    EXPECT_EQ(ui.shown.back().text, "There is no valid Echo Profile loaded!");
    EXPECT_TRUE(ui.fileRequests.empty());

    makeProfile();
    // The extension of the answer is replaced: tank.prf leads to tank.raw, tank.msc and tank.txt.
    ui.fileAnswers = {path("tank.prf")};
    suite->mnuSvVelmora_Click();
    EXPECT_EQ(ui.fileRequests.back().title, "Save Echo Profile...");
    EXPECT_EQ(messages.back(), "Saving Echo Profile to file...");
    for (const char* f : {"tank.raw", "tank.msc", "tank.txt"}) EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.file(f)))) << f;

    const TVelmoraFile saved = echo.cur_profile;
    echo.cur_profile = TVelmoraFile{};
    // Decoding the empty profile makes the decoded raw block invalid too, so the curve seen after
    // the load cannot be a leftover.
    echo.ExtractRawAndTvt();
    ui.fileAnswers = {path("tank.raw")};
    suite->mnuLdVelmora_Click();
    EXPECT_EQ(ui.fileRequests.back().title, "Open Echo Profile File");
    // The first message is still the one from the second save, which shows that the refused save
    // at the top posted no status.
    EXPECT_EQ(messages.front(), "Saving Echo Profile to file...");
    EXPECT_EQ(messages.back(), "Echo Profile file read successful.");
    EXPECT_EQ(echo.cur_profile.P0, saved.P0);
    ASSERT_TRUE(suite->verticalViewOpen());
    EXPECT_TRUE(st.window_flags[WF_VERT_ECHO]);
    // Called directly so that the chart is redrawn now, without waiting for the timer to fire.
    suite->vertical()->tmrRefresh_Timer();
    EXPECT_EQ(suite->vertical()->Strip1->plot().traces[1].points.size(), 6u);

    // Cancelled: nothing; a broken file: FAILED and no view touched.
    ui.fileAnswers = {std::nullopt};
    suite->mnuLdVelmora_Click();
    // The opening message stays the last one: a cancelled dialog adds neither success nor failure.
    EXPECT_EQ(messages.back(), "Reading Echo Profile from file...");
    QFile bad(QString::fromStdString(dir.file("bad.raw")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("xx");
    // Closing puts the two bytes into the file; until then they may sit in QFile's buffer, where
    // the load would not see them.
    bad.close();
    ui.fileAnswers = {path("bad.raw")};
    suite->mnuLdVelmora_Click();
    EXPECT_EQ(messages.back(), "Echo Profile file read FAILED!");

    // A folder that is not there: the save fails, says so, writes nothing.
    ui.fileAnswers = {path("no-such-folder/tank.raw")};
    suite->mnuSvVelmora_Click();
    EXPECT_EQ(messages.back(), "Echo Profile file save FAILED!");
    // rfind with position 0 tests for a prefix. The reason that follows is left open here.
    EXPECT_EQ(ui.shown.back().text.rfind("The Echo Profile could not be saved:\n", 0), 0u) << ui.shown.back().text;
    EXPECT_EQ(ui.shown.back().title, "Kavelin Plus");
    EXPECT_FALSE(std::filesystem::exists(path("no-such-folder")));

    // Saved over an older trio whose .msc does not fit: the box says so and
    // that nothing was changed; the older trio is as it was.
    auto readAll = [](const std::string& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // f + 4 skips the four letters of "tank" and leaves the extension, so tank.raw is copied to
    // old.raw.
    for (const char* f : {"tank.raw", "tank.msc", "tank.txt"})
        std::filesystem::copy_file(path(f), path((std::string("old") + (f + 4)).c_str()));
    const std::string oldRaw = readAll(path("old.raw")), oldMsc = readAll(path("old.msc")),
                      oldTxt = readAll(path("old.txt"));
    // The first data byte goes from 10 to 95, so the new .raw would differ from old.raw. Without a
    // difference the comparison below would pass even if the file had been replaced.
    echo.cur_profile.P0.data[0] ^= 0x55;  // another profile
    {
        kv::FileOps full;
        // Lets writes through except those for the .msc. The hook gets only a descriptor, so the
        // link under /proc/self/fd supplies the file name. The bytes go to a file whose name
        // begins with .old.msc. and not to old.msc itself, yet the box must name old.msc.
        full.write = [](int fd, const void* data, std::size_t size) -> long {
            std::error_code ec;
            const auto file = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
            if (file.filename().string().rfind(".old.msc.", 0) == 0) {
                // write reports a failure by returning -1 with errno set; ENOSPC is what turns
                // into "No space left on device" in the box.
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        };
        // The braces limit the override to this one save.
        kv::FileOpsOverride fail(full);
        ui.fileAnswers = {path("old.raw")};
        suite->mnuSvVelmora_Click();
    }
    EXPECT_EQ(messages.back(), "Echo Profile file save FAILED!");
    EXPECT_EQ(ui.shown.back().text, "The Echo Profile could not be saved:\n" + path("old.msc") +
                                        ": No space left on device\nNo file was changed.");
    // All three files are compared, because a failure on the .msc must also keep the .raw and the
    // .txt from being replaced.
    EXPECT_EQ(readAll(path("old.raw")), oldRaw);
    EXPECT_EQ(readAll(path("old.msc")), oldMsc);
    EXPECT_EQ(readAll(path("old.txt")), oldTxt);
}

TEST_F(EchoSuiteTest, ViewsOpenCloseAndRedraw) {
    makeProfile();
    suite->measure();  // loads the vertical view; off-line nothing is sent
    ASSERT_TRUE(suite->verticalViewOpen());
    suite->showHorizontalView();
    ASSERT_TRUE(suite->horizontalViewOpen());
    EXPECT_TRUE(st.window_flags[WF_HORIZ_ECHO]);
    // One call redraws both open views, and the six points in each are the six data bytes of P0.
    suite->updateGraphs();
    EXPECT_EQ(suite->vertical()->Strip1->plot().traces[1].points.size(), 6u);
    EXPECT_EQ(suite->horizontal()->Strip1->chart().traces[1].points.size(), 6u);

    // One call reaches both views: the vertical chart's lower limit is then -10 and the horizontal
    // chart's upper limit 100, which is 200 * 0.5.
    echo.SetProfileAmplitudeRange(0, 0.5, 0, 200);
    EXPECT_EQ(suite->vertical()->Strip1->amplitudeLower(), -10);
    EXPECT_EQ(suite->horizontal()->Strip1->amplitudeUpper(), 100);

    suite->setModeGauge(kGaugeGreen, "");
    EXPECT_EQ(suite->vertical()->LGmaOut->model().indicatorColour, kGaugeGreen);
    suite->showGaugeOffline();
    EXPECT_EQ(suite->vertical()->LGmaOut->model().caption, " (off-line)");
    suite->setTimedMeasureEnabled(true);
    EXPECT_TRUE(suite->vertical()->chkTimed->isEnabled());

    // Printed on a page of its own (3 x 2 inches, half an inch in): the
    // trace lies inside that rectangle of the rasterised page.
    const QString pdf = QString::fromStdString(path("chart.pdf"));
    {
        // The braces destroy the job and then the writer before the file is read back. With
        // margins of 0 the half inch counts from the edge of the paper, which puts the chart at
        // pixel 50 at 100 dpi.
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        PrintJob job(writer);
        ASSERT_TRUE(job.isActive());
        suite->printHorizontalChart(job, QRectF(0.5, 0.5, 3, 2));
        ASSERT_TRUE(job.finish());
    }
    QString error;
    const QImage whole = kvtest::RasterisePdfPage(pdf, 1, 100, &error);
    ASSERT_FALSE(whole.isNull()) << error.toStdString();
    const QImage page = whole.copy(50, 50, 300, 200);  // the chart's 3 x 2 inches at 100 dpi
    int navy = 0, outside = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QColor c = whole.pixelColor(x, y);
            // The allowed area is the chart's 300 x 200 pixels at 50, 50, grown by one pixel on
            // each side.
            if (c != Qt::white && !QRect(49, 49, 302, 202).contains(x, y)) ++outside;  // a pixel of smoothing
        }
    EXPECT_EQ(outside, 0) << "nothing printed beyond the chart's rectangle";
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Adds 1 for a pixel whose blue exceeds both red and green by more than 40. Black,
            // grey and white have equal channels and are not counted, so axes and text in those
            // colours cannot pass for the trace.
            navy += c.blue() > c.red() + 40 && c.blue() > c.green() + 40;  // the echo's trace
        }
    EXPECT_GT(navy, 20);

    suite->unloadHorizontalView();
    EXPECT_FALSE(suite->horizontalViewOpen());
    EXPECT_FALSE(st.window_flags[WF_HORIZ_ECHO]);
    suite->mnuVelmora_Click();  // a fresh view
    EXPECT_TRUE(st.window_flags[WF_VERT_ECHO]);
    // Closed by the user: no longer open, a new one at the next command.
    suite->vertical()->close();
    EXPECT_FALSE(suite->verticalViewOpen());
    suite->showVerticalView();
    EXPECT_TRUE(suite->verticalViewOpen());
    suite->unloadVerticalView();
    EXPECT_FALSE(suite->verticalViewOpen());
    EXPECT_FALSE(st.window_flags[WF_VERT_ECHO]);
}

// Every damaged trio loaded after a good profile is refused as a whole: the
// status says FAILED, the profile, its decoded blocks, the user information
// and both charts stay as they were, and a save straight after writes the
// good profile's trio byte for byte.
TEST_F(EchoSuiteTest, DamagedTrioAfterAGoodOneChangesNothing) {
    makeProfile();
    // Set to something other than the default, so that a load which resets the user information
    // before it fails would be noticed.
    echo.user_info.Personnel = "ann";
    ui.fileAnswers = {path("good.raw")};
    suite->mnuSvVelmora_Click();
    const Trio good = ReadTrio(path("good"));
    ASSERT_TRUE(good.raw && good.msc && good.txt);
    // 12 header bytes and 6 data bytes; the offsets in DamagedTrios count on this size.
    ASSERT_EQ(good.raw->size(), 18u);
    ui.fileAnswers = {path("good.raw")};
    // The good trio is loaded before the snapshots are taken, so they show the state a successful
    // load leaves, with the vertical view open.
    suite->mnuLdVelmora_Click();
    ASSERT_EQ(messages.back(), "Echo Profile file read successful.");
    suite->showHorizontalView();
    suite->updateGraphs();

    // Profile and user information are copied by value. References would follow the live objects,
    // and the comparisons in the loop could not fail.
    const TVelmoraFile profile = echo.cur_profile;
    const USERINFO info = echo.user_info;
    const std::string raw = Shown(echo.raw), tvt = Shown(echo.tvt), pecho = Shown(echo.pecho);
    const std::string vertical = Traces(suite->vertical()->Strip1->plot().traces);
    const std::string horizontal = Traces(suite->horizontal()->Strip1->chart().traces);
    const auto amplitude = std::pair(suite->horizontal()->Strip1->amplitudeLower(),
                                     suite->horizontal()->Strip1->amplitudeUpper());
    // Makes sure that the snapshot holds a drawn curve, since two empty charts would compare equal
    // as well.
    ASSERT_NE(horizontal.find(" 100"), std::string::npos);

    for (const Damage& d : DamagedTrios()) {
        SCOPED_TRACE(d.what);
        // A new copy for each case, so that the damages do not add up.
        Trio damaged = good;
        d.apply(damaged);
        WriteTrio(path("damaged"), damaged);
        ui.shown.clear();
        ui.fileAnswers = {path("damaged.raw")};
        suite->mnuLdVelmora_Click();
        // The save at the end of each pass posts a status of its own, so this text comes from the
        // present load and not from the previous one.
        EXPECT_EQ(messages.back(), "Echo Profile file read FAILED!");
        EXPECT_EQ(echo.cur_profile, profile);
        EXPECT_EQ(echo.user_info, info);
        EXPECT_EQ(Shown(echo.raw), raw);
        EXPECT_EQ(Shown(echo.tvt), tvt);
        EXPECT_EQ(Shown(echo.pecho), pecho);
        EXPECT_EQ(Traces(suite->vertical()->Strip1->plot().traces), vertical);
        EXPECT_EQ(Traces(suite->horizontal()->Strip1->chart().traces), horizontal);
        EXPECT_EQ(std::pair(suite->horizontal()->Strip1->amplitudeLower(),
                            suite->horizontal()->Strip1->amplitudeUpper()),
                  amplitude);
        // In this list only a missing .txt brings up a box; the other damages are told by the
        // status alone.
        if (!damaged.txt) {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].text, kTxtMissing);
            EXPECT_EQ(ui.shown[0].title, "Kavelin Plus");
        } else {
            EXPECT_TRUE(ui.shown.empty());
        }

        ui.fileAnswers = {path("after.raw")};
        suite->mnuSvVelmora_Click();
        // Saving again would reveal a changed profile even where the charts look the same. The
        // optionals are equal only if both files exist with the same bytes.
        const Trio after = ReadTrio(path("after"));
        EXPECT_EQ(after.raw, good.raw);
        EXPECT_EQ(after.msc, good.msc);
        EXPECT_EQ(after.txt, good.txt);
    }
}

// With no profile loaded, a damaged trio leaves none loaded: the save is
// refused with the message and writes nothing.
TEST_F(EchoSuiteTest, DamagedTrioWithNoProfileLeavesNothingToSave) {
    makeProfile();
    ui.fileAnswers = {path("good.raw")};
    suite->mnuSvVelmora_Click();
    const Trio good = ReadTrio(path("good"));
    echo.cur_profile = TVelmoraFile{};
    // From here on there is neither a profile nor a valid decoded block; the good trio is already
    // in memory.
    echo.ExtractRawAndTvt();
    ASSERT_FALSE(echo.raw.valid);

    for (const Damage& d : DamagedTrios()) {
        SCOPED_TRACE(d.what);
        Trio damaged = good;
        d.apply(damaged);
        WriteTrio(path("damaged"), damaged);
        ui.shown.clear();
        // Cleared so that the count below covers this pass only: one dialog from the load and none
        // from the refused save.
        ui.fileRequests.clear();
        ui.fileAnswers = {path("damaged.raw")};
        suite->mnuLdVelmora_Click();
        EXPECT_EQ(messages.back(), "Echo Profile file read FAILED!");
        EXPECT_FALSE(echo.raw.valid);
        // A successful load opens the vertical view; a failed one must not.
        EXPECT_FALSE(suite->verticalViewOpen());

        // Drops the box that the missing .txt case brings up during the load, so that only the one
        // from the save is counted.
        ui.shown.clear();
        // An answer is ready, but the refusal must come before any dialog. It stays unused, and
        // the next pass replaces it.
        ui.fileAnswers = {path("after.raw")};
        suite->mnuSvVelmora_Click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "There is no valid Echo Profile loaded!");
        EXPECT_EQ(ui.shown[0].title, "Kavelin Plus");
        EXPECT_EQ(ui.fileRequests.size(), 1u) << "only the load's dialog";
        for (const char* f : {"after.raw", "after.msc", "after.txt"})
            EXPECT_FALSE(std::filesystem::exists(path(f))) << f;
    }
}
