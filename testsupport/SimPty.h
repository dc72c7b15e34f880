#pragma once
// The instrument simulator (the kv_sim program) serving a pseudo-terminal
// inside a test's own folder, and the program INI that names that device as
// COM 1. Every wait is bounded; the simulator ends on "quit".
#include "TempFolder.h"

#include <EventPump.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace kvtest {

// QProcess and QSerialPort need an application object; gtest programs have
// none of their own.
inline void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "kvtest";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Time for the program's side of a link to the simulator on a real device:
// the wall clock, or a given number of times faster. Faster suits the waits
// on a line known to be silent (time-outs, a box held open); while the
// simulator is to answer, scale 1 keeps the program's reply time-outs as long
// as on a real line, so a busy machine never turns a late reply into none.
class ScaledClock final : public kv::Clock {
public:
    explicit ScaledClock(int scale = 1) : scale_(scale) {}
    std::int64_t nowMs() const override { return base_ + (wallMs() - wallBase_) * scale_; }
    void idle() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
    // From now on the clock runs scale times as fast as the wall clock.
    void setScale(int scale) {
        base_ = nowMs();
        wallBase_ = wallMs();
        scale_ = scale;
    }

private:
    static std::int64_t wallMs() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::int64_t base_ = 0;
    std::int64_t wallBase_ = wallMs();
    int scale_;
};

class SimPty {
public:
    SimPty() = default;
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;
    ~SimPty() { stop(); }

    // Starts kv_sim with args, linked at <folder>/ttySIM; true once it has
    // reported "READY <device>". error() tells why not.
    bool start(const std::filesystem::path& folder, const QStringList& args) {
        ensureCoreApplication();
        process_.setProgram(QStringLiteral(KV_BUILD_PROGRAM_DIR "/kv_sim"));
        process_.setArguments(QStringList(args) << QStringLiteral("--link")
                                                << QString::fromStdString((folder / "ttySIM").string()));
        process_.start();
        if (!process_.waitForStarted(5000)) {
            error_ = "kv_sim did not start: " + process_.errorString().toStdString();
            return false;
        }
        const std::string ready = readLine();
        if (!ready.starts_with("READY ")) {
            error_ = "kv_sim said \"" + ready + "\": " + process_.readAllStandardError().toStdString();
            return false;
        }
        device_ = ready.substr(6);
        return true;
    }

    // The device the program opens.
    const std::string& device() const { return device_; }
    const std::string& error() const { return error_; }

    // The next line the simulator printed ("" after five seconds without one).
    std::string readLine() {
        for (int i = 0; i < 50 && !process_.canReadLine(); ++i) process_.waitForReadyRead(100);
        return process_.readLine().trimmed().toStdString();
    }

    // Types a fault option or register setting on the simulator's input;
    // returns its answer ("OK <line>" when taken).
    std::string command(const std::string& line) {
        process_.write((line + "\n").c_str());
        process_.waitForBytesWritten(1000);
        return readLine();
    }

    // The program INI that links COM 1 to the simulator; returns its path.
    std::filesystem::path writeProgramIni(const std::filesystem::path& ini) const {
        writeBytes(ini, "[Communication]\r\nComport=1\r\nDevice1=" + device_ + "\r\n");
        return ini;
    }

    // Ends the simulator at once (SIGKILL), as a pulled cable or a crashed
    // peer leaves the line: its side of the pseudo-terminal disappears.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(3000);
    }

    // Ends the simulator: "quit" on its input, then a kill if it lingers.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

private:
    QProcess process_;
    std::string device_;
    std::string error_;
};

} // namespace kvtest
