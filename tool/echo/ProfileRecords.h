#pragma once
// The records that hold an echo profile everywhere in the echo feature: the
// profile as received or loaded (TVelmoraFile with its tagged texts and its
// three blocks), one decoded block ready for drawing (PROFILEBLOCK), the user
// information written into a profile's text lines and the timed-measurement
// settings. All are plain values: assignment is a full, independent copy.
#include <QDateTime>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::echo {

// Limits of a received or stored profile.
inline constexpr int kMaxHeaderLen = 29;     // header-length byte above this is rejected
inline constexpr int kHeaderRoom = 30;
inline constexpr int kMaxDataLen = 6099;     // data length above this is rejected
inline constexpr int kDataRoom = 6100;
inline constexpr int kMaxEntries = 105;
inline constexpr int kTextRoom = 30;         // 29 characters and the terminating zero
inline constexpr int kLineCount = 11;        // descriptive lines 0..10
inline constexpr int kScrambledMarker = 7;   // header byte that says "data scrambled"

// One profile block: header (byte 0 its length, last two bytes the data
// length high byte first, byte 7 the scrambled marker) and data bytes.
struct TProfile {
    std::array<std::uint8_t, kHeaderRoom> header{};
    std::int16_t headerlen = 0;
    std::array<std::uint8_t, kDataRoom> data{};
    std::int16_t datalen = 0;

    bool empty() const { return headerlen <= 0 || datalen <= 0; }
    bool operator==(const TProfile&) const = default;
};

// One tagged text value: tag = first letter * 256 + second letter.
struct TTextEntry {
    std::int16_t tag = 0;
    std::array<std::uint8_t, kTextRoom> text{};

    // The text up to its zero byte (at most 30 bytes).
    std::string str() const;
    void set(std::int16_t t, const std::string& s);  // keeps at most 29 bytes
    bool operator==(const TTextEntry&) const = default;
};

inline constexpr std::int16_t TagCode(char a, char b) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(a) * 256 + static_cast<std::uint8_t>(b));
}

// One echo profile with the state of its stream reception.
struct TVelmoraFile {
    bool valid = false;
    std::array<TTextEntry, kMaxEntries> entries{};
    std::int16_t entrycount = 0;
    TProfile P0;  // raw echo
    TProfile P1;  // processed echo
    TProfile P2;  // threshold curve
    std::array<std::string, kLineCount> lines{};
    std::int16_t linecount = -1;  // index of the last line in use
    // Reception state.
    std::uint8_t state = 0;
    std::uint8_t curbyte = 0;
    std::int16_t checksum = 0;
    std::int16_t curtag = 0;
    std::int16_t counter = 0;

    bool operator==(const TVelmoraFile&) const = default;
};

// One decoded block: samples in percent of the amplitude span, at
// indexes 1..npoints (values[0] is unused).
struct PROFILEBLOCK {
    std::int16_t kind = 0;  // 0 raw echo, 1 processed echo, 2 threshold curve
    double step = 0;        // microseconds between samples
    std::uint8_t minval = 0;
    std::uint8_t maxval = 0;
    std::int16_t hdr7 = 0;
    double tagAV = 0, tagBC = 0, tagBD = 0, tagAW = 0, tagAX = 0, tagAY = 0, tagAO = 0, tagAP = 0,
           tagAQ = 0, tagBH = 0, tagBI = 0, tagBJ = 0, tagCB = 0, tagAZ = 0, tagBA = 0, tagBB = 0;
    std::string devicecode;
    std::string model;
    std::string transducer;
    std::string tagAI;
    QDateTime mdate;
    double velocity = 0;
    std::int16_t headerlen = 0;
    bool valid = false;
    std::int16_t npoints = 0;
    std::vector<float> values = std::vector<float>(1, 0.0f);
};

// The user information written into every saved profile's text lines.
struct USERINFO {
    std::string Personnel;
    std::string Location;
    std::string Material;
    std::string Roped;
    std::string Xducer;
    std::string Bin;
    std::string Comment;
    bool operator==(const USERINFO&) const = default;
};

// Timed-measurement settings and progress.
struct TIMEDMEASUREINFO {
    std::string title;  // file name with extension, no directory
    std::string dir;    // directory without a trailing separator
    std::int32_t interval = 0;
    std::int32_t totaltime = 0;
    std::int32_t samples = 0;
    std::int32_t count = 0;
    float lasttime = 0;
    std::int16_t savemode = 0;  // -1 cancelled, 0 no files, 1 one trio overwritten, 2 time-stamped trios
};

// The timed-measurement setup dialog's working values; they keep their
// values from one opening of the dialog to the next.
struct TimedSetupValues {
    std::string chosen_dir;
    std::string chosen_title;
    std::int32_t entered_interval = 0;
    std::int32_t entered_totaltime = 0;
    std::int32_t entered_samples = 0;
};

// The reading monitor's last readings; kept across openings.
struct ReadingValues {
    double read_distance = 0;
    double read_mA = 0;
};

} // namespace kv::echo
