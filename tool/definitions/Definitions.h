#pragma once
// The loaded instrument model: the parameter table `dc`, its factory-default
// twin `dc_factory`, the page table `fm`, the model settings of the script's
// [Info] section, the page pictures and labels, and the lookups by name, by
// page control and by point:mark text.
//
// The application owns one Definitions object and passes it to whoever needs
// the tables; a test builds its own. All three tables are 1-based: entry i of
// dc_factory belongs to entry i of dc.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DecimalSeparator.h"

namespace kv {

// A table indexed from 1 to size(). "Unsized" (size 0) counts as empty.
// redim() discards every entry, as sizing a table does.
template <typename T>
class OneBasedTable {
public:
    OneBasedTable() = default;
    void redim(int count) { items_.assign(count > 0 ? static_cast<std::size_t>(count) : 0u, T{}); }
    void clear() { items_.clear(); }
    // Number of entries = the upper bound (the lower bound is 1).
    int size() const { return static_cast<int>(items_.size()); }
    int ubound() const { return size(); }
    bool empty() const { return items_.empty(); }
    bool valid(int i) const { return i >= 1 && i <= size(); }
    // 1-based access; i must satisfy valid(i).
    T& operator[](int i) { return items_[static_cast<std::size_t>(i - 1)]; }
    const T& operator[](int i) const { return items_[static_cast<std::size_t>(i - 1)]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void push_back(T v) { items_.push_back(std::move(v)); }
    bool operator==(const OneBasedTable&) const = default;

private:
    std::vector<T> items_;
};

// The value texts of one parameter, addressed by point 1..32 and mark 1..40.
// Every parameter accepts the whole 32 x 40 range; only non-empty texts take
// room (a large model would otherwise hold millions of empty strings).
class ValueTable {
public:
    static constexpr int kMaxPoints = 32;
    static constexpr int kMaxMarks = 40;

    static bool inRange(int point, int mark) {
        return point >= 1 && point <= kMaxPoints && mark >= 1 && mark <= kMaxMarks;
    }
    // Empty text when nothing is stored there or the index is out of range.
    const std::string& get(int point, int mark) const;
    // Storing an empty text clears the slot. Returns false (nothing stored)
    // when the index is out of range.
    bool set(int point, int mark, std::string text);
    void clear() { slots_.clear(); }
    // Number of non-empty values.
    int count() const { return static_cast<int>(slots_.size()); }
    bool empty() const { return slots_.empty(); }
    // Calls f(point, mark, text) for each non-empty value, by point then mark.
    template <typename F>
    void forEach(F&& f) const {
        for (const auto& [key, text] : slots_) f(key / 64, key % 64, text);
    }
    bool operator==(const ValueTable&) const = default;

private:
    static int key(int point, int mark) { return point * 64 + mark; }
    std::vector<std::pair<int, std::string>> slots_;  // sorted by key
};

// One choice of an option-list parameter.
struct OPTIONITEM {
    std::string option;  // text shown in the list
    int16_t value = 0;   // value exchanged with the instrument
    bool operator==(const OPTIONITEM&) const = default;
};

// What a parameter's value control is (DynaControl::type, as the scripts write it).
enum ParamType : std::int16_t { PARAM_UNDEFINED = 0, PARAM_TEXT_BOX = 1, PARAM_OPTION_LIST = 2 };

// One instrument parameter: its definition and its current values. The
// binary cache stores the fields in the order its field list in
// DefinitionCache.cpp gives (today this declaration order).
struct DynaControl {
    std::string name;            // "P005", also the name of its script section
    int16_t nr_of_points = 0;
    int16_t nr_of_marks = 0;
    std::string description;
    std::string help;
    int32_t helpcontextid = 0;   // ParamNameToNumber(name) + 1000
    std::string units;
    std::string tabname;         // FRAME.name of the page showing it
    int16_t autorefresh = 0;     // -1 while its auto-refresh box is ticked
    int16_t refresh_all = 0;     // non-zero: a change affects other parameters
    bool mapPTM = false;         // point 1..2 and mark 1..20 travel as "p:mm"
    int16_t no_checkbox = 0;     // -1: no auto-refresh box
    int16_t left = 0;            // twips
    int16_t top = 0;             // twips
    int16_t type = 0;            // a ParamType
    // Page-control indexes; 0 while the parameter has no control shown.
    int16_t cmbValue = 0;        // control kind 1
    int16_t cmbMark = 0;         // kind 2
    int16_t txtValue = 0;        // kind 4
    int16_t cmbPoint = 0;        // kind 3
    int16_t lblDescription = 0;  // kind 5
    int16_t lblUnits = 0;        // kind 6
    int16_t chkAuto = 0;         // kind 7
    int16_t validation_type = 0; // entry format 0..8
    std::string validation_string;
    double maximum = 0;
    double minimum = 0;
    ValueTable values;                  // display form (locale separator)
    OneBasedTable<OPTIONITEM> options;  // empty for an undefined parameter

    bool operator==(const DynaControl&) const = default;
};

// One parameter page (a tab of the parameter editor).
struct FRAME {
    std::string name;  // page name and tab caption
    std::string gic;   // caption of the page's Global Index box
    int16_t git = 0;   // 0 none, 1 sets the points, 2 sets the marks
    int16_t gim = 0;   // entries 1..gim of the Global Index list
    bool operator==(const FRAME&) const = default;
};

// One static picture of a parameter page (twips).
struct PICTUREINFO {
    std::string frame_name;
    std::string picture_file;  // relative to the program directory
    int16_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PICTUREINFO&) const = default;
};

// One static label of a parameter page (twips; size in points).
struct LABELINFO {
    std::string frame_name;
    std::string text;
    std::string font;
    std::string colour;  // as written: decimal, or hexadecimal after "&H"
    int16_t left = 0, top = 0, width = 0, height = 0, size = 0;
    bool operator==(const LABELINFO&) const = default;
};

// The parameter table: the entries, and the lookups by name and by page
// control through indexes instead of a walk over every entry (a model may
// hold tens of thousands of parameters).
//
// The name index is built where the table is built: the loaders call
// reindex() once the entries are filled. Sizing, clearing or extending the
// table drops it, and the first lookup after that builds it again, so a
// table filled by hand needs no call (a name given to an entry that had
// none is found even after a lookup). Names are set while the table is
// built; an entry renamed from one name to another later needs reindex().
// The page-control index follows the control numbers written through
// setControlNumber() and resetControlNumbers(); a number written straight
// into an entry is found by a walk the first time it is looked up.
class DynaTable : public OneBasedTable<DynaControl> {
public:
    void redim(int count);
    void clear();
    void push_back(DynaControl d);

    // Builds both indexes from the entries as they are now.
    void reindex() const;
    // Index of the first entry whose trimmed name equals the trimmed name
    // (case matters); 0 when none.
    int findByName(std::string_view name) const;
    // Index of the first entry whose control of kind (ControlKind, 1..7) has
    // number; -1 when none, when number is 0 or the kind is outside 1..7.
    int findByControl(int number, int kind) const;
    // The control number of kind of entry i (0 none), kept in the index.
    void setControlNumber(int i, int kind, int16_t number);
    // Every entry's seven control numbers to 0.
    void resetControlNumbers();

    // The entries alike (the indexes are not compared).
    bool operator==(const DynaTable& other) const
    {
        return static_cast<const OneBasedTable<DynaControl>&>(*this) == other;
    }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    void indexNames() const;
    void indexControls() const;
    int walkControls(int number, int kind) const;
    void learnControl(int i, int kind, int number) const;

    mutable std::unordered_map<std::string, int, NameHash, std::equal_to<>> byName_;
    mutable bool namesIndexed_ = false;
    mutable int unnamed_ = 0;  // entries without a name when it was built
    // byControl_[kind][number]: the entry holding that control (0 none).
    mutable std::array<std::vector<int>, 8> byControl_;
    mutable bool controlsIndexed_ = false;
};

using FrameTable = OneBasedTable<FRAME>;

// Everything the program takes from a model's definition script.
struct Definitions {
    // [Info] model settings; a key the script lacks keeps the value here.
    std::string product_name;
    std::string software_version;
    std::string boot_version;
    std::string def_param_file;
    std::string input_device;
    int16_t shared_xdcr = 0;
    int16_t measure = 0;
    int32_t default_baud_rate = 0;
    int16_t tvt_adjust = 0;
    int16_t nr_of_points = 0;
    int16_t nr_of_mA_outs = 0;
    std::string product_type;
    std::string flash_support;

    DynaTable dc;          // 1..nr_of_params
    DynaTable dc_factory;  // same bounds as dc; only units and values used
    FrameTable fm;         // 1..nr_of_frames

    int16_t nr_of_pictures = 0;
    int16_t nr_of_labels = 0;
    OneBasedTable<PICTUREINFO> pictures;
    OneBasedTable<LABELINFO> labels;

    // The user's decimal separator and the screen height (read once a run).
    DecimalSeparator decsep;

    int nr_of_params() const { return dc.size(); }
    int nr_of_frames() const { return fm.size(); }

    // Sizes dc and dc_factory to 1..count (every entry empty).
    void redimParams(int count) {
        dc.redim(count);
        dc_factory.redim(count);
    }

    // Lookups that always work on dc (see the free functions below).
    bool getparamvalue(std::string_view pname, std::string& Value, int point = 1, int mark = 1) const;
    int16_t GetfPTM(std::string_view paramname) const;
    int getdynactlbyname(std::string_view name) const;
    int getframebyname(std::string_view name) const;

    // Model settings, definition fields, pages, pictures and labels equal
    // (values and control state included; the separator is not compared).
    bool sameDefinition(const Definitions& other) const;
};

// Control kinds of FindDynaStruct.
enum ControlKind : int16_t {
    kCmbValue = 1, kCmbMark = 2, kCmbPoint = 3, kTxtValue = 4,
    kLblDescription = 5, kLblUnits = 6, kChkAuto = 7
};

// The record's control number of kind (0 none).
int16_t ControlNumber(const DynaControl& d, int kind);

// Index of the first parameter whose trimmed name equals the trimmed name
// (case matters); 0 when none.
int getdynactlbyname(std::string_view name, const DynaTable& dc);
// Index of the first page whose trimmed name equals the trimmed name; 0 when none.
int getframebyname(std::string_view name, const FrameTable& fm);
// Index of the first parameter whose control of kind controltype has index
// Index; -1 when none, when Index is 0 or when the kind is outside 1..7.
int FindDynaStruct(int Index, int controltype, const DynaTable& dc);
// Value text at point (1..32) and mark (1..40) of parameter pname in
// defs.dc; false (Value unchanged) when absent or out of range.
bool getparamvalue(const Definitions& defs, std::string_view pname, std::string& Value,
                   int point = 1, int mark = 1);
// -1 when the parameter's mapPTM is set, 0 when not or when absent.
int16_t GetfPTM(const Definitions& defs, std::string_view paramname);
// "P005" -> 5, "E123" -> 123; 0 when the tail is not a number.
int32_t ParamNameToNumber(std::string_view paramname);
// "p:m" -> running number (p - 1) * 20 + m (1..40); 0 on bad text.
int16_t MapPointToMark(std::string_view point);
// Running number 1..40 -> "p:mm"; empty outside 1..40.
std::string MapMarkToPoint(int mark);

// Blanks (character 32 only) removed at both ends.
std::string_view trimBlanks(std::string_view s);

// A value or units text as the user sees it. Parameter files and the link
// keep these texts padded with blanks to their field widths, while what the
// program writes itself (a committed option, a wizard's choice, a units
// conversion) is not padded; blanks at either end are no part of the value.
std::string_view ValueAsSeen(std::string_view text);
// Whether two value (or units) texts hold the same value as the user sees
// it. Every comparison of one parameter set with another goes through
// this: a file save's skip of factory values, the cells a download leaves
// out, the values the reports compare.
bool SameValueAsSeen(std::string_view a, std::string_view b);

} // namespace kv
