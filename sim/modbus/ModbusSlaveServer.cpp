/*
 * Runs a Modbus RTU slave on a pseudo-terminal pair from a thread of its own. start() builds the
 * descriptors and then launches run(), which polls the master side and a wake pipe, hands frames
 * to handleFrame() and, once the simulator has been switched back, stores raw bytes instead. The
 * simulator's mutex guards both its state and service_. stop() wakes and joins the thread before
 * it closes what the thread uses, and start() falls back on it after a failure.
 */
#include "ModbusSlaveServer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <modbus.h>

namespace kv::sim {

ModbusSlaveServer::~ModbusSlaveServer() { stop(); }

bool ModbusSlaveServer::start(const std::string& link, std::string* error) {
    auto fail = [&](const char* what) {
        // The text is built before stop(), whose close and unlink calls may overwrite errno.
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        stop();
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt/unlockpt");
    char name[256];
    if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) return fail("open slave");
    termios tio{};
    if (tcgetattr(slave_, &tio) == 0) {
        // Without raw mode the terminal layer would echo bytes and translate carriage returns,
        // which breaks binary frames.
        cfmakeraw(&tio);
        tcsetattr(slave_, TCSANOW, &tio);
    }
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(name, link.c_str()) != 0) return fail("symlink");
        // Set only once the symlink exists, so stop() removes a link made here.
        link_ = link;
    }
    if (::pipe(wake_) != 0) return fail("pipe");
    thread_ = std::thread([this] { run(); });
    return true;
}

// Can be called again: the join, closes and unlink are skipped once done. The caller must not hold
// the simulator's mutex, since the thread may be waiting for it and the join would then never end.
void ModbusSlaveServer::stop() {
    if (thread_.joinable()) {
        const char c = 'q';
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
        thread_.join();
    }
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (!link_.empty()) ::unlink(link_.c_str());
    link_.clear();
}

std::string ModbusSlaveServer::serviceBytes() const {
    std::lock_guard<std::mutex> lock(sim_.mutex());
    return service_;
}

void ModbusSlaveServer::run() {
    modbus_t* ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (!ctx) return;
    modbus_set_slave(ctx, 1);
    // modbus_connect is not called, so /dev/null is not opened and the 9600 baud is not applied to
    // the terminal; the context only frames bytes on master_.
    modbus_set_socket(ctx, master_);
    std::vector<unsigned char> query(MODBUS_RTU_MAX_ADU_LENGTH);
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int rc = ::poll(fds, 2, -1);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0 || (fds[1].revents & POLLIN)) break;
        if (!(fds[0].revents & POLLIN)) continue;
        bool service;
        {
            std::lock_guard<std::mutex> lock(sim_.mutex());
            service = sim_.switchedBack;
        }
        if (service) {
            char buf[512];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(sim_.mutex());
                service_.append(buf, static_cast<std::size_t>(n));
            }
            continue;
        }
        // Gives 0 for a frame addressed to another slave, which gets no answer.
        const int len = modbus_receive(ctx, query.data());
        if (len <= 0) {
            // A broken frame (CRC, length): drop what is left of it.
            if (len < 0) tcflush(master_, TCIFLUSH);
            continue;
        }
        handleFrame(ctx, query.data(), len);
    }
    modbus_free(ctx);  // the descriptor is ours; modbus_close would restore foreign settings
}

void ModbusSlaveServer::handleFrame(void* vctx, const unsigned char* q, int length) {
    auto* ctx = static_cast<modbus_t*>(vctx);
    const int off = modbus_get_header_length(ctx);
    const int function = q[off];
    const int address = (q[off + 1] << 8) | q[off + 2];
    // Numbers travel high byte first: 0x01 0x2C is 300.
    const int count = (q[off + 3] << 8) | q[off + 4];
    int answer = 0;
    std::vector<std::uint16_t> words;
    {
        std::lock_guard<std::mutex> lock(sim_.mutex());
        if (function == MODBUS_FC_READ_HOLDING_REGISTERS) {
            answer = sim_.readHolding(address, count, words);
        } else if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
            words.resize(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                words[static_cast<std::size_t>(i)] =
                    static_cast<std::uint16_t>((q[off + 6 + 2 * i] << 8) | q[off + 7 + 2 * i]);
            answer = sim_.writeHolding(address, words);
        } else {
            sim_.functionCodes.push_back(function);
            answer = sim_.silent ? FlashLoaderSim::kSilent : MODBUS_EXCEPTION_ILLEGAL_FUNCTION;
        }
    }
    if (answer == FlashLoaderSim::kSilent) return;
    if (answer != 0) {
        modbus_reply_exception(ctx, q, static_cast<unsigned>(answer));
        return;
    }
    // The map begins at the requested address, so its entry 0 is the first register asked for. A
    // write needs it too, as modbus_reply checks the range and stores the words there; they are
    // dropped with the map.
    modbus_mapping_t* map = modbus_mapping_new_start_address(0, 0, 0, 0, static_cast<unsigned>(address),
                                                             static_cast<unsigned>(count), 0, 0);
    if (!map) return;
    for (int i = 0; i < count && function == MODBUS_FC_READ_HOLDING_REGISTERS; ++i)
        map->tab_registers[i] = words[static_cast<std::size_t>(i)];
    modbus_reply(ctx, q, length, map);
    modbus_mapping_free(map);
}

} // namespace kv::sim
