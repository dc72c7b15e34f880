#pragma once
// The frame both quick-start wizard forms share: a modal dialog whose client
// area is a painter host (wizard mode) carrying the pages, the button row
// "Help", "< Back", "Next >", "Cancel", the progress area and the sending
// panel; the page-building helpers; the field help on focus and F1; the key
// filter of the numeric boxes, which judges only the keys that type a
// character (Tab and Shift+Tab move on, Enter presses Next, Escape cancels,
// in every box); and the mirroring of a wizard model's lists and boxes into
// widgets. A value box shows its text from the first
// character and selects it whenever it takes the focus, as the parameter
// editor's boxes do.
#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "views/TabHostWidget.h"
#include "WizardSupport.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kv::editor {
class SelectOnFocus;
}

namespace kv::wizards {

// The painter's page walk as the wizard models see it.
class PainterWizardPages final : public WizardPages {
public:
    explicit PainterWizardPages(kv::painter::clsYourBasicTab& tab) : tab_(tab) {}
    int index() const override { return tab_.Index(); }
    int count() const override { return tab_.TabCount(); }
    bool enabled(int page) const override { return tab_.Enabled(static_cast<std::int16_t>(page)) != 0; }
    void setEnabled(int page, bool on) override {
        tab_.setEnabled(static_cast<std::int16_t>(page), on ? -1 : 0);
    }
    int next() override { return tab_.TabWizPageNext().value_or(0); }
    int back() override { return tab_.TabWizPageBack().value_or(0); }

private:
    kv::painter::clsYourBasicTab& tab_;
};

// The painted picture on the left of a page.
class PagePicture : public QWidget {
public:
    PagePicture(const QString& symbol, QWidget* parent);
    void setSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
};

class WizardForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageWidth = 560;
    static constexpr int kPageHeight = 320;
    static constexpr int kPictureWidth = 150;

    WizardForm(const WizardContext& ctx, QWidget* owner);
    ~WizardForm() override;

    kv::painter::TabHostWidget* host() const { return host_; }
    WizardPages& pageWalk() { return walk_; }
    QPushButton* btnHelp() const { return btnHelp_; }
    QPushButton* btnBack() const { return btnBack_; }
    QPushButton* btnNext() const { return btnNext_; }
    QPushButton* btnCancel() const { return btnCancel_; }
    QProgressBar* pbProgress() const { return pbProgress_; }
    QRadioButton* optOffline(int i) const { return optOffline_[i]; }
    // Page(i), 1-based as the design numbers them.
    QWidget* page(int i) const { return pages_.at(static_cast<std::size_t>(i)); }
    PagePicture* picture(int i) const { return pictures_.at(static_cast<std::size_t>(i)); }
    // The context id F1 opens for a widget (0: none).
    static int helpContextOf(const QWidget* w);

protected:
    // ---- building ----
    // Page(n) with its picture and title; the returned layout takes the texts
    // and inputs from top to bottom.
    QVBoxLayout* addPage(int n, const std::string& title, const QString& symbol);
    QLabel* addText(QVBoxLayout* page, const std::string& text);
    // A list (a drop-down list; no typing). helpId 0: no field help.
    QComboBox* addList(QVBoxLayout* page, int helpId);
    // A box with its units label; numeric: the key filter of the numeric boxes.
    QLineEdit* addBox(QVBoxLayout* page, const std::string& caption, int helpId, bool numeric, QLabel** units);
    void addConnectionChoice(QVBoxLayout* page);
    // Registers the walk's pages with the painter and lays the frame out.
    void setUpPainter(const std::vector<int>& walkPages);
    // Progress area and sending panel texts.
    void buildFrame(bool pointIndicator, const std::string& sendingText);

    // ---- mirroring ----
    void syncList(QComboBox* box, const WizList& list);
    void syncBox(QLineEdit* box, const std::string& text);
    void syncFrame(bool nextEnabled, bool backEnabled, bool cancelEnabled, const std::string& cancelCaption,
                   bool focusCancel, int progress, bool sendingPanel);
    // A model was closed: the dialog ends (once).
    void finishIfClosed(bool closed);
    // The progress area at a place of the form given in twips: left from the
    // form's left edge, up from its outer bottom edge (the title bar counted
    // in), kept below the page area and inside the form.
    void placeProgressArea(int leftTwips, int aboveBottomTwips);

    // Runs an event handler under the error reporter (module = the form's name).
    void guarded(const char* signature, const std::function<void()>& body);

    // ---- the model's side ----
    // The title-bar close (and Escape): ends the wizard like Cancel.
    virtual void unloadModel() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The wizard opens in the middle of the screen.
    void showEvent(QShowEvent* event) override;
    void reject() override;

    WizardContext ctx_;
    std::string module_;  // "WizLevelQS" / "WizQmiQS"
    kv::painter::TabHostWidget* host_ = nullptr;
    PainterWizardPages walk_;
    // The value boxes select their whole text when they take the focus.
    kv::editor::SelectOnFocus* boxFocus_ = nullptr;
    std::vector<QWidget*> pages_;        // index 0 unused
    std::vector<PagePicture*> pictures_;  // index 0 unused
    std::map<int, QVBoxLayout*> layouts_;
    QPushButton* btnHelp_ = nullptr;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
public:
    QFrame* progressArea() const { return frame1_; }

protected:
    QFrame* frame1_ = nullptr;
    QProgressBar* pbProgress_ = nullptr;
    QLabel* lblPointNrCap_ = nullptr;
    QLabel* lblPointNr_ = nullptr;
    QFrame* frmMessages_ = nullptr;
    QLabel* lblMessage_ = nullptr;
    QRadioButton* optOffline_[2] = {nullptr, nullptr};
    bool finished_ = false;
    // The page for which Next last took the focus (0: none yet).
    int focusedPage_ = 0;
};

} // namespace kv::wizards
