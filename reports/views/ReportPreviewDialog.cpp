/*
 * Shows a rendered report as print pages and lets the user page, zoom, print it or save it as a
 * PDF. The preview widget asks for its pages through a signal, which is answered by drawing the
 * stored report with PrintReport, the same function that does the real printing. Preview and print
 * dialog share one printer object, so choices made for printing affect the preview as well.
 * Progress is reported during an explicit page generation, a print or a PDF export; repaints at
 * other times run without it.
 */
#include "views/ReportPreviewDialog.h"

#include "Windows1252.h"
#include "ReportsStartup.h"
#include "UserInteraction.h"
#include "ChildWindow.h"
#include "ProgramIcon.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace kv::rpt {

ReportPreviewDialog::ReportPreviewDialog(RenderedReport report, QString pdfName, kv::UserInteraction& ui,
                                         QWidget* parent)
    : QDialog(parent), report_(std::move(report)), pdfName_(std::move(pdfName)), ui_(ui),
      printer_(QPrinter::HighResolution) {
    // Reads the member, not the parameter, which has been moved from by now.
    setWindowTitle(report_.title.isEmpty() ? QString::fromLatin1(kProgramTitle) : report_.title);
    printer_.setPageOrientation(report_.orientation());
    preview_ = new QPrintPreviewWidget(&printer_, this);
    // progress_ is looked up at each paint, not when the signal is connected, so generatePages can
    // supply a progress for one run only.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        PrintReport(report_, printer, progress_ ? progress_->callback() : ReportProgressFn{});
    });

    auto* pageLabel = new QLabel(this);
    // Captured by value, since the copies held by the connections are called long after the
    // constructor has returned.
    auto updatePage = [this, pageLabel] {
        pageLabel->setText(tr("Page %1 of %2").arg(preview_->currentPage()).arg(preview_->pageCount()));
    };
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, updatePage);

    auto button = [this](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        // Push buttons in a QDialog are auto-default, so without this the Enter key could press
        // one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // Two rows, each narrow enough for the smallest screen: paging and zoom
    // above the pages, the dialog's own buttons below them.
    auto* bar = new QHBoxLayout;
    bar->addWidget(button(tr("<"), [this, updatePage] {
        // No range check here: on the first page this asks for page 0, which the widget ignores.
        preview_->setCurrentPage(preview_->currentPage() - 1);
        updatePage();
    }));
    bar->addWidget(pageLabel);
    bar->addWidget(button(tr(">"), [this, updatePage] {
        preview_->setCurrentPage(preview_->currentPage() + 1);
        updatePage();
    }));
    bar->addWidget(button(tr("Zoom In"), [this] { preview_->zoomIn(); }));
    bar->addWidget(button(tr("Zoom Out"), [this] { preview_->zoomOut(); }));
    bar->addWidget(button(tr("Fit Width"), [this] { preview_->fitToWidth(); }));
    bar->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(button(tr("Print..."), [this] { printReport(); }));
    actions->addWidget(button(tr("Save as PDF..."), [this] { saveAsPdf(); }));
    auto* close = button(tr("Close"), [this] { accept(); });
    actions->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(preview_, 1);
    layout->addLayout(actions);
    // A low minimum lets the pages shrink on a small screen, so that the two button rows keep
    // their height.
    preview_->setMinimumSize(120, 90);
    setWindowIcon(kv::programIcon());
    resize(kPreferredSize);
}

// Runs at every show, but placed_ limits the fitting to the first, so a size or position the user
// chose survives hiding and showing again.
void ReportPreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The size it prefers where the screen has room, else the screen's
    // available area less the frame, and whole inside that area.
    if (!placed_) {
        placed_ = true;
        kv::fitOnScreen(this, kPreferredSize);
        // A window manager draws its frame once the window is up: fitted
        // again when that frame takes it beyond the area.
        for (int ms : {0, 250})
            QTimer::singleShot(ms, this, [this] {
                // With this as the timer's context the call is dropped if the dialog is destroyed
                // first. A dialog that was closed meanwhile, or already lies inside the area, is
                // left alone.
                const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
                if (s && isVisible() && !s->availableGeometry().contains(frameGeometry()))
                    kv::fitOnScreen(this, kPreferredSize);
            });
    }
}

// updatePreview asks for the pages before it returns, so the pointer is needed just for this call;
// clearing it keeps later repaints from using a progress that no longer exists. Null generates
// without progress.
void ReportPreviewDialog::generatePages(ReportProgress* progress) {
    progress_ = progress;
    preview_->updatePreview();
    progress_ = nullptr;
}

void ReportPreviewDialog::printReport() {
    QPrintDialog dialog(&printer_, this);
    dialog.setWindowTitle(tr("Print Report"));
    if (dialog.exec() != QDialog::Accepted) return;
    bool printed = false;
    {
        // The block removes the progress window before a message can appear. view is declared
        // second so that it is destroyed before the progress it was given.
        ReportProgress progress(clock_);
        ReportProgressDialog view(progress, this);
        printed = PrintReport(report_, &printer_, progress.callback());
    }
    if (!printed)
        ui_.message("The report could not be printed.", kProgramTitle, MsgButtons::Ok, MsgIcon::Warning);
    // The print dialog may have changed the shared printer, such as its paper or orientation, so
    // the pages are made again, even after a failed print.
    generatePages(nullptr);
}

void ReportPreviewDialog::saveAsPdf() {
    FileDialogRequest request;
    request.title = "Save Report as PDF";
    request.filter = "PDF Files (*.pdf)|*.pdf";
    // The request holds Windows-1252 bytes, so names are converted on the way in and the chosen
    // path is converted back below.
    request.initialDir = kv::toAnsi(QDir::homePath());
    request.initialName = kv::toAnsi(pdfName_);
    request.defaultExt = "pdf";
    const auto file = ui_.saveFile(request);
    // No file name means there is nothing to write, so it ends without a message.
    if (!file) return;
    QString error;
    bool written = false;
    {
        ReportProgress progress(clock_);
        ReportProgressDialog view(progress, this);
        // Receives the report and the path but not printer_, so settings from the print dialog are
        // not handed on to the PDF.
        written = WriteReportPdf(report_, kv::fromAnsi(*file), &error, progress.callback());
    }
    if (!written)
        ui_.message(kv::toAnsi(error), kProgramTitle, MsgButtons::Ok, MsgIcon::Warning);
}

} // namespace kv::rpt
