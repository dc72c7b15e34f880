#pragma once
// Progress of a report being built (rows read, pages laid out, pages
// drawn). Short runs show nothing; once a run has taken longer than a
// second the user sees what it is doing, refreshed at most every 100 ms.
// The clock is injected so tests can drive the time without waiting.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace kv::rpt {

enum class ReportStage { Reading, Layout, Drawing };

// Called by the report steps: done of total (total 0 when not known yet).
using ReportProgressFn = std::function<void(ReportStage stage, int done, int total)>;
// Rows read or laid out between two calls.
inline constexpr int kRowsPerProgressStep = 256;

class ReportProgress {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds, steady
    static constexpr std::int64_t kShowAfterMs = 1000;
    static constexpr std::int64_t kRefreshMs = 100;

    // What the view shows: the text, done of total (total 0: busy).
    using View = std::function<void(const QString& text, int done, int total)>;

    explicit ReportProgress(Clock clock = SteadyClock());
    // The run starts now.
    void restart();

    void step(ReportStage stage, int done, int total);
    ReportProgressFn callback() {
        return [this](ReportStage stage, int done, int total) { step(stage, done, total); };
    }
    bool shown() const { return shown_; }

    // "Reading the parameters...", "Laying out the pages...", "Drawing page 3 of 31..."
    static QString Text(ReportStage stage, int done, int total);
    static Clock SteadyClock();

    View view;

private:
    Clock clock_;
    std::int64_t start_ = 0;
    std::int64_t lastShown_ = 0;
    bool shown_ = false;
    ReportStage lastStage_ = ReportStage::Reading;
};

// A progress dialog (program title, no cancel button) as the view of
// progress (which must outlive it); it appears on the first update and
// closes with this object.
// While it shows, each update lets the window system repaint, but takes no
// user input and no socket events, so nothing else runs meanwhile.
class ReportProgressDialog {
public:
    ReportProgressDialog(ReportProgress& progress, QWidget* parent);
    ~ReportProgressDialog();
    QWidget* dialog() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kv::rpt
