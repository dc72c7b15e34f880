#pragma once
// Serves an InstrumentSim on a pseudo-terminal: the program opens the slave
// side as its serial port; the simulator reads and writes the master side.
#include "ControlInput.h"
#include "InstrumentSim.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kv::sim {

class PtyEndpoint {
public:
    PtyEndpoint() = default;
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    // Opens a master/slave pair in raw mode; link (optional) becomes a
    // symbolic link to the slave device. false with error set on failure.
    bool open(const std::string& link, std::string* error);
    int masterFd() const { return master_; }
    // Path the program should open: the link when one was made.
    const std::string& devicePath() const { return link_.empty() ? slavePath_ : link_; }
    // Writes what the pseudo-terminal takes without blocking; the number of
    // bytes written (0 when it is full), -1 when the master side failed.
    long writeSome(const std::string& bytes);

private:
    int master_ = -1;
    int slave_ = -1;  // held open so the master never sees a hang-up
    std::string slavePath_;
    std::string link_;
};

// Serves until the control input asks to stop ("quit", SIGINT, SIGTERM);
// the end of that input does not stop it. Each line typed there is a fault
// option (InstrumentSim::applyFault), answered "OK <line>" or "ERROR <why>"
// on standard output. pieceDelayMs: pause between the
// pieces of a reply (the packets of a block, the parts of a split reply) so
// they arrive as separate reads. baud > 0 paces the line both ways at 10 bits
// a byte: replies leave no faster than the rate allows, and the program's
// bytes reach the simulator only as fast as the line would carry them. The
// simulator keeps reading while its replies wait for the line.
// onRead, when set, is told every read of what the program sends, with the
// microseconds since the start of serving (kv_sim --record-times).
using ReadRecorder = std::function<void(std::int64_t us, const std::string& bytes)>;
int servePty(InstrumentSim& sim, PtyEndpoint& pty, ControlInput& control, int pieceDelayMs, bool verbose,
             int baud = 0, const ReadRecorder& onRead = {});

} // namespace kv::sim
