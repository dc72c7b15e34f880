#pragma once
// The instrument's firmware loader as it answers over Modbus: identity
// (40064), hardware (49900), the block area at 49000 (header, data and
// checksum blocks; a read-back of 9 registers whose words 4 and 5 give the
// offset it expects next) and the switch back to the service protocol
// (44770 := 1). It rebuilds the image from the data blocks and checks the
// checksum block against it. Faults: wrong read-back offsets, exception
// answers to block writes, silence. Addresses are frame (0-based) addresses;
// ModbusAddressing.h holds the mapping from the program's references.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kv::sim {

class FlashLoaderSim {
public:
    static constexpr std::uint16_t kHeaderCode = 30000;
    static constexpr std::uint16_t kDataCode = 30005;

    // Answer of a request: 0 reply normally, 1..255 exception, kSilent none.
    static constexpr int kSilent = -1;

    // ---- Configuration and faults (change them under mutex()) ----
    std::uint16_t identity = 1;
    std::uint16_t hardware = 102;
    int mismatchedReadbacks = 0;  // the next n read-backs report a wrong offset
    int failedBlockWrites = 0;    // the next n block writes get exceptionCode
    int exceptionCode = 4;        // slave device failure
    bool silent = false;          // no answer to anything

    // ---- What happened ----
    std::vector<std::uint8_t> image;  // rebuilt from the data blocks
    std::uint32_t nextOffset = 0;     // offset expected next
    int headers = 0;                  // header blocks received (1 + restarts)
    int dataBlocks = 0;
    int readbacks = 0;
    bool checksumReceived = false;
    std::uint32_t checksumSent = 0;
    bool checksumOk = false;          // the sum matches the rebuilt image
    bool switchedBack = false;        // 44770 := 1 received
    std::vector<int> functionCodes;   // of every request, in order
    std::vector<std::vector<std::uint16_t>> blockWrites;  // every block write's words

    // Back to a fresh loader with the default configuration.
    void reset();

    // Sum of the image bytes, as the checksum block should carry it.
    std::uint32_t imageSum() const;

    // Function 03 / 16 on frame addresses. out receives count words.
    int readHolding(int address, int count, std::vector<std::uint16_t>& out);
    int writeHolding(int address, const std::vector<std::uint16_t>& words);

    std::mutex& mutex() { return mutex_; }

private:
    bool readOne(int address, std::uint16_t& value);
    std::uint16_t lastCode_ = 0;
    std::mutex mutex_;
};

} // namespace kv::sim
