/*
 * Plays the loader's side of a download: register reads report identity, hardware and the offset
 * wanted next, while writes to the block area rebuild the image and test the sender's checksum. A
 * header block starts an empty image, data blocks extend or rewind it, and a data block with count
 * 0 carries the sum to compare. Both request entry points log the function code first, then let
 * silence end the request. No method here takes the mutex, so the caller holds it around a
 * request.
 */
#include "FlashLoaderSim.h"

#include "ModbusAddressing.h"

#include <numeric>

namespace kv::sim {

namespace {
constexpr int kIdentity = static_cast<int>(modbus::pduAddress(40064));
constexpr int kHardware = static_cast<int>(modbus::pduAddress(49900));
constexpr int kBlock = static_cast<int>(modbus::pduAddress(49000));
constexpr int kProtocol = static_cast<int>(modbus::pduAddress(44770));
constexpr int kIllegalAddress = 2;
constexpr int kIllegalValue = 3;
} // namespace

void FlashLoaderSim::reset() {
    identity = 1;
    hardware = 102;
    mismatchedReadbacks = failedBlockWrites = 0;
    exceptionCode = 4;
    silent = false;
    image.clear();
    nextOffset = 0;
    headers = dataBlocks = readbacks = 0;
    checksumReceived = checksumOk = switchedBack = false;
    checksumSent = 0;
    functionCodes.clear();
    blockWrites.clear();
    lastCode_ = 0;
}

std::uint32_t FlashLoaderSim::imageSum() const {
    return std::accumulate(image.begin(), image.end(), std::uint32_t{0},
                           [](std::uint32_t s, std::uint8_t b) { return s + b; });
}

bool FlashLoaderSim::readOne(int address, std::uint16_t& value) {
    if (address == kIdentity) value = identity;
    else if (address == kHardware) value = hardware;
    else if (address >= kBlock && address < kBlock + 9) {
        std::uint32_t offset = nextOffset;
        if (address - kBlock == 4 || address - kBlock == 5) {
            // The fault shifts both offset words alike, so they still form one number: an expected
            // offset of 200 reads as 207.
            if (mismatchedReadbacks > 0) offset += 7;
        }
        switch (address - kBlock) {
        case 0: value = identity; break;
        case 1: value = lastCode_; break;
        case 4: value = static_cast<std::uint16_t>(offset >> 16); break;
        case 5: value = static_cast<std::uint16_t>(offset & 0xFFFF); break;
        default: value = 0; break;
        }
    } else {
        return false;
    }
    return true;
}

int FlashLoaderSim::readHolding(int address, int count, std::vector<std::uint16_t>& out) {
    functionCodes.push_back(3);
    if (silent) return kSilent;
    out.assign(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        if (!readOne(address + i, out[static_cast<std::size_t>(i)])) return kIllegalAddress;
    // Counts a read only when its range touches word 4 or 5: 9 registers from kBlock do, 4
    // registers from kBlock end at word 3 and do not. The fault is used up after the loop, so both
    // offset words of one answer agree.
    if (address <= kBlock + 5 && address + count > kBlock + 4) {
        ++readbacks;
        if (mismatchedReadbacks > 0) --mismatchedReadbacks;
    }
    return 0;
}

int FlashLoaderSim::writeHolding(int address, const std::vector<std::uint16_t>& w) {
    functionCodes.push_back(16);
    if (silent) return kSilent;
    if (address == kProtocol && w.size() == 1) {
        if (w[0] == 1) switchedBack = true;
        return 0;
    }
    if (address != kBlock) return kIllegalAddress;
    blockWrites.push_back(w);
    // A block failed here is already logged in blockWrites but changes neither the image nor
    // lastCode_.
    if (failedBlockWrites > 0) {
        --failedBlockWrites;
        // 0 would read as a success whose block was dropped: a code Modbus
        // cannot carry is a slave device failure.
        return exceptionCode >= 1 && exceptionCode <= 255 ? exceptionCode : 4;
    }
    if (w.size() < 9) return kIllegalValue;
    const std::uint16_t code = w[1];
    if (code == kHeaderCode) {
        ++headers;
        image.clear();
        nextOffset = 0;
        checksumReceived = checksumOk = false;
        lastCode_ = code;
        return 0;
    }
    if (code != kDataCode || headers == 0) return kIllegalValue;
    lastCode_ = code;
    const int count = w[8];
    if (count == 0) {  // checksum block
        checksumReceived = true;
        checksumSent = (std::uint32_t{w[2]} << 16) | w[3];
        checksumOk = checksumSent == imageSum();
        return 0;
    }
    // Two bytes travel in a word, so an odd count rounds up: 5 bytes need 3 words, 12 with the 9
    // in front.
    if (count > 200 || w.size() < 9 + static_cast<std::size_t>((count + 1) / 2)) return kIllegalValue;
    const std::uint32_t offset = (std::uint32_t{w[6]} << 16) | w[7];
    ++dataBlocks;
    // A block beyond what arrived so far leaves a gap: ignore it, the
    // read-back then tells the sender where to go on.
    if (offset > nextOffset) return 0;
    // Image size and nextOffset stay equal, so this never grows the image. With 400 bytes held, a
    // block resent for offset 200 drops the last 200 and writes its own bytes there.
    image.resize(offset);
    for (int i = 0; i < count; ++i) {
        const std::uint16_t word = w[9 + static_cast<std::size_t>(i / 2)];
        image.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? word >> 8 : word & 0xFF));
    }
    nextOffset = offset + static_cast<std::uint32_t>(count);
    return 0;
}

} // namespace kv::sim
