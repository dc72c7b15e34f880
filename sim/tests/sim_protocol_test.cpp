// The simulator alone: its answers on the service protocol and its faults.
#include "InstrumentSim.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using kv::sim::InstrumentSim;

namespace {

// Drives an instrument simulator directly in memory: request bytes framed for address 9 go in
// through feed, and what it sends back is collected through an output callback for exact
// comparison. The fixture loads a small three-parameter model, so point, mark and packet counts
// can be worked out by hand. Single requests come first, then injected faults, profiles, block
// transfers in both directions, parameter files and the fault option parser. Answers accumulate
// until they are taken, so a test has to empty them before it can check for silence.
std::string req(const std::string& payload) { return InstrumentSim::frame(9, payload); }

class SimProtocol : public ::testing::Test {
protected:
    InstrumentSim sim;
    // One element for each call of the output callback, not for each frame. The packet tests count
    // frames by its size, and the split fault shows as several elements for one answer.
    std::vector<std::string> out;
    kvtest::TempFolder folder;
    // Initialised from folder, so it has to stay declared after it: members are constructed in
    // order of declaration.
    std::filesystem::path dir = folder.path();

    void SetUp() override {
        // P001 has 2 x 3 = 6 cells and P010 has 2 x 20 = 40. P999 has an empty section but still
        // yields one record in an upload, which makes 47. The expected counts further down depend
        // on these numbers.
        folder.write("model.cfg",
                     "[Info]\r\nproduct_name=TESTSIM\r\nsoftware_version=2.10\r\nboot_version=B1\r\n"
                     "nr_of_params=3\r\n[Params]\r\nprm1=P001\r\nprm2=P010\r\nprm3=P999\r\n"
                     "[P001]\r\nnr_of_points=2\r\nnr_of_marks=3\r\nunits=m\r\n"
                     "[P010]\r\nnr_of_points=2\r\nnr_of_marks=20\r\nmapPTM=1\r\n[P999]\r\n");
        std::string error;
        ASSERT_TRUE(sim.loadDefinition(dir / "model.cfg", &error)) << error;
        sim.setOutput([this](const std::string& b) { out.push_back(b); });
    }
    // Joins the pieces and empties the buffer, so each comparison sees only what was sent since
    // the previous one. Without the clearing, the later checks that out is empty would fail on old
    // answers.
    std::string all() {
        std::string s;
        for (auto& o : out) s += o;
        out.clear();
        return s;
    }
};

} // namespace

TEST_F(SimProtocol, FramesMatchTheLiteralForms) {
    // The checksum is the two's complement of the byte sum after the leading 0x02, in two hex
    // digits. Here the characters from "09" to the last backslash add up to 0x182; the low byte is
    // 0x82, and 0x100 - 0x82 = 0x7E.
    EXPECT_EQ(req("\\10\\"), "\x02" "09\\10\\7E\r");
    EXPECT_EQ(req("\\50\\S011\\"), "\x02" "09\\50\\S011\\39\r");
    EXPECT_TRUE(InstrumentSim::checksumOk(InstrumentSim::frame(9, "\\70\\S000\\x\\", true)));
}

TEST_F(SimProtocol, AnswersReadsWritesStatusAndKeepAlive) {
    sim.feed("\r\r\r\r\r\x1b");  // wake-up: no answer
    EXPECT_TRUE(out.empty());
    sim.feed(req("\\50\\S000\\"));
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\70\\S000\\TESTSIM\\"));
    sim.feed(req("\\50\\S011\\"));
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\70\\S011\\B1\\"));
    sim.feed(req("\\50\\S003\\"));  // no such register: silence
    EXPECT_TRUE(out.empty());
    // A cell that was never set is answered as 0, although value() returns an empty string for it.
    sim.feed(req("\\1\\P001\\2\\3\\\\"));
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\15\\P001\\2\\3\\m\\0\\"));
    // Writes take effect only in program mode.
    sim.feed(req("\\11\\P001\\1\\1\\\\4.5\\"));
    // The refused write is still answered, with the value the cell kept, so a client must compare
    // the reply to learn whether its write took effect.
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\15\\P001\\1\\1\\m\\0\\"));
    // Setting S002 to 1 enters program mode; the same write sent again is now stored.
    sim.feed(req("\\60\\S002\\1\\"));
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\70\\S002\\1\\"));
    sim.feed(req("\\11\\P001\\1\\1\\\\4.5\\"));
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\15\\P001\\1\\1\\m\\4.5\\"));
    EXPECT_EQ(sim.value("P001"), "4.5");
    // P010 has mapPTM=1, so point and mark travel together as "2:7" in the point field and the
    // mark field stays blank.
    sim.feed(req("\\11\\P010\\2:7\\\\\\9\\"));
    EXPECT_EQ(sim.value("P010", 2, 7), "9");
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\15\\P010\\2:7\\\\\\9\\"));
    sim.feed(req("\\10\\"));
    // This answer carries address 1, not the 9 the request was sent to.
    EXPECT_EQ(all(), InstrumentSim::frame(1, "\\10\\"));
    // Out of the parameter's range, unknown names and bad frames: silence.
    sim.feed(req("\\1\\P001\\3\\1\\\\") + req("\\1\\P777\\\\\\\\"));
    std::string bad = req("\\50\\S000\\");
    // The character before the closing CR is the last checksum digit. Flipping its low bit turns
    // the correct 3B into 3C, so the frame is damaged but still complete.
    bad[bad.size() - 2] ^= 1;
    sim.feed(bad);
    EXPECT_TRUE(out.empty());
    // Only the damaged frame counts as rejected. The two before it were well formed and merely
    // asked for something the model does not have.
    EXPECT_EQ(sim.framesRejected(), 1);
}

TEST_F(SimProtocol, Faults) {
    const std::string r = req("\\50\\S001\\");
    const std::string answer = InstrumentSim::frame(9, "\\70\\S001\\2.10\\");
    struct Case {
        const char* option;
        std::string expected;
    };
    std::string badSum = answer;
    // Picks a digit that is certain to differ from the real one: the checksum 1B becomes 10, and a
    // final 0 would become 1.
    badSum[badSum.size() - 2] = badSum[badSum.size() - 2] == '0' ? '1' : '0';
    // Keep "cut=0" last: the request after the loop is sent without a "clear" and expects that
    // fault to be still in force. Its own case expects the first half of the answer, 10 of 20
    // bytes.
    const Case cases[] = {
        {"silence=1", ""},
        {"drop=1", ""},
        {"badchecksum=1", badSum},
        {"lowercase", InstrumentSim::frame(9, "\\70\\S001\\2.10\\", true)},
        {"echo", r + answer},
        {"stray=xy", "xy" + answer},
        {"cut=0", answer.substr(0, answer.size() / 2)},
    };
    for (const auto& c : cases) {
        sim.applyFault("clear");
        ASSERT_TRUE(sim.applyFault(c.option)) << c.option;
        sim.feed(r);
        EXPECT_EQ(all(), c.expected) << c.option;
    }
    // Counted faults wear off; "cut" stays silent afterwards.
    sim.feed(r);
    EXPECT_TRUE(out.empty());
    sim.applyFault("clear");
    ASSERT_TRUE(sim.applyFault("split=4"));
    sim.feed(r);
    // Division rounded up, since a last piece may be shorter: 20 bytes in pieces of 4 give (20 +
    // 3) / 4 = 5 calls.
    EXPECT_EQ(out.size(), (answer.size() + 3) / 4);
    EXPECT_EQ(all(), answer);
    sim.applyFault("clear");
    sim.applyFault("pointoffset=1");
    sim.feed(req("\\1\\P001\\1\\1\\\\"));
    // Point 1 was asked for and the reply names point 2; a client that checks the point in the
    // reply can notice this.
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\15\\P001\\2\\1\\m\\0\\"));
    sim.applyFault("silence=all");
    sim.feed(r);
    EXPECT_TRUE(out.empty());
    std::string error;
    EXPECT_FALSE(sim.applyFault("explode", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SimProtocol, ProfileSetsRegistersValuesAndFaults) {
    folder.write("profile.ini",
                 "[Status]\nS002=1\nS007=0\n[Values]\nP001=1.5\nP001/2/3=7\n[Units]\nP001=cm\n[Faults]\nlowercase=1\n");
    std::string error;
    ASSERT_TRUE(sim.loadProfile(dir / "profile.ini", &error)) << error;
    EXPECT_EQ(sim.status("S002"), "1");
    EXPECT_EQ(sim.status("S007"), "0");
    // The entry P001/2/3 sets one cell, and the plain P001 entry does not override it.
    EXPECT_EQ(sim.value("P001", 2, 3), "7");
    EXPECT_TRUE(sim.faults().lowerCaseChecksum);
    // Point and mark are left blank, and the reply leaves them blank too. It carries the plain
    // P001 value and the unit from the profile instead of the model's m, with the checksum in
    // lower case.
    sim.feed(req("\\1\\P001\\\\\\\\"));
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\15\\P001\\\\\\cm\\1.5\\", true));
}

TEST_F(SimProtocol, PacketUploadInBlocksOfTwentyWithResend) {
    // Strips the 3 bytes before the payload (0x02 and the address) and the 3 after it (checksum
    // and CR). This works only while each output call delivers one whole frame.
    auto payloads = [this] {
        std::vector<std::string> p;
        for (const auto& f : out) p.push_back(f.substr(3, f.size() - 6));
        out.clear();
        return p;
    };
    sim.setValue("P001", 2, 3, "4.5");
    // Starts an upload in blocks of 20; the first block follows at once, without a separate
    // request for it.
    sim.feed(req("\\20\\20\\0\\"));
    auto block = payloads();
    ASSERT_EQ(block.size(), 20u);
    EXPECT_EQ(block[0], "\\30\\P001\\1\\1\\m\\0\\");
    // Marks run fastest, then points: point 2, mark 3 of P001 has index (2 - 1) * 3 + (3 - 1) = 5,
    // and P010 begins at index 6.
    EXPECT_EQ(block[5], "\\30\\P001\\2\\3\\m\\4.5\\");
    EXPECT_EQ(block[6], "\\30\\P010\\1:1\\\\\\0\\");
    // Request 23 repeats the block just sent and does not advance; request 22 fetches the next
    // one.
    sim.feed(req("\\23\\20\\"));
    EXPECT_EQ(payloads(), block);
    sim.feed(req("\\22\\20\\"));
    EXPECT_EQ(payloads().size(), 20u);
    sim.feed(req("\\22\\20\\"));
    block = payloads();
    ASSERT_EQ(block.size(), 8u);  // 47 records: the last 7 and the end record
    EXPECT_EQ(block.back(), "\\31\\");
    sim.feed(req("\\24\\"));
    EXPECT_FALSE(sim.inPacketMode());
}

TEST_F(SimProtocol, PacketDownloadAsksForBlocksAndRestartsAfterAnImage) {
    sim.applyFault("block=2");
    sim.feed(req("\\21\\"));
    // In a download the simulator sets the pace: it asks for 2 packets and stays silent until both
    // have arrived.
    EXPECT_EQ(all(), req("\\22\\2\\"));
    sim.feed(req("\\30\\P001\\2\\3\\m\\7.5\\"));
    EXPECT_EQ(all(), "");
    // The frame is cut to 10 characters and closed with the checksum 00, which does not match,
    // while the CR still ends it. As the second packet of the block it makes the simulator ask for
    // the whole block again.
    sim.feed(InstrumentSim::frame(9, "\\30\\P001\\1\\1\\m\\1\\").substr(0, 10) + "00\r");  // damaged
    EXPECT_EQ(all(), req("\\23\\"));
    EXPECT_EQ(sim.value("P001", 2, 3), "");  // nothing of a damaged block is kept
    // Both packets have to be sent again, including the one that had arrived intact. The mark "05"
    // with its leading zero is stored as mark 5.
    sim.feed(req("\\30\\P001\\2\\3\\m\\7.5\\") + req("\\30\\P010\\2:05\\\\\\9\\"));
    EXPECT_EQ(all(), req("\\22\\2\\"));
    sim.feed(req("\\31\\"));
    EXPECT_EQ(all(), req("\\24\\"));
    EXPECT_EQ(sim.value("P001", 2, 3), "7.5");
    EXPECT_EQ(sim.value("P010", 2, 5), "9");
    // A Flash ROM image: the instrument restarts in run mode with it.
    sim.setStatus("S002", "1");
    sim.feed(req("\\26\\2\\") + req("\\32\\2\\:10AB\\") + req("\\31\\"));
    EXPECT_EQ(sim.flash(), std::vector<std::string>{":10AB"});
    EXPECT_EQ(sim.restarts(), 1);
    EXPECT_EQ(sim.status("S002"), "0");
    // One for the parameter download above and one for the image; the block that had to be
    // repeated adds nothing.
    EXPECT_EQ(sim.downloadsCompleted(), 2);
}

namespace {
// One parameter-file record: name 20, point and mark int16 LE, units 10,
// value 10 (short form) or 20 (long form), blank padded.
std::string record(const std::string& name, int point, int mark, const std::string& units,
                   const std::string& value, size_t valueLen) {
    // resize fills with blanks and also cuts a longer text, so a record has a fixed length: 44
    // bytes in the short form, 54 in the long one.
    auto pad = [](std::string s, size_t n) {
        s.resize(n, ' ');
        return s;
    };
    std::string r = pad(name, 20);
    // Low byte first; -1 becomes FF FF, which reads back as -1 in a signed 16-bit field.
    for (int v : {point, mark}) {
        r.push_back(static_cast<char>(v & 0xFF));
        r.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    return r + pad(units, 10) + pad(value, valueLen);
}
} // namespace

TEST_F(SimProtocol, MemoryFilledFromAParameterFileInEitherForm) {
    for (size_t valueLen : {size_t(10), size_t(20)}) {
        // A fresh simulator for each form, so values loaded from the short file cannot hide a
        // failure with the long one.
        InstrumentSim s;
        ASSERT_TRUE(s.loadDefinition(dir / "model.cfg"));
        // The point field of the header record goes with the form: 2 for long values, 0 for short
        // ones.
        const int headerPoint = valueLen == 20 ? 2 : 0;
        std::string file = record("TESTSIM", headerPoint, 0, "2.10", "B1", valueLen);
        file += record("P001", 0, 0, "m", "4.5", valueLen);       // every point and mark
        file += record("P001", 2, 3, "m", "7.25", valueLen);      // one cell
        file += record("P010", -1, 5, "", "12", valueLen);        // single point, mark 5
        file += record("P777", 1, 1, "", "9", valueLen);          // not in the model: ignored
        file += record("P999", -1, -1, "", "", valueLen);         // empty: ignored
        const auto path = dir / "values.prm";
        kvtest::writeBytes(path, file);
        // The result counts cells written, not records: 6 for all of P001, 1 for the cell written
        // over it, 1 for P010. The cell at point 2, mark 3 is counted twice, and the later record
        // wins.
        EXPECT_EQ(s.loadParameterFile(path), 6 + 1 + 1) << valueLen;
        EXPECT_EQ(s.value("P001", 1, 1), "4.5");
        EXPECT_EQ(s.value("P001", 2, 3), "7.25");
        EXPECT_EQ(s.value("P001", 2, 2), "4.5");
        EXPECT_EQ(s.value("P010", 1, 5), "12");
    }
    InstrumentSim s;
    ASSERT_TRUE(s.loadDefinition(dir / "model.cfg"));
    // A file that cannot be read gives -1, distinct from a count of 0.
    EXPECT_EQ(s.loadParameterFile(dir / "missing.prm"), -1);
}

// The shipped demo profile gives the first editor page values the factory
// set does not have, so going on-line visibly brings them from the instrument.
TEST(SimDemoProfile, FirstPageValuesDifferFromTheFactorySet) {
    const char* data = std::getenv("KV_DATA_DIR");
    // Has to come before the path is built, because constructing one from a null pointer is
    // undefined.
    ASSERT_TRUE(data);
    const std::filesystem::path dir(data);
    InstrumentSim factory, demo;
    std::string error;
    // Both simulators start from the same model and factory file, so a difference found below can
    // only come from the profile loaded into demo.
    for (InstrumentSim* sim : {&factory, &demo}) {
        ASSERT_TRUE(sim->loadDefinition(dir / "rht300.cfg", &error)) << error;
        ASSERT_GT(sim->loadParameterFile(dir / "rht300.fac", &error), 0) << error;
    }
    ASSERT_TRUE(demo.loadProfile(dir / "rht300_demo.ini", &error)) << error;
    for (const char* name : {"P001", "P002", "P006", "P007"}) {
        SCOPED_TRACE(name);
        // An unset value is empty and would also differ from the factory one, so the comparison
        // alone would not prove that the profile supplies something.
        EXPECT_FALSE(demo.value(name).empty());
        EXPECT_NE(demo.value(name), factory.value(name));
    }
    EXPECT_EQ(demo.value("P006"), "12.5");
}

// Every fault option does what kv_sim --help says of it: a counted one takes
// N (0 or more) and is 1 without a value; a switch is on alone or with any
// value but 0; names are taken in any letter case.
TEST_F(SimProtocol, EveryFaultOptionSetsWhatItNames) {
    using kv::sim::Faults;
    // Pairs each option name with the Faults member it must set, as a pointer to member, so one
    // loop can check the named field and all the other counts. A new counted fault needs an entry
    // here to be covered.
    const std::pair<const char*, int Faults::*> counted[] = {
        {"badchecksum", &Faults::badChecksums},     {"split", &Faults::splitBytes},
        {"drop", &Faults::dropRequests},            {"cut", &Faults::cutAfterRequests},
        {"damage", &Faults::damagePacket},          {"loseblock", &Faults::loseBlockRequest},
        {"packetpause", &Faults::pauseAfterPackets}, {"packetcut", &Faults::cutAfterPackets},
        {"hangup", &Faults::hangupAfterPackets},    {"silence", &Faults::silentRequests},
        {"packetsilence", &Faults::silenceAfterPackets}};
    for (const auto& [name, field] : counted) {
        SCOPED_TRACE(name);
        const std::string n = name;
        ASSERT_TRUE(sim.applyFault("clear"));
        ASSERT_TRUE(sim.applyFault(n + "=7"));
        EXPECT_EQ(sim.faults().*field, 7);
        // Follows the 7 without a "clear", to show that an explicit 0 replaces an earlier count.
        ASSERT_TRUE(sim.applyFault(n + "=0"));
        EXPECT_EQ(sim.faults().*field, 0);
        // Blanks around the name are trimmed.
        ASSERT_TRUE(sim.applyFault(" " + n + " =12"));
        EXPECT_EQ(sim.faults().*field, 12);
        // The other counts are as "clear" left them.
        for (const auto& [other, otherField] : counted)
            if (otherField != field) EXPECT_EQ(sim.faults().*otherField, Faults{}.*otherField) << other;
    }
    // Without a value: 1, except where the help names another meaning.
    for (const auto& [name, field] : counted) {
        if (std::string(name) == "silence" || std::string(name) == "packetsilence") continue;
        ASSERT_TRUE(sim.applyFault("clear"));
        ASSERT_TRUE(sim.applyFault(name)) << name;
        EXPECT_EQ(sim.faults().*field, 1) << name;
    }
    ASSERT_TRUE(sim.applyFault("clear"));
    ASSERT_TRUE(sim.applyFault("packetsilence"));  // 0: at once
    EXPECT_EQ(sim.faults().silenceAfterPackets, 0);
    for (const char* forever : {"silence", "silence=all", "SILENCE=All"}) {
        ASSERT_TRUE(sim.applyFault("clear"));
        ASSERT_TRUE(sim.applyFault(forever)) << forever;
        EXPECT_TRUE(sim.faults().silentForever) << forever;
        // Endless silence is a separate flag, not a special count, so the counter stays at 0.
        EXPECT_EQ(sim.faults().silentRequests, 0) << forever;
    }

    const std::pair<const char*, bool Faults::*> switches[] = {
        {"lowercase", &Faults::lowerCaseChecksum}, {"echo", &Faults::localEcho}, {"echobad", &Faults::echoBadChecksum}};
    for (const auto& [name, field] : switches) {
        SCOPED_TRACE(name);
        const std::string n = name;
        ASSERT_TRUE(sim.applyFault("clear"));
        ASSERT_TRUE(sim.applyFault(n));
        EXPECT_TRUE(sim.faults().*field);
        ASSERT_TRUE(sim.applyFault(n + "=0"));
        EXPECT_FALSE(sim.faults().*field);
        ASSERT_TRUE(sim.applyFault(n + "=1"));
        EXPECT_TRUE(sim.faults().*field);
        for (const auto& [other, otherField] : switches)
            if (otherField != field) EXPECT_FALSE(sim.faults().*otherField) << other;
    }

    // Only the name ignores letter case; the value is kept as typed, including its blank.
    ASSERT_TRUE(sim.applyFault("Stray=ab c"));
    EXPECT_EQ(sim.faults().strayBytes, "ab c");
    ASSERT_TRUE(sim.applyFault("pointoffset=-2"));
    EXPECT_EQ(sim.faults().replyPointOffset, -2);
    for (int ms : {0, 250, 60000}) {
        ASSERT_TRUE(sim.applyFault("late=" + std::to_string(ms)));
        EXPECT_EQ(sim.faults().replyDelayMs, ms);
    }
    ASSERT_TRUE(sim.applyFault("s011=1"));  // S000 to S011, in any case
    EXPECT_EQ(sim.status("S011"), "1");
    ASSERT_TRUE(sim.applyFault("S000=x"));
    EXPECT_EQ(sim.status("S000"), "x");
    ASSERT_TRUE(sim.applyFault("clear"));  // every fault off, the registers kept
    EXPECT_EQ(sim.faults().strayBytes, "");
    EXPECT_EQ(sim.faults().replyDelayMs, 0);
    EXPECT_EQ(sim.status("S011"), "1");

    // A download asks for blocks of the size given (1 to 999).
    for (int block : {1, 999}) {
        ASSERT_TRUE(sim.applyFault("block=" + std::to_string(block)));
        out.clear();
        sim.feed(req("\\21\\"));
        EXPECT_EQ(all(), InstrumentSim::frame(9, "\\22\\" + std::to_string(block) + "\\"));
    }

    // A refusal says which option, and for a range, which range.
    std::string error;
    EXPECT_FALSE(sim.applyFault("late=60001", &error));
    // The message quotes the option as given. The part in brackets appears for a range or register
    // error and is absent for a value that is no number, as with "drop=many" below.
    EXPECT_EQ(error, "unknown or malformed fault option \"late=60001\" (late takes 0 to 60000 ms)");
    EXPECT_FALSE(sim.applyFault("block=0", &error));
    EXPECT_EQ(error, "unknown or malformed fault option \"block=0\" (block takes 1 to 999 packets)");
    EXPECT_FALSE(sim.applyFault("S012=1", &error));
    EXPECT_EQ(error, "unknown or malformed fault option \"S012=1\" (status registers are S000 to S011)");
    EXPECT_FALSE(sim.applyFault("drop=many", &error));
    EXPECT_EQ(error, "unknown or malformed fault option \"drop=many\"");
}

// A refused option or fault changes nothing: the faults in force, the status
// registers and the block size a download asks for are what they were.
TEST_F(SimProtocol, RefusedOptionsChangeNothing) {
    // Puts faults and registers into one string, so a single comparison shows a change in what it
    // lists. The block size is not part of it and is checked by a download at the end.
    auto fingerprint = [this] {
        const auto& f = sim.faults();
        std::string s;
        for (int v : {f.silentRequests, f.badChecksums, f.splitBytes, f.replyPointOffset, f.dropRequests,
                      f.cutAfterRequests, f.damagePacket, f.loseBlockRequest, f.pauseAfterPackets,
                      f.silenceAfterPackets, f.cutAfterPackets, f.hangupAfterPackets})
            s += std::to_string(v) + ",";
        s += std::to_string(f.silentForever) + std::to_string(f.lowerCaseChecksum) + std::to_string(f.localEcho) +
             std::to_string(f.echoBadChecksum) + f.strayBytes + ";";
        for (int r = 0; r <= 11; ++r) {
            char reg[8];
            std::snprintf(reg, sizeof reg, "S%03d", r);
            s += sim.status(reg) + "|";
        }
        return s;
    };
    // A state with some faults in force (none of them silencing replies).
    ASSERT_TRUE(sim.applyFault("block=7"));
    ASSERT_TRUE(sim.applyFault("split=3"));
    ASSERT_TRUE(sim.applyFault("pointoffset=2"));
    ASSERT_TRUE(sim.applyFault("stray=#"));
    ASSERT_TRUE(sim.applyFault("S002=1"));
    const std::string before = fingerprint();
    const char* const refused[] = {"block=0",     "block=1000",   "block=-1",   "block=x",    "split=-2",
                                   "silence=-1",  "badchecksum=x", "drop=1.5", "cut=-3",     "damage=-1",
                                   "loseblock=z", "packetpause=-4", "packetsilence=-1", "packetcut=q",
                                   "hangup=-1",   "pointoffset=", "pointoffset=9999999999", "late=-5", "late=70000", "S999=1",
                                   "S012=1",      "Sabc=1",     "explode"};
    for (const char* option : refused) {
        std::string error;
        EXPECT_FALSE(sim.applyFault(option, &error)) << option;
        EXPECT_FALSE(error.empty()) << option;
        EXPECT_EQ(fingerprint(), before) << option;
        // Checked separately because the fingerprint covers only S000 to S011 and would miss a
        // newly created register.
        EXPECT_TRUE(sim.status("S999").empty()) << option;
    }
    // The download still asks for blocks of 7 packets.
    sim.applyFault("split=0");
    sim.applyFault("stray=");
    // "clear" does not reset the block size, so the 7 set at the start must still be in force.
    sim.applyFault("clear");
    out.clear();
    sim.feed(req("\\21\\"));
    EXPECT_EQ(all(), InstrumentSim::frame(9, "\\22\\7\\"));

    // A profile naming a register the instrument has not is refused.
    folder.write("bad.ini", "[Status]\nS999=1\n");
    std::string error;
    EXPECT_FALSE(sim.loadProfile(dir / "bad.ini", &error));
    EXPECT_NE(error.find("S000 to S011"), std::string::npos) << error;
    EXPECT_TRUE(sim.status("S999").empty());
}
