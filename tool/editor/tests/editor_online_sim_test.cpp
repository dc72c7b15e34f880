// The editor on-line against the instrument simulator: a real ServiceLink
// on a fake port, the fake clock, the editor window and its link bridge.
// Writes reach the instrument and come back; silence and refusals leave the
// old value; a master reset asks its questions and uploads; auto-refresh
// reads the ticked parameters in table order only on-line and idle; a units
// reply sets the same caption as an off-line change.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "OnlineRig.h"
#include "ParamCommit.h"

using namespace kv;
using namespace kv::editor;
using kv::editor::test::Rig;

class EditorOnlineSimTest : public QObject {
    Q_OBJECT
private slots:
    void answeredWriteIsStored() {
        Rig r;
        r.defs.dc[r.idx("P030")].values.set(1, 1, "10");
        QVERIFY(r.commit("P030", "10", "42"));
        QCOMPARE(r.sim.value("P030"), std::string("42"));
        QCOMPARE(r.value("P030"), std::string("42"));
        QCOMPARE(r.box("P030")->text().trimmed(), QStringLiteral("42"));
        QVERIFY(r.sawStatus(ParamCommit::kSent));
        QVERIFY(!r.st.transfer.param_xfr_in_progress);
        QVERIFY(r.ui.sawText(ParamCommit::kGetAllAdvice));  // P030 affects others
        // Run mode on the toolbar: refused before anything is sent.
        r.tools.setChecked("tlbRunCalToggle", false);
        const auto frames = r.sim.framesReceived().size();
        QVERIFY(!r.commit("P030", "42", "43"));
        QVERIFY(r.ui.sawText(ParamCommit::kProgramModeNeeded));
        QCOMPARE(r.sim.framesReceived().size(), frames);
    }

    void silenceGivesNoResponseAfterThreeSeconds() {
        Rig r;
        r.defs.dc[r.idx("P007")].values.set(1, 1, "4");
        r.sim.faults().silentRequests = 1;
        const auto start = r.clock.nowMs();
        QVERIFY(!r.commit("P007", "4", "5"));
        QVERIFY(r.clock.nowMs() - start >= 3000);
        QVERIFY(r.clock.nowMs() - start < 3600);
        QVERIFY(r.sawStatus(ParamCommit::kNoResponse));
        QCOMPARE(r.value("P007"), std::string("4"));
        QCOMPARE(r.box("P007")->text(), QStringLiteral("4"));
        QVERIFY(!r.st.transfer.param_xfr_in_progress);
    }

    // A write to a parameter that changes others gets no answer: the change
    // may still have been taken, so the Get All advice comes first, then the
    // no-response status, and the old value is shown again.
    void unansweredWriteAdvisesGetAllBeforeTheNoResponseStatus() {
        Rig r;
        r.defs.dc[r.idx("P030")].values.set(1, 1, "10");
        r.sim.faults().silentRequests = 1;
        bool noResponseBeforeAdvice = true;
        r.ui.whileOpen[ParamCommit::kGetAllAdvice] = [&] { noResponseBeforeAdvice = r.sawStatus(ParamCommit::kNoResponse); };
        QVERIFY(!r.commit("P030", "10", "20"));
        QVERIFY(r.ui.sawText(ParamCommit::kGetAllAdvice));
        QVERIFY(!noResponseBeforeAdvice);
        QVERIFY(r.sawStatus(ParamCommit::kNoResponse));
        QVERIFY(r.st.transfer.getall_warned);
        QCOMPARE(r.value("P030"), std::string("10"));
        QCOMPARE(r.box("P030")->text(), QStringLiteral("10"));
        QVERIFY(!r.st.transfer.param_xfr_in_progress);
        // The write did reach the instrument.
        QCOMPARE(r.sim.framesReceived().size(), std::size_t(1));
    }

    void replyForAnotherPointIsNotAccepted() {
        Rig r;
        r.defs.dc[r.idx("P006")].values.set(1, 1, "8");
        r.sim.faults().replyPointOffset = 1;
        QVERIFY(r.commit("P006", "8", "9"));
        QVERIFY(r.sawStatus("Parameter change not accepted!"));
        QCOMPARE(r.value("P006"), std::string("8"));
        QCOMPARE(r.box("P006")->text(), QStringLiteral("8"));
        QVERIFY(!r.flags.change_rejected);
    }

    void masterResetAsksBothQuestionsThenUploads() {
        Rig r;
        r.sim.setValue("P030", 1, 1, "77");
        r.ui.answers = {MsgResult::Yes, MsgResult::Yes};
        QVERIFY(r.commit("P999", "", "1"));
        QCOMPARE(r.ui.shown.size(), std::size_t(2));
        QCOMPARE(r.ui.shown[0].text, std::string(ParamCommit::kMasterReset));
        QVERIFY(r.ui.shown[1].text.find("master reset should be blank.") != std::string::npos);
        QCOMPARE(r.uploads, 1);
        QCOMPARE(r.sim.value("P030"), std::string());  // the instrument reset everything
        QVERIFY(!r.st.transfer.link_busy);
        QCOMPARE(r.d("P999").values.count(), 0);
    }

    void autoRefreshPollsTickedParametersInTableOrder() {
        Rig r;
        r.sim.setValue("P006", 1, 1, "3.5");
        r.sim.setValue("P030", 1, 1, "12");
        for (const char* n : {"P030", "P006"}) {
            QCheckBox* box = r.w->controls().chkAuto(r.d(n).chkAuto);
            box->setChecked(true);
            r.w->values().chkAuto_Click(r.d(n).chkAuto);
        }
        auto drain = [&] { r.pump.waitFor(200); };
        for (int k = 0; k < 5; ++k) {
            r.w->RefreshTimer_Timer();
            drain();
        }
        const std::vector<std::string> expected{"P006", "P030", "P006"};
        QCOMPARE(r.reads(), expected);
        QCOMPARE(r.value("P006"), std::string("3.5"));
        QCOMPARE(r.value("P030"), std::string("12"));
        // Busy or off-line: nothing more is read.
        r.st.transfer.link_busy = true;
        r.w->RefreshTimer_Timer();
        r.st.transfer.link_busy = false;
        r.st.comport.enabled = false;
        r.w->RefreshTimer_Timer();
        drain();
        QCOMPARE(r.reads().size(), expected.size());
        // Run mode: the paced sender, one character a tenth of a second.
        r.st.comport.enabled = true;
        r.st.status.run_cal_mode = 0;
        const auto start = r.clock.nowMs();
        r.w->RefreshTimer_Timer();
        QVERIFY(r.clock.nowMs() - start >= 1000);
        drain();
        QCOMPARE(r.reads().size(), expected.size() + 1);
    }

    void unitsReplyFollowsTheOfflineCaptions() {
        {
            Rig r;
            r.sim.setValue("P005", 1, 1, "4");
            PARAMVALUE pv{"P005", 0, 0, "", ""};
            r.editorLink->RequestValue(pv);
            r.pump.waitFor(300);
            QCOMPARE(r.w->values().curUnits(), std::string("ft"));
            QCOMPARE(r.flags.units_per_usec, 0.001134062);
        }
        {
            Rig r("QMI");
            r.flags.units_code = 1;
            r.sim.setValue("P005", 1, 1, "2");
            PARAMVALUE pv{"P005", 0, 0, "", ""};
            r.editorLink->RequestValue(pv);
            r.pump.waitFor(300);
            // The family's caption, not the reply's short form.
            QCOMPARE(r.w->values().curUnits(), std::string("kg/hr"));
            QCOMPARE(r.d("P011").units, std::string("kg/hr"));
            // A P004 reply sets the units system.
            r.sim.setValue("P004", 1, 1, "1");
            PARAMVALUE p4{"P004", 0, 0, "", ""};
            r.editorLink->RequestValue(p4);
            r.pump.waitFor(300);
            QCOMPARE(int(r.flags.units_code), 1);
        }
    }
};

QTEST_MAIN(EditorOnlineSimTest)
#include "editor_online_sim_test.moc"
