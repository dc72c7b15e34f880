#pragma once
// Catches what the program logs while it lives: category, level and text of
// every message that passes its category's rules, instead of stderr. Rules
// set with `rules` (the same syntax as QT_LOGGING_RULES) are dropped again
// at the end.
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

namespace kv::test {

class LogCapture {
public:
    struct Message {
        std::string category;
        QtMsgType type;
        std::string text;
    };

    explicit LogCapture(const QString& rules = {}) {
        instance() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handler);
        if (!rules.isEmpty()) QLoggingCategory::setFilterRules(rules);
    }
    ~LogCapture() {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
        instance() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Message> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // The texts logged on one category, oldest first.
    std::vector<std::string> texts(const std::string& category) const {
        std::vector<std::string> out;
        for (const Message& m : messages())
            if (m.category == category) out.push_back(m.text);
        return out;
    }

private:
    static LogCapture*& instance() {
        static LogCapture* current = nullptr;
        return current;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        LogCapture* self = instance();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        self->messages_.push_back({context.category ? context.category : "", type, text.toStdString()});
    }

    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

} // namespace kv::test
