#pragma once
// The Modbus control kit on libmodbus (RTU). libmodbus calls block until the
// slave answers or the time-out passes, so they run one at a time on a
// worker thread of the port; each completion is posted back to the thread
// that created the kit and runs from its event loop.
#include "ModbusKit.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace kv::modbus {

// Device path of COM port n.
using DeviceResolver = std::function<std::string(int port)>;
// "/dev/ttyS<n-1>".
std::string defaultComDevice(int port);

// Maps the error of a failed libmodbus call (its errno) to a kit status.
int statusOfModbusError(int err);

class LibModbusPort final : public SerialControl {
public:
    explicit LibModbusPort(DeviceResolver resolver = defaultComDevice);
    ~LibModbusPort() override;

    void Initialize() override;
    void HangupCall() override;
    bool deviceOpen() const override { return open_.load(); }
    // The device path Initialize uses for Port.
    std::string devicePath() const { return resolver_(Port); }

    class Control;
    std::unique_ptr<DataControl> makeControl(long address, int length);

private:
    struct Job;
    void run();
    void openContext(const Job& job);
    void enqueue(std::shared_ptr<Job> job);
    void post(std::function<void()> fn);
    void submitRead(Control* c, long address, int length);
    void submitWrite(Control* c, long address, std::vector<std::uint16_t> words);
    void detach(Control* c);

    DeviceResolver resolver_;
    std::unique_ptr<QObject> context_;  // completions run in its thread
    std::vector<Control*> controls_;

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stop_ = false;
    std::atomic<unsigned> generation_{0};
    std::atomic<bool> open_{false};
    std::thread worker_;
    // Worker-thread state.
    void* ctx_ = nullptr;  // modbus_t*
    int noContextStatus_ = kStatusUninitialized;
};

// The main window's four controls on one libmodbus port.
class LibModbusKit {
public:
    explicit LibModbusKit(DeviceResolver resolver = defaultComDevice);
    LibModbusPort& port() { return port_; }
    ModbusKit kit() { return {port_, *ctrl1_, *ctrl2_, *paramAccess_}; }

private:
    LibModbusPort port_;
    std::unique_ptr<DataControl> ctrl1_, ctrl2_, paramAccess_;
};

} // namespace kv::modbus
