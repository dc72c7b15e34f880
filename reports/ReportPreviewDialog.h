#pragma once
// The report on screen, page by page, with print and save as PDF.
#include "ReportRenderer.h"

#include <QDialog>
#include <QPrinter>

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

    void printReport();
    void saveAsPdf();
    QPrintPreviewWidget* previewWidget() const { return preview_; }

private:
    RenderedReport report_;
    QString pdfName_;
    kv::UserInteraction& ui_;
    QPrinter printer_;
    QPrintPreviewWidget* preview_ = nullptr;
};

} // namespace kv::rpt
