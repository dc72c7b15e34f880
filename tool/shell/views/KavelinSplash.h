#pragma once
// The splash window: the program's title, version and maker, and, while the
// definitions load, a warning line and a progress bar.
#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;

namespace kv::shell {

class KavelinSplash final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kPresents = "Tolvane Presents:";
    static constexpr const char* kWarning =
        "Loading instrument parameter definitions.  This may take a few minutes...";

    // appVersion: "1.5.0" (shown as "Version: 1.5.0").
    explicit KavelinSplash(const std::string& appVersion, QWidget* parent = nullptr);

    // Makes the progress bar visible and sets its value.
    void SetProgres(int ivalue);
    // The loader sets the range before its first step (maximum first).
    void setProgressRange(int maximum, int minimum);
    // Shows the warning line and repaints.
    void showWarning();
    void repaintNow();

    QLabel* lblCompanyProduct() const { return lblCompanyProduct_; }
    QLabel* lblProductName() const { return lblProductName_; }
    QLabel* lblVersion() const { return lblVersion_; }
    QLabel* lblWarning() const { return lblWarning_; }
    QProgressBar* pbLoaded() const { return pbLoaded_; }

private:
    QLabel* lblCompanyProduct_;
    QLabel* lblProductName_;
    QLabel* lblVersion_;
    QLabel* lblWarning_;
    QProgressBar* pbLoaded_;
};

} // namespace kv::shell
