// The pictures and labels of the editor's pages as the user sees them,
// offscreen: sections that leave keys out take them from the section
// before, a picture that cannot be loaded and a colour that is not a
// number reach the error reporter, and a start from the cache gives the
// same pages.
#include <QtTest>

#include <QLabel>
#include <QTabBar>

#include <filesystem>
#include <memory>

#include "DefinitionsTestSupport.h"
#include "ErrorReporter.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "Screenshots.h"
#include "TempFolder.h"
#include "UserInteraction.h"

using namespace kv;
using namespace kv::editor;
namespace fs = std::filesystem;

namespace {

struct Editor {
    Definitions defs;
    EditorFlags flags;
    RecordingEditorHost host;
    ScriptedUserInteraction ui;
    std::unique_ptr<frmParams> w;

    explicit Editor(const fs::path& dir) {
        defs.decsep.win_dec_separator = ".";
        frmParams::Context ctx{defs, flags, host, ui, "pics.cfg", "Pics", "pics.hlp", {}, {}, dir, nullptr};
        w = std::make_unique<frmParams>(std::move(ctx));
    }
    QWidget* page(const char* name) const { return w->pages().frame(getframebyname(name, defs.fm)); }
};

} // namespace

class EditorPicturesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<kvtest::TempFolder> tmp_;
    fs::path dir_;

    // What the user sees of the pictures and labels, whatever the source.
    void checkPages(Editor& e) {
        QCOMPARE(int(e.w->pictures().pbPicture().size()), 4);
        QLabel* tank = e.w->pictures().pbPicture()[1];
        QLabel* vessel = e.w->pictures().pbPicture()[2];
        QVERIFY(tank && vessel);
        QCOMPARE(tank->parentWidget(), e.page("Basic Setup"));
        QCOMPARE(tank->pos(), QPoint(410, 227));
        // pict2 names no left edge: it stands at pict1's.
        QCOMPARE(vessel->parentWidget(), e.page("Test"));
        QCOMPARE(vessel->pos(), QPoint(410, 20));
        QVERIFY(!e.w->pictures().pbPicture()[3]);  // its file is missing

        QCOMPARE(int(e.w->pictures().lbLabel().size()), 5);
        QLabel* first = e.w->pictures().lbLabel()[1];
        QLabel* third = e.w->pictures().lbLabel()[3];
        QLabel* fourth = e.w->pictures().lbLabel()[4];
        QVERIFY(first && third && fourth);
        // label3 gives only its page, text and top: the rest comes from label2,
        // which took what it lacks from label1.
        QCOMPARE(third->parentWidget(), e.page("Test"));
        QCOMPARE(third->text(), QStringLiteral("Third"));
        QCOMPARE(third->pos(), QPoint(8, 60));
        QCOMPARE(third->width(), 133);
        // At least the inherited 300 twips high, and as high as its text needs.
        QVERIFY(third->height() >= 20);
        QVERIFY(third->height() >= third->heightForWidth(133));
        QCOMPARE(third->font().pointSize(), 12);
        QCOMPARE(third->font().pointSize(), first->font().pointSize());
        QCOMPARE(third->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QVERIFY(third->isVisibleTo(e.page("Test")));
        // label4's colour is no number: the text keeps the default colour.
        QCOMPARE(fourth->text(), QStringLiteral("Fourth"));
        QCOMPARE(fourth->palette().color(QPalette::WindowText),
                 e.page("Test")->palette().color(QPalette::WindowText));
    }

private slots:
    void init() {
        tmp_ = std::make_unique<kvtest::TempFolder>();
        dir_ = tmp_->path();
        for (const char* f : {"tank.bmp", "vessel.bmp"}) fs::copy_file(kvtest::dataDir() / f, dir_ / f);
        kvtest::writeScript((dir_ / "pics.cfg").string(),
                    {"[Info]", "product_name=Pics", "nr_of_frames=2", "nr_of_params=1", "nr_of_pictures=3",
                     "nr_of_labels=4", "[Frames]", "frm1=Basic Setup", "frm2=Test", "[Params]", "prm1=P001",
                     "[P001]", "type=1", "nr_of_points=1", "nr_of_marks=1", "left=120", "top=240",
                     "description=Operation", "tabname=Basic Setup",
                     "[pict1]", "frame_name=Basic Setup", "picture_file=tank.bmp", "left=6150", "top=3400",
                     "width=1500", "height=2100",
                     "[pict2]", "frame_name=Test", "picture_file=vessel.bmp", "top=300",
                     "[pict3]", "picture_file=missing.bmp",
                     "[label1]", "frame_name=Basic Setup", "text=First", "font=Arial", "colour=&H800000",
                     "left=120", "top=4000", "width=3000", "height=300", "size=12",
                     "[label2]", "frame_name=Test", "text=Second", "colour=255", "width=2000",
                     "[label3]", "frame_name=Test", "text=Third", "top=900",
                     "[label4]", "text=Fourth", "colour=red", "top=1400"});
        // The cache counts as newer only in a later second than the script.
        fs::last_write_time(dir_ / "pics.cfg", fs::file_time_type::clock::now() - std::chrono::seconds(30));
    }

    void cleanup() { tmp_.reset(); }

    void inheritedKeysAndReportedFaultsFromScriptAndCache() {
        for (const bool fromCache : {false, true}) {
            Editor e(dir_);
            ErrorReporter::clearHistory();
            ErrorReporter::setUserInteraction(&e.ui);
            QVERIFY(e.w->load());
            ErrorReporter::setUserInteraction(nullptr);
            QCOMPARE(int(e.w->loadedFrom()), int(fromCache ? frmParams::Source::Cache : frmParams::Source::Script));
            checkPages(e);
            // The two faults reached the error reporter, each in its own box.
            const std::string where = fromCache ? "modQzAdditions" : "frmParams";
            QCOMPARE(e.ui.shown.size(), std::size_t(2));
            for (const auto& box : e.ui.shown) QCOMPARE(box.title, std::string("Error"));
            QVERIFY(e.ui.shown[0].text.find(where + " (Sub " + (fromCache ? "BIN" : "") + "DisplayPictures)") !=
                    std::string::npos);
            QVERIFY(e.ui.shown[0].text.find("missing.bmp") != std::string::npos);
            QVERIFY(e.ui.shown[1].text.find("DisplayLabels") != std::string::npos);
            QVERIFY(e.ui.shown[1].text.find("\"red\" is not a number") != std::string::npos);

            // A picture of the page to look at after the run.
            e.w->resize(800, 600);
            e.w->show();
            e.w->tabProps()->setCurrentIndex(1);
            QApplication::processEvents();
            QVERIFY(e.page("Test")->isVisible());
            e.w->grab().save(kvtest::screenshotPath(fromCache ? QStringLiteral("test-page-from-cache.png")
                                                              : QStringLiteral("test-page-from-script.png")));
        }
    }
};

QTEST_MAIN(EditorPicturesTest)
#include "editor_pictures_test.moc"
