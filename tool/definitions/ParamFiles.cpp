/*
 * Turns the parameter table into fixed-length records and back, and keeps units consistent while
 * doing so. Saving builds the whole file in memory, header first, and writes it in one step.
 * Loading checks the header, resets the table to factory defaults for an offline user set, then
 * applies the records in file order. That order matters: a units record changes the label that
 * later records are converted to, and during a download it must be answered before the load goes
 * on. The host supplies the on-line state, the transfer state and the label.
 */
#include "ParamFiles.h"

#include "ScriptNumbers.h"
#include "AtomicFile.h"
#include "UserInteraction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace kv {

namespace prm {

// Only an exact match gives the long form; any other name, including one that was never set, gives
// the short form.
RecordForm recordFormFor(std::string_view product_display_name) {
    return product_display_name == kLongFormModel ? RecordForm::Long : RecordForm::Short;
}

std::size_t recordLength(RecordForm form) { return form == RecordForm::Long ? kLongRecordLen : kShortRecordLen; }

std::size_t valueLength(RecordForm form) { return form == RecordForm::Long ? kLongValueLen : kShortValueLen; }

std::string FixedText(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, std::min(text.size(), width)));
    out.resize(width, ' ');
    return out;
}

namespace {
// Shifting the unsigned value fixes the byte order whatever the machine's own order is: 2 becomes
// 02 00 and -1 becomes FF FF.
void putInt16(std::string& out, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

// The caller must make sure that at + 1 lies inside b, as decodeRecord does by padding first.
int16_t getInt16(std::string_view b, std::size_t at) {
    const auto lo = static_cast<uint8_t>(b[at]);
    const auto hi = static_cast<uint8_t>(b[at + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}
} // namespace

std::string encodeRecord(const ParamRecord& rec, RecordForm form) {
    std::string out;
    out.reserve(recordLength(form));
    // The order of these appends is the file layout: 20 + 2 + 2 + 10 bytes, then 10 or 20 for the
    // value, which makes 44 or 54. FixedText keeps a long text from shifting the fields after it.
    out += FixedText(rec.name, kNameLen);
    putInt16(out, rec.point);
    putInt16(out, rec.mark);
    out += FixedText(rec.units, kUnitsLen);
    out += FixedText(rec.value, valueLength(form));
    return out;
}

std::string encodeRecord(const ShortParamRecord& rec) {
    return encodeRecord(ParamRecord{rec.name, rec.point, rec.mark, rec.units, rec.value}, RecordForm::Short);
}

ParamRecord decodeRecord(std::string_view bytes, RecordForm form) {
    std::string b(bytes.substr(0, std::min(bytes.size(), recordLength(form))));
    if (b.size() < recordLength(form)) {
        // Missing bytes read as blanks (the integers then as 0x2020 would
        // mislead: keep them 0 when absent).
        const std::size_t have = b.size();
        b.resize(recordLength(form), ' ');
        // An integer that is only half there counts as absent: with 21 bytes, the one byte of the
        // point is dropped and both integers become 0.
        if (have < 22) b[20] = b[21] = 0;
        if (have < 24) b[22] = b[23] = 0;
    }
    ParamRecord r;
    r.name = b.substr(0, kNameLen);
    r.point = getInt16(b, 20);
    r.mark = getInt16(b, 22);
    r.units = b.substr(24, kUnitsLen);
    // The value is widened to 20 characters for either form, so code that works on a ParamRecord
    // need not know which form the file had.
    r.value = FixedText(std::string_view(b).substr(34, valueLength(form)), kLongValueLen);
    return r;
}

} // namespace prm

namespace {

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    std::error_code ec;
    // Tested before opening, so that a directory or a missing path is refused here.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A display-form number text (user's decimal separator) as a number.
bool numericValue(const DecimalSeparator& decsep, std::string_view displayText, double& out) {
    // The text goes back to the form with "." first, because the numeric check and the conversion
    // work on that form.
    const std::string outside = decsep.CDecSepExt(displayText);
    if (!IsNumericText(outside)) return false;
    out = NumericTextValue(outside);
    // An overflow to infinity is refused here, which also keeps integerValue from rounding a value
    // that is not finite.
    return std::isfinite(out);
}

// Whole number as the program's integer conversion gives it: rounded half
// to even; false when not numeric or outside the 16-bit range.
bool integerValue(const DecimalSeparator& decsep, std::string_view displayText, int& out) {
    double v = 0;
    if (!numericValue(decsep, displayText, v)) return false;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested after
    // rounding, so 32767.4 passes as 32767 while 32767.5 becomes 32768 and is refused.
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max()) return false;
    out = static_cast<int>(r);
    return true;
}

// Factor from metres to a units label.
float metreFactor(std::string_view label) {
    if (label == "ft") return 3.2808399f;
    if (label == "in") return 39.370079f;
    if (label == "mm") return 1000.0f;
    if (label == "cm") return 100.0f;
    // Metres and labels that are not a length listed here leave the number as it is.
    return 1.0f;
}


// A record for point 0 sets its mark (1 for mark 0 or 1) on every point,
// and mark 0 every mark of every point too; in the table and, for a
// factory set, in its factory twin.
void setEveryPoint(DynaControl& d, DynaControl* fd, int recordMark, const std::string& value) {
    // Mark -1, the single-mark code, also ends up as 1 here, but only a record mark of 0 spreads
    // the value over all marks below.
    const int mark = recordMark > 1 ? recordMark : 1;
    for (int p = 1; p <= d.nr_of_points; ++p) {
        d.values.set(p, mark, value);
        if (fd) fd->values.set(p, mark, value);
        if (recordMark == 0) {
            for (int m = 1; m <= d.nr_of_marks; ++m) {
                d.values.set(p, m, value);
                if (fd) fd->values.set(p, m, value);
            }
        }
    }
}

} // namespace

// The definitions, the dialogs and the host are held by reference and the link by plain pointer,
// so they must outlive this object. The link may be null; a units write then counts as NotSent.
ParamFiles::ParamFiles(Definitions& defs, UserInteraction& ui, ParamFileHost& host, ParamValueLink* link)
    : defs_(defs), ui_(ui), host_(host), link_(link) {}

std::string ParamFiles::wrongModelMessage(const std::string& filename) const {
    return "File is not a " + defs_.product_name + " parameter (*.prm) file!" +
           (filename.empty() ? std::string() : "\n" + filename);
}

std::string ParamFiles::skippedRecordsMessage(int count) {
    return std::to_string(count) + (count == 1 ? " record" : " records") +
           " of the file addressed a point above 32 or a mark above 40 and " + (count == 1 ? "was" : "were") +
           " not loaded.";
}

bool ParamFiles::isFactorySetPath(std::string_view path) {
    return lowerAscii(path).find(".fac") != std::string::npos;
}

bool ParamFiles::SaveParams(const std::string& filename, int16_t save_type) {
    using namespace prm;
    const RecordForm f = form();
    const auto& dc = defs_.dc;
    const auto& fac = defs_.dc_factory;
    std::string bytes;
    ParamRecord header;
    header.name = defs_.product_name;
    // The point doubles as a form mark: IsValidPrm and LoadParamsFromBytes refuse a long-form file
    // whose header does not have 2 here.
    header.point = f == RecordForm::Long ? 2 : 0;
    header.mark = 0;
    header.units = defs_.software_version;
    header.value = host_.instBootRevision();
    bytes += encodeRecord(header, f);

    // Stands in for a parameter that has no factory entry, so the comparison below runs against a
    // default-constructed control.
    static const DynaControl kNoFactory{};
    for (int i = 1; i <= dc.size(); ++i) {
        const DynaControl& d = dc[i];
        const DynaControl& fd = fac.valid(i) ? fac[i] : kNoFactory;
        for (int p = 1; p <= d.nr_of_points; ++p) {
            for (int m = 1; m <= d.nr_of_marks; ++m) {
                const std::string& text = d.values.get(p, m);
                if (save_type != 1) {
                    // Value and units must both look the same for a cell to be left out: an
                    // unchanged "1.000" whose units went from "m" to "ft" is still written.
                    if (SameValueAsSeen(text, fd.values.get(p, m)) && SameValueAsSeen(d.units, fd.units)) continue;
                    if (trimBlanks(text).empty()) continue;
                }
                ParamRecord rec;
                rec.name = d.name;
                // A single point or mark is written as -1, which applyRecord maps back to 1. It
                // must not be 0, since a point of 0 means every point when the file is read.
                rec.point = d.nr_of_points == 1 ? int16_t(-1) : static_cast<int16_t>(p);
                rec.mark = d.nr_of_marks == 1 ? int16_t(-1) : static_cast<int16_t>(m);
                rec.units = d.units;
                // The table keeps the user's decimal separator and the file needs ".", so the text
                // is converted on the way out. encodeRecord then brings it to the field width once
                // more.
                rec.value = defs_.decsep.CDecSepExt(FixedText(text, valueLength(f)));
                bytes += encodeRecord(rec, f);
            }
        }
    }

    std::string error;
    if (!WriteFileAtomically(filename, bytes, error)) {
        ui_.message("The parameter file " + filename + " could not be saved (" + error +
                        "). The file on disk was not changed.",
                    title_, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    return true;
}

bool ParamFiles::readHeader(const std::string& fname, prm::ParamRecord& header, bool& opened) const {
    opened = false;
    std::ifstream in(fname, std::ios::binary);
    std::error_code ec;
    if (!in || !std::filesystem::is_regular_file(fname, ec)) return false;
    opened = true;
    std::string b(prm::recordLength(form()), '\0');
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
    // Cut to what was really read, so that decodeRecord sees a short file as short and pads it
    // with blanks; the NULs the buffer was filled with would otherwise count as text.
    b.resize(static_cast<std::size_t>(in.gcount()));
    header = prm::decodeRecord(b, form());
    return true;
}

int16_t ParamFiles::IsValidPrm(const std::string& fname, const std::string& /*devname*/) {
    prm::ParamRecord header;
    bool opened = false;
    if (!readHeader(fname, header, opened)) return 0;
    // A wrong model name is refused without a message, unlike the long-form test below, which
    // shows a box.
    if (trimBlanks(header.name) != defs_.product_name) return 0;
    if (form() == prm::RecordForm::Long && header.point != 2) {
        ui_.message(std::string(kLongFormRefused) + "\n" + fname, title_);
        return 0;
    }
    return -1;
}

int16_t ParamFiles::LoadParams(const std::string& filename) {
    using namespace prm;
    // Also reset here because an unreadable file returns before LoadParamsFromBytes is reached,
    // and skippedRecords() would then still give the count of the previous load.
    skipped_ = 0;
    std::string bytes;
    if (!readWholeFile(filename, bytes)) {
        ui_.message("The parameter file " + filename + " could not be opened.", title_, MsgButtons::Ok,
                    MsgIcon::Critical);
        return 0;
    }
    return LoadParamsFromBytes(bytes, isFactorySetPath(filename), filename);
}

int16_t ParamFiles::LoadParamsFromBytes(const std::string& bytes, bool factory, const std::string& filename) {
    using namespace prm;
    skipped_ = 0;
    // A working copy of the units label, passed by reference through the records. A units record
    // replaces it, so records before that one are converted to the old label and records after it
    // to the new one.
    std::string label = host_.unitsLabel();
    const RecordForm f = form();
    const std::size_t len = recordLength(f);

    // The header decides before anything in the table changes, so a file
    // that is refused costs the user nothing.
    const ParamRecord header = decodeRecord(std::string_view(bytes).substr(0, std::min(bytes.size(), len)), f);
    const std::string named = filename.empty() ? std::string() : "\n" + filename;
    if (trimBlanks(header.name) != defs_.product_name) {
        ui_.message(wrongModelMessage(filename), title_);
        return 0;
    }
    if (f == RecordForm::Long && header.point != 2) {
        ui_.message(kLongFormRefused + named, title_);
        return 0;
    }

    // A user set starts from the factory defaults: what the file does not
    // name keeps its factory value.
    if (!factory && !host_.isOnline()) {
        // Values and units are copied together, because a factory number is only right in its
        // factory units. While on-line the table is not reset.
        for (int i = 1; i <= defs_.dc.size() && i <= defs_.dc_factory.size(); ++i) {
            defs_.dc[i].values = defs_.dc_factory[i].values;
            defs_.dc[i].units = defs_.dc_factory[i].units;
        }
    }

    // Starts behind the header and takes whole records only: in a short-form file of 100 bytes the
    // record at 44 is read, and the 12 bytes from 88 on are ignored.
    for (std::size_t at = len; at + len <= bytes.size(); at += len) {
        const ParamRecord rec = decodeRecord(std::string_view(bytes).substr(at, len), f);
        // A skipped record lets the load go on, but a units write without an answer ends it before
        // the page refresh. Values applied up to then stay in the table.
        if (applyRecord(rec, factory, label) == Applied::NoReply) return 0;
    }

    host_.tabProps_Update();
    if (skipped_ > 0) ui_.message(skippedRecordsMessage(skipped_), title_, MsgButtons::Ok, MsgIcon::Warning);
    return 1;
}

std::string ParamFiles::takeRecordUnits(const prm::ParamRecord& rec, const std::string& label, DynaControl& d,
                                        DynaControl* fd) const {
    const bool qmi = defs_.product_type == "QMI";
    const std::string_view units = trimBlanks(rec.units);
    // Blank units in the record leave the units the table already has.
    if (!units.empty()) {
        d.units = rec.units;
        if (fd) fd->units = rec.units;
    }

    std::string value = defs_.decsep.CDecSepInt(rec.value);

    bool converted = false;
    // Only values in metres are converted, and only when the label differs. With label "ft", 1.5
    // is scaled by 3.2808399 to about 4.92126 before it is formatted.
    if (units == "m" && units != label) {
        double v = 0;
        if (numericValue(defs_.decsep, value, v)) {
            const float scaled = static_cast<float>(v) * metreFactor(label);
            value = prm::FixedText(defs_.decsep.CDecSepInt(FormatThreeDecimals(scaled)), prm::kLongValueLen);
        }
        // Set even when the text is not a number, so that such a value in metres still takes the
        // label as its units below.
        converted = true;
    }
    // A converted value takes the label as its units, except a single cell
    // of the mass-integration family, whose units stay as read. The factory
    // twin of a factory set takes the same units as the working table.
    if (converted && (rec.point == 0 || !qmi)) {
        d.units = label;
        if (fd) fd->units = label;
    }
    return value;
}

ParamFiles::Applied ParamFiles::applyRecord(const prm::ParamRecord& rec, bool factory, std::string& label) {
    const std::string_view name = trimBlanks(rec.name);
    const int idx = getdynactlbyname(name, defs_.dc);
    // Index 0 means that the name is unknown, as the table counts from 1. Such a record is passed
    // over without being counted as skipped.
    if (idx == 0) return Applied::Ok;
    // The value table holds points 1..32 and marks 1..40 only.
    if (rec.point > ValueTable::kMaxPoints || rec.mark > ValueTable::kMaxMarks) {
        ++skipped_;
        return Applied::Skipped;
    }
    DynaControl& d = defs_.dc[idx];
    // The factory twin is written only while a factory set loads; a null pointer tells the helpers
    // to leave the defaults alone.
    DynaControl* fd = factory && defs_.dc_factory.valid(idx) ? &defs_.dc_factory[idx] : nullptr;
    const bool qmi = defs_.product_type == "QMI";
    // Runs before the units parameter is handled, so the record's own value is converted with the
    // label that was valid before it.
    const std::string value = takeRecordUnits(rec, label, d, fd);

    if (rec.point == 0) {
        setEveryPoint(d, fd, rec.mark, value);
        return Applied::Ok;
    }

    // Single-cell codes become table indexes here: point -1 becomes 1, and so do marks -1 and 0.
    const int point = rec.point > 0 ? rec.point : 1;
    const int mark = rec.mark > 1 ? rec.mark : 1;
    if (name == "P005") return applyUnitsParameter(rec, value, point, mark, d, fd, label);

    d.values.set(point, mark, value);
    int code = 0;
    // integerValue has already limited the code to the 16-bit range, so the cast loses nothing.
    if (name == "P004" && qmi && integerValue(defs_.decsep, value, code)) host_.setUnitsCode(static_cast<int16_t>(code));
    if (fd) fd->values.set(point, mark, value);
    return Applied::Ok;
}

// The units parameter: it decides how later records convert, and a
// download sends it to the instrument at once so that the instrument takes
// the following values in the same units.
ParamFiles::Applied ParamFiles::applyUnitsParameter(const prm::ParamRecord& rec, const std::string& value, int point,
                                                    int mark, DynaControl& d, DynaControl* fd, std::string& label) {
    const bool qmi = defs_.product_type == "QMI";
    const bool online = host_.isOnline();
    const int xfer = host_.xferState();
    int code = 0;
    const bool haveCode = integerValue(defs_.decsep, value, code);
    // Off-line, or during a download, the table takes the units at once. On-line in any other
    // transfer state the record's value is not stored.
    if (!online || xfer == 2) {
        d.values.set(point, mark, value);
        if (fd) fd->values.set(point, mark, value);
        if (haveCode) host_.UpdateGlobalUnits(code);
        // Read back from the host rather than derived from the code, because the host decides
        // which label a code gives and may keep the old one.
        label = host_.unitsLabel();
    }
    if (xfer == 2) {
        // The instrument is sent the value as the table now holds it, not the text read from the
        // file.
        prm::ParamRecord pv = rec;
        pv.value = value;
        const ReplyOutcome r = link_ ? link_->writeAndWait(pv, 3) : ReplyOutcome::NotSent;
        if (!answered(r)) {
            // A lost port has said so itself.
            if (r != ReplyOutcome::LinkLost) {
                ui_.beep();
                host_.UpdateStatusMsg(kNoResponse);
            }
            return Applied::NoReply;
        }
    }
    // For this family the on-line units display is refreshed as well. During a download this point
    // is reached only once the write has been answered.
    if (online && qmi && haveCode) {
        host_.UpdateGlobalUnits(code);
        host_.UpdateQmiUnits();
    }
    return Applied::Ok;
}

} // namespace kv
