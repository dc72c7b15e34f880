/*
 * Displays the link's traffic in a read-only text box. The constructor builds the box and then
 * registers the window with the link, which from then on passes lines to addMonitorLine. The log
 * object decides what is added or cleared, and the box only follows it. The destructor takes the
 * registration back.
 */
#include "views/CommMonitorWindow.h"

#include "ServiceLink.h"

#include <Windows1252.h>

#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kv {

namespace {
// Twips to pixels at the usual 15 twips a pixel.
int px(int twips) { return twips / 15; }
} // namespace

CommMonitorWindow::CommMonitorWindow(ServiceLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      link_(link), text1_(new QPlainTextEdit(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(kCaption));
    // For example, 4080 by 2295 twips gives 272 by 153 pixels.
    setFixedSize(px(4080), px(2295));
    move(px(8400), px(275));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text1_);
    text1_->setReadOnly(true);  // typing never adds to the log
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text1_->setToolTip(QStringLiteral("Comm's messages are displayed here."));
    QFont font(QStringLiteral("Terminal"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    text1_->setFont(font);
    QPalette pal = text1_->palette();
    pal.setColor(QPalette::Base, QColor(0, 0, 128));
    pal.setColor(QPalette::Text, QColor(255, 255, 255));
    text1_->setPalette(pal);

    // Done last, because a line may only arrive once the text box exists.
    link_.state().window_flags[WF_COMM_MONITOR] = true;
    link_.setMonitor(this);
}

CommMonitorWindow::~CommMonitorWindow() {
    link_.state().window_flags[WF_COMM_MONITOR] = false;
    // Without this the link would keep a pointer to a destroyed window.
    link_.setMonitor(nullptr);
    link_.indicators().tools().setChecked("mnuCommMon", false);
}

void CommMonitorWindow::addMonitorLine(const std::string& msg) {
    log_.addMonitorLine(msg);
    if (log_.lastCleared()) text1_->clear();
    std::string shown;
    for (char c : log_.lastAdded())
        if (c != CR) shown += c;
    QTextCursor cursor = text1_->textCursor();
    // The user may have clicked or selected text elsewhere in the box, so the insertion point is
    // moved to the end first.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(fromAnsi(shown));
    text1_->setTextCursor(cursor);
}

} // namespace kv
