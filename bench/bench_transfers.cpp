// Whole-set transfers of the largest sample model against the simulator on a
// pseudo-terminal paced like a real line (kv_sim --baud, 9600 baud unless
// KV_BENCH_BAUD says otherwise): the upload of every parameter to a file and
// the download of every parameter from memory, through the program's link.
//
// Each repetition reports the transfer's elapsed time against two baselines
// of the same run:
//   x_wire   elapsed / the time the bytes that crossed the line need at the
//            baud rate, 10 bits a byte (both directions: the exchange is
//            half duplex)
//   x_plain  elapsed / the same exchange made by a plain peer that only cuts
//            frames and answers at once (measured once per run)
// A stall shows as x_wire well above 1; the aim is at most 1.03.
//
// Run from the build's bin folder (the definition script and the factory set
// are there; KV_DATA_DIR names another folder), for example
//   ./bench_transfers --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include "BenchTools.h"

#include "DefinitionLoader.h"
#include "EventPump.h"
#include "Identification.h"
#include "PacketTransfers.h"
#include "ParamFileFakes.h"
#include "ParamFiles.h"
#include "ProgramDirectory.h"
#include "QtSerialPortControl.h"
#include "RunCalMode.h"
#include "SimPty.h"
#include "TempFolder.h"
#include "TransferHost.h"
#include "UserInteraction.h"
#include "ServiceLink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSerialPort>
#include <QSignalBlocker>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using namespace kv;

namespace {


using kvbench::secondsSince;

int baudRate() {
    const char* env = std::getenv("KV_BENCH_BAUD");
    const int b = env ? std::atoi(env) : 0;
    return b > 0 ? b : 9600;
}

// The program's port, with every byte that crosses it counted and, when
// asked, every write kept.
class CountingPort final : public ForwardingSerialPort {
public:
    using ForwardingSerialPort::ForwardingSerialPort;
    long long sent = 0, received = 0;
    bool keepWrites = false;
    std::vector<std::string> writes;
    void resetCounts() {
        sent = received = 0;
        writes.clear();
    }
    void write(const std::string& bytes) override {
        sent += static_cast<long long>(bytes.size());
        if (keepWrites) writes.push_back(bytes);
        inner_.write(bytes);
    }
    std::string readAll() override {
        std::string b = inner_.readAll();
        received += static_cast<long long>(b.size());
        return b;
    }
};

// Answers every box with OK at once and notes when the end of a download
// was announced.
class BenchUi final : public UserInteraction {
public:
    std::function<void(const std::string&)> onMessage;
    MsgResult message(const std::string& text, const std::string&, MsgButtons buttons, MsgIcon) override {
        if (onMessage) onMessage(text);
        return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
    std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
    void beep() override {}
    void setMousePointer(int) override {}
};

struct BenchHost final : TransferHost {
    std::string productDisplayName() const override { return prm::kLongFormModel; }
    std::function<int(const std::string&)> loader;
    int LoadParams(const std::string& f) override { return loader ? loader(f) : 1; }
};

// The link, its transfers and the paced simulator, set up once per run.
struct Rig {
    // The application object the port and the simulator's process need, first of all.
    bool app = (kvtest::ensureCoreApplication(), true);
    kvtest::TempFolder temp{"kv-bench-transfers"};  // below TMPDIR, removed at the end
    fs::path dir = temp.path();
    int baud = baudRate();
    kvtest::SimPty sim;
    Definitions defs;
    LinkState st;
    SteadyClock clock;
    EventPump pump{clock};
    BenchUi ui;
    MapToolStates tools;
    RecordingStatusBar status;
    BenchHost host;
    FakeParamFileHost fileHost;
    std::unique_ptr<QtSerialPortControl> qport;
    std::unique_ptr<CountingPort> port;
    std::unique_ptr<ServiceLink> link;
    std::unique_ptr<Identification> id;
    std::unique_ptr<RunCalMode> modes;
    std::unique_ptr<PacketTransfers> packets;
    std::unique_ptr<ParamFiles> files;
    // The plain peer's times (seconds), measured once.
    double plainUpload = 0, plainDownload = 0;
    std::vector<std::string> downloadFrames;  // what the program sent in its last download

    Rig() {
        // The largest sample model and its factory set, as the simulator's memory.
        const fs::path script = kvbench::largestScript();
        fs::path values = script;
        values.replace_extension(".fac");
        fs::copy_file(script, dir / script.filename(), fs::copy_options::overwrite_existing);
        setProgramDirectoryOverride(dir);
        ScriptIniIndex ini;
        if (!LoadModelDefinitions((dir / script.filename()).string(), defs, ini).ok) fatal("cannot load the model");
        defs.decsep.win_dec_separator = ".";

        QStringList args = {"--definition", QString::fromStdString((dir / script.filename()).string()),
                            "--values",     QString::fromStdString(values.string()),
                            "--baud",       QString::number(baud)};
        if (std::getenv("KV_BENCH_VERBOSE")) args << "--verbose";  // the simulator's log on stderr
        if (!sim.start(dir, args)) fatal(sim.error());
        sim.writeProgramIni(dir / "bench.ini");
        qport = std::make_unique<QtSerialPortControl>(dir / "bench.ini");
        port = std::make_unique<CountingPort>(*qport);
        link = std::make_unique<ServiceLink>(st, defs, *port, pump, ui, tools, status);
        id = std::make_unique<Identification>(*link);
        modes = std::make_unique<RunCalMode>(*link, host);
        packets = std::make_unique<PacketTransfers>(*link, *id, *modes, host);
        link->setPacketTransfer(packets.get());
        files = std::make_unique<ParamFiles>(defs, ui, fileHost);
        files->setProductDisplayName(prm::kLongFormModel);
        // As in the program: the port's receive event feeds the link, the
        // waits drain it too, and the 500 ms tick runs the time-outs.
        QObject::connect(qport->port(), &QSerialPort::readyRead, [this] { link->CommEvents(2); });
        pump.setSerialDrain([this] { link->DrainPort(); });
        pump.setMainTick([this] { link->CommTimer(); });
        st.comport.Settings = std::to_string(baud) + ",N,8,1";
        st.comport.enabled = true;
        if (link->OpenCloseComm() != COMM_OPEN) fatal("cannot open " + sim.device() + ": " + port->lastError());
        tools.setChecked("mnuLive", true);
        if (!id->InitForProduct()) fatal("the simulator was not identified");
    }

    ~Rig() {
        packets.reset();
        st.comport.enabled = false;
        if (link) link->OpenCloseComm();
        sim.stop();
        setProgramDirectoryOverride({});
    }

    [[noreturn]] static void fatal(const std::string& why) {
        std::fprintf(stderr, "bench_transfers: %s\n", why.c_str());
        std::exit(1);
    }

    double wireSeconds() const { return static_cast<double>(port->sent + port->received) * 10.0 / baud; }

    // Runs the program's event loop, as its main window does (the 500 ms
    // tick asked for every 50 ms), until no transfer runs.
    bool runUntilIdle() {
        auto idle = [this] { return st.xfer_state == XFER_IDLE && !st.window_flags[WF_PACKET_TRANSFER]; };
        QEventLoop loop;
        QTimer timer1;
        timer1.setInterval(50);
        QObject::connect(&timer1, &QTimer::timeout, [&] {
            pump.tickIfDue();
            if (idle()) loop.quit();
        });
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        timer1.start();
        if (!idle()) loop.exec();
        return idle();
    }

    // The whole set into a file; elapsed seconds (0 when it failed).
    double uploadToFile(const fs::path& file) {
        port->resetCounts();
        st.upload_to_file = true;
        st.xfer_file_name = file.string();
        st.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
        const auto t0 = std::chrono::steady_clock::now();
        packets->InitPackets();
        const bool done = runUntilIdle();
        const double elapsed = secondsSince(t0);
        return done && fs::exists(file) ? elapsed : 0;
    }

    // The whole set from memory (every cell differs from the empty factory
    // table); elapsed seconds to the instrument's end of packet mode.
    double downloadFromMemory() {
        port->resetCounts();
        port->keepWrites = true;
        double elapsed = 0;
        const auto t0 = std::chrono::steady_clock::now();
        long long sentAtEnd = 0, receivedAtEnd = 0;
        ui.onMessage = [&](const std::string& text) {
            if (text != PacketTransfers::kParamsLoaded) return;
            elapsed = secondsSince(t0);
            sentAtEnd = port->sent;
            receivedAtEnd = port->received;
        };
        // The fetch-back that follows a download is an upload of its own
        // (measured by the upload case): the finish is kept from starting it.
        host.loader = [this](const std::string&) {
            st.comport.enabled = false;
            return 1;
        };
        st.xfer_file_name = (dir / "memory.prm").string();
        st.xfer_state = XFER_PARAMS_TO_INSTRUMENT;
        packets->InitPackets();
        runUntilIdle();
        st.comport.enabled = true;
        host.loader = nullptr;
        ui.onMessage = nullptr;
        port->keepWrites = false;
        downloadFrames = port->writes;
        port->sent = sentAtEnd;
        port->received = receivedAtEnd;
        return elapsed;
    }

    // ---- the plain peer: the same exchange with nothing but frame cutting

    std::string plainFrames_;
    // Reads until n whole frames have arrived (or time runs out); returns them.
    std::vector<std::string> plainRead(int n, const std::function<bool(const std::string&)>& stop = nullptr) {
        std::vector<std::string> frames;
        auto* p = qport->port();
        while (static_cast<int>(frames.size()) < n) {
            if (p->bytesAvailable() == 0 && !p->waitForReadyRead(20000)) break;
            plainFrames_ += p->readAll().toStdString();
            std::size_t cr;
            while ((cr = plainFrames_.find('\r')) != std::string::npos) {
                frames.push_back(plainFrames_.substr(0, cr + 1));
                plainFrames_.erase(0, cr + 1);
                if (stop && stop(frames.back())) return frames;
            }
        }
        return frames;
    }
    void plainWrite(const std::string& payload) {
        const std::string f = BuildPacket(9, payload);
        qport->port()->write(f.data(), static_cast<qint64>(f.size()));
        qport->port()->waitForBytesWritten(1000);
    }
    static bool isCommand(const std::string& frame, const std::string& cmd) {
        return frame.find("\\" + cmd + "\\") == 3;
    }

    double plainUploadOnce() {
        const QSignalBlocker quiet(qport->port());  // the link hears nothing of it
        plainFrames_.clear();
        const auto t0 = std::chrono::steady_clock::now();
        plainWrite("\\20\\20\\0\\");
        for (;;) {
            bool end = false;
            const auto block = plainRead(20, [&](const std::string& f) { return end = isCommand(f, "31"); });
            if (end || block.empty()) break;
            plainWrite("\\22\\20\\");
        }
        const double elapsed = secondsSince(t0);
        plainWrite("\\24\\");
        return elapsed;
    }

    double plainDownloadOnce() {
        if (downloadFrames.empty()) return 0;
        const QSignalBlocker quiet(qport->port());
        plainFrames_.clear();
        const auto t0 = std::chrono::steady_clock::now();
        // From the start request on: the records follow it in the order the
        // instrument asked for them.
        std::size_t next = 0;
        while (next < downloadFrames.size() && downloadFrames[next] != BuildPacket(9, "\\21\\")) ++next;
        if (next == downloadFrames.size()) return 0;
        auto send = [&](const std::string& f) {
            qport->port()->write(f.data(), static_cast<qint64>(f.size()));
        };
        send(downloadFrames[next++]);
        for (;;) {
            const auto frames = plainRead(1);
            if (frames.empty()) {
                std::fprintf(stderr, "plain download: no request after %zu of %zu frames\n", next, downloadFrames.size());
                return 0;
            }
            const std::string& f = frames.front();
            if (isCommand(f, "24")) break;
            if (!isCommand(f, "22")) continue;
            const int n = std::atoi(f.substr(7).c_str());
            for (int k = 0; k < n && next < downloadFrames.size(); ++k) send(downloadFrames[next++]);
            qport->port()->waitForBytesWritten(1000);
        }
        return secondsSince(t0);
    }
};

Rig& rig() {
    static Rig r;
    return r;
}

void report(benchmark::State& state, double elapsed, double wire, double plain) {
    state.SetIterationTime(elapsed);
    state.counters["elapsed_s"] = elapsed;
    state.counters["wire_s"] = wire;
    state.counters["x_wire"] = wire > 0 ? elapsed / wire : 0;
    state.counters["x_plain"] = plain > 0 ? elapsed / plain : 0;
}

void BM_UploadWholeSetToFile(benchmark::State& state) {
    Rig& r = rig();
    if (r.plainUpload == 0) r.plainUpload = r.plainUploadOnce();
    for (auto _ : state) {
        const double elapsed = r.uploadToFile(r.dir / "upload.prm");
        if (elapsed == 0) {
            state.SkipWithError("the upload failed");
            break;
        }
        report(state, elapsed, r.wireSeconds(), r.plainUpload);
    }
    state.SetLabel(std::to_string(r.baud) + " baud, " + std::to_string(r.port->received) + " bytes in");
}

void BM_DownloadWholeSetFromMemory(benchmark::State& state) {
    Rig& r = rig();
    // Memory holds the instrument's set; the factory table is empty, so
    // every cell goes to the instrument.
    if (!fs::exists(r.dir / "upload.prm") && r.uploadToFile(r.dir / "upload.prm") == 0) {
        state.SkipWithError("the upload that fills memory failed");
        return;
    }
    r.fileHost.online = false;
    if (r.files->LoadParams((r.dir / "upload.prm").string()) != 1) {
        state.SkipWithError("the uploaded set did not load");
        return;
    }
    for (int i = 1; i <= r.defs.dc_factory.size(); ++i) r.defs.dc_factory[i].values.clear();
    for (auto _ : state) {
        const double elapsed = r.downloadFromMemory();
        if (elapsed == 0) {
            state.SkipWithError("the download did not end normally");
            break;
        }
        if (r.plainDownload == 0) r.plainDownload = r.plainDownloadOnce();
        report(state, elapsed, r.wireSeconds(), r.plainDownload);
    }
    state.SetLabel(std::to_string(r.baud) + " baud, " + std::to_string(r.port->sent) + " bytes out");
}

} // namespace

BENCHMARK(BM_UploadWholeSetToFile)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_DownloadWholeSetFromMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
