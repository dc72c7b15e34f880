#pragma once
// Going on-line and going off-line as tables of named steps. Each step is
// logged on kv.link as it begins, and the run returns one outcome. The link
// does its own part of each step here (the port, the identification, the
// connection state, the panel, pointer and tools that follow it); the
// caller adds its own steps around them (the shell: the questions to the
// user, the Modbus port, the editor's tabs, the caption).
//
// Every wait inside a step runs the program's events, so another switch may
// run inside it. A step that finds the connection moved on after one of its
// waits ends the run as Overtaken and leaves the state the other switch
// chose (the caller's epoch rule).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace kv {

class Identification;
class RunCalMode;
class ServiceLink;

// What became of going on-line or off-line.
enum class ConnectOutcome {
    Connected,      // on-line: the instrument identified as the model chosen
    WentOffline,    // off-line as asked, the port closed
    Declined,       // the user declined the switch
    PortNotOpened,  // the port would not open, however often it was tried
    NotIdentified,  // the instrument did not identify itself
    OtherModel,     // another model answered
    Overtaken,      // another switch ran in a wait; its state stands
};

// One text per outcome, as the log shows it.
const char* connectOutcomeText(ConnectOutcome outcome);

class ConnectionSteps {
public:
    static constexpr const char* kTrying = "Trying to communicate with instrument...";
    static constexpr const char* kRevisionMismatch = "Revision mismatch. Configuration file = ";

    // What a step answers: go on with the next one (nullopt), or end the run.
    using StepEnd = std::optional<ConnectOutcome>;
    static constexpr StepEnd kGoOn = std::nullopt;
    struct Step {
        const char* name;
        std::function<StepEnd()> run;
    };

    ConnectionSteps(ServiceLink& link, Identification& id, RunCalMode& modes)
        : link_(link), id_(id), modes_(modes) {}

    // Runs the steps of what in order, each logged by name on kv.link as it
    // begins; the first that ends the run gives the outcome, done when all
    // have run. The outcome is logged too.
    ConnectOutcome run(const char* what, std::initializer_list<Step> steps, ConnectOutcome done);

    // ---- The link's part of going on-line
    // "Trying to communicate with instrument..." in the status bar.
    void showTrying();
    // The connecting panel and the hourglass.
    void showConnecting();
    // The keep-alive count from the start, port use on.
    void enablePortUse();
    // One attempt at opening the port: true when it opened.
    bool openPort();
    // The state after the port would not open: the switch off, the
    // connection tools and file tools back, panel and pointer off-line, port
    // use off and the link free (a later switch starts clean).
    void portNotOpened();
    // From here the link is the identification's.
    void claimLink();
    // The handshake (false: no answer; the link has closed the port then).
    // With quiet time-outs, repeated time-outs neither show their message
    // nor take the program off-line (a Modbus instrument being identified).
    bool identify(bool quietTimeouts = false);
    // Identified: the connection on-line and the panel says so.
    void showOnline();
    // The instrument is the model chosen (an exact comparison).
    bool modelMatches() const;
    // Its software revision is the one the definition files describe;
    // otherwise the status bar names the files' revision and the speaker
    // beeps.
    void checkRevision();

    // ---- The link's part of going off-line
    // An instrument in program mode is sent back to Run, then 3 s pass with
    // the link claimed, so that no periodic read starts in the wait.
    void returnToRunMode();
    // The frame going out a character at a time finished, the link freed,
    // port use off, the port closed.
    void closePort();
    // The off-line panel, the tools as every way off-line leaves them, and
    // the file tools back.
    void showOffline();
    // The session's flags cleared and the pointer back.
    void endSession();

private:
    ServiceLink& link_;
    Identification& id_;
    RunCalMode& modes_;
};

} // namespace kv
