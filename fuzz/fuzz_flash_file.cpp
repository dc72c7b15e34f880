// A Flash ROM .hex file through the real download (packet transfers on a
// fake port): byte 0 gives the number (byte 0 % 8) of step bytes that follow,
// the rest is the file. Each step asks for the next packets (step % 24 of
// them, "0" asks for none) or, with its high bit set, for the same block
// again. The file is refused before anything is sent, with a message,
// exactly when it is empty or one of its lines breaks the line rules, stated
// here on their own (sendable): a line is the text up to an LF with one CR
// before the LF dropped (the text after the last LF is a line when it is not
// empty); it is at most 1024 characters long and holds no backslash, STX or
// CR. The message names the first such line by its number. Otherwise every frame written
// parses back whole (one STX, a good checksum), the lines go out in file
// order as the file holds them, the end packet follows the last, and a
// block asked for again is the same bytes.
#include "FuzzSupport.h"

#include <EventPump.h>
#include <FlashFile.h>
#include <LinkRig.h>
#include <ServiceFrame.h>

#include <array>
#include <memory>
#include <vector>

using namespace kv;
using namespace kv::fuzz;

namespace {

// The lines of a file as a line-by-line reader gives them: split at LF, one
// CR before it dropped, no line after a final LF.
std::vector<std::string> fileLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        const std::size_t lf = bytes.find('\n', begin);
        std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        const std::size_t next = lf == std::string_view::npos ? bytes.size() : lf + 1;
        if (end > begin && bytes[end - 1] == '\r') --end;
        lines.emplace_back(bytes.substr(begin, end - begin));
        begin = next;
    }
    return lines;
}

// The first line (counted from 1) that breaks the rules, 0 when none does,
// and whether it is too long: written from the rules alone.
std::pair<std::size_t, bool> firstUnsendable(std::string_view bytes)
{
    std::size_t number = 0;
    for (const std::string& line : fileLines(bytes)) {
        ++number;
        if (line.size() > 1024) return {number, true};
        for (char c : line)
            if (c == '\\' || c == '\x02' || c == '\r') return {number, false};
    }
    return {0, false};
}

// The frames written since `from`: each starts with STX, ends at the first
// CR after it and holds no other STX.
std::vector<std::string> framesSince(const std::string& written, std::size_t from)
{
    std::vector<std::string> frames;
    while (from < written.size()) {
        KV_FUZZ_CHECK(written[from] == '\x02');
        const std::size_t cr = written.find('\r', from);
        KV_FUZZ_CHECK(cr != std::string::npos);
        std::string frame = written.substr(from, cr + 1 - from);
        KV_FUZZ_CHECK(frame.find('\x02', 1) == std::string::npos);
        frames.push_back(std::move(frame));
        from = cr + 1;
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::size_t stepCount = std::min<std::size_t>(data[0] % 8, size - 1);
    std::vector<uint8_t> steps(data + 1, data + 1 + stepCount);
    if (steps.empty()) steps.push_back(20);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + stepCount, size - 1 - stepCount);
    const std::string file = (WorkFolder() / "image.hex").string();
    WriteFile(file, bytes);

    FakeSerialPort port;
    FakeClock clock(250);
    EventPump pump(clock);
    test::LinkRig rig;  // after the port and pump: it goes first
    rig.host.display = "Fuzz 100";
    rig.wire(port, pump);
    rig.wireTransfers();
    LinkState& st = rig.st;
    PacketTransfers& packets = *rig.packets;
    pump.setProcessQtEvents(false);
    rig.openOnline();
    port.written.clear();

    st.transfer.xfer_file_name = file;
    st.transfer.xfer_state = XFER_FLASH_TO_INSTRUMENT;
    packets.InitPackets();
    const auto [badLine, tooLong] = firstUnsendable(bytes);
    const bool accepted = !bytes.empty() && badLine == 0;
    KV_FUZZ_CHECK(accepted == (st.transfer.xfer_state == XFER_FLASH_TO_INSTRUMENT));
    // The program's own check says the same, naming the same line.
    const std::string why = CheckFlashLines(bytes);
    KV_FUZZ_CHECK(why.empty() == (badLine == 0));
    if (badLine != 0) {
        KV_FUZZ_CHECK(why.rfind("line " + std::to_string(badLine) + " ", 0) == 0);
        KV_FUZZ_CHECK((why.find("longer than 1024") != std::string::npos) == tooLong);
    }
    std::vector<std::string> frames = framesSince(port.written, 0);
    if (!accepted) {
        KV_FUZZ_CHECK(frames.empty());
        KV_FUZZ_CHECK(!rig.ui.shown.empty());
        return 0;
    }
    KV_FUZZ_CHECK(frames.size() == 1 && frames[0] == BuildPacket(9, "\\26\\2\\"));

    const std::vector<std::string> expected = fileLines(bytes);
    std::vector<std::string> sent, block;
    bool ended = false;
    const std::size_t limit = 2 * expected.size() + 64;
    for (std::size_t i = 0; i < limit && !ended; ++i) {
        const uint8_t step = steps[i % steps.size()];
        const std::size_t from = port.written.size();
        if (step & 0x80) {
            packets.LoadSamePackets();
            KV_FUZZ_CHECK(framesSince(port.written, from) == block);
            continue;
        }
        packets.LoadNextPackets(std::to_string(step % 24));
        frames = framesSince(port.written, from);
        if (step % 24 == 0) {
            KV_FUZZ_CHECK(frames.empty());
            continue;
        }
        KV_FUZZ_CHECK(!frames.empty() && frames.size() <= std::min<std::size_t>(step % 24, 20) + 1);
        // A block holds as many lines as were asked for (at most 20), or
        // fewer and then the end packet when the file ends.
        const std::size_t asked = std::min<std::size_t>(step % 24, 20), before = sent.size();
        for (std::size_t f = 0; f < frames.size(); ++f) {
            std::array<std::string, 11> fields;
            int index = 0;
            KV_FUZZ_CHECK(ParseMT09(frames[f], fields, index));
            if (fields[1] == "31") {  // the end packet: last of its block
                KV_FUZZ_CHECK(index == 2 && f + 1 == frames.size());
                ended = true;
                continue;
            }
            KV_FUZZ_CHECK(index == 4 && fields[1] == "32" && fields[2] == "2");
            sent.push_back(fields[3]);
        }
        const std::size_t lines = sent.size() - before;
        KV_FUZZ_CHECK(ended ? lines < asked : lines == asked);
        block = std::move(frames);
        KV_FUZZ_CHECK(sent.size() <= expected.size());
        KV_FUZZ_CHECK(std::equal(sent.begin(), sent.end(), expected.begin()));
    }
    if (ended) {
        KV_FUZZ_CHECK(sent == expected);
        KV_FUZZ_CHECK(st.transfer.xfer_state == XFER_LAST_BLOCK_SENT);
    }
    return 0;
}
