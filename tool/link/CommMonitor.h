#pragma once
// The "Communication Monitor": a small child window of the main window that
// shows every frame sent ("tx:") and received ("rx:") while it is open.
// Nothing is kept while it is closed.
#include <string>

#include <QWidget>

class QPlainTextEdit;

namespace kv {

class ServiceLink;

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

// The window. Creating it is its load (window_flags(1) set, the link writes
// to it); destroying it is its unload (flag cleared, "mnuCommMon" unchecked).
// It deletes itself when closed.
class CommMonitorWindow final : public QWidget, public MonitorSink {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Communication Monitor";
    explicit CommMonitorWindow(ServiceLink& link, QWidget* parent = nullptr);
    ~CommMonitorWindow() override;

    void addMonitorLine(const std::string& msg) override;
    const CommMonitorLog& log() const { return log_; }
    QPlainTextEdit* textBox() const { return text1_; }

private:
    ServiceLink& link_;
    CommMonitorLog log_;
    QPlainTextEdit* text1_;
};

} // namespace kv
