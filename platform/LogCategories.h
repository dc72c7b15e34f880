#pragma once
// One logging category per module. Warnings (failures that are logged, not
// shown) are on by default; the debug traces are off until switched on
// without rebuilding, for example
//   QT_LOGGING_RULES="kv.link.debug=true;kv.transfer.debug=true"
// kv.link traces every frame sent and received on the service port,
// kv.transfer the packet transfers' starts, blocks, time-outs and ends,
// kv.modbus every Modbus request and its status.
#include <QLoggingCategory>

#include <cstddef>
#include <string>

namespace kv {

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)     // "kv.platform"
Q_DECLARE_LOGGING_CATEGORY(lcDefinitions)  // "kv.definitions"
Q_DECLARE_LOGGING_CATEGORY(lcLink)         // "kv.link"
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)     // "kv.transfer"
Q_DECLARE_LOGGING_CATEGORY(lcModbus)       // "kv.modbus"
Q_DECLARE_LOGGING_CATEGORY(lcEditor)       // "kv.editor"
Q_DECLARE_LOGGING_CATEGORY(lcEcho)         // "kv.echo"
Q_DECLARE_LOGGING_CATEGORY(lcPainter)      // "kv.painter"
Q_DECLARE_LOGGING_CATEGORY(lcWizards)      // "kv.wizards"
Q_DECLARE_LOGGING_CATEGORY(lcShell)        // "kv.shell"
Q_DECLARE_LOGGING_CATEGORY(lcReports)      // "kv.reports"

// A frame or chunk of the wire as readable text: printable bytes as they
// are, the rest as \xHH (CR as \r).
QString wireText(const std::string& bytes);

// The same for a trace line, kept short: more than kWireTraceLimit bytes (an
// echo profile arrives as kilobytes of binary in one chunk) show as their
// count, the first kWireTraceHead and the last kWireTraceTail bytes:
//   "[8704 bytes] \xff\xff ... \xff\xff"
inline constexpr std::size_t kWireTraceLimit = 256;
inline constexpr std::size_t kWireTraceHead = 32;
inline constexpr std::size_t kWireTraceTail = 16;
QString wireTraceText(const std::string& bytes);

} // namespace kv
