#pragma once
// What the program sent to an instrument, cut into frames: the bytes a
// simulator recorded (kv_sim --record FILE, or a fake port's log) read back
// as the frames in order, and every frame that another one began inside (an
// STX before the CR of the frame before it).
#include <string>
#include <vector>

namespace kvtest {

struct WireRecord {
    std::vector<std::string> frames;   // STX .. CR, in order
    std::vector<std::string> spliced;  // a frame cut off by the STX of another
    std::string outside;               // bytes outside any frame (wake-up CR and ESC, a measure's shot line)
};

inline WireRecord readWireRecord(const std::string& bytes) {
    constexpr char kStx = '\x02', kCr = '\r';
    WireRecord r;
    std::string frame;
    bool inFrame = false;
    for (char c : bytes) {
        if (c == kStx) {
            if (inFrame) r.spliced.push_back(frame);
            frame.assign(1, c);
            inFrame = true;
        } else if (inFrame) {
            frame += c;
            if (c == kCr) {
                r.frames.push_back(frame);
                inFrame = false;
            }
        } else {
            r.outside += c;
        }
    }
    if (inFrame) r.spliced.push_back(frame);  // never ended
    return r;
}

// The payload of a type-09 frame ("\1\P005\1\1\\"), empty for anything else.
inline std::string framePayload(const std::string& frame) {
    if (frame.size() < 8 || frame.compare(1, 2, "09") != 0) return {};
    return frame.substr(3, frame.size() - 6);
}

} // namespace kvtest
