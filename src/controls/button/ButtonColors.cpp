/*
 * Turns stored colours into RGB and derives the shades a button is drawn with. System colours go
 * through a fixed map from index to palette role, read from the current application palette.
 * ShiftColor moves all channels by one amount, and BuildGradientTable spreads colours linearly
 * between two ends. Red always sits in the low byte, as rgb packs it.
 */
#include "controls/button/ButtonColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ButtonColors {

// Index 25, and any index below 0 or above 30, falls to black. Grey text reads the Disabled group
// and 19 reads the Inactive group; every other index reads the Active group.
OleColor systemColour(int index)
{
    const QPalette palette = QGuiApplication::palette();
    QPalette::ColorGroup group = QPalette::Active;
    QPalette::ColorRole role;
    switch (index) {
    case 1: role = QPalette::Window; break;            // desktop
    case 2: role = QPalette::Highlight; break;         // active caption
    case 3: role = QPalette::Mid; break;               // inactive caption
    case 4: role = QPalette::Window; break;            // menu
    case 5: role = QPalette::Base; break;              // window background
    case 6: role = QPalette::Shadow; break;            // window frame
    case 7: role = QPalette::WindowText; break;        // menu text
    case 8: role = QPalette::Text; break;              // window text
    case 9: role = QPalette::HighlightedText; break;   // caption text
    case 10: case 11: role = QPalette::Button; break;  // borders
    case 12: role = QPalette::Dark; break;             // application workspace
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case 0: case 15: role = QPalette::Button; break;   // scroll bar, button face
    case 16: role = QPalette::Dark; break;             // button shadow
    case 17: group = QPalette::Disabled; role = QPalette::Text; break;  // grey text
    case 18: role = QPalette::ButtonText; break;
    case 19: group = QPalette::Inactive; role = QPalette::HighlightedText; break;
    case 20: role = QPalette::Light; break;            // button highlight
    case 21: role = QPalette::Shadow; break;           // dark shadow
    case 22: role = QPalette::Midlight; break;         // light
    case 23: role = QPalette::ToolTipText; break;
    case 24: role = QPalette::ToolTipBase; break;
    case 26: role = QPalette::Link; break;             // hot tracking
    case 27: case 28: case 29: role = QPalette::Highlight; break;
    case 30: role = QPalette::Window; break;           // menu bar
    default: return 0;                                 // no such colour: black
    }
    return fromQColor(palette.color(group, role));
}

// A negative colour keeps only its low byte, so 0x8000000F looks up index 15, the button face.
OleColor TranslateColor(OleColor colour)
{
    if (colour >= 0)
        return colour;
    return systemColour(colour & 0xFF);
}

// Example: rgb(100, 150, 200) with delta 50 and scaleBlue gives red 150, green 200 and blue 200 +
// 10000 / 192 = 252.
OleColor ShiftColor(OleColor c, int delta, bool scaleBlue, bool retry, bool invert)
{
    const int r0 = c & 0xFF;
    const int g0 = (c & 0xFF00) >> 8;
    const int b0 = (c & 0xFF0000) >> 16;
    OleColor result = 0;
    // Both directions are tried at most once more each: a shift of 128 or more can
    // turn black or white both ways, and must not loop.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int r = r0 + delta;
        int g = g0 + delta;
        // The quotient truncates toward zero, as the blue channel always has.
        int b = scaleBlue ? b0 + (delta * b0) / 192 : b0 + delta;
        r = std::clamp(r, 0, 255);
        g = std::clamp(g, 0, 255);
        b = std::clamp(b, 0, 255);
        // Inversion comes before the black-or-white test, so a shift that inverts to white is
        // retried too.
        if (invert) {
            r = std::abs(255 - r);
            g = std::abs(255 - g);
            b = std::abs(255 - b);
        }
        result = rgb(r, g, b);
        if (!retry || (result != 0 && result != 0xFFFFFF))
            break;
        // Zero becomes 64; any other delta flips sign. Delta 200 on rgb(100, 100, 100) clamps to
        // white, -200 then clamps to black, and the third try gives white again, which is
        // returned.
        delta = delta == 0 ? 64 : -delta;
    }
    return result;
}

// Example: n = 3 from black to rgb(255, 0, 0) steps red by 127.5; flooring the running sum gives
// 0, 127, 255.
std::vector<OleColor> BuildGradientTable(int n, OleColor nearColour, OleColor farColour)
{
    std::vector<OleColor> table;
    // This check and the next one also keep the n - 1 divisor above zero.
    if (n < 1)
        return table;
    table.reserve(std::size_t(n));
    table.push_back(nearColour);
    if (n < 2)
        return table;
    const float nearR = float(nearColour & 0xFF), nearG = float((nearColour & 0xFF00) >> 8),
                nearB = float((nearColour & 0xFF0000) >> 16);
    const float stepR = (float(farColour & 0xFF) - nearR) / float(n - 1);
    const float stepG = (float((farColour & 0xFF00) >> 8) - nearG) / float(n - 1);
    const float stepB = (float((farColour & 0xFF0000) >> 16) - nearB) / float(n - 1);
    float r = nearR, g = nearG, b = nearB;
    for (int i = 1; i < n; ++i) {
        r = std::clamp(r + stepR, 0.0f, 255.0f);
        g = std::clamp(g + stepG, 0.0f, 255.0f);
        b = std::clamp(b + stepB, 0.0f, 255.0f);
        table.push_back(rgb(int(std::floor(r)), int(std::floor(g)), int(std::floor(b))));
    }
    return table;
}

}  // namespace ButtonColors
