/*
 * Builds the parameter reports window and carries a click on a report button from the chosen
 * options to the preview. After construction FormLoad has to run: it fills the title boxes from
 * the INI file and the command line, builds the report database and disables the buttons whose
 * data is unavailable. runReport then turns the options into lastRequest_, renders it and passes
 * the result to previewer_, sharing progress_ and progressView_ with the default previewer.
 * Closing goes through runClosingSteps, where loaded_ and closed_ decide whether titles are saved
 * and report files deleted.
 */
#include "views/ReportsWindow.h"

#include "Windows1252.h"
#include "ErrorReporter.h"
#include <LogCategories.h>
#include "views/ReportPreviewDialog.h"
#include "UserInteraction.h"
#include "ReportDatabase.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::rpt {

frmReports::frmReports(std::filesystem::path folder, std::string programName, kv::UserInteraction& ui,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      folder_(std::move(folder)), programName_(std::move(programName)), ui_(ui) {
    setObjectName("frmReports");
    setWindowTitle(QString::fromLatin1(kWindowCaption));

    buildViewGroup();
    buildCompareGroup();
    buildOptionsGroup();
    QGridLayout* titles = buildTitleBoxes();
    buildExitButton();
    layOutWindow(titles);

    // The default previewer takes the PDF name from lastRequest_, so runReport must store the
    // request before calling it. completeBaseName drops just the last suffix: a template named
    // a.b.rpt would be offered as a.b.pdf.
    previewer_ = [this](const RenderedReport& report) {
        const QString pdfName = QFileInfo(QString::fromStdString(lastRequest_.templatePath.string()))
                                    .completeBaseName() +
                                QStringLiteral(".pdf");
        ReportPreviewDialog dialog(report, pdfName, ui_, this);
        dialog.setProgressClock(clock_);
        dialog.generatePages(progress_.get());
        // exec blocks until the preview is closed, and runReport's own clean-up runs only after
        // that, so without this reset the progress dialog would stay open beside the preview.
        // progress_ itself is left for runReport to release.
        progressView_.reset();  // the pages are drawn: the progress closes
        dialog.exec();
    };
}

// Records the button in buttons_, where FormLoad finds it to disable it; operator[] there would
// yield a null pointer for a kind that was not made here. The click handler captures a copy of the
// kind, so it does not depend on info outliving this call.
QPushButton* frmReports::makeReportButton(const ReportInfo& info) {
    auto* b = new QPushButton(QString::fromLatin1(info.caption), this);
    b->setObjectName(QString::fromLatin1(info.button));
    b->setToolTip(QString::fromLatin1(info.tip));
    b->setAutoDefault(false);
    const ReportKind kind = info.kind;
    connect(b, &QPushButton::clicked, this, [this, kind] { runReport(kind); });
    buttons_[info.kind] = b;
    return b;
}

void frmReports::buildViewGroup() {
    frame1_ = new QGroupBox(tr("View Parameters"), this);
    frame1_->setObjectName("Frame1");
    auto* f1 = new QVBoxLayout(frame1_);
    f1->addWidget(makeReportButton(ReportInfoOf(ReportKind::Memory)));
    f1->addWidget(makeReportButton(ReportInfoOf(ReportKind::File)));
    f1->addWidget(makeReportButton(ReportInfoOf(ReportKind::Factory)));
}

void frmReports::buildCompareGroup() {
    frame2_ = new QGroupBox(tr("Compare Parameters"), this);
    frame2_->setObjectName("Frame2");
    auto* f2 = new QVBoxLayout(frame2_);
    f2->addWidget(makeReportButton(ReportInfoOf(ReportKind::MemoryToFile)));
    f2->addWidget(makeReportButton(ReportInfoOf(ReportKind::MemoryToFactory)));
    f2->addStretch(1);
}

void frmReports::buildOptionsGroup() {
    frame3_ = new QGroupBox(tr("Report Options"), this);
    frame3_->setObjectName("Frame3");
    optOrderParam_ = new QRadioButton(tr("Order by parameter number"), frame3_);
    optOrderParam_->setObjectName("optOrderParam");
    optOrderParam_->setToolTip(tr("Select report sort order"));
    optOrderParam_->setChecked(true);
    optOrderPoint_ = new QRadioButton(tr("Order by point number"), frame3_);
    optOrderPoint_->setObjectName("optOrderPoint");
    chkOnePointOnly_ = new QCheckBox(tr("Only show parameters for Point :"), frame3_);
    chkOnePointOnly_->setObjectName("chkOnePointOnly");
    cmbPoint_ = new QComboBox(frame3_);
    cmbPoint_->setObjectName("cmbPoint");
    cmbPoint_->setEditable(true);
    // Typed text must not join the list. The list stops at 10, but another number can be typed;
    // runReport checks it through ParsePointFilter.
    cmbPoint_->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 1; i <= 10; ++i) cmbPoint_->addItem(QString::number(i));
    cmbPoint_->setEditText(QStringLiteral("1"));
    cmbPoint_->setToolTip(tr("Some instruments may support fewer points"));
    cmbPoint_->setEnabled(false);
    connect(chkOnePointOnly_, &QCheckBox::toggled, this, [this] { chkOnePointOnly_Click(); });
    auto* f3 = new QGridLayout(frame3_);
    f3->addWidget(optOrderParam_, 0, 0, 1, 2);
    f3->addWidget(optOrderPoint_, 1, 0, 1, 2);
    f3->addWidget(chkOnePointOnly_, 2, 0);
    f3->addWidget(cmbPoint_, 2, 1);
}

// The boxes get this window as event filter, which is how eventFilter sees their key presses. The
// returned layout has no parent yet; layOutWindow adds it to the window's layout, which then owns
// it.
QGridLayout* frmReports::buildTitleBoxes() {
    auto makeTitleBox = [this](const char* name) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setToolTip(tr("For report title"));
        t->installEventFilter(this);
        return t;
    };
    txtcompany_ = makeTitleBox("txtcompany");
    txtplant_ = makeTitleBox("txtplant");
    txtinstrument_ = makeTitleBox("txtinstrument");
    txtTag_ = makeTitleBox("txtTag");
    auto* titles = new QGridLayout;
    titles->addWidget(new QLabel(tr("Company/Site"), this), 0, 0);
    titles->addWidget(txtcompany_, 0, 1);
    titles->addWidget(new QLabel(tr("Plant"), this), 1, 0);
    titles->addWidget(txtplant_, 1, 1);
    titles->addWidget(new QLabel(tr("Instrument"), this), 2, 0);
    titles->addWidget(txtinstrument_, 2, 1);
    titles->addWidget(new QLabel(tr("Tag"), this), 3, 0);
    titles->addWidget(txtTag_, 3, 1);
    return titles;
}

void frmReports::buildExitButton() {
    cmdExit_ = new QPushButton(tr("Exit"), this);
    cmdExit_->setObjectName("cmdExit");
    cmdExit_->setToolTip(tr("Exit Kavelin Plus reporting"));
    cmdExit_->setAutoDefault(false);
    connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
}

void frmReports::layOutWindow(QGridLayout* titles) {
    auto* groups = new QHBoxLayout;
    groups->addWidget(frame1_);
    groups->addWidget(frame2_);
    groups->addWidget(frame3_);
    auto* exitRow = new QHBoxLayout;
    exitRow->addStretch(1);
    exitRow->addWidget(cmdExit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(titles);
    layout->addLayout(exitRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// A refused instance or command line returns while loaded_ is still false, so a later close
// neither saves titles nor deletes files that another reports program may be using. An empty
// acquireInstance counts as permission to go on.
frmReports::LoadResult frmReports::FormLoad(const std::vector<std::string>& arguments,
                                            const std::function<bool()>& acquireInstance) {
    // The system's general help file sits in the folder above.
    helpFile_ = folder_ / ".." / "kv.hlp";
    if (acquireInstance && !acquireInstance()) return LoadResult::Quit;
    GetIniInfo();
    // The INI texts are already in the boxes and serve as the starting titles here, so GetIniInfo
    // has to run first.
    const StartupState state = ApplyCommandLine(titleTexts(), arguments);
    paramFileName_ = state.paramFileName;
    paramFileDate_ = state.paramFileDate;
    setTitleTexts(state.titles);
    // With a single point, ordering and filtering by point are switched off. The point list needs
    // no call, since it stays disabled until the check box is ticked.
    if (state.singlePoint) {
        optOrderPoint_->setEnabled(false);
        chkOnePointOnly_->setEnabled(false);
    }
    if (!state.accepted()) {
        ui_.message(kNotFromMainProgram, kProgramTitle, MsgButtons::Ok);
        return LoadResult::Quit;
    }
    // Set before the database is built, so that a failed build also has its files removed by
    // runClosingSteps.
    loaded_ = true;
    const ReportDatabaseResult db = CreateReportDatabase(folder_);
    switch (db.outcome) {
    case DatabaseOutcome::Ready:
        // A comparison needs both sides, so missing factory or file data disables the comparison
        // along with the single report.
        if (!db.factoryAvailable) {
            buttons_[ReportKind::MemoryToFactory]->setEnabled(false);
            buttons_[ReportKind::Factory]->setEnabled(false);
        }
        if (!db.fileAvailable) {
            buttons_[ReportKind::File]->setEnabled(false);
            buttons_[ReportKind::MemoryToFile]->setEnabled(false);
        }
        // A damaged optional table: its reports are unavailable, the others
        // stay usable.
        for (const std::string& message : db.unreadableOptional)
            ui_.message(message, kProgramTitle, MsgButtons::Ok, MsgIcon::Warning);
        // If the closing steps ran in the meantime, the report files are already deleted and the
        // window must not be shown.
        return closed_ ? LoadResult::Quit : LoadResult::Show;
    case DatabaseOutcome::MissingRequired:
        ui_.message(kValuesMissing, kProgramTitle, MsgButtons::Ok);
        break;
    case DatabaseOutcome::Failed:
        ui_.message("The report database could not be built:\n" + db.error, kProgramTitle, MsgButtons::Ok,
                    MsgIcon::Critical);
        break;
    }
    // Reached when the database cannot be used. close leads to the closing steps through
    // closeEvent; the direct call makes sure of them in any case, and closed_ turns a second run
    // into a no-op.
    close();
    runClosingSteps();
    return LoadResult::Quit;
}

TitleTexts frmReports::titleTexts() const {
    TitleTexts t;
    t.company = kv::toAnsi(txtcompany_->text());
    t.plant = kv::toAnsi(txtplant_->text());
    t.instrument = kv::toAnsi(txtinstrument_->text());
    t.tag = kv::toAnsi(txtTag_->text());
    return t;
}

void frmReports::setTitleTexts(const TitleTexts& titles) {
    txtcompany_->setText(kv::fromAnsi(titles.company));
    txtplant_->setText(kv::fromAnsi(titles.plant));
    txtinstrument_->setText(kv::fromAnsi(titles.instrument));
    txtTag_->setText(kv::fromAnsi(titles.tag));
}

void frmReports::GetIniInfo() {
    TitleTexts t = titleTexts();
    ReadTitleTexts(IniFileOf(folder_, programName_), t);
    setTitleTexts(t);
}

void frmReports::SaveIniInfo() {
    const auto ini = IniFileOf(folder_, programName_);
    std::string error;
    if (!SaveTitleTexts(ini, titleTexts(), &error))
        kv::ErrorReporter::log(kv::lcReports(), "KV_RPT: the title texts cannot be saved to " + ini.string() + ": " +
                                                    error);
}

void frmReports::KillDbfFiles() {
    for (const std::string& failure : DeleteReportFiles(folder_))
        kv::ErrorReporter::log(kv::lcReports(), "KV_RPT: cannot delete " + failure);
}

void frmReports::runClosingSteps() {
    // closed_ is set before the work starts, so a call that arrives while the steps are still
    // running returns at once.
    if (!loaded_ || closed_) return;
    closed_ = true;
    SaveIniInfo();
    KillDbfFiles();  // rprt.mdb first, then the five tables
}

void frmReports::closeEvent(QCloseEvent* event) {
    runClosingSteps();
    event->accept();
}

// Returning true swallows the key press before the box gets it, so the refused apostrophe is not
// inserted. Other events go on to the base class.
bool frmReports::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == txtcompany_ || watched == txtplant_ || watched == txtinstrument_ || watched == txtTag_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text().contains(QLatin1Char('\''))) {
            ui_.beep();
            ui_.message(kApostropheRefused, kProgramTitle, MsgButtons::Ok);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmReports::chkOnePointOnly_Click() { cmbPoint_->setEnabled(chkOnePointOnly_->isChecked()); }

// Checks the point before changing anything: a refused number leaves lastRequest_ and the mouse
// pointer as they were. An empty point means the check box is not ticked, and the text of the
// point list is then ignored.
void frmReports::runReport(ReportKind kind) {
    std::optional<int> point;
    if (chkOnePointOnly_->isChecked()) {
        point = ParsePointFilter(cmbPoint_->currentText());
        if (!point) {
            ui_.message("Please enter a point number from 1 to " + std::to_string(kMaxPoint) + ".",
                        kProgramTitle, MsgButtons::Ok, MsgIcon::Warning);
            return;
        }
    }
    const SortOrder sort = optOrderPoint_->isChecked() ? SortOrder::Point : SortOrder::Parameter;
    lastRequest_ = MakeReportRequest(kind, folder_, sort, point, titleTexts(), paramFileName_,
                                     paramFileDate_, SystemTimeText(QTime::currentTime()));
    ui_.setMousePointer(kv::POINTER_HOURGLASS);
    // The dialog is built on *progress_, so the progress is created first and released last.
    progress_ = std::make_unique<ReportProgress>(clock_);
    progressView_ = std::make_unique<ReportProgressDialog>(*progress_, this);
    const ReportRunResult run = RunReport(lastRequest_, folder_ / kReportDatabaseFile, progress_->callback());
    ui_.setMousePointer(kv::POINTER_DEFAULT);
    // Releases the progress on the error return as well as after the preview, the dialog before
    // the object it was built on. The default previewer has already emptied progressView_ by then;
    // a second reset does nothing.
    struct EndOfClick {
        frmReports* form;
        ~EndOfClick() {
            form->progressView_.reset();
            form->progress_.reset();
        }
    } endOfClick{this};
    if (run.error != kReportOk) {
        ui_.message(std::string(kReportErrorPrefix) + std::to_string(run.error) + "\n" +
                        kv::toAnsi(run.detail),
                    kProgramTitle, MsgButtons::Ok);
        return;
    }
    if (previewer_) previewer_(run.report);
}

} // namespace kv::rpt
