#pragma once
// The echo display options dialog: stores the current profile as one of six
// references with a user description ("Profile Storage") and chooses what
// the echo views draw ("Profile Display"). All lasting state is the
// reference store of the profiles; the dialog keeps none between openings.
#include "EchoProfiles.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QWidget;

namespace kv::echo {

inline constexpr const char* kDisplayOptionsCaption = "Echo Profile Display Options";

// Characters 32 to 51 of a slot's line 1, blanks around removed ("" when the
// line is shorter than 32 characters).
std::string SlotTimeText(const TVelmoraFile& slot);
// "Comment:" and the text, left-aligned in 30 characters (a longer text is
// kept whole).
std::string DescriptionLine(const std::string& text);
// Line 6 less its first eight characters ("" when it is shorter).
std::string SlotDescription(const TVelmoraFile& slot);
// Writes a description into a slot whose line 6 is not empty; true when written.
bool WriteSlotDescription(TVelmoraFile& slot, const std::string& text);

class EchoDisplayOptions final : public QDialog {
    Q_OBJECT
public:
    // redrawVertical / redrawHorizontal: the views' redraws (the horizontal
    // one is run only while that view is open).
    EchoDisplayOptions(EchoProfiles& echo, const LinkState& st, std::function<void()> redrawVertical,
                       std::function<void()> redrawHorizontal, QWidget* parent = nullptr);

    void cmdApply_Click();
    void cmdDispApply_Click();
    void cmdOK_Click();
    // A mouse press on time label index (0..11); button 2 is the right one.
    void lblTime_MouseDown(int index, int button);
    void mnuMakeMostRecent_Click();
    void txtProfileRefSave_LostFocus(int index);
    // Shows the popup menu (null: a real menu at the pointer).
    std::function<void()> popup;

    QTabBar* tbsOptions = nullptr;
    std::array<QWidget*, 2> Frame1{};
    std::array<QRadioButton*, 6> optProfileSave{};
    std::array<QLineEdit*, 12> txtProfileRefSave{};
    std::array<QLabel*, 12> lblTime{};
    std::array<QCheckBox*, 6> chkProfileDisplay{};
    std::array<QCheckBox*, 7> chkTVT{};
    QCheckBox* chkProfileMostRecent = nullptr;
    QCheckBox* chkXTime = nullptr;
    QCheckBox* chkProcessed = nullptr;
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdDispApply = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    std::int16_t popup_label = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabBar* buildTabs();
    // Frame1[0]: the slot the most recent profile is stored in.
    QWidget* buildStoragePage();
    // Frame1[1]: the profiles shown, their threshold curves, the axis.
    QWidget* buildDisplayPage();
    // OK and Cancel, right-aligned.
    QHBoxLayout* buildButtonsRow();
    void connectControls();
    void Form_Load();
    void tbsOptions_Click();
    void readShown();

    EchoProfiles& echo_;
    const LinkState& st_;
    std::function<void()> redrawVertical_;
    std::function<void()> redrawHorizontal_;
};

} // namespace kv::echo
