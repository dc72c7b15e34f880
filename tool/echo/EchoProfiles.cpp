/*
 * Runs measurements and moves echo profiles between the instrument link, files and the drawn
 * views, around one current record and its decoded blocks. A measurement resets that record and
 * fills it in place, byte by byte, while GetEcho pumps events; a file load works on local copies
 * and moves them in only at the end. Both decode through an environment built by decodeEnv, which
 * connects the decoder to the clock, status line and open charts. GetEcho needs attachLink to have
 * been called, whereas the views may stay unset.
 */
#include "EchoProfiles.h"

#include <Definitions.h>
#include <ErrorReporter.h>
#include <EventPump.h>
#include <LinkState.h>
#include <LogCategories.h>
#include <ServiceLink.h>

#include <cstdio>
#include <optional>
#include <utility>

namespace kv::echo {

EchoProfiles::EchoProfiles(LinkState& st, Definitions& defs) : st_(st), defs_(defs) {}

void EchoProfiles::attachLink(ServiceLink& link) {
    link_ = &link;
    link.setEcho(this);
}

void EchoProfiles::status(const std::string& message) {
    // An attached link takes precedence over the statusMsg callback; with neither, the message is
    // dropped.
    if (link_)
        link_->indicators().UpdateStatusMsg(message);
    else if (statusMsg)
        statusMsg(message);
}

// Built anew for each use, so a changed model name or separator takes effect at the next decoding.
// The callbacks capture this, so the result must not outlive the object.
DecodeEnv EchoProfiles::decodeEnv() {
    DecodeEnv env;
    env.product_name = defs_.product_name;
    env.dec_separator = defs_.decsep.win_dec_separator.empty() ? "." : defs_.decsep.win_dec_separator;
    env.now = [this] { return currentTime(); };
    env.statusMsg = [this](const std::string& m) { status(m); };
    env.amplitudeRange = [this](std::int16_t lower, std::int16_t upper) {
        if (!views_) return;
        if (st_.window_flags[WF_HORIZ_ECHO]) views_->setAmplitudeRange(WF_HORIZ_ECHO, lower, upper);
        if (st_.window_flags[WF_VERT_ECHO]) views_->setAmplitudeRange(WF_VERT_ECHO, lower, upper);
    };
    return env;
}

int EchoProfiles::ParseVelmoraProfile(std::uint8_t byte) {
    cur_profile.curbyte = byte;
    // The echo:: qualifier is needed: inside the class the bare name finds the member function,
    // not the free parser.
    const int r = echo::ParseVelmoraProfile(cur_profile, scrambler);
    if (r == 1) qCDebug(lcEcho) << "profile received";
    else if (r == -1) qCDebug(lcEcho) << "profile refused (damaged)";
    return r;
}

void EchoProfiles::ExtractRawAndTvt() { ExtractRawAndTvt(cur_profile, tvt, raw, pecho); }

void EchoProfiles::ExtractRawAndTvt(const TVelmoraFile& v, PROFILEBLOCK& tvt_out, PROFILEBLOCK& raw_out,
                                    PROFILEBLOCK& pecho_out) {
    // A record whose valid flag is false only gets its output blocks cleared; amp and the charts
    // keep their values.
    echo::ExtractRawAndTvt(v, tvt_out, raw_out, pecho_out, amp, decodeEnv());
}

void EchoProfiles::SetProfileAmplitudeRange(double offset, double scale, std::int16_t amin, std::int16_t amax) {
    std::int16_t lower, upper;
    // With offset 50, scale 0.5, amin 50 and amax 250 the bounds start as -35 and 75; the top
    // sample maps to 125, above 75, so the range becomes -35 to 135.
    if (!ComputeAmplitudeRange(offset, scale, amin, amax, lower, upper)) return;
    decodeEnv().amplitudeRange(lower, upper);
}

void EchoProfiles::CreateVelmoraText() {
    // Works on a copy, so the clock and separator filled in here never stick to textEnv.
    TextEnv env = textEnv;
    if (!env.now) env.now = [this] { return currentTime(); };
    env.dec_separator = defs_.decsep.win_dec_separator.empty() ? "." : defs_.decsep.win_dec_separator;
    echo::CreateVelmoraText(cur_profile, env);
}

void EchoProfiles::DisplayProfile() {
    if (views_) views_->DisplayProfile();
}

void EchoProfiles::DisplayAllProfiles() {
    if (views_) views_->DisplayAllProfiles();
}

std::int16_t EchoProfiles::PointFromListText(const std::string& text) {
    if (text.empty()) return 1;
    const char c = text.back();
    // Only the last character counts, so "Point 10" ends in 0 and gives 10.
    if (c == '0') return 10;
    if (c >= '1' && c <= '9') return static_cast<std::int16_t>(c - '0');
    return 1;
}

std::string EchoProfiles::ShotLetter(const std::string& listText) {
    // Noise needs its own letter, because its first letter N is already the result for an empty
    // text.
    if (listText == "Noise") return "I";
    return listText.empty() ? std::string("N") : listText.substr(0, 1);
}

bool EchoProfiles::GetEcho(std::int16_t point, const std::string& shot) {
    if (!link_ || !st_.comport.enabled) return false;
    // A running block transfer owns the received bytes.
    if (st_.transfer.xfer_state != XFER_IDLE) return false;
    // The port and transfer state are tested again after awaitTurn, since they may change while it
    // waits.
    ServiceLink& link = *link_;
    // A request on the wire (a gauge poll's read going out or awaiting its
    // answer) goes first; the measurement then holds the wire until its
    // profile has come or the reception has ended.
    if (!link.wire().awaitTurn(LinkWire::Asker::User) || !st_.comport.enabled || st_.transfer.xfer_state != XFER_IDLE)
        return false;
    status(kMeasureRequested);
    link.transferFlags().claimLink();
    // Must precede beginTransfer, so that the parser is back at its preamble state before the
    // reception opens.
    PrepareForReception(cur_profile);
    link.transferFlags().beginTransfer(XFER_ECHO_PROFILE);
    // The link's tick ends the reception (success or its own time-out); the
    // bound here only keeps a tick that never runs from hanging the program.
    constexpr std::int64_t kWaitBoundMs = 10 * 60 * 1000;
    // Created after beginTransfer: while the state is still XFER_IDLE, the hold's condition would
    // already be true.
    LinkWire::Hold reception(link.wire(), [this] { return st_.transfer.xfer_state != XFER_ECHO_PROFILE; }, kWaitBoundMs);
    std::string cmd;
    // Form 2 with point 3 and shot N gives eleven STX, "16003N", CR and LF; forms 1 and 3 do not
    // use the point.
    BuildMeasureCommandString(cmd, point, shot, defs_.measure);
    if (st_.status.run_cal_mode == 0)
        link.PutsComPaced(cmd, 0.1);
    else
        link.PutsCom(cmd);
    reception.sent();
    status(kWaitingForProfile);
    link.indicators().SetMousePointer(kv::POINTER_HOURGLASS);
    link.wire().expectEchoProfile();
    if (!link.pump().waitUntil([this] { return st_.transfer.xfer_state == XFER_IDLE; }, kWaitBoundMs)) {
        link.transferFlags().endTransfer();
        link.wire().stopEchoWait();
    }
    link.indicators().SetMousePointer(kv::POINTER_DEFAULT);
    if (raw.valid) {
        // Set before UpdateGraphs, so that a redraw it causes already finds the flag.
        new_profile = true;
        link.indicators().UpdateGraphs();
    }
    link.transferFlags().releaseLink();
    return raw.valid;
}

bool EchoProfiles::LoadProfileFiles(const std::string& rawPath, UserInteraction& ui) {
    // Everything is read and decoded beside the current profile; it is
    // replaced only by a profile that loaded whole and decodes.
    TVelmoraFile loaded = cur_profile;
    USERINFO info = user_info;
    std::string why;
    if (!ReadProfileTrio(rawPath, loaded, info, scrambler, ui, kProgramTitle, why)) {
        ErrorReporter::log(lcEcho(), "echo profile not loaded: " + why);
        return false;
    }
    // The decoder returns early on a record that is not valid, and no stream checksum sets the
    // flag on this path.
    loaded.valid = true;
    PROFILEBLOCK loadedTvt, loadedRaw, loadedPecho;
    // Decoding writes the amplitude state before it can fail on a later block, hence the copy.
    AmplitudeState loadedAmp = amp;
    DecodeEnv env = decodeEnv();
    std::string decodeFailure;
    env.statusMsg = [&decodeFailure](const std::string& m) { decodeFailure = m; };
    std::optional<std::pair<std::int16_t, std::int16_t>> range;
    // The range is reported before the threshold curve is decoded, so it is held back until the
    // whole load is accepted.
    env.amplitudeRange = [&range](std::int16_t lower, std::int16_t upper) { range.emplace(lower, upper); };
    echo::ExtractRawAndTvt(loaded, loadedTvt, loadedRaw, loadedPecho, loadedAmp, env);
    // A processed echo that fails to decode does not stop the load; its block just stays invalid.
    if (!loadedRaw.valid || !loadedTvt.valid) {
        ErrorReporter::log(lcEcho(), "echo profile not loaded: " + rawPath + " does not decode" +
                                         (decodeFailure.empty() ? std::string(" (no threshold curve)")
                                                                : " (" + decodeFailure + ")"));
        return false;
    }
    cur_profile = std::move(loaded);
    user_info = std::move(info);
    tvt = std::move(loadedTvt);
    raw = std::move(loadedRaw);
    pecho = std::move(loadedPecho);
    amp = loadedAmp;
    // Uses a fresh environment, because the callback in env only stores the range.
    if (range) decodeEnv().amplitudeRange(range->first, range->second);
    return true;
}

bool EchoProfiles::SaveProfileFiles(const std::string& rawPath, std::string* why) {
    std::string reason;
    if (SaveProfileTrio(rawPath, cur_profile, user_info, scrambler, reason)) return true;
    ErrorReporter::log(lcEcho(), "echo profile not saved as " + TrioName(rawPath, ".raw") + ": " + reason);
    if (why) *why = reason;
    return false;
}

void EchoProfiles::LogMeasurement(const TIMEDMEASUREINFO& tm) {
    if (tm.savemode != 1 && tm.savemode != 2) return;
    // Without a chosen file there is no name to save under.
    if (tm.title.empty()) return;
    std::string path = tm.dir + "/" + tm.title;
    if (tm.savemode == 2) path = GenerateTimeStampedFilename(path);
    // Also catches the empty name that GenerateTimeStampedFilename returns for a path that is too
    // short.
    if (path.size() < 5) return;
    SaveProfileFiles(path);
}

std::string EchoProfiles::GenerateTimeStampedFilename(const std::string& fname) const {
    if (fname.size() < 5) return {};
    // One reading of the clock, so a stamp never joins two days.
    const QDateTime t = currentTime();
    char stamp[32];
    // For "run.raw" at 14:07:09 on day 5 of month 3 in a year ending in 24, the result is
    // "run_030524_140709.raw".
    std::snprintf(stamp, sizeof stamp, "_%02d%02d%02d_%02d%02d%02d", t.date().month(), t.date().day(),
                  t.date().year() % 100, t.time().hour(), t.time().minute(), t.time().second());
    return fname.substr(0, fname.size() - 4) + stamp + fname.substr(fname.size() - 4);
}

} // namespace kv::echo
