#pragma once

// Colour arithmetic of the button: stored colours, system colours taken from the
// application palette, and the lighter/darker shifts every look is made of.

#include <QColor>

#include <cstdint>
#include <vector>

// A stored colour: 0 or more is R + G * 256 + B * 65536; a negative value names a
// system colour by its low byte (0x8000000F button face, 0x80000012 button text).
using OleColor = std::int32_t;

namespace ButtonColors {

constexpr OleColor kButtonFace = static_cast<OleColor>(0x8000000Fu);
constexpr OleColor kButtonText = static_cast<OleColor>(0x80000012u);

constexpr OleColor rgb(int r, int g, int b)
{
    return r + g * 256 + b * 65536;
}
inline QColor toQColor(OleColor c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline OleColor fromQColor(const QColor& c)
{
    return rgb(c.red(), c.green(), c.blue());
}

// The system colour a stored colour names by its index (15 button face, 18 button text),
// read from the application palette now, so a palette change shows at the next refresh.
OleColor systemColour(int index);

// A stored colour as RGB.
OleColor TranslateColor(OleColor colour);

// Moves each channel of c by delta (blue in proportion to itself with scaleBlue),
// clamped, optionally inverted. With retry a pure black or white result is refused
// and the shift runs again the other way (0 becomes 64).
OleColor ShiftColor(OleColor c, int delta, bool scaleBlue = false, bool retry = false, bool invert = false);

// n colours running evenly from nearColour (entry 0) to farColour.
std::vector<OleColor> BuildGradientTable(int n, OleColor nearColour, OleColor farColour);

}  // namespace ButtonColors
