// Going on-line and off-line as tables of named steps against the simulator
// in process: each step logged as it begins, the run ending with one outcome.
#include "TransferFixture.h"

#include <ConnectionSteps.h>
#include <LogCapture.h>

#include <set>

using namespace kv;
using namespace kv::test;

namespace {

using StepEnd = ConnectionSteps::StepEnd;
// A step gives this back to let the run go on to the next one, or an outcome to end it there.
constexpr StepEnd goOn = ConnectionSteps::kGoOn;

// Undoes the on-line start of the base fixture, so that going on-line is itself what a test runs,
// with the port closed and the feature bits and mode still to be found.
class LinkConnectionSteps : public TransferFixture {
protected:
    std::unique_ptr<ConnectionSteps> steps;

    void SetUp() override {
        TransferFixture::SetUp();
        // Start off-line with the port closed.
        link->setConnection(ConnectionState::Offline);
        // OpenCloseComm takes no argument and goes by the port-use flag, so the flag has to be
        // lowered first.
        link->setPortUse(false);
        link->OpenCloseComm();
        st.status.s004_features.fill(false);
        st.status.run_cal_mode = -1;
        // Built only now because the link, identification and mode objects it works on exist once
        // the base SetUp has wired them.
        steps = std::make_unique<ConnectionSteps>(*link, *id, *modes);
    }

    // The link's side of going on-line, as a caller lays it out.
    ConnectOutcome goOnline() {
        // This goOnline hides the one in TransferFixture, which just opens the port. Neither is
        // virtual, so the base SetUp still calls its own.
        link->setConnection(ConnectionState::Connecting);
        // The steps run in the order listed until one gives back an outcome; the last argument is
        // the outcome when all of them have gone on.
        return steps->run("going on-line",
                          {
                              {"show the connection being made",
                               [&] {
                                   steps->showTrying();
                                   steps->showConnecting();
                                   return goOn;
                               }},
                              {"enable port use",
                               [&] {
                                   steps->enablePortUse();
                                   return goOn;
                               }},
                              {"open the port",
                               [&] {
                                   if (steps->openPort()) return goOn;
                                   // Puts the menus and the panel back to off-line before the run
                                   // ends, since no later step will do it.
                                   steps->portNotOpened();
                                   // The outcome is wrapped so that both returns of the lambda
                                   // have the type StepEnd; with two different types its return
                                   // type could not be deduced.
                                   return StepEnd(ConnectOutcome::PortNotOpened);
                               }},
                              {"claim the link",
                               [&] {
                                   steps->claimLink();
                                   return goOn;
                               }},
                              {"identify the instrument",
                               [&] { return steps->identify() ? goOn : StepEnd(ConnectOutcome::NotIdentified); }},
                              {"show on-line",
                               [&] {
                                   // Comes after the identification, which has read the mode that
                                   // the panel text shows. The model check follows, so OtherModel
                                   // is returned with the link already shown as on-line.
                                   steps->showOnline();
                                   return goOn;
                               }},
                              {"check the model",
                               [&] { return steps->modelMatches() ? goOn : StepEnd(ConnectOutcome::OtherModel); }},
                          },
                          ConnectOutcome::Connected);
    }

    // The lines the run logged (the link also traces its frames).
    static std::vector<std::string> stepLines(const LogCapture& log, const std::string& what) {
        std::vector<std::string> lines;
        // Searching back from position 0 tests for the prefix, which leaves out the frame traces
        // in the same category.
        for (const auto& t : log.texts("kv.link"))
            if (t.rfind(what + " - ", 0) == 0) lines.push_back(t);
        return lines;
    }
};

} // namespace

TEST_F(LinkConnectionSteps, GoingOnLineLogsEachStepAndEndsConnected) {
    LogCapture log("kv.link.debug=true");
    EXPECT_EQ(goOnline(), ConnectOutcome::Connected);
    const std::vector<std::string> expected{
        "going on-line - step: show the connection being made",
        "going on-line - step: enable port use",
        "going on-line - step: open the port",
        "going on-line - step: claim the link",
        "going on-line - step: identify the instrument",
        "going on-line - step: show on-line",
        "going on-line - step: check the model",
        "going on-line - outcome: on-line",
    };
    EXPECT_EQ(stepLines(log, "going on-line"), expected);
    // The simulator reports mode 0 in S002, so the link ends in the run state and not the program
    // state.
    EXPECT_EQ(link->connection(), ConnectionState::OnlineRun);
    EXPECT_TRUE(tools.checked("mnuLive"));
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(link->portInUse());
    EXPECT_EQ(status.text[3], "OnLine:RUN ");
    EXPECT_TRUE(status.saw(ConnectionSteps::kTrying));
    EXPECT_EQ(count("\\50\\S000\\"), 1);
}

TEST_F(LinkConnectionSteps, ASilentInstrumentEndsTheRunAtTheIdentification) {
    sim.applyFault("silence=all");
    LogCapture log("kv.link.debug=true");
    EXPECT_EQ(goOnline(), ConnectOutcome::NotIdentified);
    const auto lines = stepLines(log, "going on-line");
    ASSERT_FALSE(lines.empty());
    // A step is logged before it acts, so the one that ends the run stands just ahead of the
    // outcome, with no later step between them.
    EXPECT_EQ(lines[lines.size() - 2], "going on-line - step: identify the instrument");
    EXPECT_EQ(lines.back(), "going on-line - outcome: the instrument did not identify itself");
    // The identification's abort has taken the port out of use.
    EXPECT_FALSE(link->portInUse());
    EXPECT_FALSE(port.isOpen());
}

TEST_F(LinkConnectionSteps, APortHeldElsewhereLeavesEverythingOffLine) {
    port.busy = true;
    LogCapture log("kv.link.debug=true");
    EXPECT_EQ(goOnline(), ConnectOutcome::PortNotOpened);
    EXPECT_EQ(stepLines(log, "going on-line").back(), "going on-line - outcome: the port would not open");
    EXPECT_EQ(link->connection(), ConnectionState::Offline);
    EXPECT_FALSE(tools.checked("mnuLive"));
    // Unchecked yet enabled, so the user can try again once the port is free.
    EXPECT_TRUE(tools.enabled("mnuLive"));
    EXPECT_TRUE(tools.enabled("mnuOpen") && tools.enabled("mnuSave"));
    EXPECT_FALSE(link->portInUse());
    // The run ended before the claim step, so the link is not left busy.
    EXPECT_FALSE(st.transfer.link_busy);
    EXPECT_EQ(status.text[3], "OffLine");
    EXPECT_TRUE(received().empty());
}

TEST_F(LinkConnectionSteps, AnotherModelIsToldApart) {
    // S000 still answers Testmodel, so the identification succeeds and it is the last step, the
    // model check, that ends the run.
    defs.product_name = "Othermodel";
    EXPECT_EQ(goOnline(), ConnectOutcome::OtherModel);
}

TEST_F(LinkConnectionSteps, GoingOffLineFromProgramModeReturnsToRunThenCloses) {
    sim.setStatus("S004", "0002");  // the mode switch
    // With bit 1 of S004 set and S002 reporting 1, going on-line ends in program mode, which gives
    // the way off-line something to switch back.
    sim.setStatus("S002", "1");
    ASSERT_EQ(goOnline(), ConnectOutcome::Connected);
    ASSERT_EQ(link->connection(), ConnectionState::OnlineProgram);
    link->setConnection(ConnectionState::Offline);
    LogCapture log("kv.link.debug=true");
    const auto t0 = clock.nowMs();
    // Run mode comes first because its S002 write needs the port still open; with the port closed
    // earlier, the instrument would be left in program mode.
    const ConnectOutcome outcome = steps->run("going off-line",
                                              {
                                                  {"back to run mode",
                                                   [&] {
                                                       steps->returnToRunMode();
                                                       return goOn;
                                                   }},
                                                  {"close the port",
                                                   [&] {
                                                       steps->closePort();
                                                       return goOn;
                                                   }},
                                                  {"show off-line",
                                                   [&] {
                                                       steps->showOffline();
                                                       return goOn;
                                                   }},
                                              },
                                              ConnectOutcome::WentOffline);
    EXPECT_EQ(outcome, ConnectOutcome::WentOffline);
    const std::vector<std::string> expected{
        "going off-line - step: back to run mode",
        "going off-line - step: close the port",
        "going off-line - step: show off-line",
        "going off-line - outcome: off-line as asked",
    };
    EXPECT_EQ(stepLines(log, "going off-line"), expected);
    EXPECT_EQ(count("\\60\\S002\\0\\"), 1);
    // Looks at the register as well as the frame count, so the write was taken and not just sent.
    EXPECT_EQ(sim.status("S002"), "0");
    // At least 3000 ms must pass on the fake clock, so steps that no longer wait would fail here.
    EXPECT_GE(clock.nowMs() - t0, 3000);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(link->portInUse());
    EXPECT_FALSE(st.transfer.link_busy);
    EXPECT_EQ(status.text[3], "OffLine");
    EXPECT_FALSE(tools.checked("tlbRunCalToggle"));
}

TEST(ConnectOutcomeText, OneTextPerOutcome) {
    // Written out by hand: a new outcome is covered only once it is added here.
    const ConnectOutcome all[] = {ConnectOutcome::Connected,     ConnectOutcome::WentOffline,
                                  ConnectOutcome::Declined,      ConnectOutcome::PortNotOpened,
                                  ConnectOutcome::NotIdentified, ConnectOutcome::OtherModel,
                                  ConnectOutcome::Overtaken};
    std::set<std::string> texts;
    for (ConnectOutcome o : all) {
        const std::string t = connectOutcomeText(o);
        EXPECT_FALSE(t.empty());
        EXPECT_NE(t, "?");
        texts.insert(t);
    }
    // The set drops duplicates, so seven texts for seven outcomes means that no two share one.
    EXPECT_EQ(texts.size(), std::size(all));
}
