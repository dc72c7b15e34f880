#pragma once
// The report on screen, page by page, with print and save as PDF. Pages
// that take longer than a second to draw show their progress.
#include "ReportProgress.h"
#include "ReportRenderer.h"

#include <QDialog>
#include <QPrinter>
#include <QSize>

class QPrintPreviewWidget;

namespace kv {
class UserInteraction;
}

namespace kv::rpt {

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // pdfName: the file name offered when saving ("palvexmem.pdf").
    ReportPreviewDialog(RenderedReport report, QString pdfName, kv::UserInteraction& ui,
                        QWidget* parent = nullptr);

    // The size the preview opens at where the screen has room for it.
    static constexpr QSize kPreferredSize{900, 700};

    // Draws the preview's pages now (before the dialog shows), telling
    // progress (may be null) how far it is.
    void generatePages(ReportProgress* progress);
    void printReport();
    void saveAsPdf();
    QPrintPreviewWidget* previewWidget() const { return preview_; }
    // The clock of the progress of printing and saving (tests drive it).
    void setProgressClock(ReportProgress::Clock clock) { clock_ = std::move(clock); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
    ReportProgress::Clock clock_ = ReportProgress::SteadyClock();
    ReportProgress* progress_ = nullptr;  // while pages are drawn
    RenderedReport report_;
    QString pdfName_;
    kv::UserInteraction& ui_;
    QPrinter printer_;
    QPrintPreviewWidget* preview_ = nullptr;
};

} // namespace kv::rpt
