#include "views/About.h"

#include "ChildWindow.h"

#include "views/ShellPictures.h"
#include "ShellState.h"
#include "views/TwipsRect.h"

#include "QtSerialPortControl.h"  // ReadIniValue

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace kv::shell {
namespace {

// The parent owns the label through Qt, so it needs no delete. It starts without text, which the
// constructor sets later.
QLabel* label(QWidget* parent, const char* name, const QRect& r, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    l->setAlignment(align);
    return l;
}

} // namespace

std::string supportEmailSetting() {
    // An empty value counts as unset, so the INI file can replace the default address but not
    // blank it.
    const std::string v = kv::ReadIniValue(kv::programIniFile(), "About", "SupportEmail");
    return v.empty() ? std::string(kDefaultSupportEmail) : v;
}

AboutBox::AboutBox(const std::string& appVersion, const std::string& supportEmail, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    kv::makeFixedDialog(this);
    setWindowIcon(programIcon());
    setFixedSize(twipsToPixels(4905), twipsToPixels(3645));

    lblTitle_ = label(this, "lblTitle", twips(360, 240, 3700, 500), Qt::AlignLeft | Qt::AlignVCenter);
    QFont title(QStringLiteral("MS Sans Serif"));
    title.setPointSize(18);
    title.setBold(true);
    title.setItalic(true);
    lblTitle_->setFont(title);
    lblTitle_->setStyleSheet(QStringLiteral("color: red;"));

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(twips(4305, 240, 240, 240));
    // The icon is requested at the label's own size, 240 twips each way, so it is not cut off.
    image->setPixmap(programIcon().pixmap(twipsToPixels(240), twipsToPixels(240)));

    lblDescription_ = label(this, "lblDescription", twips(360, 780, 4185, 300), Qt::AlignCenter);
    lblVersion_ = label(this, "lblVersion", twips(360, 1290, 4185, 270), Qt::AlignLeft | Qt::AlignVCenter);
    lblBuildDescription_ = label(this, "lblBuildDescription", twips(360, 1590, 4185, 270),
                                 Qt::AlignLeft | Qt::AlignVCenter);
    lblCopyright_ = label(this, "lblCopyright", twips(360, 2055, 4185, 420), Qt::AlignCenter);
    lblCopyright_->setWordWrap(true);
    lblEmail_ = label(this, "lblEmail", twips(360, 2580, 4185, 420), Qt::AlignCenter);
    lblEmail_->setWordWrap(true);
    lblEmail_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Each value is the height of a separator in twips. The frame is 3 pixels high and starts 1
    // pixel above the converted position, which puts its middle row there. The three frames share
    // one object name, so finding them all by name takes findChildren.
    for (int y : {1935, 1170, 3060}) {
        auto* line = new QFrame(this);
        line->setObjectName(QStringLiteral("Line1"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(twipsToPixels(360), twipsToPixels(y) - 1, twipsToPixels(4545 - 360), 3);
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(twips(1845, 3150, 1215, 375));
    ok->setDefault(true);  // Enter; Esc rejects the dialog as well
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Load: the design texts are replaced every time.
    const QString program = QString::fromLatin1(kProgramTitle);
    setWindowTitle(QStringLiteral("About ") + program);
    lblVersion_->setText(QStringLiteral("Version:  ") + QString::fromStdString(appVersion));
    lblDescription_->setText(QString::fromLatin1(kProductDescription));
    lblBuildDescription_->setText(QStringLiteral("Build:  ") + QString::fromStdString(buildDateText()));
    lblTitle_->setText(program);
    lblCopyright_->setText(QStringLiteral("Copyright \u00A9 Tolvane. All rights reserved."));
    lblEmail_->setText(QStringLiteral("Questions or Feedback: ") + QString::fromStdString(supportEmail));
}

void AboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    kv::centreOnOwner(this);
}

} // namespace kv::shell
