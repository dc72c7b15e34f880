#pragma once
// The connection to the instrument, as its one owner, the ServiceLink, keeps
// it (ServiceLink::connection(), setConnection(), the change notice).

namespace kv {

enum class ConnectionState {
    Offline,        // no connection: port use off, "mnuLive" unchecked
    Connecting,     // the switch is on ("mnuLive" checked); not yet identified
    OnlineRun,      // identified; the instrument in run mode (or its mode not reported)
    OnlineProgram,  // identified; the instrument in program mode
};

constexpr bool isOnlineState(ConnectionState s) { return s != ConnectionState::Offline; }

// Its name in the log.
constexpr const char* connectionStateName(ConnectionState s) {
    switch (s) {
    case ConnectionState::Offline: return "off-line";
    case ConnectionState::Connecting: return "connecting";
    case ConnectionState::OnlineRun: return "on-line, run mode";
    case ConnectionState::OnlineProgram: return "on-line, program mode";
    }
    return "?";
}

} // namespace kv
