/*
 * Carries out Modbus RTU requests on a serial device without blocking the thread that starts them.
 * Initialize, HangupCall and the controls' requests become Jobs in one queue, which a worker
 * thread takes in order; while it runs, it alone uses the libmodbus context. Results are posted
 * back to the thread of context_, where the controls' handlers run. A hang-up raises generation_,
 * and a read or write stamped with an older value is dropped both before it is sent and before its
 * result is delivered.
 */
#include "LibModbusKit.h"

#include "CustomBaud.h"
#include "ModbusAddressing.h"

#include <LogCategories.h>

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <future>
#include <termios.h>

#include <modbus.h>

namespace kv::modbus {

// Port 3 gives /dev/ttyS2; zero and negative numbers give /dev/ttyS0.
std::string defaultComDevice(int port) { return "/dev/ttyS" + std::to_string(port > 0 ? port - 1 : 0); }

// libmodbus reports slave exception n as MODBUS_ENOBASE + n, so MODBUS_ENOBASE + 2 becomes status
// 2. Its own errors, such as a bad CRC, start at MODBUS_ENOBASE + MODBUS_EXCEPTION_MAX and fall
// through to the general failure.
int statusOfModbusError(int err) {
    if (err > MODBUS_ENOBASE && err < MODBUS_ENOBASE + MODBUS_EXCEPTION_MAX) return err - MODBUS_ENOBASE;
    if (err == ETIMEDOUT) return kStatusSlaveTimeout;
    return kStatusModbusFailure;
}

// Port and control may be destroyed in either order: the control detaches itself from a living
// port, and a dying port clears port_ through portGone.
class LibModbusPort::Control final : public DataControl {
public:
    Control(LibModbusPort& port, long address, int length) : DataControl(address, length), port_(&port) {}
    ~Control() override {
        if (port_) port_->detach(this);
    }
    void portGone() { port_ = nullptr; }
    void abandon() { abandonRequests(); }
    void readDone(int status, const std::vector<std::uint16_t>& words) { finishRead(status, words); }
    void writeDone(int status) { finishWrite(status); }

protected:
    void startRead(long address, int length) override {
        if (port_) port_->submitRead(this, address, length);
        else finishLater(true);
    }
    void startWrite(long address, std::vector<std::uint16_t> words) override {
        if (port_) port_->submitWrite(this, address, std::move(words));
        else finishLater(false);
    }

private:
    // Without a port nothing can answer; the control stays usable.
    void finishLater(bool read) {
        if (read) finishRead(kStatusUninitialized, {});
        else finishWrite(kStatusUninitialized);
    }
    LibModbusPort* port_;
};

// One unit of work for the worker; kind tells which fields count. An Open job carries copies of
// the port's settings, so the worker never reads properties that the caller may be changing.
struct LibModbusPort::Job {
    enum Kind { Open, Close, Read, Write } kind = Read;
    unsigned generation = 0;
    // Open
    std::string device;
    int baud = 0, dataBits = 8, stopBits = 1, timeoutMs = 1000, rtsDelayUs = 0;
    char parity = 'N';
    bool rtsHandshaking = false, settingsValid = true;
    // Read / Write
    Control* control = nullptr;
    long address = 0;
    int length = 0;
    std::vector<std::uint16_t> words;
    // Close
    std::promise<void> done;
};

// An empty resolver is replaced by defaultComDevice. The QObject belongs to the constructing
// thread, which thereby becomes the thread of the completions.
LibModbusPort::LibModbusPort(DeviceResolver resolver)
    : resolver_(resolver ? std::move(resolver) : DeviceResolver(defaultComDevice)),
      context_(std::make_unique<QObject>()) {
    // Started in the body because run uses ctx_ and noContextStatus_, which are declared after
    // worker_ and so are initialized after it.
    worker_ = std::thread([this] { run(); });
}

// The join may last as long as the request the worker is in. Only after it may this thread touch
// ctx_.
LibModbusPort::~LibModbusPort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        jobs_.clear();
    }
    cv_.notify_all();
    if (worker_.joinable()) worker_.join();
    if (ctx_) {
        modbus_close(static_cast<modbus_t*>(ctx_));
        modbus_free(static_cast<modbus_t*>(ctx_));
        ctx_ = nullptr;
    }
    for (Control* c : controls_) c->portGone();
}

// The caller owns the control; controls_ keeps a plain pointer, which the control's destructor
// removes.
std::unique_ptr<DataControl> LibModbusPort::makeControl(long address, int length) {
    auto c = std::make_unique<Control>(*this, address, length);
    controls_.push_back(c.get());
    return c;
}

void LibModbusPort::detach(Control* c) { controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end()); }

void LibModbusPort::enqueue(std::shared_ptr<Job> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_all();
}

void LibModbusPort::post(std::function<void()> fn) {
    // Queued, so fn runs from the event loop and not on the worker thread. Calls still pending are
    // discarded when context_ is destroyed.
    QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

void LibModbusPort::Initialize() {
    auto job = std::make_shared<Job>();
    job->kind = Job::Open;
    job->device = resolver_(Port);
    job->baud = baudRateOfIndex(BaudRate);
    job->dataBits = DataBits;
    // POSIX has no one-and-a-half stop bits; two is the nearest.
    job->stopBits = StopBits == 0 ? 1 : 2;
    job->parity = Parity == 0 ? 'O' : Parity == 1 ? 'E' : 'N';
    job->timeoutMs = TimeOut > 0 ? TimeOut : 1000;
    // libmodbus has one RTS delay for both ends of a frame, so the longer is used, in
    // microseconds: 5 ms and 20 ms give 20000.
    job->rtsDelayUs = std::max(RTSdelay1, RTSdelay2) * 1000;
    job->rtsHandshaking = RTShandshaking;
    // Bad settings raise no error here. They travel with the job and show up as
    // kStatusInvalidSerialPort on later requests.
    job->settingsValid = Protocol == 0 && job->baud > 0 && DataBits >= 5 && DataBits <= 8 && StopBits >= 0 &&
                         StopBits <= 2 && Parity >= 0 && Parity <= 2 && !job->device.empty();
    // Set ahead of the real opening; the worker overwrites it with the outcome.
    open_ = true;
    enqueue(std::move(job));
}

void LibModbusPort::HangupCall() {
    // Raised first, so that completions already posted to the event loop are ignored when they
    // run.
    ++generation_;
    for (Control* c : controls_) c->abandon();
    auto job = std::make_shared<Job>();
    job->kind = Job::Close;
    // Fetched before the job is queued, because the worker may fulfil the promise as soon as it
    // can take the job.
    auto done = job->done.get_future();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Requests not yet started will never be answered.
        jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                                   [](const auto& j) { return j->kind == Job::Read || j->kind == Job::Write; }),
                    jobs_.end());
        // An Open job still waiting stays ahead of this Close, so the port ends up closed even
        // right after Initialize.
        jobs_.push_back(job);
    }
    cv_.notify_all();
    // Bounded by the reply time-out of a request the worker may be inside.
    done.wait();
}

void LibModbusPort::submitRead(Control* c, long address, int length) {
    auto job = std::make_shared<Job>();
    job->kind = Job::Read;
    // Stamped when the request starts, so a hang-up at any later point makes it stale.
    job->generation = generation_.load();
    job->control = c;
    job->address = address;
    job->length = length;
    enqueue(std::move(job));
}

void LibModbusPort::submitWrite(Control* c, long address, std::vector<std::uint16_t> words) {
    auto job = std::make_shared<Job>();
    job->kind = Job::Write;
    job->generation = generation_.load();
    job->control = c;
    job->address = address;
    job->length = static_cast<int>(words.size());
    job->words = std::move(words);
    enqueue(std::move(job));
}

namespace {

void closeContext(void*& ctx) {
    if (!ctx) return;
    modbus_close(static_cast<modbus_t*>(ctx));
    modbus_free(static_cast<modbus_t*>(ctx));
    ctx = nullptr;
}

} // namespace

void LibModbusPort::openContext(const Job& jobRef) {
    const Job* job = &jobRef;
    closeContext(ctx_);
    // Set in advance, so each early return below leaves this status for the requests that follow.
    noContextStatus_ = kStatusInvalidSerialPort;
    if (!job->settingsValid) return;
    modbus_t* ctx = modbus_new_rtu(job->device.c_str(), job->baud, job->parity, job->dataBits, job->stopBits);
    if (!ctx) return;
    modbus_set_slave(ctx, DataControl::Node);
    // Seconds and microseconds are passed apart: 1500 ms becomes 1 and 500000.
    modbus_set_response_timeout(ctx, static_cast<uint32_t>(job->timeoutMs / 1000),
                                static_cast<uint32_t>((job->timeoutMs % 1000) * 1000));
    if (job->rtsDelayUs > 0) {
        modbus_rtu_set_rts(ctx, MODBUS_RTU_RTS_UP);
        modbus_rtu_set_rts_delay(ctx, job->rtsDelayUs);
    }
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return;
    }
    const int fd = modbus_get_socket(ctx);
    // Needs the open descriptor, so it can only follow modbus_connect.
    if (job->baud == 14400 || job->baud == 56000) setCustomBaud(fd, job->baud);
    if (job->rtsHandshaking) {
        // Done after modbus_connect, which writes line settings of its own.
        termios tio{};
        if (tcgetattr(fd, &tio) == 0) {
            tio.c_cflag |= CRTSCTS;
            tcsetattr(fd, TCSANOW, &tio);
        }
    }
    // Stored only once connected, so a non-null ctx_ means an open device.
    ctx_ = ctx;
}


void LibModbusPort::run() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            // The lock covers only the queue. It is released before the job runs, so callers can
            // enqueue while libmodbus blocks.
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_) return;
            job = jobs_.front();
            jobs_.pop_front();
        }
        switch (job->kind) {
        case Job::Close:
            closeContext(ctx_);
            noContextStatus_ = kStatusUninitialized;
            open_ = false;
            // Wakes HangupCall, so it must come after the context is closed.
            job->done.set_value();
            break;
        case Job::Open:
            openContext(*job);
            open_ = ctx_ != nullptr;
            break;
        case Job::Read:
        case Job::Write: {
            if (job->generation != generation_.load()) break;  // hung up meanwhile
            const bool read = job->kind == Job::Read;
            const long pdu = pduAddress(job->address);
            const int maxLen = read ? kMaxRegisters : kMaxWriteRegisters;
            int status = kStatusOk;
            std::vector<std::uint16_t> words;
            // A missing connection is reported ahead of a bad address or length.
            if (!ctx_) {
                status = noContextStatus_;
            } else if (pdu < 0) {
                status = kStatusInvalidPointAddress;
            } else if (job->length < 1 || job->length > maxLen || pdu + job->length > 65536) {
                // The block must end within 65536 registers: reference 105536 is address 65535,
                // where length 1 fits and length 2 is refused.
                status = kStatusInvalidDataLength;
            } else {
                auto* ctx = static_cast<modbus_t*>(ctx_);
                // A late answer to an earlier request must not pass for this one's.
                modbus_flush(ctx);
                int rc;
                if (read) {
                    words.assign(static_cast<std::size_t>(job->length), 0);
                    rc = modbus_read_registers(ctx, static_cast<int>(pdu), job->length, words.data());
                } else {
                    rc = modbus_write_registers(ctx, static_cast<int>(pdu), job->length, job->words.data());
                }
                if (rc == -1) {
                    status = statusOfModbusError(errno);
                    words.clear();
                }
            }
            qCDebug(lcModbus) << (read ? "read" : "write") << job->address << "length" << job->length << "status"
                              << status;
            Control* c = job->control;
            const unsigned gen = job->generation;
            post([this, c, gen, read, status, words = std::move(words)] {
                // Checked again, since a hang-up may have come between posting and running.
                if (gen != generation_.load()) return;
                // The control may have been destroyed meanwhile, so c is only compared until it is
                // found in the list.
                if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) return;
                if (read) c->readDone(status, words);
                else c->writeDone(status);
            });
            break;
        }
        }
    }
}

// port_ is declared before the controls, so it exists when they are made and outlives them.
LibModbusKit::LibModbusKit(DeviceResolver resolver)
    : port_(std::move(resolver)),
      ctrl1_(port_.makeControl(kCtrl1Address, kCtrl1Length)),
      ctrl2_(port_.makeControl(kCtrl2Address, kCtrl2Length)),
      paramAccess_(port_.makeControl(kParamAccessAddress, kParamAccessLength)) {}

} // namespace kv::modbus
