#pragma once
// What the link writes to the "Communication Monitor": every frame sent
// ("tx:") and received ("rx:"), handed to a MonitorSink while the window is
// open, and the text the window shows (CommMonitorLog). The window itself is
// views/CommMonitorWindow.h.
#include <cstddef>
#include <string>

namespace kv {

// Where the link's monitor lines go.
class MonitorSink {
public:
    virtual ~MonitorSink() = default;
    virtual void addMonitorLine(const std::string& msg) = 0;
};

// The log text: STX shows as "SOM\", each message ends with LF, and a log
// that holds more than 4096 characters is emptied before the next message.
class CommMonitorLog final : public MonitorSink {
public:
    static constexpr std::size_t kMaxChars = 4096;
    void addMonitorLine(const std::string& msg) override;
    const std::string& text() const { return text_; }
    // True when the last message emptied the log first.
    bool lastCleared() const { return lastCleared_; }
    // The text the last message added.
    const std::string& lastAdded() const { return lastAdded_; }

private:
    std::string text_;
    std::string lastAdded_;
    bool lastCleared_ = false;
};

} // namespace kv
