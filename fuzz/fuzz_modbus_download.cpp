// The firmware download over Modbus on fuzzed replies: the input holds the
// firmware file and a script of the instrument's answers. The loader
// simulator answers each request unless the script says otherwise for it:
//   byte 0          the file is its bytes repeated (byte 0 % 8) + 1 times
//   bytes 1-2       the length of the file's bytes that follow (high first)
//   then            one script byte per request, in the order they are sent:
//     below 0xC0    the simulator answers
//     0xC0..0xCF    an error status instead (the request is not served)
//     0xD0..0xDF    the simulator serves it, but the answer has an error
//     0xE0..0xEF    silence
//     0xF0..0xFF    a read answers with words of the script's next bytes
//                   (the count of words in the low four bits)
// When the script is spent, the simulator answers everything.
//
// Whatever the answers: the command ends off-line with the port released
// and nothing pending; every data block carries the file's bytes at its
// offset; every checksum block carries the file's byte sum; and "complete"
// is shown only when the loader holds exactly the file with a good sum.
// When the script changed no answer (every request was served as the
// loader serves it) and the file is not empty, nothing stands in the
// download's way: it must say "complete", with the loader holding exactly
// the file, a good sum and the switch back to the service protocol.
#include "FuzzSupport.h"

#include <FakeModbusHost.h>
#include <FakeModbusKit.h>
#include <FlashLoaderSim.h>
#include <ModbusAddressing.h>
#include <ModbusFlashDownload.h>
#include <UserInteraction.h>

#include <numeric>
#include <vector>

using namespace kv;
using namespace kv::fuzz;
using namespace kv::shell;
using kv::modbus::FakeModbusKit;
using kv::sim::FlashLoaderSim;

namespace {

struct Script {
    std::string_view bytes;
    std::size_t at = 0;
    bool more() const { return at < bytes.size(); }
    uint8_t next() { return static_cast<uint8_t>(bytes[at++]); }
};

// The data and checksum blocks the program wrote agree with the file.
void checkBlocks(const FakeModbusKit& kit, const std::vector<uint8_t>& file)
{
    const uint32_t sum = std::accumulate(file.begin(), file.end(), uint32_t{0});
    for (const FakeModbusKit::Request& r : kit.log) {
        if (r.read || r.address != modbus::kCtrl2Address) continue;
        const std::vector<uint16_t>& w = r.words;
        KV_FUZZ_CHECK(w.size() >= 9);
        // Every block names itself: a header, or a data or checksum block.
        if (w[1] == ModbusFlashDownload::kHeaderCode) {
            KV_FUZZ_CHECK(w.size() == 9 && w[8] == 1);
            continue;
        }
        KV_FUZZ_CHECK(w[1] == ModbusFlashDownload::kDataCode);
        const int count = w[8];
        if (count == 0) {  // the checksum block
            KV_FUZZ_CHECK(((uint32_t{w[2]} << 16) | w[3]) == sum);
            continue;
        }
        const uint32_t offset = (uint32_t{w[6]} << 16) | w[7];
        KV_FUZZ_CHECK(count <= ModbusFlashDownload::kBlockBytes);
        KV_FUZZ_CHECK(offset + static_cast<uint32_t>(count) <= file.size());
        KV_FUZZ_CHECK(w.size() >= 9 + static_cast<std::size_t>((count + 1) / 2));
        for (int i = 0; i < count; ++i) {
            const uint16_t word = w[9 + static_cast<std::size_t>(i / 2)];
            const auto byte = static_cast<uint8_t>(i % 2 == 0 ? word >> 8 : word & 0xFF);
            KV_FUZZ_CHECK(byte == file[offset + static_cast<uint32_t>(i)]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    const int repeat = data[0] % 8 + 1;
    const std::size_t length = std::min<std::size_t>(data[1] * 256u + data[2], size - 3);
    std::vector<uint8_t> file;
    for (int i = 0; i < repeat; ++i) file.insert(file.end(), data + 3, data + 3 + length);
    Script script{std::string_view(reinterpret_cast<const char*>(data) + 3 + length, size - 3 - length)};
    bool answerChanged = false;  // the script put an error, a silence or its own words in an answer

    const std::string path = (WorkFolder() / "image.BSR").string();
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));

    FakeModbusKit kit;
    ModbusState st;
    test::FakeModbusHost host;
    ScriptedUserInteraction ui;
    ModbusConnection conn{kit.kit(), st, host, ui};
    ModbusFlashDownload dl{conn};
    FlashLoaderSim sim;
    host.connection = &conn;
    host.pendingFlag = &st.mb_request_pending;
    host.deliver = [&] { kit.deliverOne(); };
    host.idle = [&] { return kit.queued() == 0; };
    kit.responder = [&](const FakeModbusKit::Request& r) -> std::optional<FakeModbusKit::Answer> {
        const int pdu = static_cast<int>(modbus::pduAddress(r.address));
        auto serve = [&]() -> std::optional<FakeModbusKit::Answer> {
            FakeModbusKit::Answer a;
            const int rc = r.read ? sim.readHolding(pdu, r.length, a.words) : sim.writeHolding(pdu, r.words);
            if (rc == FlashLoaderSim::kSilent) return std::nullopt;
            a.status = rc;
            return a;
        };
        if (!script.more()) return serve();
        const uint8_t op = script.next();
        if (op < 0xC0) return serve();
        if (op >= 0xF0 && !r.read) return serve();
        answerChanged = true;
        if (op < 0xD0) return FakeModbusKit::Answer{op == 0xC0 ? modbus::kStatusSlaveTimeout : op - 0xC0, {}};
        if (op < 0xE0) {
            serve();
            return FakeModbusKit::Answer{op == 0xD0 ? modbus::kStatusModbusFailure : op - 0xD0, {}};
        }
        if (op < 0xF0) return std::nullopt;
        FakeModbusKit::Answer a;
        for (int i = 0; i < (op & 0x0F) && script.at + 1 < script.bytes.size(); ++i) {
            const uint16_t hi = script.next();
            a.words.push_back(static_cast<uint16_t>(hi << 8 | script.next()));
        }
        return a;
    };

    ui.fileAnswers.push_back(path);
    dl.DnloadFlashViaModbus();
    int guard = 0;
    for (; guard < 100000; ++guard) {
        if (kit.deliverOne()) continue;
        if (host.timerEnabled && st.mb_request_pending) {
            host.passTime(1000);
            continue;
        }
        break;
    }
    KV_FUZZ_CHECK(guard < 100000);  // the command ends
    KV_FUZZ_CHECK(host.consistentlyOffline());
    checkBlocks(kit, file);
    if (ui.sawText(ModbusFlashDownload::kComplete)) {
        KV_FUZZ_CHECK(sim.image == file);
        KV_FUZZ_CHECK(sim.checksumOk);
    }
    if (!answerChanged && !file.empty()) {
        KV_FUZZ_CHECK(ui.sawText(ModbusFlashDownload::kComplete));
        KV_FUZZ_CHECK(sim.image == file);
        KV_FUZZ_CHECK(sim.checksumOk);
        KV_FUZZ_CHECK(sim.switchedBack);
    }
    return 0;
}
