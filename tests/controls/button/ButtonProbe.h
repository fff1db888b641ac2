#pragma once

// Reaches the button's private steps that tests drive directly.

#include "controls/button/KestaButton.h"

struct KestaButtonProbe {
    static void fitPictureSize(const KestaButton& b, int maxW, int maxH, int& w, int& h)
    {
        b.FitPictureSize(maxW, maxH, w, h);
    }
    static void resize(KestaButton& b) { b.HandleResize(); }
    static void buildRegion(KestaButton& b) { b.BuildButtonRegion(); }
    static void setStateFlags(KestaButton& b, int flags) { b.StateFlags = flags; }
    static void setShowsDefault(KestaButton& b, bool on) { b.AmbientDisplayAsDefault = on; }
    static void startHoverTimer(KestaButton& b) { b.StartHoverTimer(); }
    static bool applyCustomClickOffset(KestaButton& b)
    {
        bool moved = false;
        b.ApplyCustomClickOffset(moved);
        return moved;
    }
    static void fillOffscreen(KestaButton& b, QColor colour)
    {
        QImage bitmap = b.OffscreenDC->bitmap();
        bitmap.fill(colour);
        b.OffscreenDC->selectBitmap(bitmap);
    }
};
