// Going on-line and off-line, step by named step.
#include "ConnectionSteps.h"

#include "Identification.h"
#include "RunCalMode.h"
#include "ServiceLink.h"

#include <Indicators.h>
#include <LogCategories.h>

namespace kv {

// Carries out the link's share of going on-line and off-line: run() takes a caller's table of
// steps and stops at the first that answers with an outcome. The other methods serve as building
// blocks for those tables and work on state held by the ServiceLink: the connection, port use, the
// transfer flags and the indicators. Order matters going off-line, since returnToRunMode needs the
// port that closePort shuts.
const char* connectOutcomeText(ConnectOutcome outcome) {
    switch (outcome) {
    case ConnectOutcome::Connected: return "on-line";
    case ConnectOutcome::WentOffline: return "off-line as asked";
    case ConnectOutcome::Declined: return "declined by the user";
    case ConnectOutcome::PortNotOpened: return "the port would not open";
    case ConnectOutcome::NotIdentified: return "the instrument did not identify itself";
    case ConnectOutcome::OtherModel: return "another model answered";
    case ConnectOutcome::Overtaken: return "another switch ran meanwhile";
    }
    return "?";
}

ConnectOutcome ConnectionSteps::run(const char* what, std::initializer_list<Step> steps, ConnectOutcome done) {
    ConnectOutcome outcome = done;
    for (const Step& step : steps) {
        qCDebug(lcLink).noquote() << what << "- step:" << step.name;
        // This asks whether an outcome is present, not which one: Connected has the value 0 and
        // still ends the run. Steps after it are neither run nor logged.
        if (const StepEnd end = step.run()) {
            outcome = *end;
            break;
        }
    }
    qCDebug(lcLink).noquote() << what << "- outcome:" << connectOutcomeText(outcome);
    return outcome;
}

// ---------------------------------------------------------------- on-line

void ConnectionSteps::showTrying() { link_.indicators().UpdateStatusMsg(kTrying); }

void ConnectionSteps::showConnecting() {
    link_.indicators().IndicateCommsStatus(COMMS_CONNECTING);
    link_.indicators().SetMousePointer(POINTER_HOURGLASS);
}

void ConnectionSteps::enablePortUse() {
    link_.wire().restartKeepAlive();
    link_.setPortUse(true);
}

bool ConnectionSteps::openPort() { return link_.OpenCloseComm() == COMM_OPEN; }

// Undoes what showConnecting, enablePortUse and claimLink may have set, without calling
// OpenCloseComm, as there is no open port to close.
void ConnectionSteps::portNotOpened() {
    auto& ind = link_.indicators();
    link_.setConnection(ConnectionState::Offline);
    ind.CommsRelatedToolsEnable(true);
    ind.FileToolsEnable(true);
    ind.IndicateCommsStatus(COMMS_OFFLINE);
    ind.SetMousePointer(POINTER_DEFAULT);
    link_.setPortUse(false);
    link_.transferFlags().releaseLink();
}

void ConnectionSteps::claimLink() { link_.transferFlags().claimLink(); }

bool ConnectionSteps::identify(bool quietTimeouts) {
    if (!quietTimeouts) return id_.InitForProduct();
    link_.wire().setQuietTimeouts(true);
    // The result is kept so that quiet time-outs are switched off after a failed handshake as well
    // as a successful one.
    const bool identified = id_.InitForProduct();
    link_.wire().setQuietTimeouts(false);
    return identified;
}

void ConnectionSteps::showOnline() {
    link_.setConnection(ConnectionState::OnlineRun);
    link_.indicators().IndicateCommsStatus(COMMS_ONLINE);
}

bool ConnectionSteps::modelMatches() const {
    // InitForProduct may already have replaced the reported name, so a "Quinmark 200" renamed
    // there matches definitions for "Torvale 200".
    return link_.state().status.inst_product_name == link_.definitions().product_name;
}

void ConnectionSteps::checkRevision() {
    const std::string& files = link_.definitions().software_version;
    if (link_.state().status.inst_revision == files) return;
    link_.indicators().UpdateStatusMsg(kRevisionMismatch + files);
    // A mismatch only warns: nothing is returned, so this check cannot end the run.
    link_.ui().beep();
}

// ---------------------------------------------------------------- off-line

void ConnectionSteps::returnToRunMode() {
    link_.indicators().SetMousePointer(POINTER_HOURGLASS);
    // The link is the switch's until the port closes: no auto-refresh read
    // starts in the wait (a paced one would keep the port open past it).
    link_.transferFlags().claimLink();
    modes_.SetRunCalMode(0);
    link_.WaitAndAllowEvents(3.0, 0);
}

void ConnectionSteps::closePort() {
    // A frame going out a character at a time is finished first: cut short
    // it would reach the instrument as a broken frame.
    link_.wire().finishPaced();
    // Gives back the claim made in returnToRunMode. Port use goes off before OpenCloseComm, the
    // same call that openPort makes to open.
    link_.transferFlags().releaseLink();
    link_.setPortUse(false);
    link_.OpenCloseComm();
}

void ConnectionSteps::showOffline() {
    auto& ind = link_.indicators();
    ind.IndicateCommsStatus(COMMS_OFFLINE);
    ind.OfflineToolStates();
    ind.FileToolsEnable(true);
}

void ConnectionSteps::endSession() {
    link_.transferFlags().clearGetallWarned();
    link_.transferFlags().endParamExchange();
    // Takes back the hourglass from returnToRunMode, which closePort and showOffline leave in
    // place, so this step belongs after them.
    link_.indicators().SetMousePointer(POINTER_DEFAULT);
}

} // namespace kv
