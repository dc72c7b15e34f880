/*
 * Builds the whole splash window in its constructor from fixed twips coordinates; the methods
 * after that touch just the warning line and the progress bar. Both start hidden: showWarning
 * reveals the line and forces a repaint, SetProgres reveals the bar when the first step is
 * reported. The loader has to call setProgressRange before SetProgres, because QProgressBar
 * ignores a value outside its current range.
 */
#include "views/KavelinSplash.h"

#include "views/ShellPictures.h"
#include "ShellState.h"
#include "views/TwipsRect.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <algorithm>

namespace kv::shell {
namespace {

QFont arial(double points, bool bold = false, bool italic = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The width stays as designed and only the height may grow. The font is measured from the
// parameter, since the label does not carry it yet at that point.
QLabel* label(QWidget* parent, const QString& text, const QRect& r, const QFont& font,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new QLabel(text, parent);
    // As tall as its font needs at least (the design's heights are for
    // narrower fonts).
    l->setGeometry(QRect(r.topLeft(), QSize(r.width(), std::max(r.height(), QFontMetrics(font).height()))));
    l->setFont(font);
    l->setAlignment(align);
    return l;
}

} // namespace

KavelinSplash::KavelinSplash(const std::string& appVersion, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmKavelinSplash"));
    // Fixed frame without title-bar buttons, not in the task bar.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(twipsToPixels(7335), twipsToPixels(4515));
    setCursor(Qt::WaitCursor);
    setWindowTitle(QString::fromLatin1(kProgramTitle));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    // Leaves 60 twips on all four sides: 60 + 7215 + 60 = 7335 across and 60 + 4395 + 60 = 4515
    // down, the window's fixed size.
    frame->setGeometry(twips(60, 60, 7215, 4395));

    lblCompanyProduct_ = label(frame, QString::fromLatin1(kPresents), twips(0, 120, 7215, 450), arial(18, true, true),
                               Qt::AlignCenter);
    lblCompanyProduct_->setObjectName(QStringLiteral("lblCompanyProduct"));
    lblCompanyProduct_->setStyleSheet(QStringLiteral("color: red;"));

    const QRect logo = twips(1607, 640, 4000, 1900);
    auto* imgLogo = new QLabel(frame);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(logo);
    imgLogo->setPixmap(logoPixmap(logo.width(), logo.height()));
    imgLogo->setScaledContents(true);

    // Uses the logo's own rectangle and is created after it, so the title is stacked over the
    // picture; the transparent background lets the picture show through.
    lblProductName_ = label(frame, QString::fromLatin1(kProgramTitle), logo, arial(27.75, true, true), Qt::AlignCenter);
    lblProductName_->setObjectName(QStringLiteral("lblProductName"));
    lblProductName_->setStyleSheet(QStringLiteral("color: cyan; background: transparent;"));
    lblProductName_->setAttribute(Qt::WA_TranslucentBackground);

    lblVersion_ = label(frame, QStringLiteral("Version: ") + QString::fromStdString(appVersion),
                        twips(4500, 2700, 2500, 300), arial(9.75), Qt::AlignRight | Qt::AlignVCenter);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    auto* platform = label(frame, QStringLiteral("Win95/98/NT4"), twips(4500, 3000, 2500, 300), arial(9),
                           Qt::AlignRight | Qt::AlignVCenter);
    platform->setObjectName(QStringLiteral("lblPlatform"));
    auto* copyright = label(frame, QStringLiteral("Copyright \u00A9 Tolvane. All rights reserved."),
                            twips(240, 2700, 4200, 300), arial(9.75));
    copyright->setObjectName(QStringLiteral("lblCopyright"));
    auto* company = label(frame, QStringLiteral("Tolvane"), twips(240, 3000, 4200, 300), arial(9.75));
    company->setObjectName(QStringLiteral("lblCompany"));

    lblWarning_ = label(frame, QString::fromLatin1(kWarning), twips(240, 3420, 6720, 300), arial(8.25));
    lblWarning_->setObjectName(QStringLiteral("lblWarning"));
    // Hidden explicitly, so that showing the dialog does not show this line along with the other
    // labels.
    lblWarning_->hide();

    pbLoaded_ = new QProgressBar(frame);
    pbLoaded_->setObjectName(QStringLiteral("pbLoaded"));
    pbLoaded_->setGeometry(twips(240, 3780, 6720, 390));
    pbLoaded_->setTextVisible(false);
    pbLoaded_->hide();

    // rect() already has its final size here because setFixedSize ran first. Without a screen the
    // window keeps its default position.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void KavelinSplash::SetProgres(int ivalue) {
    pbLoaded_->setVisible(true);
    pbLoaded_->setValue(ivalue);
}

// QProgressBar keeps its range ordered at each call, so with the maximum set first, a minimum
// above it would raise the maximum to match.
void KavelinSplash::setProgressRange(int maximum, int minimum) {
    pbLoaded_->setMaximum(maximum);
    pbLoaded_->setMinimum(minimum);
}

void KavelinSplash::showWarning() {
    lblWarning_->setVisible(true);
    repaintNow();
}

// repaint() draws at once instead of queueing an update, so the change appears even while a long
// load keeps the event loop from running. A hidden window is left alone.
void KavelinSplash::repaintNow() {
    if (isVisible()) repaint();
}

} // namespace kv::shell
