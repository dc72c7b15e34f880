// The echo display options dialog: storing references with descriptions,
// the display choices and when they take effect, the popup command and the
// slot texts.
#include "EchoStreams.h"

#include "views/EchoDisplayOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::echo;
using namespace kv::echo::test;

namespace {

// Each test gets a fresh fixture in which the dialog works on an EchoProfiles holding one current
// profile, and the two counters record how often it asks for a vertical or horizontal redraw.
// Tests set state first and then call open(), because the controls are filled from that state when
// the dialog is built. The handlers are called directly, and the tests check both the widgets and
// the stored references.
class EchoDisplayOptionsTest : public ::testing::Test {
protected:
    LinkState st;
    Definitions defs;
    EchoProfiles echo{st, defs};
    int vertical = 0, horizontal = 0;
    // Declared last so that it is destroyed first: the dialog is handed echo and st, and its
    // callbacks count through this fixture.
    std::unique_ptr<EchoDisplayOptions> dlg;

    void SetUp() override {
        // Flag 6 drives the "most recent" box, not one of the numbered display boxes.
        echo.refs.profile_shown[6] = true;
        echo.refs.tvt_shown[0] = true;
        echo.cur_profile.valid = true;
        echo.cur_profile.lines[1] = std::string(31, ' ') + "12/17/2026 10:11:12 AM";
        echo.cur_profile.lines[6] = "Comment:mine";
        MakeBlock(echo.cur_profile.P0, Header(12, 3), Bytes({10, 20, 30}));
        MakeBlock(echo.cur_profile.P2, Header(12, 3), Bytes({5, 5, 5}));
    }
    // A second call builds a new dialog from the current state and destroys the old one, which is
    // how the tests imitate reopening.
    void open() {
        dlg = std::make_unique<EchoDisplayOptions>(echo, st, [this] { ++vertical; }, [this] { ++horizontal; });
    }
};

} // namespace

TEST(EchoSlotTexts, TimeAndDescription) {
    TVelmoraFile v;
    EXPECT_EQ(SlotTimeText(v), "");
    v.lines[1] = std::string(31, 'x');
    EXPECT_EQ(SlotTimeText(v), "");
    // From character 31 a window of 20 characters is taken and trimmed. Here it holds two blanks
    // and "1/2/2026 3:04:05 P", so the M is lost; a full-length time such as "12/17/2026 10:11:12"
    // loses AM or PM altogether.
    v.lines[1] = std::string(31, 'x') + "  1/2/2026 3:04:05 PM and more";
    EXPECT_EQ(SlotTimeText(v), "1/2/2026 3:04:05 P");
    // The description is padded with blanks to 30 characters (3 + 27), but a longer one is not
    // cut, as the 35 characters on the next line show.
    EXPECT_EQ(DescriptionLine("abc"), "Comment:abc" + std::string(27, ' '));
    EXPECT_EQ(DescriptionLine(std::string(35, 'q')), "Comment:" + std::string(35, 'q'));
    EXPECT_FALSE(WriteSlotDescription(v, "abc"));
    EXPECT_EQ(v.lines[6], "");
    v.lines[6] = "Comm";
    EXPECT_EQ(SlotDescription(v), "");
    EXPECT_TRUE(WriteSlotDescription(v, "abc"));
    EXPECT_EQ(SlotDescription(v), "abc" + std::string(27, ' '));
}

TEST_F(EchoDisplayOptionsTest, FirstOpening) {
    open();
    EXPECT_EQ(dlg->windowTitle(), "Echo Profile Display Options");
    EXPECT_TRUE(dlg->optProfileSave[0]->isChecked());
    EXPECT_EQ(dlg->lblTime[0]->text(), "");
    // An empty slot shows a single blank as its description, not an empty text.
    EXPECT_EQ(dlg->txtProfileRefSave[3]->text(), " ");
    EXPECT_FALSE(dlg->chkProfileDisplay[2]->isChecked());
    EXPECT_TRUE(dlg->chkProfileMostRecent->isChecked());
    EXPECT_TRUE(dlg->chkTVT[0]->isChecked());
    EXPECT_FALSE(dlg->chkXTime->isChecked());
    EXPECT_FALSE(dlg->chkProcessed->isEnabled());
    EXPECT_EQ(dlg->tbsOptions->currentIndex(), 0);
    EXPECT_FALSE(dlg->Frame1[0]->isHidden());
    EXPECT_TRUE(dlg->Frame1[1]->isHidden());
}

TEST_F(EchoDisplayOptionsTest, StoreWithDescription) {
    open();
    dlg->optProfileSave[2]->setChecked(true);
    dlg->txtProfileRefSave[2]->setText("tank A");
    dlg->cmdApply_Click();
    EXPECT_EQ(echo.refs.ref_save_slot, 2);
    const TVelmoraFile& slot = echo.refs.ref_profiles[2];
    EXPECT_TRUE(slot.valid);
    EXPECT_EQ(dlg->lblTime[2]->text(), "12/17/2026 10:11:12");
    // Each slot appears on both pages, the second time with its index raised by 6: slot 2 is also
    // control 8, and slot 4 is control 10.
    EXPECT_EQ(dlg->lblTime[8]->text(), "12/17/2026 10:11:12");
    EXPECT_EQ(slot.lines[6], DescriptionLine("tank A"));
    // The description goes into the stored copy only; the current profile keeps its own.
    EXPECT_EQ(echo.cur_profile.lines[6], "Comment:mine");
    EXPECT_EQ(vertical, 0);

    // Reopened: the description shows on both pages.
    open();
    EXPECT_EQ(dlg->txtProfileRefSave[8]->text().toStdString(), "tank A" + std::string(24, ' '));
    EXPECT_TRUE(dlg->optProfileSave[2]->isChecked());

    // A description for an empty slot changes no slot but reaches the twin.
    dlg->txtProfileRefSave[10]->setText("x");
    // Setting the text from code moves no focus, so the handler is called by hand.
    dlg->txtProfileRefSave_LostFocus(10);
    EXPECT_EQ(dlg->txtProfileRefSave[4]->text(), "x");
    EXPECT_EQ(echo.refs.ref_profiles[4].lines[6], "");
}

TEST_F(EchoDisplayOptionsTest, DisplayChoicesTakeEffect) {
    open();
    dlg->chkXTime->setChecked(true);
    dlg->chkTVT[3]->setChecked(true);
    // Unlike the two boxes above, this one is only read by Apply or OK, so Cancel drops it.
    dlg->chkProfileDisplay[1]->setChecked(true);
    dlg->reject();  // Cancel keeps what the boxes wrote at once
    EXPECT_TRUE(echo.refs.time_x_axis);
    EXPECT_TRUE(echo.refs.tvt_shown[3]);
    EXPECT_FALSE(echo.refs.profile_shown[1]);

    // Apply without a valid profile: flags set, nothing redrawn; OK redraws.
    open();
    dlg->chkProfileDisplay[1]->setChecked(true);
    dlg->cmdDispApply_Click();
    EXPECT_TRUE(echo.refs.profile_shown[1]);
    EXPECT_EQ(vertical, 0);
    dlg->cmdOK_Click();
    EXPECT_EQ(vertical, 1);
    EXPECT_EQ(horizontal, 0);

    // Extraction makes raw and tvt valid, which was the condition missing for Apply to redraw
    // above. The horizontal callback also needs its window flag, hence one call there against two
    // vertical ones in total.
    echo.ExtractRawAndTvt();
    ASSERT_TRUE(echo.raw.valid && echo.tvt.valid);
    st.window_flags[WF_HORIZ_ECHO] = true;
    open();
    dlg->cmdDispApply_Click();
    EXPECT_EQ(vertical, 2);
    EXPECT_EQ(horizontal, 1);
}

TEST_F(EchoDisplayOptionsTest, MakeMostRecentAndCtrlTab) {
    echo.refs.SaveReference(3, echo.cur_profile);
    // The current profile is emptied so that its later contents can only have come from slot 3.
    echo.cur_profile = TVelmoraFile{};
    open();
    int popups = 0;
    dlg->popup = [&] { ++popups; };
    dlg->lblTime_MouseDown(9, 1);  // left button: nothing
    dlg->lblTime_MouseDown(3, 2);  // storage page: nothing
    dlg->lblTime_MouseDown(10, 2); // empty slot: no menu
    EXPECT_EQ(popups, 0);
    // Control 9 is slot 3 on the display page. The click also selects the slot that the menu
    // command below acts on, so the order matters.
    dlg->lblTime_MouseDown(9, 2);
    EXPECT_EQ(popups, 1);
    dlg->mnuMakeMostRecent_Click();
    EXPECT_EQ(echo.cur_profile, echo.refs.ref_profiles[3]);
    // The command extracts the curves as well as copying the profile; the 3 points are the three
    // data bytes from SetUp.
    EXPECT_TRUE(echo.raw.valid);
    EXPECT_EQ(echo.raw.npoints, 3);

    QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(dlg.get(), &ctrlTab);
    EXPECT_EQ(dlg->tbsOptions->currentIndex(), 1);
    EXPECT_TRUE(dlg->Frame1[0]->isHidden());
    QApplication::sendEvent(dlg.get(), &ctrlTab);
    EXPECT_EQ(dlg->tbsOptions->currentIndex(), 0);
    // Qt reports Shift+Tab as Key_Backtab. A backward step with wrapping would lead from page 0 to
    // page 1, so staying at 0 shows that the key does not turn the page.
    QKeyEvent ctrlShiftTab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(dlg.get(), &ctrlShiftTab);
    EXPECT_EQ(dlg->tbsOptions->currentIndex(), 0);
}
