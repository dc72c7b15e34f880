#pragma once
// The "Communication Monitor": a small child window of the main window that
// shows every frame sent ("tx:") and received ("rx:") while it is open.
// Nothing is kept while it is closed; the text rules are CommMonitorLog's.
#include "CommMonitorLog.h"

#include <QWidget>

#include <string>

class QPlainTextEdit;

namespace kv {

class ServiceLink;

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
