/*
 * Imitates a serial port in memory: flags decide whether open and close succeed, written bytes are
 * collected, and readAll hands out the pending input.
 */
#include "SerialPortControl.h"

#include "ServiceFrame.h"

namespace kv {

bool FakeSerialPort::setSettings(const std::string& settings) {
    CommSettings s;
    if (!ParseCommSettings(settings, s)) return false;
    settings_ = settings;
    return true;
}

bool FakeSerialPort::setHandshaking(int mode) {
    if (mode < 0 || mode > 2) return false;
    handshaking_ = mode;
    return true;
}

PortOpenResult FakeSerialPort::open() {
    if (busy) return PortOpenResult::Busy;
    if (missing) return PortOpenResult::Failed;
    CommSettings s;
    // setSettings accepts 1.5 stop bits if they parse; the refusal comes only here, as a failed
    // open.
    if (!ParseCommSettings(settings_, s) || s.stopBits == "1.5") return PortOpenResult::Failed;
    open_ = true;
    ++opens;
    return PortOpenResult::Ok;
}

bool FakeSerialPort::close() {
    if (failClose) return false;
    open_ = false;
    return true;
}

void FakeSerialPort::write(const std::string& bytes) {
    if (!open_) return;
    written += bytes;
    if (onWrite) onWrite(bytes);
}

void FakeSerialPort::lose(const std::string& why) {
    if (!open_) return;
    // The port is closed and its input dropped before the callback, so lost_ already finds the
    // final state.
    open_ = false;
    input_.clear();
    if (lost_) lost_(why);
}

std::string FakeSerialPort::readAll() {
    std::string out;
    out.swap(input_);
    return out;
}

} // namespace kv
