#pragma once
// The byte-substitution scrambler of echo-profile block data, and the fixed
// label texts of a profile's descriptive lines.
//
// A block says itself whether its data bytes are scrambled: header byte 7 is
// 0 while they are plain and non-zero while they are scrambled. Scrambling a
// scrambled block or unscrambling a plain one changes nothing, so any block
// can be handed to the unscrambler whatever its history.
#include "ProfileRecords.h"

#include <array>
#include <cstdint>

namespace kv::echo {

// Label texts of the descriptive lines (fixed for the life of the program).
inline constexpr const char* label_rule = "_________________________ ";
inline constexpr const char* label_date = "Date:";
inline constexpr const char* label_transducer = "Transducer:";
inline constexpr const char* label_product = "Product:";
inline constexpr const char* label_revision = "Revision:";
inline constexpr const char* label_shots = "Shots:";
inline constexpr const char* label_freq = "Freq (KHz):";
inline constexpr const char* label_txmit = "Txmit (uS):";
inline constexpr const char* label_temp = "Temp C:";
inline constexpr const char* label_vel = "Vel=";
inline constexpr const char* label_personnel = "Personnel:";
inline constexpr const char* label_location = "Location:";
inline constexpr const char* label_material = "Material:";
inline constexpr const char* label_roped = "Roped(meters):";
inline constexpr const char* label_bin = "Bin diameter:";
inline constexpr const char* label_xducer = "Xducer to wall:";
inline constexpr const char* label_comment = "Comment:";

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
