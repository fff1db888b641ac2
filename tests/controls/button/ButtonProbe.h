/*
 * Forwards tests to KestaButton's internal steps and fields through static functions. Each one
 * takes the button by reference and either calls a single member or writes a single field. Tests
 * can then drive resizing, picture fitting, drawing and the state flags without sending events.
 * Out-parameters are turned into return values where a test only needs one result.
 */
#pragma once

// Reaches the button's private steps that tests drive directly.

#include "controls/button/KestaButton.h"

struct KestaButtonProbe {
    // The fitted width and height come back through w and h.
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
        // The step reports through its out-parameter whether it moved the button, and that becomes
        // the return value.
        b.ApplyCustomClickOffset(moved);
        return moved;
    }
    static void redraw(KestaButton& b) { b.RedrawButton(); }
    static void setHoverTracking(KestaButton& b, bool on) { b.HoverTracking = on; }
    static void setPressedFlag(KestaButton& b, bool on) { b.PressedFlag = on; }
    // Fills the face alone and hands back the look it chose.
    static int drawFace(KestaButton& b, OleColor face)
    {
        int look = 0, shaped = 0;
        // The face colour is passed twice, once as the face and once as the fourth argument, with
        // the button's hover face colour. The shaped result is dropped.
        b.DrawButtonFace(face, look, shaped, face, b.HoverFaceRGB);
        return look;
    }
    static void drawRings(KestaButton& b, const RingColourList& colours)
    {
        // An empty point list, so only the given colours drive the rings.
        RingPointList points{};
        b.DrawBorderRings(points, colours, -1);
    }
    static void selectPen(KestaButton& b, OleColor colour) { b.SelectGdiTool(true, *b.OffscreenDC, 1, colour); }
    static void drawTransparentBitmap(KestaButton& b, DrawingSurface& dc, BoxRect dest, const QImage& bitmap,
                                      BoxRect source, int& w, int& h)
    {
        b.DrawTransparentBitmap(dc, dest, bitmap, source, w, h);
    }
    static void fillOffscreen(KestaButton& b, QColor colour)
    {
        // Fills a copy of the surface's bitmap and selects it back, so later drawing starts from
        // that solid colour.
        QImage bitmap = b.OffscreenDC->bitmap();
        bitmap.fill(colour);
        b.OffscreenDC->selectBitmap(bitmap);
    }
};
