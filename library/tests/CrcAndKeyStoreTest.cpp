// CRC-32 values and the file-backed key store.
#include "Tabrel.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using kvtest::TempFolder;

TEST(Crc32, CheckValuesOfBuffers) {
    EXPECT_EQ(memcrc("123456789", 9), 0x0376E6E7u);
    // A length of zero or below feeds no bytes, so the start value 0xFFFFFFFF comes back
    // unchanged.
    EXPECT_EQ(memcrc("123456789", 0), 0xFFFFFFFFu);
    EXPECT_EQ(memcrc("123456789", -1), 0xFFFFFFFFu);

    // Feeding the bytes one at a time from the same start value has to give the result of memcrc,
    // which leaves no room for an extra final step such as an inversion.
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : std::string("123456789")) crc = crcupdate(static_cast<unsigned char>(c), crc);
    EXPECT_EQ(crc, 0x0376E6E7u);

    // Only the low 8 bits of the byte count.
    EXPECT_EQ(crcupdate(0x131, 0x12345678u), crcupdate(0x31, 0x12345678u));
    // -1 has all bits set, so its low byte is 0xFF.
    EXPECT_EQ(crcupdate(-1, 0xFFFFFFFFu), crcupdate(0xFF, 0xFFFFFFFFu));

    // Rebuilding the table changes nothing.
    init_crc();
    EXPECT_EQ(memcrc("123456789", 9), 0x0376E6E7u);
}

TEST(Crc32, FileCheckMatchesMemcrc) {
    TempFolder dir;
    std::string block(8192, '\0');
    // The step 7 is odd, so the pattern runs through all 256 byte values (3, 10, 17, ...) before
    // it repeats.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    // The sizes are one whole block, one byte less, one byte more, and three blocks plus 5
    // (24581), so a file read in chunks of 8192 that lost or repeated bytes at a border would show
    // up.
    for (size_t size : {size_t{8192}, size_t{8191}, size_t{8193}, size_t{3 * 8192 + 5}}) {
        std::string bytes;
        while (bytes.size() < size) bytes += block;
        // Whole blocks are cut to length here: 8193 first grows to 16384 bytes, then shrinks.
        bytes.resize(size);
        const std::string path = dir.write("f" + std::to_string(size) + ".bin", bytes);
        EXPECT_EQ(filecheck(path.c_str()), memcrc(bytes.data(), static_cast<int32_t>(bytes.size()))) << size;
    }
    EXPECT_EQ(filecheck(dir.write("empty.bin", "").c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(filecheck(dir.write("digits.txt", "123456789").c_str()), 0x0376E6E7u);
    // A file that cannot be read gives 0, while an empty one gives the start value 0xFFFFFFFF, so
    // the two results differ.
    EXPECT_EQ(filecheck(dir.file("missing.bin").c_str()), 0u);
    EXPECT_EQ(filecheck(dir.path().c_str()), 0u); // a folder is not a file
}

// Points XDG_CONFIG_HOME at a temporary folder for the length of a test, so the store starts empty
// and the user's own keys are not touched.
class KeyStore : public testing::Test {
protected:
    void SetUp() override {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // hadOld_ tells a variable that was unset from one that was empty, so TearDown can restore
        // either state.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old, hadOld_ = true;
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadOld_) setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::path storeRoot() const { return config_.path() / "KavelinPlus" / "keys"; }

    TempFolder config_;
    std::string saved_;
    bool hadOld_ = false;
};

TEST_F(KeyStore, RoundTripOfTheDefaultValue) {
    const std::string text = "C:\\Kavelin\\Reports";
    // Setting returns the number of characters stored, reading returns one more: this text has 18,
    // so the calls give 18 and 19.
    EXPECT_EQ(SetPalvexKey("Software\\Maker\\Tool", text.c_str()), static_cast<int32_t>(text.size()));

    char buffer[39];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(ReadPalvexKey("Software\\Maker\\Tool", "", buffer), static_cast<int32_t>(text.size() + 1));
    EXPECT_EQ(std::string(buffer, text.size()), text);
    EXPECT_EQ(buffer[text.size()], 'X'); // no terminator added

    // Names compare without regard to case; NULL names the default value too.
    std::memset(buffer, 'X', sizeof buffer);
    // The trailing backslash must not name a different key.
    EXPECT_EQ(ReadPalvexKey("SOFTWARE\\maker\\TOOL\\", nullptr, buffer), static_cast<int32_t>(text.size() + 1));
    EXPECT_EQ(std::string(buffer, text.size()), text);

    // A second set replaces the value.
    EXPECT_EQ(SetPalvexKey("Software\\Maker\\Tool", "v2"), 2);
    EXPECT_EQ(ReadPalvexKey("Software\\Maker\\Tool", "", buffer), 3);
    EXPECT_EQ(std::string(buffer, 2), "v2");
}

TEST_F(KeyStore, MissingKeyOrValueLeavesBufferUnchanged) {
    ASSERT_EQ(SetPalvexKey("Software\\Maker\\Tool", "x"), 1);
    char buffer[39];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(ReadPalvexKey("Software\\Maker\\Other", "", buffer), 0);
    EXPECT_EQ(ReadPalvexKey("Software\\Maker\\Tool", "Path", buffer), 0);
    // This key exists just as the parent of Tool; no value was set on it.
    EXPECT_EQ(ReadPalvexKey("Software\\Maker", "", buffer), 0); // a key without a value
    for (char c : buffer) EXPECT_EQ(c, 'X');
}

TEST_F(KeyStore, AtMost39CharactersAreReturned) {
    const std::string fits(39, 'a');
    ASSERT_EQ(SetPalvexKey("K\\Fits", fits.c_str()), 39);
    // The buffer is one byte longer than the longest value read back, and that last byte must stay
    // 'X'.
    char buffer[40];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(ReadPalvexKey("K\\Fits", "", buffer), 40);
    EXPECT_EQ(std::string(buffer, 39), fits);
    EXPECT_EQ(buffer[39], 'X');

    const std::string tooLong(40, 'b');
    ASSERT_EQ(SetPalvexKey("K\\Long", tooLong.c_str()), 40); // stored, but too long to read back
    std::memset(buffer, 'X', sizeof buffer);
    // The value is not cut to fit: the result is 0 and the buffer stays as it was, just as for a
    // missing key.
    EXPECT_EQ(ReadPalvexKey("K\\Long", "", buffer), 0);
    for (char c : buffer) EXPECT_EQ(c, 'X');
}

TEST_F(KeyStore, SubkeysCannotLeaveTheStore) {
    // An absolute path too, naming a place in this test's own folder outside the store.
    const std::string absolute = (config_.path() / "escaped").string();
    // Climbing and absolute subkeys are not refused. Each stores its one character and reads back
    // as 1 + 1 = 2, so the checks below look at where the files ended up.
    for (const char* subkey : {"..\\..\\..\\escaped", "a/../../../escaped", "\\..\\escaped", absolute.c_str()}) {
        ASSERT_EQ(SetPalvexKey(subkey, "v"), 1) << subkey;
        char buffer[39];
        EXPECT_EQ(ReadPalvexKey(subkey, "", buffer), 2) << subkey;
    }
    // Everything written lies below the store folder.
    for (const auto& e : std::filesystem::directory_iterator(config_.path()))
        EXPECT_EQ(e.path().filename(), "KavelinPlus");
    // rfind with position 0 matches at the start of the string alone, so this is a prefix test
    // against the store folder.
    for (const auto& e : std::filesystem::recursive_directory_iterator(config_.path() / "KavelinPlus"))
        EXPECT_EQ(e.path().string().rfind(storeRoot().string(), 0), 0u) << e.path();
    EXPECT_FALSE(std::filesystem::exists(config_.path().parent_path() / "escaped"));
}

} // namespace
