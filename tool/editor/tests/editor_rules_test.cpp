// The editor's decisions as tables: the reply check, option matching, the
// Global Index override and frame, its buttons and keys, label colours.
#include <gtest/gtest.h>

#include "PageRules.h"

using namespace kv;
using namespace kv::editor;

namespace {

// One row of the reply table; the text is printed on a mismatch, since all rows share a single
// expectation.
struct ReplyCase {
    const char* what;
    ReplyCheckInput in;
    ReplyVerdict out;
};

// Base for the table: four points and five marks, with point 2 and mark 3 shown unless a row says
// otherwise. The first two arguments are the place the reply reports, so reply(2, 3) matches and
// reply(1, 3) does not.
ReplyCheckInput reply(int point, int mark, int shownPoint = 2, int shownMark = 3) {
    ReplyCheckInput in;
    in.name = "P100";
    in.nr_of_points = 4;
    in.nr_of_marks = 5;
    in.hasPointList = true;
    in.shownPoint = shownPoint;
    in.hasMarkList = true;
    in.shownMark = shownMark;
    in.point = point;
    in.mark = mark;
    return in;
}

// Works on its own copy of the input, so a row can state just what differs from the base without
// affecting other rows.
template <typename F>
ReplyCheckInput with(ReplyCheckInput in, F f) {
    f(in);
    return in;
}

// Keeps the rows short. The two numbers are the place the reply is measured against, not the one
// it reports: reply(1, 3) with point 2 shown gives 2, 3 and rejected.
ReplyVerdict verdict(int ep, int em, bool tvt, bool rejected, bool clearKeepalive) {
    return ReplyVerdict{ep, em, tvt, rejected, clearKeepalive};
}

TEST(ReplyCheck, DecisionTable) {
    // Some rows pass although the places differ: point 0, a keep-alive answer and a page transfer
    // are not rejected. A mark count of 0 brings both numbers down to 1, even with point 2 shown.
    // For P832 with a breakpoint write pending the place comes from that write, so mark 17 is
    // expected although there are only five marks.
    const ReplyCase cases[] = {
        {"matching reply", reply(2, 3), verdict(2, 3, false, false, false)},
        {"other point", reply(1, 3), verdict(2, 3, false, true, false)},
        {"other mark", reply(2, 4), verdict(2, 3, false, true, false)},
        {"point 0: the editor's redisplay", reply(0, 0), verdict(2, 3, false, false, true)},
        {"keep-alive answer", with(reply(1, 1), [](auto& i) { i.keepalive_sent = true; }),
         verdict(2, 3, false, false, true)},
        {"page transfer", with(reply(1, 1), [](auto& i) { i.page_xfer_active = true; }),
         verdict(2, 3, false, false, false)},
        {"no lists: point 1 mark 1", with(reply(1, 1), [](auto& i) { i.hasPointList = i.hasMarkList = false; }),
         verdict(1, 1, false, false, false)},
        {"count 0: point 1 mark 1", with(reply(1, 1), [](auto& i) { i.nr_of_marks = 0; }),
         verdict(1, 1, false, false, false)},
        {"master reset on 0", with(reply(1, 3, 0, 3), [](auto& i) { i.name = "P999"; }),
         verdict(1, 3, false, false, false)},
        {"breakpoint write answered",
         with(reply(2, 17), [](auto& i) { i.name = "P832"; i.tvt_update = true; i.tvt_point = 2; i.tvt_breakpoint = 17; }),
         verdict(2, 17, true, false, false)},
        {"breakpoint write answered elsewhere",
         with(reply(1, 1), [](auto& i) { i.name = "P832"; i.tvt_update = true; i.tvt_point = 2; i.tvt_breakpoint = 17; }),
         verdict(2, 17, true, true, false)},
        // Only the breakpoint's own reply consumes a pending breakpoint write.
        {"other parameter while a breakpoint write waits",
         with(reply(2, 3), [](auto& i) { i.tvt_update = true; i.tvt_point = 2; i.tvt_breakpoint = 17; }),
         verdict(2, 3, false, false, false)},
    };
    for (const auto& c : cases) EXPECT_EQ(JudgeReply(c.in), c.out) << c.what;
}

TEST(Options, NumbersAndMatching) {
    DecimalSeparator dot;
    DecimalSeparator comma;
    comma.win_dec_separator = ",";
    struct Case {
        const char* text;
        // Points at the separators declared above, which therefore have to outlive the table.
        const DecimalSeparator* sep;
        OptionChoice::Kind kind;
        // Counted from 0 in the data, and -1 whenever nothing is selected.
        int position;
    };
    const std::vector<int> data{1, 2, 3, -4};
    // Keep and Clear differ by whether the text is a number: "7" is one without an entry, "abc"
    // and the empty text are not. "99999" does not fit 16 bits but still keeps the choice. "1,5"
    // with the comma rounds to 2, which is position 1, and "&H2" is read as hexadecimal.
    const Case cases[] = {
        {"3", &dot, OptionChoice::Select, 2},   {" 2 ", &dot, OptionChoice::Select, 1},
        {"2.5", &dot, OptionChoice::Select, 1}, // halves to even
        {"3.5", &dot, OptionChoice::Keep, -1},  // 4: no entry
        {"1,5", &comma, OptionChoice::Select, 1}, {"-4", &dot, OptionChoice::Select, 3},
        {"7", &dot, OptionChoice::Keep, -1},    {"", &dot, OptionChoice::Clear, -1},
        {"abc", &dot, OptionChoice::Clear, -1}, {"99999", &dot, OptionChoice::Keep, -1},
        {"&H2", &dot, OptionChoice::Select, 1},
    };
    for (const auto& c : cases) {
        const OptionChoice r = ChooseOption(data, c.text, *c.sep);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
    }
    int16_t v = 0;
    // Rounding comes before the range check: 32767.4 becomes 32767 and fits, while 32767.5 becomes
    // 32768 and is one too many.
    EXPECT_EQ(ToInteger16("32767.4", dot, v), IntegerConversion::Ok);
    EXPECT_EQ(v, 32767);
    EXPECT_EQ(ToInteger16("32767.5", dot, v), IntegerConversion::OutOfRange);
    EXPECT_EQ(ToInteger16("-32768", dot, v), IntegerConversion::Ok);
    EXPECT_EQ(ToInteger16("x1", dot, v), IntegerConversion::NotNumeric);
}

TEST(GlobalIndex, OverrideTable) {
    // Builds lists numbered from 1 in the order given, all on the current page; each number passed
    // in is a list's entry count.
    auto lists = [](int kind, std::vector<int> entries) {
        std::vector<IndexList> v;
        for (std::size_t k = 0; k < entries.size(); ++k)
            v.push_back({kind, static_cast<int>(k + 1), entries[k], true});
        return v;
    };
    // Kind 1 with lists of 1, 4 and 8 entries: entry 3 in the second and third.
    OverridePlan p = PlanOverrideIndex(1, 3, lists(kCmbPoint, {1, 4, 8}), {}, "Relays", "VQK 500");
    // The count takes in the list with one entry, although it is too short to be moved to entry 3.
    EXPECT_EQ(p.count, 3);
    // Lists are numbered from 1 but the selected entry from 0, so {kCmbPoint, 2, 2} puts the
    // second list on its third entry.
    EXPECT_EQ(p.selections, (std::vector<IndexSelection>{{kCmbPoint, 2, 2}, {kCmbPoint, 3, 2}}));
    // Kind 2 moves the mark lists only.
    p = PlanOverrideIndex(2, 5, lists(kCmbPoint, {8}), lists(kCmbMark, {32, 4}), "Volume", "VQK 500");
    EXPECT_EQ(p.count, 2);
    // Entry 5 fits the list of 32 but not the list of 4, so both are counted and one is moved, to
    // position 4.
    EXPECT_EQ(p.selections, (std::vector<IndexSelection>{{kCmbMark, 1, 4}}));
    // Kind 0: nothing.
    p = PlanOverrideIndex(0, 1, lists(kCmbPoint, {8}), lists(kCmbMark, {8}), "Display", "VQK 500");
    EXPECT_EQ(p.count, 0);
    EXPECT_TRUE(p.selections.empty());
    // "Flow" on the VQK 500: the sixth point list is left alone, the first mark list moves.
    const auto six = lists(kCmbPoint, {2, 2, 2, 2, 2, 2});
    // The exception needs both the frame name and the product name. The two calls after it change
    // one of them each, and the sixth point list is moved again.
    p = PlanOverrideIndex(1, 2, six, lists(kCmbMark, {3}), "Flow", "VQK 500");
    EXPECT_EQ(p.count, 6);
    // Stops the test here if the plan is shorter, as the next line reads the sixth selection.
    ASSERT_EQ(p.selections.size(), 6u);
    // The mark list takes the sixth place instead of adding a seventh, so the count stays 6.
    EXPECT_EQ(p.selections[5], (IndexSelection{kCmbMark, 1, 1}));
    p = PlanOverrideIndex(1, 2, six, lists(kCmbMark, {3}), "Flow", "RHT 300");
    EXPECT_EQ(p.selections[5], (IndexSelection{kCmbPoint, 6, 1}));
    p = PlanOverrideIndex(1, 2, six, lists(kCmbMark, {3}), "Level", "VQK 500");
    EXPECT_EQ(p.selections[5], (IndexSelection{kCmbPoint, 6, 1}));
    // A list on another page is not counted.
    auto mixed = lists(kCmbPoint, {4, 4});
    // Both lists have four entries, so the page flag alone lowers the count to 1.
    mixed[1].onCurrentPage = false;
    EXPECT_EQ(PlanOverrideIndex(1, 1, mixed, {}, "X", "VQK 500").count, 1);
}

TEST(GlobalIndex, FrameWithAndWithoutMemory) {
    FRAME points;
    points.git = 1;
    points.gim = 10;
    points.gic = "Point #";
    // Same frame with only four entries, so that a remembered 5 fits the first frame and not this
    // one.
    FRAME small = points;
    small.gim = 4;
    // Left at its defaults: a frame without a global index, for which the plan must stay hidden
    // even with memory on.
    FRAME none;

    // With memory off the remembered 5 is ignored and the first entry is chosen.
    GlobalIndexPlan p = PlanGlobalIndex(points, false, 5);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.caption, "Point #");
    EXPECT_EQ(p.entries, 10);
    EXPECT_EQ(p.selectEntry, 1);
    EXPECT_FALSE(p.untickMemory);

    p = PlanGlobalIndex(points, true, 5);
    EXPECT_EQ(p.selectEntry, 5);
    EXPECT_FALSE(p.untickMemory);

    // 5 is beyond the four entries, so the plan falls back to entry 1, asks for the memory box to
    // be unticked and carries a message saying why.
    p = PlanGlobalIndex(small, true, 5);
    EXPECT_EQ(p.selectEntry, 1);
    EXPECT_TRUE(p.untickMemory);
    EXPECT_EQ(p.statusMessage, "Index too large for this tab - turning off 'Memory'");

    // A remembered 0 is passed on as it is; it is neither raised to 1 nor treated as too large.
    p = PlanGlobalIndex(points, true, 0);  // nothing remembered yet
    EXPECT_EQ(p.selectEntry, 0);

    p = PlanGlobalIndex(none, true, 5);
    EXPECT_FALSE(p.visible);
}

TEST(GlobalIndex, ButtonsKeysAndRememberedNumber) {
    EXPECT_EQ(NextIndexText("3", 8), std::optional<std::string>("4"));
    // No value means there is no step to take: 8 is already the last of eight, just as 1 is the
    // first when going back.
    EXPECT_EQ(NextIndexText("8", 8), std::nullopt);
    EXPECT_EQ(NextIndexText("abc", 8), std::optional<std::string>("1"));
    EXPECT_EQ(NextIndexText("", 8), std::optional<std::string>("1"));
    EXPECT_EQ(PreviousIndexText("3"), std::optional<std::string>("2"));
    EXPECT_EQ(PreviousIndexText("1"), std::nullopt);
    EXPECT_EQ(PreviousIndexText("0"), std::nullopt);
    // Text that is no number does not count as 0 here, since "0" gives no value while "x" starts
    // again at 1.
    EXPECT_EQ(PreviousIndexText("x"), std::optional<std::string>("1"));
    for (int k = '0'; k <= '9'; ++k) EXPECT_TRUE(GlobalIndexKeyAllowed(k));
    // 8 and 13 are the character codes of backspace and Enter, needed beside the digits to correct
    // and confirm an entry.
    EXPECT_TRUE(GlobalIndexKeyAllowed(8));
    EXPECT_TRUE(GlobalIndexKeyAllowed(13));
    EXPECT_FALSE(GlobalIndexKeyAllowed('a'));
    EXPECT_FALSE(GlobalIndexKeyAllowed('-'));
    EXPECT_FALSE(GlobalIndexKeyAllowed(' '));
    EXPECT_EQ(RememberedIndexFromText("7"), 7);
    EXPECT_EQ(RememberedIndexFromText("abc"), 1);
    EXPECT_EQ(RememberedIndexFromText(""), 1);
    EXPECT_EQ(IndexTextValue("99999"), 32767);  // never beyond a list's reach
}

TEST(LabelColours, Decoding) {
    // The fields are the system colour flag, its index, then red, green and blue. Red sits in the
    // lowest byte and blue in the third, so 255 is pure red and &HFF0000 pure blue; &HC000 has C0
    // in the second byte, which is green 192.
    EXPECT_EQ(DecodeLabelColour("255"), (LabelColour{false, 0, 255, 0, 0}));
    EXPECT_EQ(DecodeLabelColour("&HFF0000"), (LabelColour{false, 0, 0, 0, 255}));
    EXPECT_EQ(DecodeLabelColour("&H800000"), (LabelColour{false, 0, 0, 0, 128}));
    EXPECT_EQ(DecodeLabelColour("&HC000"), (LabelColour{false, 0, 0, 192, 0}));
    // The top bit marks a system colour and the low part is its index: 0D is 13 and, below, 12 is
    // 18. The closing & is accepted and changes nothing.
    EXPECT_EQ(DecodeLabelColour("&H8000000D&"), (LabelColour{true, 13, 0, 0, 0}));
    EXPECT_EQ(DecodeLabelColour("&H80000012"), (LabelColour{true, 18, 0, 0, 0}));
    // No value, rather than black, lets a caller tell unreadable text from a real colour of 0.
    EXPECT_FALSE(DecodeLabelColour("red").has_value());
    EXPECT_FALSE(DecodeLabelColour("").has_value());
}

} // namespace
