/*
 * Stores and finds the parameters of a loaded model, and converts between the text and number
 * forms of names and marks. Values sit in a sorted sparse list per parameter. DynaTable keeps two
 * lookup indexes that are built on demand and treated as hints: a hit is checked against the entry
 * itself before it is returned, and a stale or missing one leads to a rebuild or a walk. The free
 * lookup functions and the Definitions methods both end in these tables.
 */
#include "Definitions.h"

#include <algorithm>
#include <charconv>

namespace kv {

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view ValueAsSeen(std::string_view text) { return trimBlanks(text); }

bool SameValueAsSeen(std::string_view a, std::string_view b) { return ValueAsSeen(a) == ValueAsSeen(b); }

// ---- ValueTable ------------------------------------------------------------

const std::string& ValueTable::get(int point, int mark) const
{
    // The result is a reference, so the empty answer needs an object that outlives the call. A
    // reference to a stored text holds only until the table is next changed.
    static const std::string empty;
    if (!inRange(point, mark)) return empty;
    const int k = key(point, mark);
    auto it = std::lower_bound(slots_.begin(), slots_.end(), k,
                               [](const auto& slot, int wanted) { return slot.first < wanted; });
    return (it != slots_.end() && it->first == k) ? it->second : empty;
}

bool ValueTable::set(int point, int mark, std::string text)
{
    if (!inRange(point, mark)) return false;
    // A mark stays below 64, so keys sort by point and then mark: point 2, mark 3 gives 2 * 64 + 3
    // = 131, after point 1, mark 40 with 104.
    const int k = key(point, mark);
    auto it = std::lower_bound(slots_.begin(), slots_.end(), k,
                               [](const auto& slot, int wanted) { return slot.first < wanted; });
    const bool present = it != slots_.end() && it->first == k;
    // An empty text is never kept as a slot, so two tables that read alike also compare equal and
    // count() stays right.
    if (text.empty()) {
        if (present) slots_.erase(it);
    } else if (present) {
        it->second = std::move(text);
    } else {
        // lower_bound stopped at the first larger key, so inserting there keeps the order that
        // both binary searches rely on.
        slots_.insert(it, {k, std::move(text)});
    }
    return true;
}

// ---- DynaTable -------------------------------------------------------------

namespace {
// The one place that ties a kind to its field; a new kind needs a case here, a wider validKind()
// range and room in byControl_. An unknown kind gives null, so callers check the kind first or
// test the result.
int16_t* controlField(DynaControl& d, int kind)
{
    switch (kind) {
    case kCmbValue: return &d.cmbValue;
    case kCmbMark: return &d.cmbMark;
    case kCmbPoint: return &d.cmbPoint;
    case kTxtValue: return &d.txtValue;
    case kLblDescription: return &d.lblDescription;
    case kLblUnits: return &d.lblUnits;
    case kChkAuto: return &d.chkAuto;
    default: return nullptr;
    }
}

bool validKind(int kind) { return kind >= kCmbValue && kind <= kChkAuto; }
} // namespace

int16_t ControlNumber(const DynaControl& d, int kind)
{
    // The const_cast lets reading share controlField() with writing; nothing is changed through
    // the pointer here.
    const int16_t* field = controlField(const_cast<DynaControl&>(d), kind);
    return field ? *field : 0;
}

// Hides the base version, which is not virtual: resizing through a OneBasedTable reference would
// leave both index flags set.
void DynaTable::redim(int count)
{
    OneBasedTable::redim(count);
    namesIndexed_ = controlsIndexed_ = false;
}

void DynaTable::clear()
{
    OneBasedTable::clear();
    namesIndexed_ = controlsIndexed_ = false;
}

void DynaTable::push_back(DynaControl d)
{
    OneBasedTable::push_back(std::move(d));
    namesIndexed_ = controlsIndexed_ = false;
}

void DynaTable::reindex() const
{
    indexNames();
    indexControls();
}

void DynaTable::indexNames() const
{
    byName_.clear();
    byName_.reserve(static_cast<std::size_t>(size()));
    // Counts blank names, because such entries may be named later without the index noticing;
    // findByName() uses it to decide whether a miss can be believed.
    unnamed_ = 0;
    // The first entry of a name wins, as a walk from the start would find it.
    for (int i = 1; i <= size(); ++i) {
        const std::string_view name = trimBlanks((*this)[i].name);
        if (name.empty()) ++unnamed_;
        // try_emplace leaves an existing key alone, so with "P005" at entries 3 and 9 the index
        // keeps 3.
        byName_.try_emplace(std::string(name), i);
    }
    namesIndexed_ = true;
}

int DynaTable::findByName(std::string_view name) const
{
    const std::string_view wanted = trimBlanks(name);
    // The first pass may meet a stale index, the second runs on a rebuilt one, so two are enough.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!namesIndexed_) indexNames();
        const auto it = byName_.find(wanted);
        if (it == byName_.end()) {
            // With no blank names at build time a miss is final and costs no walk.
            if (unnamed_ == 0) return 0;
            // Entries without a name may have got one since (a table being
            // filled): the walk answers, and the index is built again.
            for (int i = 1; i <= size(); ++i)
                if (trimBlanks((*this)[i].name) == wanted) {
                    namesIndexed_ = false;
                    return i;
                }
            return 0;
        }
        // The entry must still carry the name, since a rename through operator[] does not touch
        // the index.
        if (valid(it->second) && trimBlanks((*this)[it->second].name) == wanted) return it->second;
        namesIndexed_ = false;  // an entry renamed since: build it again
    }
    return 0;
}

void DynaTable::indexControls() const
{
    // Emptied first, as numbers left from an earlier build would otherwise stay in the lists.
    for (auto& numbers : byControl_) numbers.clear();
    for (int i = size(); i >= 1; --i) {
        // From the end, so that the first entry of a number is the one kept.
        for (int kind = kCmbValue; kind <= kChkAuto; ++kind) {
            const int number = ControlNumber((*this)[i], kind);
            if (number <= 0) continue;
            auto& numbers = byControl_[static_cast<std::size_t>(kind)];
            // Each list is indexed by the control number itself, so it grows to number + 1 places,
            // with 0 marking the unused ones.
            if (numbers.size() <= static_cast<std::size_t>(number)) numbers.resize(static_cast<std::size_t>(number) + 1, 0);
            numbers[static_cast<std::size_t>(number)] = i;
        }
    }
    controlsIndexed_ = true;
}

int DynaTable::walkControls(int number, int kind) const
{
    for (int i = 1; i <= size(); ++i)
        if (ControlNumber((*this)[i], kind) == number) return i;
    return -1;
}

int DynaTable::findByControl(int number, int kind) const
{
    // 0 means that an entry has no control of this kind, so searching for it would match entries
    // that show nothing.
    if (number == 0 || !validKind(kind)) return -1;
    if (!controlsIndexed_) indexControls();
    const auto& numbers = byControl_[static_cast<std::size_t>(kind)];
    // Negative numbers are not indexed and go straight to the walk.
    if (number > 0 && static_cast<std::size_t>(number) < numbers.size()) {
        const int i = numbers[static_cast<std::size_t>(number)];
        if (valid(i) && ControlNumber((*this)[i], kind) == number) return i;
    }
    // Not in the index, or no longer true: a number written straight into an
    // entry. The walk finds it; the index learns it.
    const int i = walkControls(number, kind);
    if (i > 0) learnControl(i, kind, number);
    return i;
}

// The slot of the entry's former number is not cleared. If entry 3 moves from control 12 to 15,
// slot 12 still says 3, but findByControl() sees that entry 3 no longer holds 12 and walks on to
// the real holder.
void DynaTable::setControlNumber(int i, int kind, int16_t number)
{
    if (!valid(i) || !validKind(kind)) return;
    *controlField((*this)[i], kind) = number;
    // Without a built index there is nothing to update; the first lookup builds it from the
    // fields.
    if (controlsIndexed_) learnControl(i, kind, number);
}

void DynaTable::learnControl(int i, int kind, int number) const
{
    if (number <= 0) return;
    auto& numbers = byControl_[static_cast<std::size_t>(kind)];
    if (numbers.size() <= static_cast<std::size_t>(number)) numbers.resize(static_cast<std::size_t>(number) + 1, 0);
    int& held = numbers[static_cast<std::size_t>(number)];
    // An earlier entry that still holds the number stays the one found.
    if (held == 0 || held > i || !valid(held) || ControlNumber((*this)[held], kind) != number) held = i;
}

void DynaTable::resetControlNumbers()
{
    for (DynaControl& d : *this)
        for (int kind = kCmbValue; kind <= kChkAuto; ++kind) *controlField(d, kind) = 0;
    for (auto& numbers : byControl_) numbers.clear();
    // With every number 0 an empty index is already the correct one, so the setControlNumber()
    // calls that follow extend it without a full build.
    controlsIndexed_ = true;
}

// ---- lookups ---------------------------------------------------------------

int getdynactlbyname(std::string_view name, const DynaTable& dc) { return dc.findByName(name); }

int getframebyname(std::string_view name, const FrameTable& fm)
{
    const std::string_view wanted = trimBlanks(name);
    for (int i = 1; i <= fm.size(); ++i)
        if (trimBlanks(fm[i].name) == wanted) return i;
    return 0;
}

int FindDynaStruct(int Index, int controltype, const DynaTable& dc) { return dc.findByControl(Index, controltype); }

bool getparamvalue(const Definitions& defs, std::string_view pname, std::string& Value,
                   int point, int mark)
{
    const int i = getdynactlbyname(pname, defs.dc);
    if (i == 0) return false;
    // get() answers an empty text for a bad index, which would look like a stored blank; this
    // check keeps the two apart.
    if (!ValueTable::inRange(point, mark)) return false;
    Value = defs.dc[i].values.get(point, mark);
    return true;
}

int16_t GetfPTM(const Definitions& defs, std::string_view paramname)
{
    const int i = getdynactlbyname(paramname, defs.dc);
    if (i == 0) return 0;
    return defs.dc[i].mapPTM ? int16_t(-1) : int16_t(0);
}

namespace {
// A whole number of plain decimal digits (the forms the names use).
bool parseDigits(std::string_view s, long long& out)
{
    // At most 15 digits always fit a long long, so the from_chars result needs no check.
    if (s.empty() || s.size() > 15) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = 0;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return true;
}

// Whole number with blanks around it; a fraction is rounded half to even.
bool parseRoundedNumber(std::string_view s, long long& out)
{
    s = trimBlanks(s);
    bool negative = false;
    // The sign is set aside and rounding works on the magnitude, so "-1.5" becomes -2. A blank
    // between sign and digits is refused.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const auto dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    // Refuses an empty text, a lone sign and a lone point, while ".5" and "5." pass.
    if (whole.empty() && fraction.empty()) return false;
    long long w = 0;
    if (!whole.empty() && !parseDigits(whole, w)) return false;
    for (char c : fraction)
        if (c < '0' || c > '9') return false;
    if (!fraction.empty()) {
        const char first = fraction.front();
        const bool restNonZero = fraction.find_first_not_of('0', 1) != std::string_view::npos;
        // Above one half rounds up, and exactly one half only when the whole part is odd: "2.5"
        // gives 2, "3.5" gives 4, "2.51" gives 3.
        if (first > '5' || (first == '5' && (restNonZero || (w % 2) == 1))) ++w;
    }
    out = negative ? -w : w;
    return true;
}
} // namespace

int32_t ParamNameToNumber(std::string_view paramname)
{
    // "1" followed by the name without its first character, as a number, minus 1000.
    if (paramname.empty()) return 0;
    const std::string_view tail = trimBlanks(paramname.substr(1));
    long long n = 0;
    if (tail.empty() || !parseDigits(tail, n)) return 0;
    // The leading 1 is cancelled by the 1000 for a three-digit tail: "P005" gives 1005 - 1000 = 5.
    std::string digits = "1";
    digits.append(tail);
    long long all = 0;
    if (!parseDigits(digits, all)) return 0;
    return static_cast<int32_t>(all - 1000);
}

int16_t MapPointToMark(std::string_view point)
{
    const std::string_view text = trimBlanks(point);
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return 0;
    long long p = 0, m = 0;
    if (!parseRoundedNumber(text.substr(0, colon), p)) return 0;
    if (!parseRoundedNumber(text.substr(colon + 1), m)) return 0;
    // Checked after rounding, so "1.5:3" counts as point 2 and gives 23.
    if (p < 1 || p > 2 || m < 1 || m > 20) return 0;
    // Twenty marks to a point: "1:20" gives 20 and "2:05" gives 25.
    return static_cast<int16_t>((p - 1) * 20 + m);
}

std::string MapMarkToPoint(int mark)
{
    if (mark < 1 || mark > 40) return {};
    const int point = mark <= 20 ? 1 : 2;
    // The last mark of a point leaves remainder 0 and is put back to 20: 40 gives "2:20", while 25
    // gives 5 and, padded, "2:05".
    int within = mark % 20;
    if (within == 0) within = 20;
    std::string out = std::to_string(point) + ":";
    if (within < 10) out += '0';
    out += std::to_string(within);
    return out;
}

// ---- Definitions -------------------------------------------------------------

bool Definitions::getparamvalue(std::string_view pname, std::string& Value, int point, int mark) const
{
    return kv::getparamvalue(*this, pname, Value, point, mark);
}

int16_t Definitions::GetfPTM(std::string_view paramname) const
{
    return kv::GetfPTM(*this, paramname);
}

int Definitions::getdynactlbyname(std::string_view name) const
{
    return kv::getdynactlbyname(name, dc);
}

int Definitions::getframebyname(std::string_view name) const
{
    return kv::getframebyname(name, fm);
}

bool Definitions::sameDefinition(const Definitions& o) const
{
    // Listed by hand, so a new field in Definitions is compared only once it is added here; the
    // entry types compare all their members by default.
    return product_name == o.product_name && software_version == o.software_version &&
           boot_version == o.boot_version && def_param_file == o.def_param_file &&
           input_device == o.input_device && shared_xdcr == o.shared_xdcr &&
           measure == o.measure && default_baud_rate == o.default_baud_rate &&
           tvt_adjust == o.tvt_adjust && nr_of_points == o.nr_of_points &&
           nr_of_mA_outs == o.nr_of_mA_outs && product_type == o.product_type &&
           flash_support == o.flash_support && dc == o.dc && dc_factory == o.dc_factory &&
           fm == o.fm && nr_of_pictures == o.nr_of_pictures && nr_of_labels == o.nr_of_labels &&
           pictures == o.pictures && labels == o.labels;
}

} // namespace kv
