/*
 * Holds the rules for the tab row without painting anything: splitting the caption text, choosing
 * which run of tabs fits, and marking what must be redrawn. Scrolling, arrow keys and accelerators
 * move StartTab and EndTab and set Redraw to -1, which makes the next DrawTab refresh the whole
 * row. They return the tab they reached but leave cTab.Index alone. UpdateTabState turns a change
 * of selection into the state codes and dirty flags that TabRowPainter draws from.
 */
#include "TabState.h"

namespace kv::painter {

// Cuts the first piece off cString and returns it: "A|B" gives "A" and leaves "B", and the next
// call gives "B" and leaves it empty. An exhausted string keeps giving empty pieces.
std::string tab_Parse(std::string& cString, const std::string& Delimiter) {
    const auto p = cString.find(Delimiter);
    if (p == std::string::npos || Delimiter.empty()) {
        std::string all = std::move(cString);
        // A moved-from string has unspecified content, so it is emptied explicitly.
        cString.clear();
        return all;
    }
    std::string head = cString.substr(0, p);
    cString = cString.substr(p + Delimiter.size());
    return head;
}

// Counts delimiters, not pieces: "A|B|C" gives 2, and the caller adds 1.
std::int16_t GetNumSubstrings(const std::string& cString, const std::string& Delimiter) {
    if (cString.empty() || Delimiter.empty()) return 0;
    long n = 0;
    std::size_t from = 0;
    while (true) {
        const auto p = cString.find(Delimiter, from);
        if (p == std::string::npos) break;
        ++n;
        from = p + Delimiter.size();
    }
    return to16(n);
}

std::string tab_TranStr(std::string& input_str, const std::string& search_str, const std::string& replace_str) {
    if (search_str.empty()) return input_str;
    // A replacement that contains the search text would never end.
    if (replace_str.find(search_str) != std::string::npos) return input_str;
    while (true) {
        // The search restarts at the front, so a match formed by a removal is found too: taking
        // "ab" out of "aabb" leaves nothing.
        const auto p = input_str.find(search_str);
        if (p == std::string::npos) break;
        input_str = input_str.substr(0, p) + replace_str + input_str.substr(p + search_str.size());
    }
    return input_str;
}

// Adds up the widths from StartTab, so the first tab of the run lands on Left. Tab 1 gives Left
// whatever StartTab is.
std::int16_t GetCurLeft(const tTab& cTab, std::int16_t nCurrent) {
    if (nCurrent == 1) return to16(cTab.Left);
    long long x = to16(cTab.Left);
    for (int i = cTab.StartTab; i <= nCurrent - 1; ++i) x = to16(x + cTab.TabWidth.at(i) + kTabGap);
    return to16(x);
}

// Places tabs from StartTab until one passes Right. If an earlier one already enters the scroll
// room, the run ends before it, provided the tabs overflow or more follow. Take five tabs of 100
// including the gap, Left 0 and a room of 40: Right 350 gives 3, but Right 320 gives 2, since tab
// 3 ends at 300, beyond 280.
std::int16_t GetNewEndTab(const tTab& cTab) {
    long long x = cTab.Left;
    int n = 0;
    const int count = cTab.TabCount;
    int i = cTab.StartTab;
    for (; i <= count; ++i) {
        const long long w = cTab.TabWidth.at(i);
        if (x + w + kTabGap > cTab.Right) break;
        if (x + w + kTabGap > cTab.Right - kScrollRoom && n == 0) {
            if (cTab.TabsWidth > cTab.Width)
                n = i - 1;
            else if (i < count)
                n = i - 1;
        }
        x = to16(x + w + kTabGap);
    }
    if (n == 0) n = i - 1;
    return to16(n);
}

// The same walk downwards from EndTab, giving the lowest start that keeps it in view. With steps
// of 100, Right 320, a room of 40 and EndTab 6, tab 4 would end at 300, so the run starts at 5.
std::int16_t GetNewStartTab(const tTab& cTab) {
    long long x = cTab.Left;
    int n = 0;
    int i = cTab.EndTab;
    for (; i >= 1; --i) {
        const long long w = cTab.TabWidth.at(i);
        if (x + w + kTabGap > cTab.Right) break;
        if (x + w + kTabGap > cTab.Right - kScrollRoom && n == 0) {
            if (cTab.TabsWidth > cTab.Width)
                n = i + 1;
            else if (i < cTab.TabCount)
                n = i + 1;
        }
        x = to16(x + w + kTabGap);
    }
    if (n == 0) n = i + 1;
    return to16(n);
}

namespace {
void flagAll(tTab& c, int i) {
    c.LeftDirty.at(i) = -1;
    c.RightDirty.at(i) = -1;
    c.TopDirty.at(i) = -1;
    c.BottomDirty.at(i) = -1;
    c.TextDirty.at(i) = -1;
}
void setUnselected(tTab& c, int i) {
    // First means first in the visible run, so scrolling changes a tab's codes even when the
    // selection stays.
    const bool first = i == c.StartTab;
    c.LeftState.at(i) = first ? 14 : 2;
    c.TopState.at(i) = first ? 6 : 9;
    c.RightState.at(i) = 5;
}
} // namespace

void UpdateTabState(std::int16_t& Index, tTab& cTab) {
    // Copied first because Index may be a reference to cTab.Index, as in the wizard case.
    const std::int16_t o = cTab.Index;
    // Without a change of selection everything is flagged, and -1 is replaced by the current tab
    // for the code below.
    if (Index == -1 || Index == o) {
        for (int i = 1; i <= cTab.TabCount; ++i) {
            flagAll(cTab, i);
            setUnselected(cTab, i);
        }
        Index = o;
    }
    const bool first = Index == cTab.StartTab;
    cTab.LeftState.at(Index) = first ? 1 : 3;
    cTab.TopState.at(Index) = first ? 7 : 8;
    cTab.RightState.at(Index) = 4;
    // The old selection overlapped its neighbours, so their edges must be redrawn as well. Going
    // from 3 to 4 flags all of 3 and 4 and the left, top and right of 2, if it is in the run.
    if (o != Index) {
        setUnselected(cTab, o);
        cTab.LeftDirty.at(o) = -1;
        if (o - 1 >= cTab.StartTab) {
            cTab.RightDirty.at(o - 1) = -1;
            cTab.TopDirty.at(o - 1) = -1;
            cTab.LeftDirty.at(o - 1) = -1;
        }
        cTab.RightDirty.at(o) = -1;
        if (o + 1 <= cTab.EndTab) cTab.LeftDirty.at(o + 1) = -1;
        cTab.TopDirty.at(o) = -1;
        cTab.BottomDirty.at(o) = -1;
        cTab.TextDirty.at(o) = -1;
    }
    flagAll(cTab, Index);
}

std::int32_t tab_GetCheckSum(const tTab& c) {
    // Captions and the tab count are not part of the sum, so changing them alone doesn't make
    // layoutPass erase.
    long long s = c.Left;
    s = to32(s + c.Top);
    s = to32(s + c.Height);
    s = to32(s + c.Width);
    s = to32(s + static_cast<std::int32_t>(c.BackColor));
    s = to32(s + static_cast<std::int32_t>(c.HiLightColor));
    s = to32(s + static_cast<std::int32_t>(c.ShadowColor));
    s = to32(s + static_cast<std::int32_t>(c.DarkShadowColor));
    return static_cast<std::int32_t>(s);
}

namespace {

// How walkRight moves the run when it steps past EndTab.
enum class RunMove { Scroll, Select };

// Steps down to the next enabled tab, pulling the run along. From StartTab 3 with tab 2 disabled,
// the start goes to 2 and then 1. Tab 1 is returned even when disabled; DrawTab refuses it then.
std::int16_t walkLeft(tTab& c, int i) {
    while (true) {
        if (i <= 1) return to16(i);
        --i;
        if (i == c.StartTab - 1) {
            c.StartTab = to16(c.StartTab - 1);
            c.EndTab = GetNewEndTab(c);
            c.Redraw = -1;
        }
        if (c.Enabled.at(i)) return to16(i);
    }
}

std::int16_t walkRight(tTab& c, int i, RunMove move) {
    while (true) {
        if (i > c.TabCount) return to16(i);
        ++i;
        // Stepping past the end answers the last tab, enabled or not.
        if (i == c.TabCount + 1) return c.TabCount;
        if (i == c.EndTab + 1) {
            // Scroll refits EndTab to the widths, so a wide next tab may stay out of view. Select
            // shifts both ends by one, so 1..3 becomes 2..4 and the tab stepped onto is inside the
            // run.
            if (move == RunMove::Scroll) {
                c.StartTab = to16(c.StartTab + 1);
                c.EndTab = GetNewEndTab(c);
                if (c.EndTab < c.StartTab) c.StartTab = c.EndTab;
            } else {
                c.StartTab = to16(c.StartTab + 1);
                c.EndTab = to16(c.EndTab + 1);
            }
            c.Redraw = -1;
        }
        if (c.Enabled.at(i)) return to16(i);
    }
}

// Case folding of the Windows-1252 letters, as the system's text comparison does.
unsigned char foldAnsi(unsigned char ch) {
    if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned char>(ch + 32);
    // 0xD7 is the multiplication sign, which has no lower case, so it is left out of the letter
    // range.
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return static_cast<unsigned char>(ch + 32);
    switch (ch) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return ch;
    }
}

} // namespace

// The scroll calls start at an end of the run, so their first step already moves it. The select
// calls start at the current tab and move the run only when they step over its end.
std::int16_t TabScrollLeft(tTab& cTab) { return walkLeft(cTab, cTab.StartTab); }
std::int16_t TabSelectLeft(tTab& cTab) { return walkLeft(cTab, cTab.Index); }
std::int16_t TabScrollRight(tTab& cTab) { return walkRight(cTab, cTab.EndTab, RunMove::Scroll); }
std::int16_t TabSelectRight(tTab& cTab) { return walkRight(cTab, cTab.Index, RunMove::Select); }

std::int16_t GetTabAccelIndex(tTab& cTab, int KeyCode) {
    if (KeyCode == kKeyRight) return TabSelectRight(cTab);
    if (KeyCode == kKeyLeft) return TabSelectLeft(cTab);
    if (KeyCode < 1 || KeyCode > 255) return 0;  // no character of the code page
    const unsigned char want = foldAnsi(static_cast<unsigned char>(KeyCode));
    const std::string& text = cTab.TabText;
    int t = 1;
    std::size_t p = std::string::npos;
    // t counts the separators passed, so in "&File|&Edit" the key E finds the second & with t at
    // 2. The bound guarantees a character after the &, and the first match wins.
    for (std::size_t k = 0; k + 1 < text.size(); ++k) {
        if (text[k] == '|') ++t;
        if (text[k] == '&' && foldAnsi(static_cast<unsigned char>(text[k + 1])) == want) {
            p = k;
            break;
        }
    }
    // 0 means no tab and must not reach DrawTab, which would clamp it to 1.
    if (p == std::string::npos) return 0;
    // A caption beyond the tab count names no tab; moving the run there would
    // select a different tab than the key says.
    if (t > cTab.TabCount) return 0;
    // A tab right of the run becomes its last one and the start is refitted; a tab left of it
    // becomes the first and the end is refitted.
    if (t > cTab.EndTab) {
        cTab.EndTab = to16(t);
        cTab.StartTab = GetNewStartTab(cTab);
        cTab.Redraw = -1;
    }
    if (t < cTab.StartTab) {
        cTab.StartTab = to16(t);
        cTab.EndTab = GetNewEndTab(cTab);
        cTab.Redraw = -1;
    }
    return to16(t);
}

} // namespace kv::painter
