/*
 * Defines the logging categories and turns wire bytes into text for their traces. wireTraceText
 * passes short input whole to wireText and long input as two excerpts.
 */
#include "LogCategories.h"

namespace kv {

Q_LOGGING_CATEGORY(lcPlatform, "kv.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDefinitions, "kv.definitions", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLink, "kv.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTransfer, "kv.transfer", QtWarningMsg)
Q_LOGGING_CATEGORY(lcModbus, "kv.modbus", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEditor, "kv.editor", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEcho, "kv.echo", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPainter, "kv.painter", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWizards, "kv.wizards", QtWarningMsg)
Q_LOGGING_CATEGORY(lcShell, "kv.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReports, "kv.reports", QtWarningMsg)

QString wireText(const std::string& bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char ch : bytes) {
        // Where char is signed, bytes from 0x80 up would otherwise be negative and print as long
        // hex numbers.
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r') {
            out += QLatin1String("\\r");
        } else if (b >= 0x20 && b < 0x7F) {
            out += QLatin1Char(static_cast<char>(b));
        } else {
            // Padded to two digits, so LF shows as \x0a.
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString wireTraceText(const std::string& bytes) {
    if (bytes.size() <= kWireTraceLimit) return wireText(bytes);
    // Head and tail go in through one arg call, so a "%3" among the head's bytes is not taken for
    // a place marker.
    return QStringLiteral("[%1 bytes] %2 ... %3")
        .arg(bytes.size())
        .arg(wireText(bytes.substr(0, kWireTraceHead)), wireText(bytes.substr(bytes.size() - kWireTraceTail)));
}

} // namespace kv
