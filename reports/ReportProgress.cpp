/*
 * Decides when progress is worth showing and shows it in a dialog. Report steps call step(), which
 * drops early and too frequent updates and hands the others to view. ReportProgressDialog installs
 * itself as that view and creates its widget at the first update that gets through.
 */
#include "ReportProgress.h"

#include "ReportsStartup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

namespace kv::rpt {

ReportProgress::ReportProgress(Clock clock) : clock_(std::move(clock)) { restart(); }

// lastShown_ and lastStage_ need no reset, since step() reads them only after setting them in the
// same run.
void ReportProgress::restart() {
    start_ = clock_();
    shown_ = false;
}

ReportProgress::Clock ReportProgress::SteadyClock() {
    // std::function needs a copyable callable, so copies of the clock share one timer.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return static_cast<std::int64_t>(timer->elapsed()); };
}

QString ReportProgress::Text(ReportStage stage, int done, int total) {
    switch (stage) {
    case ReportStage::Reading:
        return QStringLiteral("Reading the parameters...");
    case ReportStage::Layout:
        return QStringLiteral("Laying out the pages...");
    case ReportStage::Drawing:
        return total > 0 ? QStringLiteral("Drawing page %1 of %2...").arg(done).arg(total)
                         : QStringLiteral("Drawing page %1...").arg(done);
    }
    return {};
}

// With a start at 0, an update at 1000 is dropped and one at 1001 is shown. In the same stage 1050
// is then dropped and 1101 passes; a new stage passes at once.
void ReportProgress::step(ReportStage stage, int done, int total) {
    const std::int64_t now = clock_();
    if (!shown_) {
        if (now - start_ <= kShowAfterMs) return;
        shown_ = true;
    } else if (stage == lastStage_ && now - lastShown_ < kRefreshMs) {
        return;
    }
    lastShown_ = now;
    lastStage_ = stage;
    if (view) view(Text(stage, done, total), done, total);
}

struct ReportProgressDialog::Impl {
    ReportProgress* progress = nullptr;
    QWidget* parent = nullptr;
    std::unique_ptr<QProgressDialog> dialog;
};

ReportProgressDialog::ReportProgressDialog(ReportProgress& progress, QWidget* parent)
    : impl_(std::make_unique<Impl>()) {
    impl_->progress = &progress;
    impl_->parent = parent;
    progress.view = [impl = impl_.get()](const QString& text, int done, int total) {
        if (!impl->dialog) {
            impl->dialog = std::make_unique<QProgressDialog>(impl->parent);
            impl->dialog->setObjectName(QStringLiteral("ReportProgress"));
            impl->dialog->setWindowTitle(QString::fromLatin1(kProgramTitle));
            impl->dialog->setCancelButton(nullptr);
            // Otherwise the dialog would reset and hide whenever a stage reached its maximum.
            impl->dialog->setAutoClose(false);
            impl->dialog->setAutoReset(false);
            impl->dialog->setMinimumDuration(0);
            impl->dialog->setMinimumWidth(320);
        }
        QProgressDialog& d = *impl->dialog;
        d.setLabelText(text);
        // A range of 0 to 0 makes the bar a busy indicator.
        d.setRange(0, total > 0 ? total : 0);
        if (total > 0) d.setValue(std::min(done, total));
        if (!d.isVisible()) d.show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    };
}

// The view holds a plain pointer to impl_, so it is removed before impl_ is freed.
ReportProgressDialog::~ReportProgressDialog() { impl_->progress->view = nullptr; }

QWidget* ReportProgressDialog::dialog() const { return impl_->dialog.get(); }

} // namespace kv::rpt
