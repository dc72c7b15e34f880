// Whole-set transfers of the largest sample model against the simulator on a
// pseudo-terminal paced like a real line (kv_sim --baud, 9600 baud unless
// KV_BENCH_BAUD says otherwise): the upload of every parameter to a file,
// and the Download command as a user runs it (a file that differs from the
// factory set in every cell: the lock read, the master reset, the units
// record, the download, the reload and the fetch-back of the whole set),
// through the program's own link and file commands.
//
// Each repetition reports the elapsed time against baselines of the same run:
//   x_wire   elapsed / the time the bytes that crossed the line need at the
//            baud rate, 10 bits a byte (both directions: the exchange is
//            half duplex)
//   x_plain  elapsed / the same exchange made by a plain peer that only cuts
//            frames and answers at once (measured once per run)
// The Download command also reports apart the one wait its procedure
// prescribes (the second after the units request of the fetch-back) and
// its download phase alone (from the start request to the instrument's end
// of packet mode). A stall shows as x_wire well above 1.
//
// Run from the build's bin folder (the definition script and the factory set
// are there; KV_DATA_DIR names another folder), for example
//   ./bench_transfers --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include "BenchTools.h"

#include "DefinitionLoader.h"
#include "EventPump.h"
#include "LinkRig.h"
#include "ParamFileCommands.h"
#include "ShellState.h"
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
// asked, every write kept and every crossing logged with its time.
class CountingPort final : public ForwardingSerialPort {
public:
    using ForwardingSerialPort::ForwardingSerialPort;
    struct Crossing {
        std::chrono::steady_clock::time_point at;
        bool out;
        std::string bytes;
    };
    long long sent = 0, received = 0;
    bool keepWrites = false;
    std::vector<std::string> writes;
    std::vector<Crossing> log;
    void resetCounts() {
        sent = received = 0;
        writes.clear();
        log.clear();
    }
    void write(const std::string& bytes) override {
        sent += static_cast<long long>(bytes.size());
        if (keepWrites) {
            writes.push_back(bytes);
            log.push_back({std::chrono::steady_clock::now(), true, bytes});
        }
        inner_.write(bytes);
    }
    std::string readAll() override {
        std::string b = inner_.readAll();
        received += static_cast<long long>(b.size());
        if (keepWrites && !b.empty()) log.push_back({std::chrono::steady_clock::now(), false, b});
        return b;
    }
    // When the first write of exactly these bytes went out at or after from.
    std::optional<std::chrono::steady_clock::time_point> written(const std::string& bytes,
                                                                std::chrono::steady_clock::time_point from) const {
        for (const auto& c : log)
            if (c.out && c.at >= from && c.bytes == bytes) return c.at;
        return std::nullopt;
    }
    // Bytes that crossed (both ways) in [from, to).
    long long bytesBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) const {
        long long n = 0;
        for (const auto& c : log)
            if (c.at >= from && c.at < to) n += static_cast<long long>(c.bytes.size());
        return n;
    }
};

// Answers every box with OK at once and notes when the end of a download
// was announced.
class BenchUi final : public UserInteraction {
public:
    std::function<void(const std::string&)> onMessage;
    std::optional<std::string> fileAnswer;  // what the file dialogs answer
    MsgResult message(const std::string& text, const std::string&, MsgButtons buttons, MsgIcon) override {
        if (onMessage) onMessage(text);
        return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
    std::optional<std::string> openFile(const FileDialogRequest&) override { return fileAnswer; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
    void beep() override {}
    void setMousePointer(int) override {}
};

struct BenchHost final : TransferHost {
    std::string productDisplayName() const override { return prm::kLongFormModel; }
    std::function<int(const std::string&)> loader;
    int LoadParams(const std::string& f) override { return loader ? loader(f) : 1; }
};

// The whole-set transfers as the file commands reach them.
struct BenchTransfers final : kv::shell::InstrumentTransfers {
    Identification* id = nullptr;
    PacketTransfers* packets = nullptr;
    RunCalMode* modes = nullptr;
    LinkState* st = nullptr;
    void GetSecurityLock() override { id->GetSecurityLock(); }
    void InitPackets(const std::string& file) override {
        st->transfer.xfer_file_name = file;
        packets->InitPackets();
    }
    void UploadAllParams() override { modes->UploadAllParams(); }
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
    SteadyClock clock;
    EventPump pump{clock};
    BenchUi ui;
    BenchHost host;
    FakeParamFileHost fileHost;
    kv::shell::ShellState shell;
    BenchTransfers transfers;
    std::unique_ptr<QtSerialPortControl> qport;
    std::unique_ptr<CountingPort> port;
    // The link, its identification, modes and packet transfers, wired as
    // the tests wire them; they go before the port and pump above.
    kv::test::LinkRig linkRig{&defs};
    LinkState& st = linkRig.st;
    // The file commands and the parameter files on the link go before it.
    std::unique_ptr<kv::shell::ShellParamFileHost> commandHost;
    std::unique_ptr<kv::shell::LinkParamValueLink> valueLink;
    std::unique_ptr<ParamFiles> commandFiles;
    std::unique_ptr<kv::shell::ParamFileCommands> commands;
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
        // The link's boxes answered at once, its transfers loading through
        // the file commands' parameter files (below).
        ServiceLink& link = linkRig.wire(*port, pump, &ui);
        linkRig.wireTransfers(&host);
        files = std::make_unique<ParamFiles>(defs, ui, fileHost);
        files->setProductDisplayName(prm::kLongFormModel);
        // The file commands as the main window runs them, on the link.
        commandHost = std::make_unique<kv::shell::ShellParamFileHost>(link, [] { return nullptr; });
        valueLink = std::make_unique<kv::shell::LinkParamValueLink>(link);
        commandFiles = std::make_unique<ParamFiles>(defs, ui, *commandHost, valueLink.get());
        commandFiles->setProductDisplayName(prm::kLongFormModel);
        transfers.id = linkRig.id.get();
        transfers.packets = linkRig.packets.get();
        transfers.modes = linkRig.modes.get();
        transfers.st = &st;
        commands = std::make_unique<kv::shell::ParamFileCommands>(*commandFiles, link, shell, transfers);
        host.loader = [this](const std::string& f) { return commandFiles->LoadParams(f); };
        // As in the program: the port pushes what it receives to the link
        // (the link installs that itself) and the waits drain it too (the
        // rig leaves the drain to its user); the rig runs the 500 ms tick's
        // time-outs on the pump's main tick.
        pump.setSerialDrain([this] { linkRig.link->DrainPort(); });
        st.comport.Settings = std::to_string(baud) + ",N,8,1";
        if (!linkRig.openOnline()) fatal("cannot open " + sim.device() + ": " + port->lastError());
        if (!linkRig.id->InitForProduct()) fatal("the simulator was not identified");
    }

    ~Rig() {
        commands.reset();
        pump.setSerialDrain(nullptr);
        if (linkRig.link) {
            linkRig.link->setPortUse(false);
            linkRig.link->OpenCloseComm();
        }
        linkRig.unwire();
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
        auto idle = [this] { return st.transfer.xfer_state == XFER_IDLE && !st.window_flags[WF_PACKET_TRANSFER]; };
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
        st.transfer.upload_to_file = true;
        st.transfer.xfer_file_name = file.string();
        st.transfer.xfer_state = XFER_PARAMS_FROM_INSTRUMENT;
        const auto t0 = std::chrono::steady_clock::now();
        linkRig.packets->InitPackets();
        const bool done = runUntilIdle();
        const double elapsed = secondsSince(t0);
        return done && fs::exists(file) ? elapsed : 0;
    }

    // A set that differs from the factory set (the simulator's memory) in
    // every cell but the units: the instrument's set from the upload, each
    // value changed.
    fs::path changedSet() {
        const fs::path source = dir / "upload.prm";
        const fs::path target = dir / "changed.prm";
        const auto form = prm::RecordForm::Long;
        const auto len = prm::recordLength(form);
        const std::string bytes = kvtest::readBytes(source);
        std::string out = bytes.substr(0, len);
        for (std::size_t at = len; at + len <= bytes.size(); at += len) {
            auto rec = prm::decodeRecord(std::string_view(bytes).substr(at, len), form);
            if (std::string(trimBlanks(rec.name)) != "P005")
                rec.value = std::string(trimBlanks(rec.value)) == "7" ? "8" : "7";
            out += prm::encodeRecord(rec, form);
        }
        kvtest::writeBytes(target, out);
        return target;
    }

    struct DownloadFigures {
        double elapsed = 0;      // the command, from the click to the fetch-back's end
        double wire = 0;         // all its bytes at the baud rate
        double required = 0;     // the second after the units request of the fetch-back
        double requiredWire = 0; // the line's share inside that second
        double phase = 0;        // the download: start request to the instrument's end of packet mode
        double phaseWire = 0;
    };

    // "Download Parameters to Instrument from File . . ." as a user runs it,
    // every box answered at once, through to the end of the fetch-back.
    DownloadFigures downloadCommand(const fs::path& file) {
        using Clock = std::chrono::steady_clock;
        DownloadFigures f;
        port->resetCounts();
        port->keepWrites = true;
        ui.fileAnswer = file.string();
        std::optional<Clock::time_point> loaded;
        ui.onMessage = [&](const std::string& text) {
            if (text == PacketTransfers::kParamsLoaded && !loaded) loaded = Clock::now();
        };
        const auto t0 = Clock::now();
        commands->mnuDownload_Click();
        // The fetch-back starts inside the download's end; wait for its end.
        const std::string fetchStart = BuildPacket(9, "\\20\\20\\0\\");
        for (int i = 0; i < 100; ++i) {
            runUntilIdle();
            if (loaded && port->written(fetchStart, *loaded) && st.transfer.xfer_state == XFER_IDLE &&
                !st.window_flags[WF_PACKET_TRANSFER])
                break;
        }
        const auto t1 = Clock::now();
        ui.onMessage = nullptr;
        ui.fileAnswer.reset();
        port->keepWrites = false;
        downloadFrames = port->writes;
        if (!loaded) return f;
        f.elapsed = std::chrono::duration<double>(t1 - t0).count();
        f.wire = wireSeconds();
        // The download phase: from its start request to the end of packet mode.
        const auto start = port->written(BuildPacket(9, "\\21\\"), t0);
        if (start) {
            f.phase = std::chrono::duration<double>(*loaded - *start).count();
            f.phaseWire = static_cast<double>(port->bytesBetween(*start, *loaded)) * 10.0 / baud;
        }
        // The prescribed pause: the units request of the fetch-back to its start.
        PARAMVALUE units;
        units.name = FixedText("P005", PARAMVALUE::kNameLen);
        units.point = 1;
        units.mark = 1;
        const auto unitsAt = port->written(BuildPacket(9, BuildValueRequest(defs, units, false)), *loaded);
        const auto fetchAt = port->written(fetchStart, *loaded);
        if (unitsAt && fetchAt) {
            f.required = std::chrono::duration<double>(*fetchAt - *unitsAt).count();
            f.requiredWire = static_cast<double>(port->bytesBetween(*unitsAt, *fetchAt)) * 10.0 / baud;
        }
        return f;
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

void BM_DownloadCommand(benchmark::State& state) {
    Rig& r = rig();
    // The instrument's set, each value changed: every cell differs from the
    // factory set the simulator holds.
    if (!fs::exists(r.dir / "upload.prm") && r.uploadToFile(r.dir / "upload.prm") == 0) {
        state.SkipWithError("the upload that gives the set failed");
        return;
    }
    r.fileHost.online = false;
    const fs::path file = r.changedSet();
    // The factory set is the model's own.
    fs::path fac = kvbench::largestScript();
    fac.replace_extension(".fac");
    if (r.files->LoadParams(fac.string()) != 1) {
        state.SkipWithError("the factory set did not load");
        return;
    }
    for (auto _ : state) {
        const auto f = r.downloadCommand(file);
        if (f.elapsed == 0 || f.phase == 0) {
            state.SkipWithError("the download did not end normally");
            break;
        }
        if (r.plainDownload == 0) r.plainDownload = r.plainDownloadOnce();
        state.SetIterationTime(f.elapsed);
        state.counters["elapsed_s"] = f.elapsed;
        state.counters["wire_s"] = f.wire;
        state.counters["required_s"] = f.required;
        // Everything but the prescribed pause, against the line's time outside it.
        const double rest = f.elapsed - f.required, restWire = f.wire - f.requiredWire;
        state.counters["x_wire_rest"] = restWire > 0 ? rest / restWire : 0;
        state.counters["dl_s"] = f.phase;
        state.counters["dl_wire_s"] = f.phaseWire;
        state.counters["dl_wire_share"] = f.phase > 0 ? f.phaseWire / f.phase : 0;
        state.counters["dl_x_plain"] = r.plainDownload > 0 ? f.phase / r.plainDownload : 0;
    }
    state.SetLabel(std::to_string(r.baud) + " baud, " + std::to_string(r.port->sent) + " bytes out, " +
                   std::to_string(r.port->received) + " in");
}

} // namespace

BENCHMARK(BM_UploadWholeSetToFile)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_DownloadCommand)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
