#pragma once
// The Modbus control kit: a serial port object and data-control objects for
// holding registers, Modbus RTU only, slave node 1. A data control reads
// Length registers at Address (function 03) and writes its register words
// there (function 16, also for a single register). Requests return at once;
// the completion arrives later on the user-interface thread through the
// event loop, as the Ready / WriteFinished handler of the control that
// started it. LibModbusKit drives a real device; FakeModbusKit serves tests.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::modbus {

// Status codes of a finished request (Status after a read, WriteStatus after
// a write). A slave exception n gives n (1..255).
enum KitStatus : int {
    kStatusOk = 0,
    kStatusModbusFailure = 256,  // CRC error, bad frame, unexpected reply
    kStatusSlaveTimeout = 263,
    kStatusUninitialized = 300,  // no connection: Initialize not called, or hung up
    kStatusOcxFailure = 301,
    kStatusMsgOverrun = 302,
    kStatusInvalidDataLength = 303,
    kStatusInvalidPointAddress = 304,
    kStatusInvalidSerialPort = 305,  // the device could not be opened with the settings
    kStatusInvalidNodeAddress = 306,
    kStatusInvalidDataIndex = 307,
};

// Register words a control holds; also the longest read a frame carries.
constexpr int kMaxRegisters = 125;
// The longest block write a frame carries.
constexpr int kMaxWriteRegisters = 123;

// Baud rate of a BaudRate index (0..11), -1 for another index.
int baudRateOfIndex(int index);

// The port object. Its properties are read by Initialize.
class SerialControl {
public:
    virtual ~SerialControl() = default;

    int Port = 1;            // COM port number
    int Protocol = 0;        // 0 RTU (the only framing offered)
    int TimeOut = 1000;      // reply time-out, ms
    int BaudRate = 5;        // index: 300 600 1200 2400 4800 9600 14400 19200 38400 56000 57600 115200
    int DataBits = 8;
    int StopBits = 0;        // index: 0 one, 1 one and a half, 2 two
    int Parity = 2;          // index: 0 odd, 1 even, 2 none
    int RTSdelay1 = 0;       // ms from raising RTS to the first byte
    int RTSdelay2 = 0;       // ms from the last byte to dropping RTS
    bool RTShandshaking = false;

    // Takes the port with the properties above (a port already taken is
    // released first). A device that cannot be opened shows in the requests'
    // status (kStatusInvalidSerialPort).
    virtual void Initialize() = 0;
    // Releases the port. Returns once the device is closed, so the service
    // link can open it next; requests not yet answered are dropped without
    // completion.
    virtual void HangupCall() = 0;
    // Whether the device is open in the kit (or about to be, after Initialize).
    virtual bool deviceOpen() const = 0;
};

class DataControl {
public:
    DataControl(long address, int length) : Address(address), Length(length) {}
    virtual ~DataControl() = default;
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    // Fixed settings of every data control of the program.
    static constexpr int Node = 1;
    static constexpr bool UseNetwork = false;
    static constexpr bool EnableBlockWrites = true;
    static constexpr bool InhibitReadAfterWrite = true;

    int Port = 1;
    long Address;  // holding-register reference, e.g. 44770
    int Length;    // registers

    // Register word i (0-based) of the block; written words are sent by
    // WriteBlock, a successful read overwrites words 0..Length-1.
    // i outside 0..kMaxRegisters-1 throws std::out_of_range.
    std::int16_t& Register(int i);
    std::int16_t Register(int i) const;

    // Starts a read of Length registers at Address. false (nothing started)
    // while a request of this control is outstanding.
    bool Update();
    // Starts a write of Register(0..Length-1) to Address. Accepted always;
    // it runs after any request still outstanding on the port.
    void WriteBlock();

    int Status() const { return status_; }
    int WriteStatus() const { return writeStatus_; }
    bool requestOutstanding() const { return outstanding_ > 0; }

    // Ready / UpdateFinished (read done) and WriteFinished.
    void setReadyHandler(std::function<void()> h) { onReady_ = std::move(h); }
    void setWriteFinishedHandler(std::function<void()> h) { onWrite_ = std::move(h); }

    // Callers may ask to show or close the kit's server process; this kit
    // talks to the port itself and has none, so both do nothing.
    void ShowSvrApp(bool) {}
    void CloseSvrApp() {}

protected:
    virtual void startRead(long address, int length) = 0;
    virtual void startWrite(long address, std::vector<std::uint16_t> words) = 0;
    // The implementation reports a finished request (user-interface thread).
    void finishRead(int status, const std::vector<std::uint16_t>& words);
    void finishWrite(int status);
    // Forgets outstanding requests without completion (after a hang-up).
    void abandonRequests() { outstanding_ = 0; }

private:
    std::array<std::int16_t, kMaxRegisters> regs_{};
    int status_ = 0;
    int writeStatus_ = 0;
    int outstanding_ = 0;
    std::function<void()> onReady_;
    std::function<void()> onWrite_;
};

// The four controls the main window holds: the port, the identity control
// (40064, length 1), the block control (49000, length 109) and the
// parameter-access control (length 1, its address set before each use).
struct ModbusKit {
    SerialControl& serial;
    DataControl& ctrl1;
    DataControl& ctrl2;
    DataControl& paramAccess;
};

constexpr long kCtrl1Address = 40064;
constexpr int kCtrl1Length = 1;
constexpr long kCtrl2Address = 49000;
constexpr int kCtrl2Length = 109;
constexpr long kParamAccessAddress = 40001;
constexpr int kParamAccessLength = 1;

} // namespace kv::modbus
