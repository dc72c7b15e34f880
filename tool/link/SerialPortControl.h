#pragma once
// The service port as the link drives it: a small stand-in for a serial-port
// control with a port number, a settings text, flow control, open/close, a
// discard of waiting input, text writes and reads. QtSerialPortControl drives
// a real device; FakeSerialPort serves tests and the in-process simulator.
#include <cstdint>
#include <functional>
#include <string>

namespace kv {

enum class PortOpenResult { Ok, Busy, Failed };

class SerialPortControl {
public:
    virtual ~SerialPortControl() = default;

    virtual bool isOpen() const = 0;
    virtual int commPort() const = 0;
    virtual void setCommPort(int port) = 0;
    virtual std::string settings() const = 0;
    // false when the text is not a usable "baud,parity,data,stop" setting.
    virtual bool setSettings(const std::string& settings) = 0;
    virtual int handshaking() const = 0;
    // 0 none, 1 XON/XOFF, 2 RTS/CTS; false for another value.
    virtual bool setHandshaking(int mode) = 0;
    virtual PortOpenResult open() = 0;
    // false when the port would not close.
    virtual bool close() = 0;
    // The device handle of the open port (0 when closed).
    virtual std::int32_t commId() const = 0;
    // Discards what waits in the receive buffer.
    virtual void clearInput() = 0;
    virtual void write(const std::string& bytes) = 0;
    virtual int bytesAvailable() = 0;
    // Everything that waits (text and binary reads are the same bytes here).
    virtual std::string readAll() = 0;
    // A message for the log about the last failure.
    virtual std::string lastError() const { return {}; }
    // The operating system's own words for the last failure to open the
    // port ("Permission denied"); empty when it gave none.
    virtual std::string lastReason() const { return {}; }
    // Told, from the event loop and never inside a call of this port, when
    // the open port failed in a way that means the device is gone (hang-up,
    // device removed, a read or write that fails); the port is closed by
    // then, so nothing spins on a dead device. Null: nobody is told.
    using LostHandler = std::function<void(const std::string& why)>;
    virtual void setLostHandler(LostHandler handler) { lost_ = std::move(handler); }
    // Told, from the event loop, when bytes have arrived at the open port:
    // the link installs its receive handler here when it is built, so the
    // bytes reach it with no window in between. Null: nobody is told.
    using ArrivedHandler = std::function<void()>;
    virtual void setArrivedHandler(ArrivedHandler handler) { arrived_ = std::move(handler); }

protected:
    LostHandler lost_;
    ArrivedHandler arrived_;
};

// A port that hands every call on to another one; a test or a benchmark
// overrides the calls it watches.
class ForwardingSerialPort : public SerialPortControl {
public:
    explicit ForwardingSerialPort(SerialPortControl& inner) : inner_(inner) {}

    bool isOpen() const override { return inner_.isOpen(); }
    int commPort() const override { return inner_.commPort(); }
    void setCommPort(int port) override { inner_.setCommPort(port); }
    std::string settings() const override { return inner_.settings(); }
    bool setSettings(const std::string& s) override { return inner_.setSettings(s); }
    int handshaking() const override { return inner_.handshaking(); }
    bool setHandshaking(int mode) override { return inner_.setHandshaking(mode); }
    PortOpenResult open() override { return inner_.open(); }
    bool close() override { return inner_.close(); }
    std::int32_t commId() const override { return inner_.commId(); }
    void clearInput() override { inner_.clearInput(); }
    void write(const std::string& bytes) override { inner_.write(bytes); }
    int bytesAvailable() override { return inner_.bytesAvailable(); }
    std::string readAll() override { return inner_.readAll(); }
    std::string lastError() const override { return inner_.lastError(); }
    std::string lastReason() const override { return inner_.lastReason(); }
    void setLostHandler(LostHandler handler) override { inner_.setLostHandler(std::move(handler)); }
    void setArrivedHandler(ArrivedHandler handler) override { inner_.setArrivedHandler(std::move(handler)); }

protected:
    SerialPortControl& inner_;
};

// A port in memory. What the link writes goes to onWrite (a simulator or a
// test); inject() puts bytes into the receive buffer, deliver() does so and
// then tells the arrival as a real port does (a caller standing in for the
// event loop calls it from a queued event, or straight away).
class FakeSerialPort final : public SerialPortControl {
public:
    std::function<void(const std::string&)> onWrite;
    std::string written;      // everything written while open
    bool busy = false;        // open() fails as if another program held it
    bool missing = false;     // open() fails as if the device did not exist
    std::string reason;       // the system's words for a failed open
    bool failClose = false;
    int opens = 0;
    int clears = 0;

    bool isOpen() const override { return open_; }
    int commPort() const override { return port_; }
    void setCommPort(int port) override { port_ = port; }
    std::string settings() const override { return settings_; }
    bool setSettings(const std::string& settings) override;
    int handshaking() const override { return handshaking_; }
    bool setHandshaking(int mode) override;
    PortOpenResult open() override;
    bool close() override;
    std::int32_t commId() const override { return open_ ? 100 + port_ : 0; }
    void clearInput() override {
        ++clears;
        input_.clear();
    }
    void write(const std::string& bytes) override;
    int bytesAvailable() override { return static_cast<int>(input_.size()); }
    std::string readAll() override;
    std::string lastReason() const override { return reason; }

    void inject(const std::string& bytes) { input_ += bytes; }
    void deliver(const std::string& bytes) {
        inject(bytes);
        if (arrived_) arrived_();
    }
    // The device disappears: the port closes and says why.
    void lose(const std::string& why);

private:
    bool open_ = false;
    int port_ = 1;
    std::string settings_ = "9600,N,8,1";
    int handshaking_ = 0;
    std::string input_;
};

} // namespace kv
