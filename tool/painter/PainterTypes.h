#pragma once
// Small value types shared by the painter, its drawing surfaces and its
// window-system layer.
#include <cstdint>
#include <stdexcept>

namespace kv::painter {

// A colour as the drawing code names it: red in the lowest byte, then green,
// then blue (the classic 0x00BBGGRR layout).
using ColorRef = std::uint32_t;
// What a pixel read returns for a point outside the surface.
constexpr ColorRef kInvalidColor = 0xFFFFFFFFu;

constexpr ColorRef rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// An opaque window id handed out by a WindowSystem; 0 is "no window".
using WindowHandle = std::intptr_t;

// A rectangle in the layout the drawing helpers and the window system share.
// Whether Right/Bottom are inside depends on the operation that takes it.
struct TAB_RECT {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Coordinates handed to line and fill drawing are 16-bit; a value beyond that
// range is a run-time error, not a silent wrap.
inline std::int16_t to16(long long v) {
    if (v < -32768 || v > 32767) throw std::overflow_error("16-bit overflow");
    return static_cast<std::int16_t>(v);
}

inline std::int32_t to32(long long v) {
    if (v < INT32_MIN || v > INT32_MAX) throw std::overflow_error("32-bit overflow");
    return static_cast<std::int32_t>(v);
}

// Text-drawing format bits understood by PaintSurface::drawText.
namespace dt {
constexpr std::uint32_t Left = 0x000;
constexpr std::uint32_t Center = 0x001;
constexpr std::uint32_t Right = 0x002;
constexpr std::uint32_t VCenter = 0x004;
constexpr std::uint32_t Bottom = 0x008;
constexpr std::uint32_t SingleLine = 0x020;
constexpr std::uint32_t NoClip = 0x100;
constexpr std::uint32_t NoPrefix = 0x800;
} // namespace dt

// System colour indexes the painter asks for.
namespace syscolor {
constexpr int BtnFace = 15;
constexpr int BtnShadow = 16;
constexpr int GrayText = 17;
constexpr int BtnText = 18;
constexpr int BtnHighlight = 20;
constexpr int DkShadow3D = 21;
} // namespace syscolor

} // namespace kv::painter
