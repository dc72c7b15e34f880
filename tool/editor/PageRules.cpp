/*
 * Turns parameter texts, instrument replies and index settings into decisions for the editor's
 * pages: which list entry to select, whether a reply fits what is shown, what an index box holds
 * next, which colour a label gets. The functions keep no state between calls; they return plans
 * and verdicts that the caller has to carry out. Number texts go through two routes: parameter
 * values pass the decimal separator conversion and are refused outside 16 bits, while index texts
 * are read directly and clamped.
 */
#include "PageRules.h"

#include <cfenv>
#include <cmath>

#include "ScriptNumbers.h"

namespace kv::editor {

// out is written only on Ok, so a caller must look at the result first.
IntegerConversion ToInteger16(std::string_view text, const DecimalSeparator& decsep, int16_t& out) {
    const std::string outside = decsep.CDecSepExt(text);
    if (!IsNumericText(outside)) return IntegerConversion::NotNumeric;
    const double v = NumericTextValue(outside);
    // Rounding comes before the range test: "2.5" gives 2, "3.5" gives 4, and "32767.4" still fits
    // as 32767 while "32767.5" becomes 32768 and is out of range.
    const double r = std::nearbyint(v);  // default rounding: halves to even
    // Written as a negated "inside" test so that a NaN, which fails both comparisons, is refused
    // before the cast.
    if (!(r >= -32768.0 && r <= 32767.0)) return IntegerConversion::OutOfRange;
    out = static_cast<int16_t>(r);
    return IntegerConversion::Ok;
}

bool IsNumericValue(std::string_view text, const DecimalSeparator& decsep) {
    return IsNumericText(decsep.CDecSepExt(text));
}

// Only trailing blanks go; leading ones stay, and a text of blanks alone becomes empty.
std::string BoxText(std::string_view stored) {
    std::size_t end = stored.size();
    while (end > 0 && stored[end - 1] == ' ') --end;
    return std::string(stored.substr(0, end));
}

// Gives a position counted from 0; with duplicate data the first entry wins.
int FindEntryByData(const std::vector<int>& itemData, int value) {
    for (std::size_t k = 0; k < itemData.size(); ++k)
        if (itemData[k] == value) return static_cast<int>(k);
    return -1;
}

// A text that is no number clears the selection, whereas a number without a matching entry leaves
// the present one standing.
OptionChoice ChooseOption(const std::vector<int>& itemData, std::string_view value, const DecimalSeparator& decsep) {
    OptionChoice c;
    int16_t v = 0;
    switch (ToInteger16(value, decsep, v)) {
    case IntegerConversion::NotNumeric:
        c.kind = OptionChoice::Clear;
        return c;
    case IntegerConversion::OutOfRange:
        // No option carries a value outside the 16-bit range.
        c.kind = OptionChoice::Keep;
        return c;
    case IntegerConversion::Ok:
        break;
    }
    c.position = FindEntryByData(itemData, v);
    c.kind = c.position >= 0 ? OptionChoice::Select : OptionChoice::Keep;
    return c;
}

ReplyVerdict JudgeReply(const ReplyCheckInput& in) {
    ReplyVerdict v;
    // Without points or marks there is nothing to choose from, so the reply is expected at 1, 1
    // whatever the lists show.
    if (in.nr_of_points == 0 || in.nr_of_marks == 0) {
        v.expectedPoint = 1;
        v.expectedMark = 1;
    } else {
        v.expectedPoint = in.hasPointList ? in.shownPoint : 1;
        if (v.expectedPoint < 1) v.expectedPoint = 1;  // the "0" entry of the master reset
        v.expectedMark = in.hasMarkList ? in.shownMark : 1;
    }
    // Only the threshold-breakpoint reply answers a breakpoint write; any
    // other reply leaves the pending write for its own answer.
    if (in.tvt_update && in.name == kThresholdParam) {
        // Replaces the shown position: with breakpoint 3 of point 2 pending, the reply must carry
        // point 2, mark 3. consumeTvt is set even if the reply is then rejected below.
        v.expectedPoint = in.tvt_point;
        v.expectedMark = in.tvt_breakpoint;
        v.consumeTvt = true;
    }
    // A reply with point 0, or one arriving while a keepalive is outstanding, is not compared with
    // the expected position; it only clears the keepalive. During a page transfer a mismatch is
    // tolerated, as replies then need not belong to the shown position.
    if (!in.keepalive_sent && in.point != 0) {
        if ((in.point != v.expectedPoint || in.mark != v.expectedMark) && !in.page_xfer_active) v.rejected = true;
    } else {
        v.clearKeepalive = true;
    }
    return v;
}

// inew counts from 1, list positions from 0: index 3 selects position 2 in a list of three
// entries. A list that is too short gets no selection but still raises count, so count can exceed
// the number of selections.
OverridePlan PlanOverrideIndex(int git, int inew, const std::vector<IndexList>& pointLists,
                               const std::vector<IndexList>& markLists, const std::string& pageCaption,
                               const std::string& productName) {
    OverridePlan plan;
    if (git == 1) {
        for (const auto& list : pointLists) {
            if (!list.onCurrentPage) continue;
            if (pageCaption == "Flow" && list.number == 6 && productName == "VQK 500") {
                // On this page the sixth point list is steered by the first mark list.
                const IndexList* mark1 = nullptr;
                for (const auto& m : markLists)
                    if (m.number == 1) mark1 = &m;
                if (mark1 && inew >= 1 && mark1->entries >= inew)
                    plan.selections.push_back({kCmbMark, 1, inew - 1});
            } else if (inew >= 1 && list.entries >= inew) {
                plan.selections.push_back({kCmbPoint, list.number, inew - 1});
            }
            ++plan.count;
        }
    } else if (git == 2) {
        for (const auto& list : markLists) {
            if (!list.onCurrentPage) continue;
            if (inew >= 1 && list.entries >= inew) plan.selections.push_back({kCmbMark, list.number, inew - 1});
            ++plan.count;
        }
    }
    return plan;
}

// selectEntry counts from 1, with 0 for no selection. With 10 entries, a remembered 12 falls back
// to entry 1, unticks the memory and sets the message; a remembered 7 is selected as it is.
GlobalIndexPlan PlanGlobalIndex(const FRAME& frame, bool memoryTicked, int remembered_index) {
    GlobalIndexPlan p;
    if (frame.git <= 0) return p;
    p.visible = true;
    p.caption = frame.gic;
    p.entries = frame.gim > 0 ? frame.gim : 0;
    if (memoryTicked) {
        if (remembered_index > p.entries) {
            p.selectEntry = p.entries > 0 ? 1 : 0;
            p.untickMemory = true;
            p.statusMessage = kIndexTooLarge;
        } else {
            p.selectEntry = remembered_index > 0 ? remembered_index : 0;
        }
    } else {
        p.selectEntry = p.entries > 0 ? 1 : 0;
    }
    return p;
}

bool IndexTextNumeric(const std::string& text) { return IsNumericText(text); }

// Clamping keeps the cast defined for large numbers: "40000" gives 32767.
int16_t IndexTextValue(const std::string& text) {
    const double v = std::nearbyint(NumericTextValue(text));
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    return static_cast<int16_t>(v);
}

// With 5 entries "4" becomes "5", and "5" gives no new text. The addition is done in int, so 32767
// does not wrap.
std::optional<std::string> NextIndexText(const std::string& text, int entryCount) {
    if (!IndexTextNumeric(text)) return std::string("1");
    const double v = NumericTextValue(text);
    if (v < entryCount) return std::to_string(IndexTextValue(text) + 1);
    return std::nullopt;
}

// "2" becomes "1"; "1" gives no new text.
std::optional<std::string> PreviousIndexText(const std::string& text) {
    if (!IndexTextNumeric(text)) return std::string("1");
    const double v = NumericTextValue(text);
    if (v > 1) return std::to_string(IndexTextValue(text) - 1);
    return std::nullopt;
}

// Besides digits, only backspace (8) and Enter (13) pass, so neither a sign nor a decimal
// separator can be typed.
bool GlobalIndexKeyAllowed(int keyAscii) {
    return (keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8 || keyAscii == 13;
}

int16_t RememberedIndexFromText(const std::string& text) {
    return IndexTextNumeric(text) ? IndexTextValue(text) : int16_t{1};
}

std::optional<LabelColour> DecodeLabelColour(std::string_view text) {
    uint32_t c = 0;
    std::string_view t = trimBlanks(text);
    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h')) {
        // Hexadecimal colours are bit patterns: "&HC000" is green, not a
        // negative 16-bit number.
        std::string_view digits = t.substr(2);
        if (!digits.empty() && digits.back() == '&') digits.remove_suffix(1);
        // Eight digits fill the 32 bits; a ninth would shift the first one out unnoticed.
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        for (char ch : digits) {
            int d = 0;
            if (ch >= '0' && ch <= '9') d = ch - '0';
            else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
            else return std::nullopt;
            c = (c << 4) | static_cast<uint32_t>(d);
        }
    } else if (!ParseColour(text, c)) {
        return std::nullopt;
    }
    LabelColour lc;
    // The top bit marks a system colour, whose index is the low byte: "&H8000000F" is index 15.
    if (c & 0x80000000u) {
        lc.system = true;
        lc.systemIndex = static_cast<int>(c & 0xFFu);
    } else {
        // Red sits in the lowest byte, so "&HC000" gives red 0, green 192, blue 0.
        lc.red = static_cast<uint8_t>(c & 0xFFu);
        lc.green = static_cast<uint8_t>((c >> 8) & 0xFFu);
        lc.blue = static_cast<uint8_t>((c >> 16) & 0xFFu);
    }
    return lc;
}

} // namespace kv::editor
