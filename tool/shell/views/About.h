#pragma once
// The About box: title, description, version, build date, copyright and the
// support address (a setting: [About] SupportEmail of the program INI file).
#include <QDialog>
#include <string>

class QLabel;

namespace kv::shell {

inline constexpr const char* kProductDescription = "Configuration tool for Tolvane instruments";
inline constexpr const char* kDefaultSupportEmail = "support@tolvane.example";

// The support address from the program INI file, else the default.
std::string supportEmailSetting();

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    AboutBox(const std::string& appVersion, const std::string& supportEmail, QWidget* parent = nullptr);

    QLabel* lblVersion() const { return lblVersion_; }
    QLabel* lblDescription() const { return lblDescription_; }
    QLabel* lblBuildDescription() const { return lblBuildDescription_; }
    QLabel* lblCopyright() const { return lblCopyright_; }
    QLabel* lblEmail() const { return lblEmail_; }

protected:
    // Over the middle of the main window, whatever frame the window manager
    // draws.
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblTitle_;
    QLabel* lblVersion_;
    QLabel* lblDescription_;
    QLabel* lblBuildDescription_;
    QLabel* lblCopyright_;
    QLabel* lblEmail_;
};

} // namespace kv::shell
