/*
 * Runs the data controls against a queue in memory instead of a serial line. A read or write
 * started on a control becomes a Request that is logged and queued; nothing completes until
 * deliverOne or deliverAll takes it out, finds an answer and passes it to the control that started
 * it. Initialize sets initialized_ and a hang-up clears it, and that flag decides whether the
 * responder is asked.
 */
#include "FakeModbusKit.h"

namespace kv::modbus {

class FakeModbusKit::Serial final : public SerialControl {
public:
    explicit Serial(FakeModbusKit& k) : kit_(k) {}
    void Initialize() override {
        ++kit_.initializes;
        kit_.initialized_ = true;
    }
    void HangupCall() override {
        ++kit_.hangups;
        kit_.hangup();
    }
    bool deviceOpen() const override { return kit_.initialized_; }

private:
    FakeModbusKit& kit_;
};

class FakeModbusKit::Control final : public DataControl {
public:
    Control(FakeModbusKit& k, long address, int length) : DataControl(address, length), kit_(k) {}
    void complete(const Request& r, const Answer& a) {
        if (r.read) finishRead(a.status, a.words);
        else finishWrite(a.status);
    }
    void abandon() { abandonRequests(); }

protected:
    void startRead(long address, int length) override {
        Request r;
        r.control = this;
        r.read = true;
        r.address = address;
        r.length = length;
        kit_.started(this, std::move(r));
    }
    void startWrite(long address, std::vector<std::uint16_t> words) override {
        Request r;
        r.control = this;
        r.read = false;
        r.address = address;
        r.length = static_cast<int>(words.size());
        r.words = std::move(words);
        kit_.started(this, std::move(r));
    }

private:
    FakeModbusKit& kit_;
};

FakeModbusKit::FakeModbusKit()
    : serial_(std::make_unique<Serial>(*this)),
      ctrl1_(std::make_unique<Control>(*this, kCtrl1Address, kCtrl1Length)),
      ctrl2_(std::make_unique<Control>(*this, kCtrl2Address, kCtrl2Length)),
      paramAccess_(std::make_unique<Control>(*this, kParamAccessAddress, kParamAccessLength)) {}

// Defaulted here because the unique_ptr members need the complete Serial and Control types to
// delete them.
FakeModbusKit::~FakeModbusKit() = default;

ModbusKit FakeModbusKit::kit() { return {*serial_, *ctrl1_, *ctrl2_, *paramAccess_}; }
SerialControl& FakeModbusKit::serial() { return *serial_; }
DataControl& FakeModbusKit::ctrl1() { return *ctrl1_; }
DataControl& FakeModbusKit::ctrl2() { return *ctrl2_; }
DataControl& FakeModbusKit::paramAccess() { return *paramAccess_; }

void FakeModbusKit::started(Control* c, Request r) {
    log.push_back(r);
    queue_.emplace_back(c, std::move(r));
}

// Abandoning resets each control's outstanding count. With the queue cleared alone, Update would
// keep returning false for requests that can no longer complete.
void FakeModbusKit::hangup() {
    initialized_ = false;
    queue_.clear();
    ctrl1_->abandon();
    ctrl2_->abandon();
    paramAccess_->abandon();
}

bool FakeModbusKit::deliverOne() {
    while (!queue_.empty()) {
        // Taken out of the queue before completion, since the handler run by complete may start
        // another request or hang up, and both change queue_.
        auto [c, r] = std::move(queue_.front());
        queue_.pop_front();
        std::optional<Answer> a;
        // Tested at delivery, so a request started before Initialize still reaches the responder
        // if Initialize runs before it is delivered.
        if (!initialized_) {
            a = Answer{kStatusUninitialized, {}};
        } else if (responder) {
            a = responder(r);
        } else {
            a = Answer{kStatusOk, std::vector<std::uint16_t>(r.read ? static_cast<std::size_t>(r.length) : 0u, 0)};
        }
        // The control's outstanding count stays raised, so its Update returns false until a
        // hang-up.
        if (!a) continue;  // silent slave: never completed
        c->complete(r, *a);
        return true;
    }
    return false;
}

int FakeModbusKit::deliverAll(int limit) {
    // The limit ends the loop when a handler starts a new request on each completion.
    int n = 0;
    while (n < limit && deliverOne()) ++n;
    return n;
}

} // namespace kv::modbus
