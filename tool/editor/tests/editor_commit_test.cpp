// Value entry and commit on the editor window, offscreen: the key filter on
// real key presses, Enter and Tab as commit triggers, the focus return while
// a request is in flight, the off-line checks and units change, the on-line
// commit with its refusals, and Find Parameter.
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "Windows1252.h"
#include "CommitTestSupport.h"
#include "views/FindParam.h"
#include "ParamCommit.h"
#include "views/EditorWindow.h"
#include "views/FocusAndKeys.h"
#include "views/GlobalIndexPanel.h"
#include "views/PageBuilder.h"
#include "views/PageControls.h"
#include "views/PicturesPanel.h"
#include "views/ValueDisplay.h"
#include "TempFolder.h"
#include "UserInteraction.h"

using namespace kv;
using namespace kv::editor;
using namespace kv::editor::test;
namespace fs = std::filesystem;

namespace {

struct Ed {
    Definitions defs;
    EditorFlags flags;
    RecordingEditorHost host;
    ScriptedUserInteraction ui;
    FakeEditorLink link;
    std::unique_ptr<frmParams> w;

    explicit Ed(const fs::path& dir, const char* sep = ".", const std::string& cfg = "model.cfg") {
        defs.decsep.win_dec_separator = sep;
        frmParams::Context ctx{defs, flags, host, ui, cfg, "Testmodel", "model.hlp", {}, {}, dir, nullptr,
                               &link, nullptr};
        w = std::make_unique<frmParams>(std::move(ctx));
        link.w = w.get();
        link.host = &host;
        QVERIFY(w->load());
        w->values().setCurUnits("m");
        activate();
    }
    int idx(const char* n) const { return getdynactlbyname(n, defs.dc); }
    const DynaControl& d(const char* n) const { return defs.dc[idx(n)]; }
    QLineEdit* box(const char* n) const { return w->controls().txtValue(d(n).txtValue); }
    QComboBox* list(const char* n) const { return w->controls().cmbValue(d(n).cmbValue); }
    std::string value(const char* n, int p = 1, int m = 1) const { return d(n).values.get(p, m); }
    // Shows the window active, so that focus events flow.
    void activate() {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void focus(QWidget* c) {
        c->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    // A user's pick in an option list that has the focus.
    void pick(const char* n, int position) {
        focus(list(n));
        list(n)->setCurrentIndex(position);
        emit list(n)->activated(position);
    }
};

} // namespace

class EditorCommitTest : public QObject {
    Q_OBJECT
    kvtest::TempFolder tmp_;
    fs::path dir_;

private slots:
    void initTestCase() {
        dir_ = tmp_.path();
        writeCommitModel(dir_);
    }

    void keyFilterOnTheBoxes() {
        Ed e(dir_);
        e.activate();
        QLineEdit* num = e.box("P030");  // format 7
        e.focus(num);
        QTest::keyClicks(num, "1a2");
        QCOMPARE(num->text(), QStringLiteral("12"));
        QVERIFY(e.host.sawStatus("Invalid entry - numbers only."));
        QApplication::clipboard()->setText(QStringLiteral("99"));
        const int beeps = e.ui.beeps;
        QTest::keyClick(num, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(num->text(), QStringLiteral("12"));
        QCOMPARE(e.ui.beeps, beeps + 1);
        QVERIFY(!num->acceptDrops());
        QCOMPARE(num->contextMenuPolicy(), Qt::NoContextMenu);

        QLineEdit* ptext = e.box("P050");  // format 8
        e.focus(ptext);
        QTest::keyClicks(ptext, "p1x");
        QCOMPARE(ptext->text(), QStringLiteral("P1"));
        QVERIFY(e.host.sawStatus("Invalid entry - numbers or 'P' only."));
        QLineEdit* words = e.box("P020");  // format 3
        e.focus(words);
        QTest::keyClicks(words, "op,");
        QCOMPARE(words->text(), QStringLiteral("oP"));
        // Leaving it would refuse "oP" and keep the focus there.
        words->setText("ON");

        // Read only: no key, no Delete, no paste changes it.
        e.defs.dc[e.idx("P040")].values.set(1, 1, "42");
        e.w->values().UpdateControl(e.idx("P040"), 0, 0);
        QLineEdit* ro = e.box("P040");
        e.focus(ro);
        ro->setCursorPosition(0);
        for (auto k : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_1, Qt::Key_Return}) QTest::keyClick(ro, k);
        QTest::keyClick(ro, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(ro->text(), QStringLiteral("42"));
        QVERIFY(ro->isReadOnly());
        QVERIFY(e.host.sawStatus("Data entry not allowed (read only parameter)."));
        QVERIFY(ro->hasFocus());  // Enter does not move on

        // Typing into an option list beeps and changes nothing.
        QComboBox* units = e.list("P005");
        e.focus(units);
        const int before = e.ui.beeps;
        QTest::keyClicks(QApplication::focusWidget(), "x");
        QCOMPARE(e.ui.beeps, before + 1);
    }

    // Ctrl+A selects the text, in every format, without a refusal; what is
    // typed next replaces it.
    void ctrlASelectsTheText() {
        Ed e(dir_);
        e.activate();
        e.defs.dc[e.idx("P040")].values.set(1, 1, "42");
        e.w->values().UpdateControl(e.idx("P040"), 0, 0);
        QLineEdit* num = e.box("P030");  // format 7
        e.focus(num);
        QTest::keyClicks(num, "12");
        for (const char* name : {"P030", "P040"}) {  // format 7, read only
            QLineEdit* box = e.box(name);
            e.focus(box);
            box->deselect();
            QVERIFY(!box->text().isEmpty());
            const std::size_t statuses = e.host.statusMessages.size();
            const int beeps = e.ui.beeps;
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QCOMPARE(box->selectedText(), box->text());
            QCOMPARE(e.ui.beeps, beeps);
            QCOMPARE(e.host.statusMessages.size(), statuses);
        }
        QCOMPARE(e.box("P040")->text(), QStringLiteral("42"));
        e.focus(num);
        QTest::keyClick(num, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(num, Qt::Key_7);
        QCOMPARE(num->text(), QStringLiteral("7"));
    }

    void enterAndTabAsCommitTriggers() {
        Ed e(dir_);
        e.host.isOnline = true;
        e.activate();
        QLineEdit* b = e.box("P007");
        e.focus(b);
        QTest::keyClicks(b, "12");
        QVERIFY(e.flags.edit_pending);
        QTest::keyClick(b, Qt::Key_Return);
        QVERIFY(!e.flags.edit_pending);
        QCoreApplication::processEvents();  // the queued Tab
        QCOMPARE(e.link.writes.size(), std::size_t(1));
        QCOMPARE(e.link.writes[0].value, std::string("12"));
        QVERIFY(!b->hasFocus());
        QCOMPARE(e.value("P007"), std::string("12"));

        // The same value retyped, then Enter: nothing is sent.
        e.focus(b);
        QTest::keyClick(b, Qt::Key_End);
        QTest::keyClick(b, Qt::Key_Backspace);
        QTest::keyClick(b, Qt::Key_2);
        QTest::keyClick(b, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(e.link.writes.size(), std::size_t(1));
        QVERIFY(!b->hasFocus());

        // Retyped, then Tab: committed, because a key was typed.
        e.focus(b);
        QTest::keyClick(b, Qt::Key_End);
        QTest::keyClick(b, Qt::Key_Backspace);
        QTest::keyClick(b, Qt::Key_2);
        QTest::keyClick(b, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(e.link.writes.size(), std::size_t(2));

        // Leaving with no key typed and the text unchanged: nothing.
        e.focus(b);
        e.focus(e.box("P006"));
        QCOMPARE(e.link.writes.size(), std::size_t(2));
        QCOMPARE(e.host.helpFile, std::string("model.hlp"));

        // Off-line, Enter stores the value once and moves on; the focus
        // selected the whole text, so the typed value replaced it.
        e.host.isOnline = false;
        e.focus(b);
        QTest::keyClicks(b, "5");
        QTest::keyClick(b, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(e.value("P007"), std::string("5"));
        QVERIFY(!e.flags.edit_pending);
        QVERIFY(!b->hasFocus());
    }

    void focusReturnWhileARequestIsInFlight() {
        Ed e(dir_);
        e.activate();
        QLineEdit* b = e.box("P006");
        b->setText("5");
        e.focus(b);
        QCOMPARE(int(e.flags.focus_kind), 1);
        e.host.isOnline = true;
        e.host.param_xfr_in_progress = true;
        // An auto-refresh box: back to the value box.
        e.focus(e.w->controls().chkAuto(e.d("P007").chkAuto));
        QVERIFY(b->hasFocus());
        QVERIFY(e.host.sawStatus(ParamCommit::kBeingTransferred));
        // An option list: back with "Parameter sent to instrument".
        e.host.statusMessages.clear();
        e.focus(e.list("P001"));
        QVERIFY(b->hasFocus());
        QVERIFY(e.host.sawStatus(ParamCommit::kSent));
        // Another text box keeps the focus, with the same message.
        e.host.statusMessages.clear();
        e.focus(e.box("P007"));
        QVERIFY(e.box("P007")->hasFocus());
        QVERIFY(e.host.sawStatus(ParamCommit::kSent));
        // A key typed meanwhile is refused and the remembered text returns.
        e.focus(b);
        e.host.statusMessages.clear();
        QTest::keyClick(b, Qt::Key_7);
        QCOMPARE(b->text(), QStringLiteral("5"));
        QVERIFY(e.host.sawStatus(ParamCommit::kBeingTransferred));
        QVERIFY(!e.flags.edit_pending);

        // An option being sent: another option list beeps and returns.
        e.host.param_xfr_in_progress = false;
        e.focus(e.list("P001"));
        QCOMPARE(int(e.flags.focus_kind), 2);
        e.host.param_xfr_in_progress = true;
        e.host.statusMessages.clear();
        const int beeps = e.ui.beeps;
        e.focus(e.list("P004"));
        QVERIFY(e.list("P001")->hasFocus());
        QCOMPARE(e.ui.beeps, beeps + 1);
        QVERIFY(e.host.sawStatus(ParamCommit::kBeingTransferred));
        e.host.statusMessages.clear();
        e.focus(e.box("P007"));
        QVERIFY(e.list("P001")->hasFocus());
        QVERIFY(e.host.sawStatus(ParamCommit::kSent));
        // An option picked meanwhile snaps back.
        e.list("P001")->setCurrentIndex(1);
        emit e.list("P001")->activated(1);
        QCOMPARE(e.list("P001")->currentIndex(), -1);

        // After Enter on-line the focus move is answered without a message.
        e.host.param_xfr_in_progress = false;
        e.focus(b);
        e.link.reply = FakeEditorLink::Reply::Silent;
        e.link.duringWait = [&] {
            QCoreApplication::processEvents();  // the queued Tab lands on the next control
        };
        e.host.statusMessages.clear();
        QTest::keyClicks(b, "3");
        QTest::keyClick(b, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(e.host.sawStatus(ParamCommit::kNoResponse));
        QVERIFY(!e.host.sawStatus(ParamCommit::kBeingTransferred));
    }

    // An option pick is committed whatever brought the list the focus: a
    // click, Tab, the window coming back, the list's popup closing, or no
    // focus at all (the popup opened while a refused commit kept the focus
    // in a text box). Never "Empty tag value".
    void anOptionPickIsCommittedWhateverTheFocusReason_data() {
        QTest::addColumn<int>("reason");  // -1: the list never takes the focus
        QTest::newRow("mouse") << int(Qt::MouseFocusReason);
        QTest::newRow("tab") << int(Qt::TabFocusReason);
        QTest::newRow("active window") << int(Qt::ActiveWindowFocusReason);
        QTest::newRow("popup") << int(Qt::PopupFocusReason);
        QTest::newRow("no focus") << -1;
    }
    void anOptionPickIsCommittedWhateverTheFocusReason() {
        QFETCH(int, reason);
        Ed e(dir_);
        QComboBox* l = e.list("P001");
        auto pickIn = [&](int position) {
            e.focus(e.box("P006"));
            if (reason >= 0) {
                l->setFocus(Qt::FocusReason(reason));
                QCoreApplication::processEvents();
            }
            l->setCurrentIndex(position);
            emit l->activated(position);
        };
        pickIn(1);
        QCOMPARE(e.value("P001"), std::string("3"));
        pickIn(0);
        QCOMPARE(e.value("P001"), std::string("1"));
        // On-line: sent; refused with its message when not in program mode.
        e.host.isOnline = true;
        pickIn(1);
        QCOMPARE(e.link.writes.size(), std::size_t(1));
        QCOMPARE(e.link.writes.back().value, std::string("3"));
        e.link.programMode = false;
        pickIn(0);
        QCOMPARE(e.ui.shown.back().text, std::string(ParamCommit::kProgramModeNeeded));
        QCOMPARE(l->currentIndex(), 1);
        QCOMPARE(e.link.writes.size(), std::size_t(1));
        QVERIFY(!e.host.sawStatus(ParamCommit::kEmptyTag));
    }

    // The units list picked right after a refused Span commit (the click on
    // the list lost to the refusal, its popup opened anyway): the units
    // change is stored and converts the set.
    void aUnitsPickAfterARefusedCommitIsStored() {
        Ed e(dir_);
        e.defs.dc[e.idx("P006")].values.set(1, 1, "10");
        e.w->values().UpdateControls();
        QLineEdit* span = e.box("P007");
        e.focus(span);
        span->setText("1:2");  // not a number
        QComboBox* units = e.list("P005");
        e.focus(units);  // leaving the box commits: refused, the focus goes back
        QVERIFY(e.ui.sawText("The only acceptable values for P007 are numeric ones !\rPlease try again."));
        QVERIFY(span->hasFocus());
        QCOMPARE(span->text(), QString());
        units->setCurrentIndex(3);
        emit units->activated(3);
        QVERIFY(!e.host.sawStatus(ParamCommit::kEmptyTag));
        QCOMPARE(e.value("P005"), std::string("4"));
        QCOMPARE(e.w->values().curUnits(), std::string("ft"));
        QCOMPARE(e.value("P006"), std::string("32.808"));
        QCOMPARE(e.box("P006")->text(), QStringLiteral("32.808"));
    }

    // A box with a range emptied and left with Enter is refused as not
    // numerical and shows its value again, whatever brought it the focus
    // (a box that took it with the window coming back once kept no value
    // to compare with, and the empty text went unnoticed).
    void anEmptiedRangedBoxIsRefusedWhateverBroughtTheFocus_data() {
        QTest::addColumn<int>("reason");
        QTest::newRow("mouse") << int(Qt::MouseFocusReason);
        QTest::newRow("tab") << int(Qt::TabFocusReason);
        QTest::newRow("program") << int(Qt::OtherFocusReason);
        QTest::newRow("active window") << int(Qt::ActiveWindowFocusReason);
    }
    void anEmptiedRangedBoxIsRefusedWhateverBroughtTheFocus() {
        QFETCH(int, reason);
        Ed e(dir_);
        e.defs.dc[e.idx("P030")].values.set(1, 1, "42");
        e.w->values().UpdateControls();
        QLineEdit* b = e.box("P030");
        b->setFocus(Qt::FocusReason(reason));
        QCoreApplication::processEvents();
        QVERIFY(b->hasFocus());
        b->selectAll();
        QTest::keyClick(b, Qt::Key_Backspace);
        QCOMPARE(b->text(), QString());
        QTest::keyClick(b, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(e.ui.shown.size(), std::size_t(1));
        QCOMPARE(e.ui.shown[0].text, std::string("The only acceptable values for P030 are numerical ones !\rPlease try again !"));
        QCOMPARE(e.ui.shown[0].title, std::string("Error"));
        QCOMPARE(b->text(), QStringLiteral("42"));
        QCOMPARE(e.value("P030"), std::string("42"));
        QVERIFY(b->hasFocus());
    }

    // After each commit, refusal and restore the box shows what the table
    // holds, also when the focus stays in the box between two commits.
    void displayAndMemoryAgreeAfterEveryCommit() {
        Ed e(dir_);
        e.defs.dc[e.idx("P030")].values.set(1, 1, "10        ");  // as a file record pads it
        e.w->values().UpdateControls();
        QLineEdit* b = e.box("P030");
        QCOMPARE(b->text(), QStringLiteral("10"));
        QCOMPARE(b->cursorPosition(), 0);
        e.focus(b);
        QCOMPARE(b->selectedText(), QStringLiteral("10"));
        QTest::keyClicks(b, "5");
        QCOMPARE(b->text(), QStringLiteral("5"));
        // A tab chosen while the value is typed: refused, the value committed.
        e.w->selectTab(2);
        QCOMPARE(int(e.flags.cur_tab), 1);
        QVERIFY(e.host.sawStatus(frmParams::kParameterChanged));
        QCOMPARE(e.value("P030"), std::string("5"));
        QVERIFY(b->hasFocus());
        // Still in the box, an out-of-range value: refused, and the box
        // shows the stored 5, not the 10 it showed when it took the focus.
        b->selectAll();
        QTest::keyClicks(b, "150");
        e.focus(e.box("P006"));
        QVERIFY(e.ui.sawText("Acceptable values between 0 and 100 ! "));
        QCOMPARE(b->text(), QStringLiteral("5"));
        QCOMPARE(e.value("P030"), std::string("5"));
        // On-line without a reply: the old value back on the screen.
        e.host.isOnline = true;
        e.link.reply = FakeEditorLink::Reply::Silent;
        e.focus(b);
        QTest::keyClicks(b, "6");
        QTest::keyClick(b, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(e.link.writes.back().value, std::string("6"));
        QCOMPARE(b->text(), QStringLiteral("5"));
        QCOMPARE(e.value("P030"), std::string("5"));
        QCOMPARE(b->cursorPosition(), 0);
    }

    void offlineChecksAndUnitsChange() {
        Ed e(dir_);
        e.pick("P004", 0);  // BNV-3: 10 m
        QCOMPARE(e.value("P004"), std::string("100"));
        QLineEdit* b = e.box("P006");
        e.w->values().setTag(kTxtValue, e.d("P006").txtValue, "5");
        b->setText("abc");
        QVERIFY(!e.w->commit().ProcessTextChange(e.d("P006").txtValue, e.idx("P006")));
        QCOMPARE(e.ui.shown.back().title, std::string("Error"));
        QCOMPARE(e.ui.shown.back().text,
                 std::string("The only acceptable values for P006 are numeric ones !\rPlease try again."));
        QCOMPARE(b->text(), QStringLiteral("5"));
        QCOMPARE(e.value("P006"), std::string());
        b->setText("11");
        QVERIFY(e.w->commit().ProcessTextChange(e.d("P006").txtValue, e.idx("P006")));
        QCOMPARE(e.ui.shown.back().title, std::string("Warning"));
        QCOMPARE(e.ui.shown.back().text, std::string("Max. value for chosen transducer is 10"));
        QCOMPARE(e.value("P006"), std::string("11"));
        e.box("P030")->setText("150");
        QVERIFY(!e.w->commit().ProcessTextChange(e.d("P030").txtValue, e.idx("P030")));
        QVERIFY(e.ui.sawText("Acceptable values between 0 and 100 ! "));

        // m -> ft converts the whole set and the captions.
        e.defs.dc[e.idx("P006")].values.set(1, 1, "10");
        e.defs.dc[e.idx("P006")].values.set(2, 1, "4");
        e.defs.dc[e.idx("P010")].values.set(1, 1, "1");
        e.defs.dc[e.idx("P100")].values.set(1, 1, "7");  // on the other page, no units
        e.w->values().UpdateControls();
        e.pick("P005", 0);
        e.pick("P005", 3);
        QCOMPARE(e.w->values().curUnits(), std::string("ft"));
        QCOMPARE(e.flags.units_per_usec, 0.001134062);
        QCOMPARE(e.value("P006"), std::string("32.808"));
        QCOMPARE(e.value("P006", 2), std::string("13.123"));
        QCOMPARE(e.d("P006").units, std::string("ft"));
        QCOMPARE(e.w->controls().lblUnits(e.d("P006").lblUnits)->text(), QStringLiteral("ft"));
        QCOMPARE(e.value("P010"), std::string("3.281"));
        QCOMPARE(e.d("P010").units, std::string("ft/S"));
        QCOMPARE(e.value("P100"), std::string("7"));
        QCOMPARE(e.box("P006")->text(), QStringLiteral("32.808"));
        QCOMPARE(e.value("P005"), std::string("4"));
    }

    void offlineUnitsUnderACommaSeparator() {
        Ed e(dir_, ",");
        e.defs.dc[e.idx("P006")].values.set(1, 1, "10");
        e.pick("P005", 0);
        e.pick("P005", 3);
        QCOMPARE(e.value("P006"), std::string("32,808"));
        e.pick("P004", 0);
        e.box("P007")->setText("0,5");
        e.defs.dc[e.idx("P001")].values.set(1, 1, "3");
        QVERIFY(e.w->commit().ProcessTextChange(e.d("P007").txtValue, e.idx("P007")));
        QCOMPARE(e.ui.shown.back().text, std::string("Value should not be less than blanking ( 0,9843 ) in Distance mode! "));
        QCOMPARE(e.value("P007"), std::string("0,5"));
    }

    void onlineCommitOutcomes() {
        Ed e(dir_);
        e.host.isOnline = true;
        const int n = e.d("P030").txtValue;
        QLineEdit* b = e.box("P030");
        e.defs.dc[e.idx("P030")].values.set(1, 1, "10");
        e.w->values().UpdateControl(e.idx("P030"), 0, 0);
        e.w->values().setTag(kTxtValue, n, "10");

        // Not in program mode: refused, nothing sent.
        e.link.programMode = false;
        b->setText("20");
        QVERIFY(!e.w->commit().ProcessTextChange(n, e.idx("P030")));
        QCOMPARE(e.ui.shown.back().text, std::string(ParamCommit::kProgramModeNeeded));
        QCOMPARE(b->text(), QStringLiteral("10"));
        QVERIFY(e.link.writes.empty());
        e.link.programMode = true;

        // Port not usable: the stored value is shown again.
        e.link.usable = false;
        b->setText("20");
        QVERIFY(e.w->commit().ProcessTextChange(n, e.idx("P030")));
        QCOMPARE(b->text(), QStringLiteral("10"));
        QCOMPARE(e.value("P030"), std::string("10"));
        e.link.usable = true;

        // No reply: the change may still have been taken, so the Get All
        // advice comes first, then the no-response status; the old value
        // returns.
        e.link.reply = FakeEditorLink::Reply::Silent;
        bool statusBeforeAdvice = true;
        e.ui.whileOpen[ParamCommit::kGetAllAdvice] = [&] {
            statusBeforeAdvice = e.host.sawStatus(ParamCommit::kNoResponse);
        };
        b->setText("20");
        QVERIFY(!e.w->commit().ProcessTextChange(n, e.idx("P030")));
        QCOMPARE(e.link.waits.back(), 3.0);
        QVERIFY(e.ui.sawText(ParamCommit::kGetAllAdvice));
        QVERIFY(!statusBeforeAdvice);
        QVERIFY(e.host.sawStatus(ParamCommit::kNoResponse));
        QCOMPARE(e.value("P030"), std::string("10"));
        QCOMPARE(b->text(), QStringLiteral("10"));
        QVERIFY(!e.host.param_xfr_in_progress);
        QVERIFY(e.link.getall);
        // A full upload would take the advice back; the next cases start without it.
        e.ui.whileOpen.erase(ParamCommit::kGetAllAdvice);
        e.ui.shown.clear();
        e.link.getall = false;

        // Refused (a reply for another mark): old value back, no advice.
        e.link.reply = FakeEditorLink::Reply::OtherMark;
        e.host.keepalive_sent = true;  // an earlier keep-alive does not excuse this reply
        b->setText("30");
        QVERIFY(e.w->commit().ProcessTextChange(n, e.idx("P030")));
        QVERIFY(e.host.sawStatus("Parameter change not accepted!"));
        QCOMPARE(e.value("P030"), std::string("10"));
        QVERIFY(!e.flags.change_rejected);
        QVERIFY(!e.ui.sawText(ParamCommit::kGetAllAdvice));

        // Accepted: the reply's value shows, the tag follows, advice once.
        e.link.reply = FakeEditorLink::Reply::Accept;
        e.link.replyValue = "40.0";
        b->setText("40");
        QVERIFY(e.w->commit().ProcessTextChange(n, e.idx("P030")));
        QCOMPARE(b->text(), QStringLiteral("40.0"));
        QCOMPARE(e.w->values().tag(kTxtValue, n), std::string("40.0"));
        QVERIFY(e.ui.sawText(ParamCommit::kGetAllAdvice));
        QVERIFY(e.link.getall);
        QVERIFY(e.w->button("cmdRefreshAll")->font().bold());
        const auto shown = e.ui.shown.size();
        b->setText("41");
        QVERIFY(e.w->commit().ProcessTextChange(n, e.idx("P030")));
        QCOMPARE(e.ui.shown.size(), shown);
        QCOMPARE(e.link.writes.back().point, int16_t(0));  // single point: no index fields
        QCOMPARE(e.link.writes.back().mark, int16_t(0));
    }

    void aPointChangeShowsItsValueAndLeavesNoSendAsItWas() {
        Ed e(dir_);
        e.host.isOnline = true;
        const DynaControl& d = e.d("P006");
        e.defs.dc[e.idx("P006")].values.set(1, 1, "1.500");
        e.defs.dc[e.idx("P006")].values.set(2, 1, "2.500");
        QComboBox* points = e.w->controls().cmbPoint(d.cmbPoint);
        QVERIFY(points && points->count() >= 2);
        for (const bool before : {false, true}) {  // true: a page transfer holds no_send
            e.link.no_send = before;
            for (const int position : {1, 0}) {
                points->setCurrentIndex(position);
                e.w->values().cmbPoint_Click(d.cmbPoint);
                QCOMPARE(e.box("P006")->text(), position == 1 ? QStringLiteral("2.500") : QStringLiteral("1.500"));
                QCOMPARE(e.link.no_send, before);
            }
        }
        QVERIFY(e.link.writes.empty());
    }

    void masterResetAtPointZero() {
        Ed e(dir_);
        e.host.isOnline = true;
        const int n = e.d("P999").txtValue;
        QComboBox* points = e.w->controls().cmbPoint(e.d("P999").cmbPoint);
        QCOMPARE(points->currentText(), QStringLiteral("0"));
        QLineEdit* b = e.box("P999");

        // Declined at the first question: nothing sent.
        e.ui.answers = {MsgResult::No};
        b->setText("");
        QVERIFY(!e.w->commit().ProcessTextChange(n, e.idx("P999")));
        QVERIFY(e.link.writes.empty());
        // A value: both questions; No at the second ends as complete.
        e.ui.answers = {MsgResult::Yes, MsgResult::No};
        b->setText("3");
        QVERIFY(e.w->commit().ProcessTextChange(n, e.idx("P999")));
        QVERIFY(e.link.writes.empty());
        QVERIFY(e.ui.sawText("The value for a Testmodel master reset should be blank.\r\nThe value you entered = 3.\r\n\r\n"
                             "Do you want to proceed with the master reset?"));
        // Unanswered: 60 s with the hourglass; nothing leaves the table.
        e.ui.answers = {MsgResult::Yes};
        e.link.reply = FakeEditorLink::Reply::Silent;
        b->setText("");
        QVERIFY(!e.w->commit().ProcessTextChange(n, e.idx("P999")));
        QCOMPARE(e.link.writes.back().point, int16_t(0));
        QCOMPARE(e.link.waits.back(), 60.0);
        QCOMPARE(e.ui.pointer, 0);
        QVERIFY(!e.link.busy);
        QCOMPARE(e.link.uploads, 0);
        QCOMPARE(e.d("P999").values.count(), 0);
        // Answered: everything is uploaded.
        e.ui.answers = {MsgResult::Yes};
        e.link.reply = FakeEditorLink::Reply::Accept;
        QVERIFY(e.w->commit().ProcessTextChange(n, e.idx("P999")));
        QCOMPARE(e.link.uploads, 1);
        QCOMPARE(e.d("P999").values.count(), 0);
    }

    void onlineUnitsOptionRestoresTheCaptionWhenItFails() {
        Ed e(dir_);
        e.pick("P005", 0);  // off-line: m
        e.host.isOnline = true;
        // Silence: the caption returns to m and the list to its stored option.
        e.link.reply = FakeEditorLink::Reply::Silent;
        e.ui.answers = {MsgResult::Yes};
        e.pick("P005", 3);
        QVERIFY(!e.link.writes.empty());
        QCOMPARE(e.link.writes.back().value, std::string("4"));
        QCOMPARE(e.w->values().curUnits(), std::string("m"));
        QCOMPARE(e.value("P005"), std::string("1"));
        QCOMPARE(e.list("P005")->currentIndex(), 0);
        // Declined warning: the same.
        e.ui.answers = {MsgResult::No};
        e.pick("P005", 3);
        QCOMPARE(e.w->values().curUnits(), std::string("m"));
        QCOMPARE(e.list("P005")->currentIndex(), 0);
        // Accepted: the caption stays, everything is uploaded.
        e.link.reply = FakeEditorLink::Reply::Accept;
        e.ui.answers = {MsgResult::Yes, MsgResult::Ok};
        e.pick("P005", 3);
        QCOMPARE(e.w->values().curUnits(), std::string("ft"));
        QCOMPARE(e.link.uploads, 1);
        QVERIFY(e.ui.sawText(ParamCommit::kUploadAll));
        // Picking the option shown: nothing.
        const auto writes = e.link.writes.size();
        e.pick("P005", 3);
        QCOMPARE(e.link.writes.size(), writes);
    }

    void qmiCaptionsFollowTheUnitsSystem() {
        kvtest::TempFolder d;
        const fs::path dir = d.path();
        writeCommitModel(dir, "QMI", "ZA500");
        Ed e(dir);
        e.flags.units_code = 2;
        e.w->values().UpdateGlobalUnits(4);
        QCOMPARE(e.w->values().curUnits(), std::string(" "));
        QVERIFY(e.ui.sawText("Units are invalid for Units System!"));
        QCOMPARE(e.d("P011").units, std::string(" "));
        e.flags.units_code = 1;
        e.pick("P005", 1);  // off-line: no conversion for the family
        QCOMPARE(e.w->values().curUnits(), std::string("LT/hr"));
        QCOMPARE(e.d("P011").units, std::string("LT/hr"));
        QCOMPARE(e.w->controls().lblUnits(e.d("P011").lblUnits)->text(), QStringLiteral("LT/hr"));
    }

    void everyPageOfTheSampleModelsTakesValuesOffline() {
        const QByteArray env = qgetenv("KV_DATA_DIR");
        const fs::path data = env.isEmpty() ? fs::path(KV_SOURCE_DIR) / "data" : fs::path(env.toStdString());
        kvtest::TempFolder d;
        const fs::path dir = d.path();
        std::vector<std::string> models;
        for (const auto& f : fs::directory_iterator(data)) {
            const auto name = f.path().filename().string();
            if (f.is_regular_file()) fs::copy_file(f.path(), dir / name);
            if (f.path().extension() == ".cfg" && name != "trnsduc.cfg") models.push_back(name);
        }
        QVERIFY(models.size() >= 5);
        for (const auto& m : models) {
            Ed e(dir, ".", m);
            int committed = 0;
            for (int page = 1; page <= e.defs.fm.size(); ++page) {
                e.w->selectTab(page);
                QCOMPARE(int(e.flags.cur_tab), page);
                for (int n = 1; n <= e.w->controls().count(kTxtValue); ++n) {
                    QLineEdit* b = e.w->controls().txtValue(n);
                    const int i = FindDynaStruct(n, kTxtValue, e.defs.dc);
                    if (!b || i < 1) continue;
                    e.ui.answers.clear();
                    b->setText("1");
                    e.w->commit().ProcessTextChange(n, i);
                    ++committed;
                }
                // Every option list takes its last option.
                for (int n = 1; n <= e.w->controls().count(kCmbValue); ++n) {
                    QComboBox* c = e.w->controls().cmbValue(n);
                    if (!c || c->count() < 2) continue;
                    e.w->values().setTag(kCmbValue, n, std::to_string(c->currentIndex()));
                    c->setCurrentIndex(c->count() - 1);
                    e.w->values().cmbValue_Click(n, true);
                    ++committed;
                }
            }
            QVERIFY2(committed > 20, m.c_str());
        }
    }

    void findParameter() {
        Ed e(dir_);
        e.activate();
        e.w->showFindParameter();
        frmFindParam* f = e.w->findParamDialog();
        QVERIFY(f);
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        QTest::keyClicks(f->txtParamNum(), "1a-0,0");
        QCOMPARE(f->txtParamNum()->text(), QStringLiteral("10,0"));
        f->txtParamNum()->setText("100");
        f->cmdOK_Click();
        QCOMPARE(int(e.flags.cur_tab), 2);
        QCOMPARE(e.w->focusWidget(), e.w->controls().txtValue(e.d("P100").txtValue));
        QVERIFY(!f->isVisible());
        f->FindParameter("P1234");
        QVERIFY(e.ui.sawText(frmFindParam::kNotFound));
        f->txtParamNum()->setText("5");
        f->helpOnParameter();
        QCOMPARE(e.host.helpShown.back(), std::make_pair(std::string("model.hlp"), 1005));
        f->txtParamNum()->setText("");
        f->helpOnParameter();
        QVERIFY(e.ui.sawText(frmFindParam::kNotFoundHelp));
        f->FindParameter("P101");
        QComboBox* opt = e.w->controls().cmbValue(e.d("P101").cmbValue);
        QVERIFY(e.w->focusWidget() == opt || e.w->focusWidget() == opt->lineEdit());
    }
};

QTEST_MAIN(EditorCommitTest)
#include "editor_commit_test.moc"
