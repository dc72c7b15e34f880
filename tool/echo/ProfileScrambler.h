#pragma once
// The byte-substitution scrambler of echo-profile block data.
//
// A block says itself whether its data bytes are scrambled: header byte 7 is
// 0 while they are plain and non-zero while they are scrambled. Scrambling a
// scrambled block or unscrambling a plain one changes nothing, so any block
// can be handed to the unscrambler whatever its history.
#include "ProfileRecords.h"

#include <array>
#include <cstdint>

namespace kv::echo {

class ProfileScrambler {
public:
    // The tables are filled on construction as well, so a scrambler can
    // never run on empty tables (which would destroy the data).
    ProfileScrambler() { InitEncryptArray(); }

    // Fills encrypt_array from its constants and derives decrypt_array.
    // Calling it again gives the same tables.
    void InitEncryptArray();

    // encryptflag non-zero: scramble (only a plain block; marker set to 1);
    // 0: unscramble (only a scrambled block; marker set to 0). Transforms
    // data[0 .. datalen-1]; a datalen above the data area is clamped to it.
    void DataCryption(std::int16_t encryptflag, TProfile& profile) const;

    const std::array<std::uint8_t, 256>& encrypt_array() const { return encrypt_; }
    const std::array<std::uint8_t, 256>& decrypt_array() const { return decrypt_; }

private:
    std::array<std::uint8_t, 256> encrypt_{};
    std::array<std::uint8_t, 256> decrypt_{};
};

} // namespace kv::echo
