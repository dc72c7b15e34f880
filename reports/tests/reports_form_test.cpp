// The window: controls and texts, start-up paths, the apostrophe filter,
// the point filter, report runs and failures, the closing steps.
#include "DbfFixtures.h"
#include "PdfPages.h"
#include "views/ReportPreviewDialog.h"
#include "TempFolder.h"
#include "UserInteraction.h"
#include "views/ReportsWindow.h"
#include "ReportsIni.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>

using namespace kv::rpt;
using namespace kv::rpt::test;

namespace {

// Fixture for the tests of the form. Each test gets its own folder, a scripted user interaction in
// place of real message boxes and file dialogs, and a fresh form that works on that folder. What
// the form does is then read from three places: ui for the messages, shown for the rendered
// reports, and the folder for the files written or deleted. A test normally writes its tables
// first and calls load after that, because loading decides from the tables present whether the
// form starts and which reports it offers.
class ReportsWindow : public ::testing::Test {
protected:
    // The templates must lie in the folder before a report runs. The previewer hands each rendered
    // report to the test, which can then check its rows without a preview window.
    void SetUp() override {
        CopyTemplates(dir);
        form = std::make_unique<frmReports>(dir, "KV_RPT", ui);
        form->setPreviewer([this](const RenderedReport& r) { shown.push_back(r); });
    }
    // The form goes first, while the members its previewer refers to still exist. Left to the
    // destructor, shown would be destroyed before the form, since members die in reverse order of
    // declaration.
    void TearDown() override {
        form.reset();
    }
    // Finds a control by its Qt object name, so these names must stay as they are in the form. An
    // unknown name fails the test and gives null; a fatal ASSERT is not possible here because it
    // needs a function returning void.
    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Loads as the only running instance: the callback answers true. The test for a second
    // instance calls FormLoad itself with a callback that answers false.
    frmReports::LoadResult load(const std::vector<std::string>& args) {
        return form->FormLoad(args, [] { return true; });
    }
    // The file names in the folder without the report templates, as a sorted set that can be
    // compared whole. A test thus notices a leftover or missing file it did not think of by name.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() != ".rpt") out.insert(e.path().filename().string());
        return out;
    }
    bool enabled(ReportKind k) const { return form->reportButton(k)->isEnabled(); }

    // Must be declared before dir, which is initialised from it.
    kvtest::TempFolder folder;
    std::filesystem::path dir = folder.path();
    kv::ScriptedUserInteraction ui;
    std::unique_ptr<frmReports> form;
    std::vector<RenderedReport> shown;
    // The blank at the end of the first two arguments is part of the value: the parameter file
    // name is expected as "Unavailable " with its blank.
    const std::vector<std::string> mainProgramArgs = {"-dUnavailable ", "-nUnavailable ", "-iSabrevane 200"};
};

} // namespace

// Runs without load, so it checks the state the constructor alone leaves behind.
TEST_F(ReportsWindow, ControlsCarryTheirTexts) {
    EXPECT_EQ(form->windowTitle(), "Kavelin Plus Parameter Reports");
    struct ButtonCase {
        const char* name;
        const char* text;
        const char* tip;
    };
    for (const auto& c : std::vector<ButtonCase>{
             {"CommandMemory", "Memory", "View/print report of Memory parameters"},
             {"CommandFile", "File", "View/print report of requested file parameters"},
             {"CommandFactory", "Factory", "View/print report of Factory parameters"},
             {"CommandMemoryToFile", "Memory-File", "View/print report of Memory & File differences"},
             {"CommandMemoryToFactory", "Memory-Factory", "View/print report of Memory & Factory differences"},
             {"cmdExit", "Exit", "Exit Kavelin Plus reporting"}}) {
        SCOPED_TRACE(c.name);
        auto* b = child<QPushButton>(c.name);
        EXPECT_EQ(b->text(), c.text);
        EXPECT_EQ(b->toolTip(), c.tip);
    }
    EXPECT_EQ(child<QGroupBox>("Frame1")->title(), "View Parameters");
    EXPECT_EQ(child<QGroupBox>("Frame2")->title(), "Compare Parameters");
    EXPECT_EQ(child<QGroupBox>("Frame3")->title(), "Report Options");
    auto* param = child<QRadioButton>("optOrderParam");
    EXPECT_EQ(param->text(), "Order by parameter number");
    EXPECT_EQ(param->toolTip(), "Select report sort order");
    EXPECT_TRUE(param->isChecked());
    EXPECT_EQ(child<QRadioButton>("optOrderPoint")->text(), "Order by point number");
    auto* chk = child<QCheckBox>("chkOnePointOnly");
    EXPECT_EQ(chk->text(), "Only show parameters for Point :");
    EXPECT_FALSE(chk->isChecked());
    auto* cmb = child<QComboBox>("cmbPoint");
    EXPECT_EQ(cmb->currentText(), "1");
    // The list offers 1 to 10 only, index 9 being the last entry. Higher points up to 32 can still
    // be typed, as the box is editable.
    EXPECT_EQ(cmb->count(), 10);
    EXPECT_EQ(cmb->itemText(9), "10");
    EXPECT_EQ(cmb->toolTip(), "Some instruments may support fewer points");
    EXPECT_FALSE(cmb->isEnabled());
    for (const char* box : {"txtcompany", "txtplant", "txtinstrument", "txtTag"})
        EXPECT_EQ(child<QLineEdit>(box)->toolTip(), "For report title") << box;
    // The check box enables the point list and disables it again.
    chk->setChecked(true);
    EXPECT_TRUE(cmb->isEnabled());
    chk->setChecked(false);
    EXPECT_FALSE(cmb->isEnabled());
}

// A missing optional table is no error: no message appears, and just the two reports that need the
// file set are disabled.
TEST_F(ReportsWindow, StartsAndEnablesReportsByTables) {
    WriteSampleTables(dir, true, false);
    // The ini file supplies both titles, but the instrument also comes as an argument, and the
    // argument wins: "Old" gives way to "Sabrevane 200", while the company stays "From Ini".
    kvtest::writeBytes(dir / "KV_RPT.ini", "[UserInfo]\r\ncompany=From Ini\r\ninstrument=Old\r\n");
    ASSERT_EQ(load(mainProgramArgs), frmReports::LoadResult::Show);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(form->paramFileName(), "Unavailable ");
    EXPECT_EQ(form->helpFile(), dir / ".." / "kv.hlp");
    EXPECT_EQ(child<QLineEdit>("txtcompany")->text(), "From Ini");
    EXPECT_EQ(child<QLineEdit>("txtinstrument")->text(), "Sabrevane 200");
    EXPECT_TRUE(enabled(ReportKind::Memory));
    EXPECT_TRUE(enabled(ReportKind::Factory));
    EXPECT_TRUE(enabled(ReportKind::MemoryToFactory));
    EXPECT_FALSE(enabled(ReportKind::File));
    EXPECT_FALSE(enabled(ReportKind::MemoryToFile));
    EXPECT_TRUE(std::filesystem::exists(dir / "rprt.mdb"));
}

// A table whose header promises more records than the file holds (here
// 0x7FFFFFFF and 0x16000011 records in a file of a few hundred bytes; and
// 0x80000002, whose top bit the table library drops) is damage: the
// database-failure message and the normal closing, nothing sized from the
// count.
TEST_F(ReportsWindow, RecordCountBeyondTheFileIsADamagedTable) {
    for (const std::uint32_t count : {0x7FFFFFFFu, 0x16000011u, 1000u, 0x80000002u}) {
        SCOPED_TRACE(count);
        ui.shown.clear();
        // The closing steps of the previous pass have deleted the tables, so each pass writes them
        // anew. It also needs a new form below, since a form runs its closing steps only once.
        WriteSampleTables(dir);
        {
            // Opened for reading and writing so that the rest of the table is kept. The inner
            // block closes the stream, which puts the bytes on disk before the form reads them.
            std::fstream f(dir / "memory.dbf", std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(4);
            // The count sits at offset 4 of the header, lowest byte first: 1000 is 0x3E8 and is
            // written as E8 03 00 00.
            const char bytes[4] = {char(count & 0xFF), char((count >> 8) & 0xFF), char((count >> 16) & 0xFF),
                                   char(count >> 24)};
            f.write(bytes, 4);
        }
        form = std::make_unique<frmReports>(dir, "KV_RPT", ui);
        ASSERT_EQ(load({"-x "}), frmReports::LoadResult::Quit);
        ASSERT_EQ(ui.shown.size(), 1u);
        // A search from position 0 that must return 0 tests how the text begins; the number of
        // records the file really holds is left open. The count must appear as an unsigned whole:
        // 0x80000002 is told as 2147483650, not as 2.
        EXPECT_EQ(ui.shown[0].text.rfind("The report database could not be built:\nmemory.dbf is damaged: its header "
                                         "promises " + std::to_string(count) + " records, the file holds ", 0),
                  0u)
            << ui.shown[0].text;
        EXPECT_FALSE(std::filesystem::exists(dir / "memory.dbf")) << "the closing steps ran";
    }
}

// A damaged optional table: the message names it, its two reports are
// disabled, the memory report still runs and prints.
TEST_F(ReportsWindow, DamagedFactoryTableLeavesTheOtherReports) {
    WriteSampleTables(dir);
    kvtest::writeBytes(dir / "facset.dbf", "this is no dBASE table");
    ASSERT_EQ(load(mainProgramArgs), frmReports::LoadResult::Show);
    ASSERT_EQ(ui.shown.size(), 1u);
    // The text has three parts: the table left out, the reader's own error, and the reports lost
    // with it.
    EXPECT_EQ(ui.shown[0].text, "The table facset.dbf cannot be read and is left out:\n"
                                "facset.dbf cannot be opened as a dBASE table\n"
                                "The reports \"Factory\" and \"Memory-Factory\" are not available.");
    EXPECT_EQ(ui.shown[0].title, "Kavelin Plus Reports");
    EXPECT_FALSE(enabled(ReportKind::Factory));
    EXPECT_FALSE(enabled(ReportKind::MemoryToFactory));
    EXPECT_TRUE(enabled(ReportKind::Memory));
    EXPECT_TRUE(enabled(ReportKind::File));
    EXPECT_TRUE(enabled(ReportKind::MemoryToFile));
    form->reportButton(ReportKind::Memory)->click();
    ASSERT_EQ(shown.size(), 1u);
    // The sample memory table has eight records; E001 is not listed in reports, which leaves
    // seven.
    EXPECT_EQ(shown[0].rows.size(), 7u);
    const QString pdf = QString::fromStdString((dir / "memory.pdf").string());
    QString error;
    ASSERT_TRUE(WriteReportPdf(shown[0], pdf, &error)) << error.toStdString();
    EXPECT_TRUE(kvtest::PdfText(pdf).contains("P006"));
}

// A damaged required table: the database message and the normal closing.
TEST_F(ReportsWindow, DamagedMemoryTableEndsWithTheNormalClosing) {
    WriteSampleTables(dir);
    kvtest::writeBytes(dir / "memory.dbf", "this is no dBASE table");
    ASSERT_EQ(load(mainProgramArgs), frmReports::LoadResult::Quit);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "The report database could not be built:\nmemory.dbf cannot be opened as a dBASE table");
    EXPECT_EQ(ui.shown[0].title, "Kavelin Plus Reports");
    // No one closed the form here: the load itself ran the closing steps before it returned Quit.
    EXPECT_TRUE(form->closingDone());
    for (const char* f : {"rprt.mdb", "facset.dbf", "file.dbf", "memory.dbf", "options.dbf", "prmdesc.dbf"})
        EXPECT_FALSE(std::filesystem::exists(dir / f)) << f;
}

TEST_F(ReportsWindow, WithoutNameOrDateItEndsTouchingNothing) {
    WriteSampleTables(dir);
    const auto before = files();
    // The blank matters: "-x " starts the form in other tests, while "-x" without it is refused
    // like a call with no name or date.
    EXPECT_EQ(load({"-x"}), frmReports::LoadResult::Quit);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "PALVEX REPORTS can be started only from PALVEX !");
    EXPECT_EQ(ui.shown[0].title, "Kavelin Plus Reports");
    // Closing after a refused start must not run the closing steps, which would delete the tables.
    form->close();
    EXPECT_FALSE(form->closingDone());
    EXPECT_EQ(files(), before);
}

TEST_F(ReportsWindow, SecondInstanceEndsTouchingNothing) {
    WriteSampleTables(dir);
    const auto before = files();
    // A second instance ends without a message, and it must leave alone the tables the first one
    // may be using.
    EXPECT_EQ(form->FormLoad(mainProgramArgs, [] { return false; }), frmReports::LoadResult::Quit);
    EXPECT_TRUE(ui.shown.empty());
    form->close();
    EXPECT_EQ(files(), before);
}

TEST_F(ReportsWindow, MissingTablesEndWithTheNormalClosing) {
    WriteSampleTables(dir);
    std::filesystem::remove(dir / "options.dbf");
    EXPECT_EQ(load({"-x ", "-cCo"}), frmReports::LoadResult::Quit);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Values for report generation are missing, PALVEX_REP will quit now");
    EXPECT_TRUE(form->closingDone());
    // No ini file existed before, so the closing steps created it. The titles are saved even
    // though the form was never shown, here the company from "-cCo".
    EXPECT_EQ(files(), (std::set<std::string>{"KV_RPT.ini"}));
    std::string company;
    EXPECT_EQ(ReadIniKey(dir / "KV_RPT.ini", "UserInfo", "company", company), 1);
    EXPECT_EQ(company, "Co");
}

TEST_F(ReportsWindow, SinglePointModelDisablesPointChoices) {
    WriteSampleTables(dir);
    std::vector<std::string> args = mainProgramArgs;
    // With one point there is nothing to sort or filter by, so both point controls are disabled
    // and the order by parameter stays selected.
    args.push_back("-z1");
    ASSERT_EQ(load(args), frmReports::LoadResult::Show);
    EXPECT_FALSE(child<QRadioButton>("optOrderPoint")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("chkOnePointOnly")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>("optOrderParam")->isChecked());
}

TEST_F(ReportsWindow, ApostropheIsRefusedWhenTyped) {
    auto* box = child<QLineEdit>("txtplant");
    // Sends real key events, one per character, so the filter sees each key. Only the apostrophe
    // is dropped, with one beep and one message, and the letters after it still arrive.
    QTest::keyClicks(box, "O'Hara");
    EXPECT_EQ(box->text(), "OHara");
    EXPECT_EQ(ui.beeps, 1);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Sorry, that character is not allowed.");
    EXPECT_EQ(ui.shown[0].title, "Kavelin Plus Reports");
}

TEST_F(ReportsWindow, ReportsFollowTheOptionsOfTheMoment) {
    WriteSampleTables(dir);
    ASSERT_EQ(load({"-x "}), frmReports::LoadResult::Show);
    // The leading blanks are there on purpose: the report receives "Acme" without them.
    child<QLineEdit>("txtcompany")->setText("  Acme");
    form->reportButton(ReportKind::Memory)->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(form->lastRequest().sort, SortOrder::Parameter);
    EXPECT_FALSE(form->lastRequest().point);
    EXPECT_EQ(form->lastRequest().fields.at("filename"), "Debug mode");
    EXPECT_EQ(form->lastRequest().fields.at("company"), "Acme");
    EXPECT_EQ(shown[0].rows.size(), 7u);

    // The options change after loading, with no second load: each click reads the controls anew.
    child<QRadioButton>("optOrderPoint")->setChecked(true);
    child<QCheckBox>("chkOnePointOnly")->setChecked(true);
    child<QComboBox>("cmbPoint")->setEditText("2");
    form->reportButton(ReportKind::Factory)->click();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(form->lastRequest().sort, SortOrder::Point);
    EXPECT_EQ(form->lastRequest().point, 2);
    EXPECT_EQ(form->lastRequest().templatePath, dir / "palvexfac.rpt");
    // The sample factory set lists five values, two of them for point 2.
    ASSERT_EQ(shown[1].rows.size(), 2u);
    EXPECT_EQ(shown[1].rows[0][2], "2");

    // A typed point outside 1..32 (or not a number) runs nothing.
    for (const char* bad : {"0", "33", "2 OR 1=1", ""}) {
        SCOPED_TRACE(bad);
        ui.shown.clear();
        child<QComboBox>("cmbPoint")->setEditText(bad);
        form->reportButton(ReportKind::Memory)->click();
        EXPECT_EQ(shown.size(), 2u);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "Please enter a point number from 1 to 32.");
    }
}

TEST_F(ReportsWindow, FailedRunIsReportedOnEveryButton) {
    WriteSampleTables(dir);
    ASSERT_EQ(load({"-x "}), frmReports::LoadResult::Show);
    // Removed only after loading, so the start succeeds and the failure comes from the run itself.
    for (const auto& info : ReportInfos()) std::filesystem::remove(dir / info.templateFile);
    for (const auto& info : ReportInfos()) {
        SCOPED_TRACE(info.caption);
        ui.shown.clear();
        // Called directly for each kind, so that the result does not depend on the state of a
        // button.
        form->runReport(info.kind);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text.rfind("Crystal Reports Error #1\n", 0), 0u) << ui.shown[0].text;
        EXPECT_EQ(ui.shown[0].title, "Kavelin Plus Reports");
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(ReportsWindow, ClosingSavesTitlesAndDeletesFilesOnce) {
    WriteSampleTables(dir);
    // A foreign section and a foreign file are put in place to show that closing changes only its
    // own: the section stays in the ini file, and unrelated.txt is not deleted.
    kvtest::writeBytes(dir / "KV_RPT.ini", "[Other]\r\nkeep=1\r\n");
    kvtest::writeBytes(dir / "unrelated.txt", "x");
    ASSERT_EQ(load(mainProgramArgs), frmReports::LoadResult::Show);
    child<QLineEdit>("txtTag")->setText("LT-101");
    form->show();
    form->close();
    EXPECT_TRUE(form->closingDone());
    EXPECT_EQ(files(), (std::set<std::string>{"KV_RPT.ini", "unrelated.txt"}));
    std::string tag, instrument;
    EXPECT_EQ(ReadIniKey(dir / "KV_RPT.ini", "UserInfo", "tag", tag), 1);
    EXPECT_EQ(tag, "LT-101");
    EXPECT_EQ(ReadIniKey(dir / "KV_RPT.ini", "UserInfo", "instrument", instrument), 1);
    EXPECT_EQ(instrument, "Sabrevane 200");
    std::string keep;
    EXPECT_EQ(ReadIniKey(dir / "KV_RPT.ini", "Other", "keep", keep), 1);
    // A second close does not write again.
    std::filesystem::remove(dir / "KV_RPT.ini");
    form->runClosingSteps();
    EXPECT_FALSE(std::filesystem::exists(dir / "KV_RPT.ini"));
}

TEST_F(ReportsWindow, PreviewPaginatesAndSavesPdf) {
    WriteSampleTables(dir);
    ASSERT_EQ(load({"-x "}), frmReports::LoadResult::Show);
    form->reportButton(ReportKind::MemoryToFactory)->click();
    ASSERT_EQ(shown.size(), 1u);
    ReportPreviewDialog preview(shown[0], "cfacmem.pdf", ui);
    preview.show();
    // Lays the pages out now, so that the page count can be read without waiting for the event
    // loop.
    preview.previewWidget()->updatePreview();
    EXPECT_GE(preview.previewWidget()->pageCount(), 1);
    // The scripted answer stands for the path a user would choose, so it must be queued before
    // saveAsPdf asks for it.
    ui.fileAnswers.push_back((dir / "out.pdf").string());
    preview.saveAsPdf();
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].initialName, "cfacmem.pdf");
    EXPECT_GT(std::filesystem::file_size(dir / "out.pdf"), 1000u);
    // This folder does not exist, so the PDF cannot be written there, and the user must be told.
    ui.fileAnswers.push_back((dir / "no-such-folder" / "out.pdf").string());
    preview.saveAsPdf();
    EXPECT_FALSE(ui.shown.empty());
}
