#pragma once
// A Modbus kit in memory for tests: requests queue up and are completed
// when the test (or a test's event pump) delivers them, answered by a
// responder the test installs. Like the real kit, a request before
// Initialize or after HangupCall is answered kStatusUninitialized, and a
// hang-up drops the requests not yet delivered.
#include "ModbusKit.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv::modbus {

class FakeModbusKit {
public:
    struct Request {
        DataControl* control = nullptr;
        bool read = true;
        long address = 0;
        int length = 0;
        std::vector<std::uint16_t> words;  // a write's words
    };
    struct Answer {
        int status = kStatusOk;
        std::vector<std::uint16_t> words;  // a read's words
    };
    // nullopt: the slave stays silent and the request is never completed.
    using Responder = std::function<std::optional<Answer>(const Request&)>;

    FakeModbusKit();
    ~FakeModbusKit();

    ModbusKit kit();
    SerialControl& serial();
    DataControl& ctrl1();
    DataControl& ctrl2();
    DataControl& paramAccess();

    Responder responder;          // default: success, zero words
    std::vector<Request> log;     // every request started, in order
    int initializes = 0;
    int hangups = 0;

    int queued() const { return static_cast<int>(queue_.size()); }
    // Completes the oldest queued request; false when none waits.
    bool deliverOne();
    // Delivers until nothing waits (or limit deliveries); returns the count.
    int deliverAll(int limit = 1000000);

private:
    class Serial;
    class Control;
    friend class Serial;
    friend class Control;
    void started(Control* c, Request r);
    void hangup();

    bool initialized_ = false;
    std::deque<std::pair<Control*, Request>> queue_;
    std::unique_ptr<Serial> serial_;
    std::unique_ptr<Control> ctrl1_, ctrl2_, paramAccess_;
};

} // namespace kv::modbus
