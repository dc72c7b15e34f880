#pragma once
// An instrument on the service protocol, played from a model's definition
// script and a small profile: status registers S000..S011, parameter
// memory, run/program mode and lock. It answers value reads and writes
// (command 15), status reads and writes (70), keep-alives (mode frame of
// type 00 in run mode, 01 in program mode), and can misbehave on request.
//
// Packet mode: it uploads its parameter memory (records of every cell in
// definition order, blocks of 20, then the end record "\31\") and its Flash
// ROM image (.hex text lines), answering "\22\" with the next block and
// "\23\" with the same block again; it takes parameter and Flash ROM
// downloads by asking for each block with "\22\n\" (or "\23\" after a
// damaged packet) and ends them with "\24\"; after a Flash ROM download it
// restarts in run mode with the new image.
//
// Echo profiles: it answers the three forms of the measure request
// (STX "16" CR shot CR; 11 STX "16" point shot CR LF; STX "VELMORA" CR shot
// CR) with an echo-profile stream whose echo lies at the point's P006
// ("Empty") value less a fixed level (see EchoProfileStream.h).
//
// The simulator keeps its own frame code on purpose: it checks the
// program's frames independently of the program's codec.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kv::sim {

struct SimParam {
    std::string name;
    int points = 1;
    int marks = 1;
    bool ptm = false;  // point and mark travel as one "p:m" field
    std::string units;
    std::map<std::pair<int, int>, std::string> values;  // (point, mark) -> text
};

// Ways to misbehave. Counts apply to the next n requests the simulator
// would answer; "forever" flags stay until cleared.
struct Faults {
    int silentRequests = 0;       // answer nothing to the next n requests
    bool silentForever = false;   // answer nothing at all
    int badChecksums = 0;         // next n replies carry a wrong checksum
    bool lowerCaseChecksum = false;
    bool localEcho = false;       // every received frame is sent back first
    std::string strayBytes;       // sent before every reply
    int splitBytes = 0;           // replies leave in pieces of this size (0: whole)
    int replyPointOffset = 0;     // value replies name the point plus this
    int dropRequests = 0;         // the next n requests are lost on the way
    int cutAfterRequests = -1;    // after n more requests: half a reply, then silence
    int replyDelayMs = 0;         // every reply leaves this much later (0: at once)
    // Packet mode (packet numbers count from 1 since the start of a transfer;
    // -1 or 0 is off unless said otherwise).
    int damagePacket = -1;        // that packet sent goes out with a wrong checksum;
                                  // that packet received counts as damaged
    int loseBlockRequest = -1;    // that block request (22) is lost on its way
    int pauseAfterPackets = -1;   // after n packets the rest of the block is lost
    int silenceAfterPackets = -1; // after n packets: silence for good (0: at once)
    int cutAfterPackets = -1;     // after n packets: half a packet, rest of block lost
    int hangupAfterPackets = -1;  // after n packets: half a packet, then silence
    bool echoBadChecksum = false; // echo profiles go out with a wrong checksum byte
};

class InstrumentSim {
public:
    using Output = std::function<void(const std::string&)>;

    InstrumentSim();

    // Reads [Info] product_name, software_version, boot_version and the
    // parameters of [Params] with their points, marks, mapPTM and units.
    bool loadDefinition(const std::filesystem::path& cfg, std::string* error = nullptr);
    // [Status] Snnn=value, [Values] P001=v or P001/point/mark=v, [Units] P001=u,
    // [Faults] option=value (see applyFault).
    bool loadProfile(const std::filesystem::path& profile, std::string* error = nullptr);
    // One option "name=value" or "name": silence=N|all, badchecksum=N,
    // lowercase, echo, stray=TEXT, split=N, pointoffset=N, drop=N, cut=N,
    // echobad=1|0, clear (every fault off). Also "S002=1"-style register settings.
    bool applyFault(const std::string& option, std::string* error = nullptr);

    void setOutput(Output out) { out_ = std::move(out); }
    // Every byte from the program, as it arrives and before anything is made
    // of it (kv_sim --record FILE keeps them so a test can check what reached
    // the instrument).
    void setRecorder(Output recorder) { recorder_ = std::move(recorder); }
    // Bytes from the program.
    void feed(const std::string& bytes);

    Faults& faults() { return faults_; }
    std::string status(const std::string& reg) const;
    void setStatus(const std::string& reg, const std::string& value) { status_[reg] = value; }
    // Empty text when the parameter or value is unknown.
    std::string value(const std::string& name, int point = 1, int mark = 1) const;
    void setValue(const std::string& name, int point, int mark, const std::string& value);
    bool hasParam(const std::string& name) const { return params_.count(name) != 0; }
    int pointsOf(const std::string& name) const;

    // The Flash ROM image as text lines (without line ends).
    bool loadFlash(const std::filesystem::path& hexFile, std::string* error = nullptr);
    // Fills the parameter memory from a parameter file (.prm/.fac: a header
    // record, then fixed 44- or 54-byte records). A point or mark of 0
    // stands for every point or mark, -1 for the single one. Returns the
    // number of values set, or -1 when the file cannot be read.
    int loadParameterFile(const std::filesystem::path& file, std::string* error = nullptr);
    void setFlash(std::vector<std::string> lines) { flash_ = std::move(lines); }
    const std::vector<std::string>& flash() const { return flash_; }
    int restarts() const { return restarts_; }
    bool inPacketMode() const { return packetMode_ != PacketMode::None; }
    // Downloads completed (parameter sets and images).
    int downloadsCompleted() const { return downloadsDone_; }
    int blocksResent() const { return blocksResent_; }
    const std::string& productName() const { return productName_; }

    // Observations.
    int measuresAnswered() const { return measures_; }
    // The shot letter and point of the last measure request (point 1 for
    // the forms that carry none).
    const std::string& lastShot() const { return lastShot_; }
    int lastMeasurePoint() const { return lastMeasurePoint_; }
    // The echo profile the simulator sends for a measurement at that point.
    std::string echoProfile(int point, const std::string& shot) const;
    int requestsSeen() const { return requests_; }
    int framesRejected() const { return rejected_; }
    const std::vector<std::string>& framesReceived() const { return received_; }

    // Frame helpers (independent of the program's).
    static std::string frame(int type, const std::string& payload, bool lowerCase = false);
    static bool checksumOk(const std::string& frame);

private:
    enum class PacketMode { None, ParamUpload, FlashUpload, ParamDownload, FlashDownload };
    void handleFrame(const std::string& frame);
    // True when the frame was a measure request (answered or awaiting its shot).
    bool takeMeasureRequest(const std::string& frame);
    void answerMeasure(int point, const std::string& shot);
    bool handlePacketFrame(const std::string& cmd, const std::vector<std::string>& fields, bool damaged);
    void startUpload(PacketMode mode);
    void sendBlock();
    void startDownload(PacketMode mode);
    void askBlock();
    void downloadPacket(const std::vector<std::string>& fields, bool damaged);
    void endPacketMode() { packetMode_ = PacketMode::None; }
    void reply(const std::string& frame);
    void send(const std::string& bytes);
    bool resolveIndex(const SimParam& p, const std::string& pointField, const std::string& markField,
                      int& point, int& mark) const;

    Output out_;
    Output recorder_;
    Faults faults_;
    std::string rx_;
    std::string productName_;
    std::map<std::string, SimParam> params_;
    std::vector<std::string> order_;
    std::vector<std::string> flash_;
    PacketMode packetMode_ = PacketMode::None;
    std::vector<std::string> uploadPackets_;  // payloads of the running upload
    std::size_t blockStart_ = 0;
    std::size_t blockLen_ = 0;
    int packetsSent_ = 0;
    int blockRequests_ = 0;
    int downloadBlock_ = 20;
    int packetsReceived_ = 0;
    int blockReceived_ = 0;
    bool blockDamaged_ = false;
    bool blockEnded_ = false;
    std::vector<std::vector<std::string>> pending_;  // fields of the block's packets
    std::vector<std::string> downloadedFlash_;
    int restarts_ = 0;
    int downloadsDone_ = 0;
    int blocksResent_ = 0;
    std::map<std::string, std::string> status_;
    int requests_ = 0;
    bool awaitingShot_ = false;  // a measure request waits for its shot line
    int measures_ = 0;
    std::string lastShot_;
    int lastMeasurePoint_ = 0;
    int rejected_ = 0;
    std::vector<std::string> received_;
};

} // namespace kv::sim
