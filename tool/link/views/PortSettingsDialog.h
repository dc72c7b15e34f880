#pragma once
// The non-modal "CommPort Properties" dialog: the serial port, its line
// settings, the flow control with its RTS delays and the Modbus answer
// time-out. OK applies the choices to the link's COMMPORTINFO (dropping the
// connection first when on-line) and stores the port number in the program
// INI file; Cancel discards them. Closing destroys the dialog, so the next
// opening reads the settings afresh.
#include <filesystem>
#include <functional>

#include <QDialog>
#include <QPointer>

#include "PortSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class UserInteraction;

class PortSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    PortSettingsDialog(COMMPORTINFO& comport, PortDialogLink& link, UserInteraction& ui,
                       std::filesystem::path iniFile = programIniFile(), QWidget* parent = nullptr);

    // Fills the lists and shows the current settings of comport.
    void LoadPropertySettings();
    // The controls' state as OK reads it.
    PortSettingsForm form() const;
    int chosen_flow() const { return chosen_flow_; }

    // Event handlers (public so that a test can drive them directly).
    void optFlow_Click(int Index);
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void setRtsEnabled(bool on);

    COMMPORTINFO& comport_;
    PortDialogLink& link_;
    UserInteraction& ui_;
    std::filesystem::path ini_;
    int chosen_flow_ = 0;

    QComboBox* cboSpeed_ = nullptr;
    QComboBox* cboDataBits_ = nullptr;
    QComboBox* cboParity_ = nullptr;
    QComboBox* cboStopBits_ = nullptr;
    QLineEdit* txtTimeout_ = nullptr;
    QComboBox* cboPort_ = nullptr;
    QRadioButton* optFlow_[3] = {};
    QLabel* lblRtsKeyup_ = nullptr;
    QLabel* lblRtsKeydown_ = nullptr;
    QLineEdit* txtRtsKeyup_ = nullptr;
    QLineEdit* txtRtsKeydown_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

// The main window's "COM Port Settings . . ." command: opens the dialog, or
// brings it forward when it is already open. open keeps track of it.
PortSettingsDialog* ShowCommProps(QPointer<PortSettingsDialog>& open, COMMPORTINFO& comport, PortDialogLink& link,
                                  UserInteraction& ui, QWidget* parent,
                                  std::filesystem::path iniFile = programIniFile());

// A PortDialogLink made of callbacks (the shell wires them to the link, the
// packet transfers and the main window). An unset callback answers false or
// does nothing.
struct FunctionPortDialogLink final : PortDialogLink {
    std::function<bool()> online;
    std::function<bool()> transfer;
    std::function<void()> kill;
    std::function<void()> clearIndicators;
    std::function<void(bool)> toggle;

    bool isOnline() const override { return online && online(); }
    bool transferRunning() const override { return transfer && transfer(); }
    void KillPacketOperation() override { if (kill) kill(); }
    void clearTransferIndicators() override { if (clearIndicators) clearIndicators(); }
    void ToggleConnection(bool skip_warning) override { if (toggle) toggle(skip_warning); }
};

} // namespace kv
