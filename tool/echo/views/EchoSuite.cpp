/*
 * Creates the echo windows on demand, holds them in QPointers, and routes commands and redraws to
 * those that are open. Each view is built with hooks that lead back here, which is how one window
 * reaches another without knowing it. The profiles call in through the EchoViews methods, which do
 * nothing for a closed view. The file commands load or save through echo_, report on the status
 * line and, after a load, bring the views up to date.
 */
#include "views/EchoSuite.h"

#include "ChildWindow.h"
#include "views/EchoDisplayOptions.h"

#include <ProgramDirectory.h>
#include <UserInteraction.h>
#include <ServiceLink.h>

#include <PrintPage.h>

#include <QCheckBox>
#include <QPainter>

namespace kv::echo {

// The references are kept, not copied, and echo_ is used again in the destructor, so it must
// outlive the suite. A null link is allowed.
EchoSuite::EchoSuite(EchoProfiles& echo, LinkState& st, Definitions& defs, ServiceLink* link, UserInteraction& ui,
                     EchoEnvironment env)
    : echo_(echo), st_(st), defs_(defs), link_(link), ui_(ui), env_(std::move(env)) {
    echo_.setViews(this);
}

// Unregisters first, so that the profiles cannot call into views being destroyed. A window already
// deleted by its parent has left its QPointer null, and deleting null does nothing. The horizontal
// view goes before the vertical one, which its hooks use.
EchoSuite::~EchoSuite() {
    echo_.setViews(nullptr);
    delete info_;
    delete reading_;
    delete horizontal_;
    delete vertical_;
}

// Without a link the message goes to the profiles' own callback, and is dropped if that is unset
// too.
void EchoSuite::status(const std::string& message) {
    if (link_)
        link_->indicators().UpdateStatusMsg(message);
    else if (echo_.statusMsg)
        echo_.statusMsg(message);
}

// After the user closes the view, vertical_ may still point at the dying window while the flag is
// already down. A new window then takes over the pointer, and the old one deletes itself through
// WA_DeleteOnClose.
VerticalEchoWindow& EchoSuite::loadVerticalView() {
    if (!verticalViewOpen()) {
        VerticalWindowHooks h;
        h.unitsCaption = env_.unitsCaption;
        h.unitsPerUsec = env_.unitsPerUsec;
        h.productDisplayName = env_.productDisplayName;
        h.enableEditorTabs = env_.enableEditorTabs;
        h.findParameter = env_.findParameter;
        h.showHelp = env_.showHelp;
        h.showDisplayOptions = [this] { showDisplayOptions(); };
        h.loadEchoInfoEditor = [this] { loadEchoInfoEditor(); };
        h.showEchoInfoEditor = [this] { showEchoInfoEditor(); };
        h.showTimedMeasureSetup = [this] { showTimedMeasureSetup(); };
        h.showReadingMonitor = [this] { showReadingMonitor(); };
        // The monitor is looked up at each call, as it can be opened or closed during the life of
        // the vertical view.
        h.refreshReadingMonitor = [this] {
            if (reading_) reading_->RefreshDisplay();
        };
        vertical_ = new VerticalEchoWindow(echo_, st_, defs_, link_, ui_, std::move(h), parentWindow());
        vertical_->setAttribute(Qt::WA_DeleteOnClose);
        if (env_.adopt) env_.adopt(vertical_);
    }
    return *vertical_;
}

void EchoSuite::showVerticalView() { showChildWindow(&loadVerticalView()); }

void EchoSuite::unloadVerticalView() {
    if (VerticalEchoWindow* w = vertical_.data()) {
        // Cleared before closing, so that the view already counts as closed during the close and a
        // new one can be loaded straight away.
        vertical_ = nullptr;
        closeChildWindow(w);  // deleted once control is back in the event loop
    }
}

void EchoSuite::mnuVelmora_Click() {
    unloadVerticalView();
    showVerticalView();
}

HorizontalEchoWindow& EchoSuite::loadHorizontalView() {
    if (!horizontalViewOpen()) {
        HorizontalWindowHooks h;
        h.unitsCaption = env_.unitsCaption;
        h.unitsPerUsec = env_.unitsPerUsec;
        h.beginTvtWrite = env_.beginTvtWrite;
        // The horizontal view's key M loads the vertical view without showing it.
        h.measure = [this] { loadVerticalView().cmdMeasure_Click(); };
        // The horizontal window's constructor calls this hook while loading its bias points, so
        // loading the horizontal view also loads the vertical one when that is closed.
        h.verticalPoint = [this] { return loadVerticalView().point(); };
        horizontal_ = new HorizontalEchoWindow(echo_, st_, defs_, link_, ui_, std::move(h), parentWindow());
        horizontal_->setAttribute(Qt::WA_DeleteOnClose);
        if (env_.adopt) env_.adopt(horizontal_);
    }
    return *horizontal_;
}

void EchoSuite::showHorizontalView() { showChildWindow(&loadHorizontalView()); }

void EchoSuite::unloadHorizontalView() {
    if (HorizontalEchoWindow* w = horizontal_.data()) {
        horizontal_ = nullptr;
        closeChildWindow(w);
    }
}

// The monitor has no window flag, so the QPointer alone decides whether a new one is built.
void EchoSuite::showReadingMonitor() {
    if (!reading_) {
        reading_ = new ReadingMonitor(echo_, st_, defs_, env_.unitsCaption, displayName(), parentWindow());
        reading_->setAttribute(Qt::WA_DeleteOnClose);
        if (env_.adopt) env_.adopt(reading_);
    }
    showChildWindow(reading_);
}

void EchoSuite::loadEchoInfoEditor() {
    if (!info_) info_ = new EchoInfoEditor(echo_.user_info, st_, parentWindow());
}

// Shows an editor loaded earlier if there is one, with whatever it holds. Deleting it nulls the
// QPointer, so the next call builds a new editor.
void EchoSuite::showEchoInfoEditor() {
    loadEchoInfoEditor();
    info_->exec();
    delete info_;
}

void EchoSuite::showTimedMeasureSetup() {
    TimedMeasureSetup dialog(echo_, st_, ui_, env_.runCalToggle, verticalViewOpen() ? vertical_.data() : parentWindow());
    dialog.exec();
}

// The callbacks differ: the vertical one loads the view when it is closed, while the horizontal
// one does nothing for a closed view.
void EchoSuite::showDisplayOptions() {
    EchoDisplayOptions dialog(
        echo_, st_, [this] { loadVerticalView().DisplayProfile(); }, [this] { DisplayAllProfiles(); },
        verticalViewOpen() ? vertical_.data() : parentWindow());
    dialog.exec();
}

void EchoSuite::measure() {
    if (!verticalViewOpen()) showVerticalView();
    vertical_->cmdMeasure_Click();
}

void EchoSuite::printHorizontalChart(PrintJob& job, const QRectF& inches) {
    HorizontalEchoWindow& h = loadHorizontalView();
    // Trace 1 without points is taken as a chart not drawn yet. Without a valid raw echo there is
    // nothing to draw from, and the chart is printed as it stands.
    if (h.Strip1->chart().traces[1].points.empty() && echo_.raw.valid) h.DisplayAllProfiles();
    const HorizontalEchoView* chart = h.Strip1;
    job.drawScreenLayout(job.page().fromInches(inches), chart->font(),
                         [chart](QPainter& painter, const QRectF& area) { chart->render(painter, area); });
}

void EchoSuite::setTimedMeasureEnabled(bool on) {
    if (verticalViewOpen()) vertical_->chkTimed->setEnabled(on);
}

void EchoSuite::showGaugeOffline() { setModeGauge(kGaugeRed, kOffLine); }

void EchoSuite::prepareModeGauge() {
    if (!verticalViewOpen()) return;
    vertical_->LGmaOut->setIndicatorKind(kIndicatorPointer);
    vertical_->LGmaOut->setPointerShown(1);
}

// Colour and caption are dropped when the vertical view is closed; they are not kept for a later
// one.
void EchoSuite::setModeGauge(std::uint32_t rgb, const std::string& caption) {
    if (!verticalViewOpen()) return;
    vertical_->LGmaOut->setIndicatorColour(rgb);
    vertical_->LGmaOut->setCaption(caption);
}

void EchoSuite::updateGraphs() {
    if (st_.window_flags[WF_VERT_ECHO]) DisplayProfile();
    if (st_.window_flags[WF_HORIZ_ECHO]) DisplayAllProfiles();
}

// A cancelled file dialog returns before the profile is touched.
void EchoSuite::mnuLdVelmora_Click() {
    status(kReadingProfile);
    FileDialogRequest req;
    req.title = "Open Echo Profile File";
    req.filter = kProfileFilter;
    req.defaultExt = ".raw";
    req.initialDir = programDirectory().string();
    const auto name = ui_.openFile(req);
    if (!name) return;
    // A trio that does not load whole leaves the profile and the views as
    // they were.
    if (echo_.LoadProfileFiles(*name, ui_)) {
        status(kReadOk);
        if (!st_.window_flags[WF_VERT_ECHO]) {
            showVerticalView();
        } else {
            DisplayProfile();
        }
        if (st_.window_flags[WF_HORIZ_ECHO]) DisplayAllProfiles();
    } else {
        status(kReadFailed);
    }
}

// Both curves must be valid before a file name is even asked for.
void EchoSuite::mnuSvVelmora_Click() {
    if (!(echo_.raw.valid && echo_.tvt.valid)) {
        ui_.message(kNoValidProfile, kProgramTitle);
        return;
    }
    FileDialogRequest req;
    req.title = "Save Echo Profile...";
    req.filter = kProfileFilter;
    req.defaultExt = ".raw";
    req.initialDir = programDirectory().string();
    const auto name = ui_.saveFile(req);
    if (!name) return;
    status(kSavingProfile);
    // Receives the reason for a failure. It is added to the message box text, while the status
    // line shows the short message alone.
    std::string why;
    if (!echo_.SaveProfileFiles(*name, &why)) {
        status(kSaveFailed);
        ui_.message(kSaveFailedBox + why, kProgramTitle, MsgButtons::Ok, MsgIcon::Warning);
    }
}

// Other view numbers are ignored, and so is a closed view. A horizontal view opened later works
// out its range from echo_.amp in its constructor.
void EchoSuite::setAmplitudeRange(int view, std::int16_t lower, std::int16_t upper) {
    if (view == WF_VERT_ECHO && verticalViewOpen()) vertical_->Strip1->setAmplitudeRange(lower, upper);
    if (view == WF_HORIZ_ECHO && horizontalViewOpen()) horizontal_->Strip1->setAmplitudeRange(lower, upper);
}

void EchoSuite::DisplayProfile() {
    if (verticalViewOpen()) vertical_->DisplayProfile();
}

void EchoSuite::DisplayAllProfiles() {
    if (horizontalViewOpen()) horizontal_->DisplayAllProfiles();
}

} // namespace kv::echo
