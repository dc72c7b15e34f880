/*
 * Rewrites each message as one line, then gives the log and the last-added copy the same text.
 */
#include "CommMonitorLog.h"

#include "ServiceFrame.h"

namespace kv {

void CommMonitorLog::addMonitorLine(const std::string& msg) {
    std::string line;
    line.reserve(msg.size() + 8);
    for (char c : msg) {
        if (c == STX) line += "SOM\\";
        else line += c;
    }
    line += '\n';
    // Exactly 4096 characters are still kept, so the text can exceed the limit by one whole line.
    lastCleared_ = text_.size() > kMaxChars;
    if (lastCleared_) text_.clear();
    text_ += line;
    lastAdded_ = line;
}

} // namespace kv
