#pragma once
// Holding-register references as the program writes them (4xxxx, 1-based)
// and the register addresses that travel in a Modbus frame (0-based). One
// rule for the master and for the slave simulator: reference n is address
// n - 40001.
#include <cstdint>

namespace kv::modbus {

constexpr long kFirstHoldingReference = 40001;
constexpr long kLastHoldingReference = kFirstHoldingReference + 65535;

// The frame address of a holding-register reference; -1 when the reference
// is not a holding register a frame can carry.
constexpr long pduAddress(long reference) {
    if (reference < kFirstHoldingReference || reference > kLastHoldingReference) return -1;
    return reference - kFirstHoldingReference;
}

static_assert(pduAddress(40001) == 0);
static_assert(pduAddress(49000) == 8999);
static_assert(pduAddress(40000) == -1);

} // namespace kv::modbus
