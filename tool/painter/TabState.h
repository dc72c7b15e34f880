#pragma once
// The painter's whole state record and the operations that only reason about
// it: caption text handling, the visible run of tabs, the per-tab edge codes
// and repaint flags, the change detector and the selection/scroll walks.
// Tabs are numbered from 1; every per-tab array has the slots 0..20 and an
// index outside them is a run-time error (std::out_of_range).
#include "PainterTypes.h"

#include <array>
#include <cstdint>
#include <string>

namespace kv::painter {

class PaintSurface;

constexpr int kTabSlots = 21;        // slots 0..20
constexpr int kMaxTabs = 20;
constexpr int kParkPosition = -25000;
constexpr int kTabGap = 2;
constexpr int kScrollRoom = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;

// Colour codes the drawing operations take; each selects the pen or brush of
// the palette in use, not the colour itself.
constexpr ColorRef kDarkShadowCode = rgb(0, 0, 0);
constexpr ColorRef kShadowCode = rgb(128, 128, 128);
constexpr ColorRef kBackgroundCode = rgb(192, 192, 192);
constexpr ColorRef kHighlightCode = rgb(255, 255, 255);

template <typename T>
using TabArray = std::array<T, kTabSlots>;

struct tTab {
    WindowHandle hWnd = 0;
    PaintSurface* hDC = nullptr;
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::string TabText;
    TabArray<std::int16_t> Enabled{};
    TabArray<WindowHandle> PagehWnd{};
    std::int16_t TabCount = 0;
    std::int16_t Index = 0;
    std::int16_t Visible = 0;
    std::int16_t UserColors = 0;
    ColorRef BackColor = 0;
    ColorRef HiLightColor = 0;
    ColorRef ShadowColor = 0;
    ColorRef DarkShadowColor = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    std::int16_t NewIndex = 0;
    std::int16_t TabsWidth = 0;
    std::int16_t StartTab = 0;
    std::int16_t EndTab = 0;
    std::int16_t Redraw = 0;
    std::int16_t TabHeight = 0;
    std::int16_t Created = 0;
    std::int32_t BackPixel = 0;  // a colour, or -1: sample again
    std::int32_t CheckSum = 0;
    std::int16_t LastLeft = 0;
    std::int16_t LastTop = 0;
    std::uint32_t DrawTicks = 0;
    TabArray<std::int16_t> LeftState{};
    TabArray<std::int16_t> RightState{};
    TabArray<std::int16_t> TopState{};
    TabArray<std::int16_t> LeftDirty{};
    TabArray<std::int16_t> RightDirty{};
    TabArray<std::int16_t> TopDirty{};
    TabArray<std::int16_t> BottomDirty{};
    TabArray<std::int16_t> TextDirty{};
    TabArray<std::string> Captions;
    TabArray<std::int32_t> TabWidth{};
    TabArray<std::int32_t> TabLeft{};
};

// --- caption text -----------------------------------------------------------
// Cuts the first piece off cString (up to the first Delimiter) and returns it.
std::string tab_Parse(std::string& cString, const std::string& Delimiter);
// Number of Delimiter occurrences (not pieces); 0 for an empty text.
std::int16_t GetNumSubstrings(const std::string& cString, const std::string& Delimiter);
// Replaces every search_str by replace_str, always searching from the start;
// input_str holds the result as well.
std::string tab_TranStr(std::string& input_str, const std::string& search_str, const std::string& replace_str);

// --- visible run and positions ----------------------------------------------
std::int16_t GetCurLeft(const tTab& cTab, std::int16_t nCurrent);
std::int16_t GetNewEndTab(const tTab& cTab);
std::int16_t GetNewStartTab(const tTab& cTab);

// Edge codes and repaint flags for a selection of tab Index (-1: the current
// selection, all tabs flagged); Index is replaced by the current selection
// when it was -1 or equal to it.
void UpdateTabState(std::int16_t& Index, tTab& cTab);
std::int32_t tab_GetCheckSum(const tTab& cTab);

// --- walks ------------------------------------------------------------------
std::int16_t TabScrollLeft(tTab& cTab);
std::int16_t TabScrollRight(tTab& cTab);
std::int16_t TabSelectLeft(tTab& cTab);
std::int16_t TabSelectRight(tTab& cTab);

// Tab for a key: 39/37 walk the selection right/left; another code is looked
// up as an "&" accelerator in TabText (first hit, either case). Moves the
// visible run to include the tab. 0 when the key names no existing tab.
std::int16_t GetTabAccelIndex(tTab& cTab, int KeyCode);

} // namespace kv::painter
