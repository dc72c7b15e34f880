#pragma once
// The reports program's only window, "Kavelin Plus Parameter Reports": five
// report buttons, the report options, the four report title boxes and Exit.
// Start-up (FormLoad) and the closing steps live here; what they decide is
// in ReportsStartup.h, ReportDatabase.h and ReportRenderer.h.
#include "ReportProgress.h"
#include "ReportRenderer.h"
#include "ReportsStartup.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {
class UserInteraction;
}

namespace kv::rpt {

class frmReports : public QWidget {
    Q_OBJECT
public:
    // folder: the program's folder (Reports); programName: its file name,
    // which names the INI file.
    frmReports(std::filesystem::path folder, std::string programName, kv::UserInteraction& ui,
               QWidget* parent = nullptr);

    enum class LoadResult { Show, Quit };
    // The start-up steps. acquireInstance answers false when another
    // reports program runs (then nothing is touched).
    LoadResult FormLoad(const std::vector<std::string>& arguments,
                        const std::function<bool()>& acquireInstance);

    void GetIniInfo();
    void SaveIniInfo();
    void KillDbfFiles();
    // Saves the title texts and deletes rprt.mdb and the tables; runs once,
    // and only after start-up accepted the command line.
    void runClosingSteps();
    bool closingDone() const { return closed_; }

    // Runs one report as its button does.
    void runReport(ReportKind kind);
    // Shows a finished report; the default draws the preview's pages (under
    // the click's progress) and opens the preview window.
    void setPreviewer(std::function<void(const RenderedReport&)> previewer) {
        previewer_ = std::move(previewer);
    }
    // The clock of a click's progress (tests drive it).
    void setProgressClock(ReportProgress::Clock clock) { clock_ = std::move(clock); }

    const std::filesystem::path& helpFile() const { return helpFile_; }
    const std::string& paramFileName() const { return paramFileName_; }
    const std::string& paramFileDate() const { return paramFileDate_; }
    TitleTexts titleTexts() const;
    QPushButton* reportButton(ReportKind kind) const { return buttons_.at(kind); }
    // The request the last click built (for checks).
    const ReportRequest& lastRequest() const { return lastRequest_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A report's button, running its report when clicked.
    QPushButton* makeReportButton(const ReportInfo& info);
    // Frame1: the three single reports.
    void buildViewGroup();
    // Frame2: the two comparisons.
    void buildCompareGroup();
    // Frame3: sort order and point filter.
    void buildOptionsGroup();
    // The four report title boxes with their captions.
    QGridLayout* buildTitleBoxes();
    void buildExitButton();
    // The groups side by side, the titles below, Exit at the bottom right;
    // the window keeps the size its contents take.
    void layOutWindow(QGridLayout* titles);
    void setTitleTexts(const TitleTexts& titles);
    void chkOnePointOnly_Click();

    std::filesystem::path folder_;
    std::string programName_;
    kv::UserInteraction& ui_;
    std::filesystem::path helpFile_;
    std::string paramFileName_;
    std::string paramFileDate_;
    bool loaded_ = false;
    bool closed_ = false;
    std::function<void(const RenderedReport&)> previewer_;
    ReportRequest lastRequest_;
    ReportProgress::Clock clock_ = ReportProgress::SteadyClock();
    // The progress of the click being handled, and its dialog.
    std::unique_ptr<ReportProgress> progress_;
    std::unique_ptr<ReportProgressDialog> progressView_;

    std::map<ReportKind, QPushButton*> buttons_;
    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QGroupBox* frame3_ = nullptr;
    QRadioButton* optOrderParam_ = nullptr;
    QRadioButton* optOrderPoint_ = nullptr;
    QCheckBox* chkOnePointOnly_ = nullptr;
    QComboBox* cmbPoint_ = nullptr;
    QLineEdit* txtcompany_ = nullptr;
    QLineEdit* txtplant_ = nullptr;
    QLineEdit* txtinstrument_ = nullptr;
    QLineEdit* txtTag_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
};

} // namespace kv::rpt
