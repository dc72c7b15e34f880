/*
 * Runs one serial port through QSerialPort, from finding its device to passing bytes in and out.
 * Settings and handshaking given while the port is closed are kept until open() applies them; on
 * an open port they take effect at once. open() also locks the device and closes it again if a
 * later step fails. Data and loss reach the owner through the arrived_ and lost_ callbacks, and a
 * loss is handled in a queued call, so the event loop must run. The counter opened_ ties such a
 * call to the opening it belongs to.
 */
#include "QtSerialPortControl.h"

#include "ServiceFrame.h"

#include <IniFile.h>
#include <ProgramDirectory.h>

#include <QSerialPort>

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace kv {

// A missing key and an empty value look the same to the caller: both give an empty string.
std::string ReadIniValue(const std::filesystem::path& file, const std::string& section,
                         const std::string& key) {
    return ini::ReadKey(file, section, key).value_or(std::string());
}

// A "Device3" key in [Communication] decides the path for port 3; without it the numbering shifts
// by one, so port 3 is /dev/ttyS2. Ports 0 and 1 both end at /dev/ttyS0.
std::string ComPortDevicePath(int port, const std::filesystem::path& iniFile) {
    std::string dev = ReadIniValue(iniFile, "Communication", "Device" + std::to_string(port));
    if (!dev.empty()) return dev;
    return "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0);
}

QtSerialPortControl::QtSerialPortControl(std::filesystem::path iniFile)
    : ini_(std::move(iniFile)), serial_(std::make_unique<QSerialPort>()) {
    // The port object is also the context of both connections, so they end when it is destroyed
    // and the captured this is not used through them afterwards.
    QObject::connect(serial_.get(), &QSerialPort::errorOccurred, serial_.get(),
                     [this](QSerialPort::SerialPortError e) { onPortError(static_cast<int>(e)); });
    QObject::connect(serial_.get(), &QSerialPort::readyRead, serial_.get(), [this] {
        if (arrived_) arrived_();
    });
}

void QtSerialPortControl::onPortError(int error) {
    const auto e = static_cast<QSerialPort::SerialPortError>(error);
    // A hang-up reads as end of data (a read error), a vanished device as a
    // resource error; a write that fails leaves frames nowhere to go.
    if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError && e != QSerialPort::WriteError) return;
    // A failed open() also raises errors, but the port is not open then and open() reports them
    // itself. The flag limits the report to one for each opening, however often Qt repeats the
    // error.
    if (!serial_->isOpen() || lossReported_) return;
    lossReported_ = true;
    // A read that finds the end of the data is a hang-up; Qt's text for it
    // names whatever error happened last, so it is not shown then.
    const std::string detail = serial_->errorString().toStdString();
    if (e == QSerialPort::ReadError) error_ = "the port " + devicePath() + " was hung up";
    else if (e == QSerialPort::ResourceError)
        error_ = "the port " + devicePath() + " is no longer available (" + detail + ")";
    else error_ = "the port " + devicePath() + " would not take data (" + detail + ")";
    // Qt keeps reporting a dead descriptor until it is closed; the close
    // waits for the event loop, outside the port's own call that failed.
    const int opening = opened_;
    // With the port object as context, Qt drops the queued call if that object is destroyed first.
    QMetaObject::invokeMethod(
        serial_.get(),
        [this, opening] {
            // If the port was lost in opening 3 and has been opened again since, opened_ is 4 and
            // this late call must not close the new connection.
            if (opening != opened_) return;
            if (serial_->isOpen()) serial_->close();
            serial_->clearError();
            // Called last, when the port is closed and its error cleared, so the callback finds it
            // ready to be opened again.
            if (lost_) lost_(error_);
        },
        Qt::QueuedConnection);
}

// Closing here, before any member is destroyed, lets signals raised by the close still find the
// whole object.
QtSerialPortControl::~QtSerialPortControl() {
    if (serial_->isOpen()) serial_->close();
}

bool QtSerialPortControl::isOpen() const { return serial_->isOpen(); }

std::string QtSerialPortControl::devicePath() const { return ComPortDevicePath(port_, ini_); }

// Text that cannot be parsed leaves the former settings in place. On a closed port success means
// only that the text was understood; the device sees it at open().
bool QtSerialPortControl::setSettings(const std::string& settings) {
    CommSettings s;
    if (!ParseCommSettings(settings, s)) {
        error_ = "invalid port settings \"" + settings + "\"";
        return false;
    }
    settings_ = settings;
    if (serial_->isOpen()) return applySettings();
    return true;
}

bool QtSerialPortControl::setHandshaking(int mode) {
    if (mode < 0 || mode > 2) return false;
    handshaking_ = mode;
    if (serial_->isOpen()) return applySettings();
    return true;
}

// Needs an open port in its callers' use: the setters skip it while the port is closed, and open()
// calls it once the device is locked.
bool QtSerialPortControl::applySettings() {
    CommSettings s;
    if (!ParseCommSettings(settings_, s)) return false;
    // open() makes the same test before touching the device; this one serves setSettings() on a
    // port that is already open.
    if (s.stopBits == "1.5") {
        error_ = "1.5 stop bits are not available on this system (settings \"" + settings_ + "\")";
        return false;
    }
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (s.parity) {
    case 'E': parity = QSerialPort::EvenParity; break;
    case 'O': parity = QSerialPort::OddParity; break;
    case 'M': parity = QSerialPort::MarkParity; break;
    case 'S': parity = QSerialPort::SpaceParity; break;
    default: break;
    }
    const auto flow = handshaking_ == 1   ? QSerialPort::SoftwareControl
                      : handshaking_ == 2 ? QSerialPort::HardwareControl
                                          : QSerialPort::NoFlowControl;
    // The first refused value ends the chain, and those set before it stay in force. The cast
    // works because Qt's DataBits values equal the number of bits, 7 for Data7.
    bool ok = serial_->setBaudRate(s.baud) && serial_->setParity(parity) &&
              serial_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
              serial_->setStopBits(s.stopBits == "2" ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
              serial_->setFlowControl(flow);
    if (!ok) error_ = serial_->errorString().toStdString();
    return ok;
}

// An open port is left as it is and counts as success. On failure reason_ holds the bare cause,
// and error_ the sentence to show.
PortOpenResult QtSerialPortControl::open() {
    if (serial_->isOpen()) return PortOpenResult::Ok;
    CommSettings s;
    if (!ParseCommSettings(settings_, s)) {
        error_ = "invalid port settings \"" + settings_ + "\"";
        reason_ = error_;
        return PortOpenResult::Failed;
    }
    if (s.stopBits == "1.5") {
        error_ = "1.5 stop bits are not available on this system (settings \"" + settings_ + "\")";
        reason_ = error_;
        return PortOpenResult::Failed;
    }
    const std::string dev = devicePath();
    serial_->setPortName(QString::fromStdString(dev));
    // Counted before the attempt, so a queued loss report from the previous opening is void even
    // if this attempt fails.
    ++opened_;
    lossReported_ = false;
    reason_.clear();
    if (!serial_->open(QIODevice::ReadWrite)) {
        // Code and text are both taken before clearError() resets them.
        const auto err = serial_->error();
        reason_ = dev + ": " + serial_->errorString().toStdString();
        error_ = "cannot open " + reason_;
        serial_->clearError();
        // A port held elsewhere (locked or in exclusive use) is "busy".
        return err == QSerialPort::PermissionError ? PortOpenResult::Busy : PortOpenResult::Failed;
    }
    // The port is ours alone: a lock that another program holding it has
    // taken refuses us, and ours refuses whoever comes after (the lock
    // holds for every process; the terminal's exclusive mode for every
    // process but the superuser's).
    const int fd = static_cast<int>(serial_->handle());
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of blocking the program.
    // Closing the descriptor releases the lock, so close() needs no step for it.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because the close below may change errno.
        const int e = errno;
        serial_->close();
        if (e == EWOULDBLOCK) {
            reason_ = dev + ": the device is in use by another program (" + std::strerror(e) + ")";
            error_ = "cannot open " + reason_;
            return PortOpenResult::Busy;
        }
        reason_ = dev + ": " + std::strerror(e);
        error_ = "cannot lock " + reason_;
        return PortOpenResult::Failed;
    }
#ifdef TIOCEXCL
    if (fd >= 0) ::ioctl(fd, TIOCEXCL);
#endif
    // Closing on failure also gives up the lock, so a port with refused settings does not stay
    // reserved.
    if (!applySettings()) {
        reason_ = dev + ": " + error_;
        serial_->close();
        return PortOpenResult::Failed;
    }
    return PortOpenResult::Ok;
}

// True for a port that was already closed; false would mean that it is still open.
bool QtSerialPortControl::close() {
    if (serial_->isOpen()) serial_->close();
    return !serial_->isOpen();
}

std::int32_t QtSerialPortControl::commId() const {
    return serial_->isOpen() ? static_cast<std::int32_t>(serial_->handle()) : 0;
}

// The first call discards what QSerialPort has already buffered, the second what the driver still
// holds.
void QtSerialPortControl::clearInput() {
    if (!serial_->isOpen()) return;
    serial_->readAll();
    serial_->clear(QSerialPort::Input);
}

// Bytes for a closed port are dropped without a report. QSerialPort only buffers a write, and
// flush() starts sending without waiting for the event loop.
void QtSerialPortControl::write(const std::string& bytes) {
    if (!serial_->isOpen()) return;
    serial_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    serial_->flush();
}

int QtSerialPortControl::bytesAvailable() {
    return serial_->isOpen() ? static_cast<int>(serial_->bytesAvailable()) : 0;
}

std::string QtSerialPortControl::readAll() {
    if (!serial_->isOpen()) return {};
    const QByteArray b = serial_->readAll();
    // Built from pointer and size, so zero bytes within the data are kept.
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

} // namespace kv
