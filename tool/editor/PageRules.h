#pragma once
// The parameter editor's decisions, free of widgets: number conversion of
// stored values, the check of an instrument reply against the point and
// mark on display, the Global Index override and frame, the Global Index
// buttons and key filter, and the colours of the static page labels.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Definitions.h"

namespace kv::editor {

// ---- Stored values as numbers ----

enum class IntegerConversion { Ok, NotNumeric, OutOfRange };
// A value text (display form, the user's decimal separator) as a 16-bit
// whole number: surrounding blanks, a sign, a fraction and "&H" hex allowed;
// rounded to nearest, halves to even.
IntegerConversion ToInteger16(std::string_view text, const DecimalSeparator& decsep, int16_t& out);
// Whether a value text is numeric at all.
bool IsNumericValue(std::string_view text, const DecimalSeparator& decsep);

// The text a value box shows for a stored value: the value without the
// blanks that pad it to its field in the parameter records and on the wire
// (a box scrolled to those blanks would look empty, and a cursor placed
// after them would put typed characters behind a gap).
std::string BoxText(std::string_view stored);

// Position of the first entry whose item data equals value; -1 when none.
int FindEntryByData(const std::vector<int>& itemData, int value);

// What an option list shows for a stored value.
struct OptionChoice {
    enum Kind {
        Select,     // select entry `position`
        Clear,      // empty or not numeric: no entry, empty text
        Keep,       // numeric, but no entry carries it: keep the selection
    } kind = Keep;
    int position = -1;
};
OptionChoice ChooseOption(const std::vector<int>& itemData, std::string_view value, const DecimalSeparator& decsep);

// ---- Reply check (UpdateControl) ----

struct ReplyCheckInput {
    std::string name;          // parameter name, trimmed
    int nr_of_points = 0;
    int nr_of_marks = 0;
    int shownPoint = 0;        // item data selected in its point list; 0 when it has none on the page
    bool hasPointList = false;
    int shownMark = 0;         // item data selected in its mark list
    bool hasMarkList = false;
    bool tvt_update = false;
    int tvt_point = 0;
    int tvt_breakpoint = 0;
    bool keepalive_sent = false;
    bool page_xfer_active = false;
    int point = 0;             // the reply's point (0: the editor's own redisplay)
    int mark = 0;
};

struct ReplyVerdict {
    int expectedPoint = 1;
    int expectedMark = 1;
    bool consumeTvt = false;        // tvt_update is cleared
    bool rejected = false;          // "Parameter change not accepted!"
    bool clearKeepalive = false;    // keepalive_sent is cleared
    bool operator==(const ReplyVerdict&) const = default;
};

inline constexpr const char* kThresholdParam = "P832";
inline constexpr const char* kChangeNotAccepted = "Parameter change not accepted!";

ReplyVerdict JudgeReply(const ReplyCheckInput& in);

// ---- Global Index ----

// One index list on the page as OverrideIndex sees it.
struct IndexList {
    int kind = 0;       // kCmbPoint or kCmbMark
    int number = 0;     // element number
    int entries = 0;    // number of entries
    bool onCurrentPage = true;
};

struct IndexSelection {
    int kind = 0;
    int number = 0;
    int position = 0;  // list position (entry inew is position inew - 1)
    bool operator==(const IndexSelection&) const = default;
};

struct OverridePlan {
    std::vector<IndexSelection> selections;  // in order
    int count = 0;                           // the result of OverrideIndex
};

// OverrideIndex(inew) for the page kind git (1 point lists, 2 mark lists).
// pageCaption and productName decide the "Flow" page exception of "VQK 500".
OverridePlan PlanOverrideIndex(int git, int inew, const std::vector<IndexList>& pointLists,
                               const std::vector<IndexList>& markLists, const std::string& pageCaption,
                               const std::string& productName);

inline constexpr const char* kIndexTooLarge = "Index too large for this tab - turning off 'Memory'";

struct GlobalIndexPlan {
    bool visible = false;
    std::string caption;
    int entries = 0;            // "1".."entries"
    int selectEntry = 0;        // 1-based entry to select; 0 none
    bool untickMemory = false;
    std::string statusMessage;  // empty: none
};
// SetGlobalIndexFrame for the page frame.
GlobalIndexPlan PlanGlobalIndex(const FRAME& frame, bool memoryTicked, int remembered_index);

// The text cmdNext / cmdPrevious put into the Global Index list; nullopt:
// nothing happens.
std::optional<std::string> NextIndexText(const std::string& text, int entryCount);
std::optional<std::string> PreviousIndexText(const std::string& text);
// The Global Index list's key filter: digits, Backspace (8) and Enter (13).
bool GlobalIndexKeyAllowed(int keyAscii);
// The number a page change remembers: the list text as a whole number when
// numeric, else 1.
int16_t RememberedIndexFromText(const std::string& text);
// Numeric test and conversion of the Global Index text ("." separator).
bool IndexTextNumeric(const std::string& text);
int16_t IndexTextValue(const std::string& text);

// ---- Label colours ----

struct LabelColour {
    bool system = false;   // a system colour: index below
    int systemIndex = 0;   // Windows system colour index (low byte)
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const LabelColour&) const = default;
};
// A colour as written in a script: decimal or "&H" hex, red in the low
// byte; the highest bit marks a system colour. nullopt when not a number.
std::optional<LabelColour> DecodeLabelColour(std::string_view text);

} // namespace kv::editor
