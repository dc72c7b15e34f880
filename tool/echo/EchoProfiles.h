#pragma once
// The echo-profile subsystem's program-wide state and services: the current
// profile cur_profile and its decoded blocks raw, tvt and pecho, the raw
// echo's amplitude conversion, the user information, the timed-measurement
// settings tminfo and the reference store. The application owns one
// EchoProfiles; a test builds its own.
//
// It is the service link's LinkEchoHost: while xfer_state is 7 the link's
// receive event hands it each byte, and the link's tick has it decode the
// profile, build its text lines and log it. GetEcho sends the measure
// request and waits, pumping events, until the reception has ended.
#include "ProfileScrambler.h"
#include "ProfileRecords.h"
#include "VelmoraText.h"
#include "ReferenceStore.h"
#include "EchoFiles.h"
#include "EchoProcessing.h"

#include <Definitions.h>
#include <LinkNeighbours.h>
#include <LinkState.h>

#include <functional>
#include <string>
#include "UserInteraction.h"

namespace kv {
class ServiceLink;
class UserInteraction;
}

namespace kv::echo {

// What the subsystem needs of its two echo views (vertical and horizontal).
class EchoViews {
public:
    virtual ~EchoViews() = default;
    // view: WF_VERT_ECHO or WF_HORIZ_ECHO; the amplitude axis of its chart.
    virtual void setAmplitudeRange(int view, std::int16_t lower, std::int16_t upper) = 0;
    virtual void DisplayProfile() = 0;      // vertical view redraw
    virtual void DisplayAllProfiles() = 0;  // horizontal view redraw
};

// Status texts of the measure request.
inline constexpr const char* kMeasureRequested = "Measure requested...";
inline constexpr const char* kWaitingForProfile = "Waiting for Echo Profile...";

class EchoProfiles final : public LinkEchoHost {
public:
    EchoProfiles(LinkState& st, Definitions& defs);

    // Registers with the link as its echo host; status messages, sends
    // and waits then go through it.
    void attachLink(ServiceLink& link);
    void setViews(EchoViews* views) { views_ = views; }
    // Status-bar messages when no link is attached (tests, off-line tools).
    std::function<void(const std::string&)> statusMsg;
    // The clock of dates and time stamps (null: the system clock).
    std::function<QDateTime()> now;

    // Start-up: the scrambler's tables (and the fixed label texts).
    void InitEncryptArray() { scrambler.InitEncryptArray(); }

    // ---- The link's LinkEchoHost ----
    int ParseVelmoraProfile(std::uint8_t byte) override;
    void setProfileValid(bool valid) override { cur_profile.valid = valid; }
    void ExtractRawAndTvt() override;
    void CreateVelmoraText() override;
    bool rawValid() const override { return raw.valid; }
    void LogMeasurement() override { LogMeasurement(tminfo); }
    void DisplayProfile() override;
    void DisplayAllProfiles() override;

    // ---- Measure request ----
    // Sends the request for point (1..10) and shot letter ("S", "N", "L",
    // "I") in the model's request form and pumps events until the reception
    // has ended. Refused (false, nothing sent) while the port may not be used
    // or another transfer runs. Result: raw.valid at the end.
    bool GetEcho(std::int16_t point, const std::string& shot);
    // The point of a point-list text ("Point 3"; a final "0" is 10) and the
    // shot letter of a shot-list text ("Noise" -> "I", else its first letter).
    static std::int16_t PointFromListText(const std::string& text);
    static std::string ShotLetter(const std::string& listText);

    // ---- Decoding ----
    // Decodes any record (a reference) into blocks of the caller's; the
    // amplitude state and the charts' range follow it as well.
    void ExtractRawAndTvt(const TVelmoraFile& velmorafp, PROFILEBLOCK& tvt_out, PROFILEBLOCK& raw_out,
                          PROFILEBLOCK& pecho_out);
    void SetProfileAmplitudeRange(double offset, double scale, std::int16_t amin, std::int16_t amax);

    // ---- Files ----
    // The main window's load: the .raw file chosen by the user, then the
    // .msc and .txt files of the same base name, read whole and decoded
    // beside the current profile. Only a trio whose three files read whole
    // and whose raw echo and threshold curve decode becomes cur_profile
    // (with its decoded blocks, the user information of its lines and the
    // charts' amplitude range); otherwise nothing shown or stored changes and
    // the result is false. A missing .txt file is told in a message box
    // titled with the program's title.
    bool LoadProfileFiles(const std::string& rawPath, UserInteraction& ui);
    // The main window's save: .raw, .msc, .txt of the base name, each written
    // whole under a temporary name first. False, with nothing written, when
    // the profile has no whole raw block (or holds a block or entry that
    // would not read back); false as well when a file cannot be written.
    // why (may be null) receives the reason, which is also logged.
    bool SaveProfileFiles(const std::string& rawPath, std::string* why = nullptr);
    // Saves cur_profile by tm.savemode: 1 the trio named by dir/title, 2 the
    // same name stamped with the date and time; otherwise nothing.
    void LogMeasurement(const TIMEDMEASUREINFO& tm);
    // fname less its last four characters, "_", MMDDYY, "_", HHMMSS, then
    // those four characters; "" when fname has fewer than 5 characters.
    std::string GenerateTimeStampedFilename(const std::string& fname) const;

    // ---- State ----
    ProfileScrambler scrambler;
    TVelmoraFile cur_profile;
    PROFILEBLOCK raw, tvt, pecho;
    AmplitudeState amp;
    USERINFO user_info;
    TIMEDMEASUREINFO tminfo;
    ReferenceStore refs;
    TextEnv textEnv;
    // Set when a measurement delivered a valid profile; the horizontal view
    // clears it once it has drawn that profile's Empty mark.
    bool new_profile = false;
    TimedSetupValues timed_setup;
    ReadingValues reading;

private:
    DecodeEnv decodeEnv();
    void status(const std::string& message);
    QDateTime currentTime() const { return now ? now() : QDateTime::currentDateTime(); }

    LinkState& st_;
    Definitions& defs_;
    ServiceLink* link_ = nullptr;
    EchoViews* views_ = nullptr;
};

} // namespace kv::echo
