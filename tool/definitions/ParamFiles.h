#pragma once
// Parameter files (.prm) and factory sets (.fac): the working values of the
// parameter table on disk.
//
// A file is a flat sequence of fixed-length records without other framing:
// record 1 is a header naming the model, every further record one value.
// Two record forms exist and the model chosen at start-up picks one, never
// the file: 54 bytes (ParamRecord, 20-character value) for
// "Sabrevane VQK500 Phase II", 44 bytes (ShortParamRecord, 10-character
// value) for every other model. Texts are ANSI, left-aligned and padded with
// blanks, without terminator; point and mark are 16-bit little-endian.
//
//   offset  size  field
//        0    20  name   "P005"
//       20     2  point  1..32; -1 single point; 0 (read only) every point
//       22     2  mark   1..40; -1 single mark; 0 (read only) see LoadParams
//       24    10  units
//       34 20/10  value  always with "." as decimal separator
//
// Header: name = product_name, point = 2 (long form) or 0 (short form),
// mark = 0, units = software_version, value = the instrument's boot revision.
#include <cstdint>
#include <string>
#include <string_view>

#include "Definitions.h"
#include "ReplyOutcome.h"

#include <ProgramTitles.h>

namespace kv {

class UserInteraction;

namespace prm {

inline constexpr std::size_t kNameLen = 20;
inline constexpr std::size_t kUnitsLen = 10;
inline constexpr std::size_t kLongValueLen = 20;
inline constexpr std::size_t kShortValueLen = 10;
inline constexpr std::size_t kLongRecordLen = 54;
inline constexpr std::size_t kShortRecordLen = 44;

// The model whose files use the long form.
inline constexpr const char* kLongFormModel = "Sabrevane VQK500 Phase II";

enum class RecordForm { Short, Long };

// One record in memory. name, units and value are fixed-length texts
// (20, 10 and 20 characters) once decoded; encode() cuts or pads any text.
struct ParamRecord {
    std::string name;
    int16_t point = 0;
    int16_t mark = 0;
    std::string units;
    std::string value;
    bool operator==(const ParamRecord&) const = default;
};

// The 44-byte twin: the same fields with a 10-character value. A short
// record read from a file is widened into a ParamRecord at once.
struct ShortParamRecord {
    std::string name;
    int16_t point = 0;
    int16_t mark = 0;
    std::string units;
    std::string value;
};

RecordForm recordFormFor(std::string_view product_display_name);
std::size_t recordLength(RecordForm form);
std::size_t valueLength(RecordForm form);

// text cut to width or padded with blanks to it.
std::string FixedText(std::string_view text, std::size_t width);

// The record's bytes (exactly recordLength(form) of them).
std::string encodeRecord(const ParamRecord& rec, RecordForm form);
std::string encodeRecord(const ShortParamRecord& rec);
// bytes must hold recordLength(form) bytes (shorter input is read as if
// padded with blanks). The value comes back padded to 20 characters.
ParamRecord decodeRecord(std::string_view bytes, RecordForm form);

} // namespace prm

// What the parameter-file operations need of the windows around them: the
// on-line state, the transfer state, the instrument's boot revision, the
// parameter editor's units label and its units handling, the page refresh
// and the status bar. The shell implements it; FakeParamFileHost
// (ParamFileFakes.h) serves tests.
class ParamFileHost {
public:
    virtual ~ParamFileHost() = default;
    // The checked state of the tool "mnuLive".
    virtual bool isOnline() const = 0;
    // xfer_state of the service link (2: parameters from memory to the instrument).
    virtual int xferState() const = 0;
    // inst_boot_revision as last read from "S011"; empty when never read.
    virtual std::string instBootRevision() const = 0;
    // The caption of the editor's lblCurUnits ("m", "cm", "mm", "ft", "in", or a rate unit).
    virtual std::string unitsLabel() const = 0;
    virtual void UpdateGlobalUnits(int units_value) = 0;
    virtual void UpdateQmiUnits() = 0;
    // Rebuilds the visible parameter page from the table.
    virtual void tabProps_Update() = 0;
    // units_code (the mass-integration family's units system, from "P004").
    virtual void setUnitsCode(int16_t units_code) = 0;
    // Status-bar panel 2.
    virtual void UpdateStatusMsg(const std::string& message) = 0;
};

// The service link as the units resend of a download needs it: the write of
// one value and the wait for its reply, as one exchange of the link. The link
// implements it (its write converts the value to instrument form);
// FakeParamValueLink serves tests.
class ParamValueLink {
public:
    virtual ~ParamValueLink() = default;
    // Sends the write request and waits up to limitSecs for its reply.
    virtual ReplyOutcome writeAndWait(const prm::ParamRecord& pv, double limitSecs) = 0;
};

// SaveParams, LoadParams and IsValidPrm on the program's tables. The table
// worked on is always defs.dc; the factory comparison uses defs.dc_factory.
class ParamFiles {
public:
    static constexpr const char* kDefaultTitle = kv::kAppTitle;
    static constexpr const char* kLongFormRefused = "File is not a VQK500 Phase II parameter (*.prm) file!";
    static constexpr const char* kNoResponse = kv::outcomeMessage(kv::ReplyOutcome::NoReply);

    ParamFiles(Definitions& defs, UserInteraction& ui, ParamFileHost& host, ParamValueLink* link = nullptr);

    // The model chosen in "Choose Instrument"; it picks the record form.
    void setProductDisplayName(std::string name) { product_display_name_ = std::move(name); }
    const std::string& productDisplayName() const { return product_display_name_; }
    prm::RecordForm form() const { return prm::recordFormFor(product_display_name_); }
    void setLink(ParamValueLink* link) { link_ = link; }
    // Title of the message boxes.
    void setMessageTitle(std::string title) { title_ = std::move(title); }

    Definitions& definitions() { return defs_; }
    UserInteraction& ui() { return ui_; }
    ParamFileHost& host() { return host_; }

    // save_type 1 writes every value; any other value only the values that
    // are not empty and differ from the factory defaults (value and units,
    // compared as the user sees them: SameValueAsSeen).
    // The file is written beside its final name and renamed over it, so a
    // save that fails leaves the old file as it was; false then (the user
    // has been told why).
    bool SaveParams(const std::string& filename, int16_t save_type);

    // 1 when the whole file was read; 0 when it was refused (wrong model:
    // the table is left untouched), could not be read, or the units write of
    // a download got no reply. Records that address a point above 32 or a
    // mark above 40 are skipped and counted (the user is told how many).
    int16_t LoadParams(const std::string& filename);
    // The same on a file's bytes; factory: the file is a factory set.
    // filename, when given, is named in the boxes that refuse the file.
    int16_t LoadParamsFromBytes(const std::string& bytes, bool factory, const std::string& filename = {});

    // -1 when the file's header belongs to the loaded model, else 0.
    // devname is not used (callers pass product_name).
    int16_t IsValidPrm(const std::string& fname, const std::string& devname);

    // Records skipped by the last LoadParams.
    int skippedRecords() const { return skipped_; }

    // "File is not a <product_name> parameter (*.prm) file!"
    // With a file name, the file is named on a line of its own after the text.
    std::string wrongModelMessage(const std::string& filename = {}) const;
    // "<n> record(s) ... skipped" text shown after a load that skipped records.
    static std::string skippedRecordsMessage(int count);
    // A path naming a factory set: ".fac" anywhere, any letter case.
    static bool isFactorySetPath(std::string_view path);

private:
    enum class Applied { Ok, Skipped, NoReply };
    Applied applyRecord(const prm::ParamRecord& rec, bool factory, std::string& label);
    // The record's units into d (and fd, the factory twin when a factory set
    // loads), and its value as the table keeps it: a value in metres
    // converted to the units label.
    std::string takeRecordUnits(const prm::ParamRecord& rec, const std::string& label, DynaControl& d,
                                DynaControl* fd) const;
    Applied applyUnitsParameter(const prm::ParamRecord& rec, const std::string& value, int point, int mark,
                                DynaControl& d, DynaControl* fd, std::string& label);
    bool readHeader(const std::string& fname, prm::ParamRecord& header, bool& opened) const;

    Definitions& defs_;
    UserInteraction& ui_;
    ParamFileHost& host_;
    ParamValueLink* link_;
    std::string product_display_name_;
    std::string title_ = kDefaultTitle;
    int skipped_ = 0;
};

} // namespace kv
