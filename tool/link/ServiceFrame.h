#pragma once
// The instrument's service frame: STX, two type digits, a payload of
// backslash-separated fields, two hexadecimal checksum digits, CR. The
// checksum makes the sum of the type digits, the payload and itself a
// multiple of 256.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr char STX = '\x02';
inline constexpr char CR = '\r';
inline constexpr char ESC = '\x1b';

// The complete frame of message type mt around payload cmd.
std::string BuildPacket(int mt, std::string_view cmd);
// Same, written into msg (the form the senders use).
void BuildPacket(int mt, std::string_view cmd, std::string& msg);

// Splits a received command frame (STX first, CR last) into parm_fields and
// verifies its checksum. Index ends at the index of the last field opened.
// The fields are emptied first, so nothing of an earlier frame is left.
// More than 10 fields, a checksum field that is not two hexadecimal digits,
// or a wrong checksum give false.
bool ParseMT09(std::string_view msg, std::array<std::string, 11>& parm_fields, int& Index);

// The first character as a hexadecimal digit (either case): 0..15, else -1.
int Asc2Hex(std::string_view ascii_num);
// The first two characters as hexadecimal digits: 0..255, else -1.
int AscToByte(std::string_view ascii_num);
// The whole text as a hexadecimal number; 0 when any character is not a
// hexadecimal digit, for an empty text, and when the value does not fit 63 bits.
std::int64_t Asc2Int(std::string_view ascii_num);

// The message type of a received frame: the two characters after the STX read
// as a decimal number (leading blanks skipped, stops at the first non-digit,
// no digits give 0).
int FrameMessageType(std::string_view frame);

// Text helpers shared by the link.
std::string WireTrim(std::string_view text);
// A text cut or blank-padded to a fixed width (the fixed-length record fields).
std::string FixedText(std::string_view text, std::size_t width);
// Whether text reads as a number (optional blanks, sign, digits, one decimal
// point, optional exponent): the test every numeric text the instrument
// sends must pass.
bool WireIsNumeric(std::string_view text);
// Number of a numeric text (WireIsNumeric true); 0 otherwise.
double WireNumber(std::string_view text);
// The number of a numeric text when it is a whole number from lo to hi
// ("30", " 30 ", "3E1", "30.0"); false for any other text ("30.9", "3E10",
// "abc"), so a field never converts to a number it does not hold.
bool WireWholeNumber(std::string_view text, std::int64_t lo, std::int64_t hi, std::int64_t& out);
// The command number of a received command field (field 1); -1 when the
// field does not hold a whole number of a command's size.
int WireCommand(std::string_view field);
// Rounded to the nearest integer, halves to even, as a 16-bit conversion does;
// false when the text is not numeric or the value does not fit 16 bits.
bool WireToInt16(std::string_view text, std::int16_t& out);

// The serial settings text "9600,N,8,1".
struct CommSettings {
    int baud = 9600;
    char parity = 'N';  // N, E, O, M, S
    int dataBits = 8;
    std::string stopBits = "1";  // "1", "1.5", "2"
};
// false for a malformed text.
bool ParseCommSettings(std::string_view text, CommSettings& out);

} // namespace kv
