#pragma once
// What became of one request sent to the instrument and waited for: the
// one answer the service link gives every caller that writes or reads a
// value and waits for the reply (the editor, the parameter files, the echo
// views, the file commands, the firmware download). Declared here, below
// every layer that asks, so the Modbus layer and the parameter store can
// name it without the link.

namespace kv {

enum class ReplyOutcome {
    Accepted,  // the instrument answered and the answer was taken
    Refused,   // the instrument answered for another point or mark than was asked
    NoReply,   // the request went out; no answer came within the limit
    NotSent,   // nothing went out (port not usable, value not sendable, link kept busy)
    LinkLost,  // the request went out, then the port was lost: the program has said so
};

// Whether the instrument answered at all.
constexpr bool answered(ReplyOutcome r) { return r == ReplyOutcome::Accepted || r == ReplyOutcome::Refused; }

// What the user is told of a request that had no reply, and of a command
// refused while a transfer runs: each text declared once, here.
inline constexpr const char* kNoResponseText = "No response from instrument - try again!";
inline constexpr const char* kTransferBusyText = "Data transfer in progress - please wait...";

// The status message of an outcome the user is told about ("" for the
// others, which the caller reports in its own words or not at all).
constexpr const char* outcomeMessage(ReplyOutcome r) { return r == ReplyOutcome::NoReply ? kNoResponseText : ""; }

constexpr const char* outcomeName(ReplyOutcome r) {
    switch (r) {
    case ReplyOutcome::Accepted: return "accepted";
    case ReplyOutcome::Refused: return "refused";
    case ReplyOutcome::NoReply: return "no reply";
    case ReplyOutcome::NotSent: return "not sent";
    case ReplyOutcome::LinkLost: return "link lost";
    }
    return "?";
}

} // namespace kv
