#pragma once
// The small echo windows: the echo info editor (the seven user-information
// texts), the timed-measurement setup dialog and the reading values monitor.
// The text rules they use are plain functions in EchoDialogRules.h.
#include "EchoDialogRules.h"
#include "EchoProfiles.h"

#include <QDialog>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {
class UserInteraction;
}

namespace kv::echo {

// ---- Reading monitor layout ----
// Where the monitor's controls go (pixels in the window's inside) and their font
// sizes (points) for a window of the given outer size. The proportions are
// worked out in twips in ordinary ints, so every size from the smallest
// window to a maximised one on a 4K screen lays out.
struct ReadingLayout {
    QRect Label1, Label2, lblDistance, lblOutput;
    QPoint cmbPoint;
    double titlePoints = 0;
    double readoutPoints = 0;
};
// outerPx: the window with its border and title bar; clientPx: its inside.
ReadingLayout LayoutReadingMonitor(QSize outerPx, QSize clientPx, int pointListHeightPx, bool hasMaOutput);

// The largest font, at most maxPoints, in which the label's text fits in
// width x height pixels (the label's own font family and style).
double FittingPointSize(const QLabel& label, const QString& text, int width, int height, double maxPoints);

// ---- Echo info editor ----
class EchoInfoEditor final : public QDialog {
    Q_OBJECT
public:
    EchoInfoEditor(USERINFO& user_info, LinkState& st, QWidget* parent = nullptr);
    ~EchoInfoEditor() override;
    // Fills the boxes from the user information (also each time it is shown).
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();

    QLineEdit *txtPersonnel, *txtRoped, *txtLocation, *txtXducer, *txtMaterial, *txtBin, *txtComment;
    QPushButton *cmdOK, *cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    USERINFO& user_info_;
    LinkState& st_;
};

// ---- Timed measurement setup ----
class TimedMeasureSetup final : public QDialog {
    Q_OBJECT
public:
    // runCalToggle: switches an instrument in program mode to Run mode.
    TimedMeasureSetup(EchoProfiles& echo, LinkState& st, UserInteraction& ui, std::function<void()> runCalToggle,
                      QWidget* parent = nullptr);
    ~TimedMeasureSetup() override;

    void txtInterval_LostFocus();
    void txtTotalTime_LostFocus();
    void txtSamples_LostFocus();
    void chkSaveFile_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    QLineEdit *txtInterval, *txtTotalTime, *txtSamples;
    QCheckBox* chkSaveFile;
    std::array<QRadioButton*, 2> optFileOption{};
    QPushButton *cmdOK, *cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void unload();
    EchoProfiles& echo_;
    LinkState& st_;
    UserInteraction& ui_;
    std::function<void()> runCalToggle_;
    bool unloaded_ = false;
};

// ---- Reading values monitor ----
class ReadingMonitor final : public QWidget {
    Q_OBJECT
public:
    // unitsCaption: the editor's units label; productDisplayName: the model
    // chosen at start-up.
    ReadingMonitor(EchoProfiles& echo, LinkState& st, const Definitions& defs,
                   std::function<std::string()> unitsCaption, std::string productDisplayName,
                   QWidget* parent = nullptr);
    ~ReadingMonitor() override;

    void SetReadValues(const std::string& smAOutput, const std::string& sDistance);
    void ReadDstAndmA();
    void RefreshDisplay();

    QLabel *Label1, *Label2, *lblDistance, *lblOutput;
    QComboBox* cmbPoint;

    // The smallest window the read-outs stay readable in.
    static constexpr int kMinimumWidth = 240;
    static constexpr int kMinimumHeight = 120;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Lays the controls out for the window's present size.
    void layOut();
    // Each text at the largest font its place allows, up to the layout's.
    void fitFonts();

    EchoProfiles& echo_;
    LinkState& st_;
    const Definitions& defs_;
    std::function<std::string()> units_;
    std::string display_;
    ReadingLayout layout_;
    bool unloaded_ = false;
};

} // namespace kv::echo
