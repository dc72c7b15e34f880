#pragma once
// What the system asks of the user and shows him: message boxes with the
// system's exact texts and titles, Yes/No questions, file dialogs, beep,
// busy pointer. Texts are Windows-1252 bytes. A Qt implementation serves the
// program; a scripted fake serves the tests.
#include "Indicators.h"
#include "ProgramTitles.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kv {

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgResult { Ok, Cancel, Yes, No, Retry };

struct FileDialogRequest {
    std::string title;
    std::string filter;        // "Parameter Files (*.prm)|*.prm|All Files (*.*)|*.*"
    std::string initialDir;
    std::string initialName;
    std::string defaultExt;
};

class UserInteraction {
public:
    virtual ~UserInteraction() = default;
    virtual MsgResult message(const std::string& text, const std::string& title,
                              MsgButtons buttons = MsgButtons::Ok,
                              MsgIcon icon = MsgIcon::None) = 0;
    bool askYesNo(const std::string& text, const std::string& title,
                  MsgIcon icon = MsgIcon::Question) {
        return message(text, title, MsgButtons::YesNo, icon) == MsgResult::Yes;
    }
    // std::nullopt when the user cancels.
    virtual std::optional<std::string> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> saveFile(const FileDialogRequest& request) = 0;
    virtual void beep() = 0;
    // 0 normal, 11 busy (hourglass).
    virtual void setMousePointer(int pointer) = 0;
};

class QtUserInteraction final : public UserInteraction {
public:
    explicit QtUserInteraction(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    MsgResult message(const std::string& text, const std::string& title,
                      MsgButtons buttons, MsgIcon icon) override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    void beep() override;
    void setMousePointer(int pointer) override;

    // The window a box or a file dialog belongs to.
    QWidget* owner() const;

private:
    QWidget* parent_;
    int pointer_ = 0;
};

// Records every call; answers from queues (default: Ok / Yes / Cancel-dialog).
class ScriptedUserInteraction final : public UserInteraction {
public:
    struct Shown {
        std::string text, title;
        MsgButtons buttons;
        MsgIcon icon;
    };
    std::vector<Shown> shown;
    std::deque<MsgResult> answers;
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<FileDialogRequest> fileRequests;
    int beeps = 0;
    int pointer = 0;
    // Work done while a box of the given text, or a file dialog of the
    // given title, is open (the user reading it), before it is answered.
    std::map<std::string, std::function<void()>> whileOpen;

    MsgResult message(const std::string& text, const std::string& title,
                      MsgButtons buttons, MsgIcon icon) override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;
    void beep() override { ++beeps; }
    void setMousePointer(int p) override { pointer = p; }

    bool sawText(const std::string& text) const;
};

} // namespace kv
