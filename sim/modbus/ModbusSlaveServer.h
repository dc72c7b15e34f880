#pragma once
// Serves a FlashLoaderSim as Modbus RTU slave 1 on a pseudo-terminal: the
// program opens devicePath() as its serial port; a thread answers on the
// master side. After the switch back to the service protocol the server
// stops answering Modbus and collects what arrives (serviceBytes), as an
// instrument that now speaks its service protocol would receive it.
#include "FlashLoaderSim.h"

#include <string>
#include <thread>

namespace kv::sim {

class ModbusSlaveServer {
public:
    explicit ModbusSlaveServer(FlashLoaderSim& sim) : sim_(sim) {}
    ~ModbusSlaveServer();
    ModbusSlaveServer(const ModbusSlaveServer&) = delete;
    ModbusSlaveServer& operator=(const ModbusSlaveServer&) = delete;

    // Opens the pty pair (link, when not empty, becomes a symbolic link to
    // the slave device) and starts serving. false with error on failure.
    bool start(const std::string& link, std::string* error);
    void stop();
    const std::string& devicePath() const { return link_.empty() ? slavePath_ : link_; }

    // Bytes received after the switch back (under sim.mutex()).
    std::string serviceBytes() const;

private:
    void run();
    void handleFrame(void* ctx, const unsigned char* query, int length);

    FlashLoaderSim& sim_;
    int master_ = -1;
    int slave_ = -1;  // held open so the master never sees a hang-up
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    std::string link_;
    std::thread thread_;
    std::string service_;
};

} // namespace kv::sim
