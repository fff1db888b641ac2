// Where the caption and the picture go on the face, and the one-pixel press nudge of
// picture-shaped buttons.
#include "controls/button/KestaButton.h"

#include <algorithm>

using namespace ButtonColors;

// Sets CaptionRect and PictureRect from the size, shape, alignments and measured caption; rescale
// is only ever set true here, and when it ends true the scaled picture is rebuilt at PictureRect's
// size.
void KestaButton::CalcCaptionAndPictureRects(bool& rescale)
{
    const int width = this->width();
    const int height = this->height();
    // A PicturePixelSize of 0 counts as 16.
    const int edge = PicturePixelSize == 0 ? 16 : PicturePixelSize;

    // The usable band of the face: slanted edges take their part, custom outlines 3 pixels.
    int L = 0, R = width, W = SlantRightX;
    // L and R bound the band; W is the width used for centring and measuring. Example: shape 1
    // with SlantLeftX 30 gives L = 30 - 10 + 3 = 23 and W = width - 23.
    switch (buttonShape_) {
    case 1:
        L = SlantLeftX - SlantLeftX / 3 + 3;
        W = width - L;
        break;
    case 2:
        // Width 120 with SlantRightX 90 gives R = 90 + 10 = 100, and W = 100.
        R = SlantRightX + (width - SlantRightX) / 3;
        W = R;
        break;
    case 3:
        L = SlantLeftX - SlantLeftX / 3 + 3;
        R = SlantRightX + (width - SlantRightX) / 3;
        W = R - L;
        break;
    case 7:
    case 8:
        L = 3;
        R = SlantRightX - 3;
        W = SlantRightX - 3;
        break;
    default: break;
    }

    // Pictures of 40 and 48 pixels lie under the caption and reserve no room.
    const bool hasPicture = PictureWidth + PictureHeight > 0;
    int PL = 0, PR = 0, PT = 0, PB = 0;
    // Only pictures of 32 pixels or less reserve a strip: alignments 0 and 1 on the left, 2 and 3
    // on the right, 4 on top, 5 below.
    if (hasPicture && edge <= 32) {
        switch (pictureAlign_) {
        case 0: case 1: PL = edge; break;
        case 2: case 3: PR = edge; break;
        case 4: PT = edge; break;
        case 5: PB = edge; break;
        default: break;
        }
    }

    BoxRect caption;
    int TW = 0, TH = 0;
    if (!caption_.isEmpty()) {
        QString text = caption_;
        // Each "||" becomes a line break before the text is measured.
        text.replace(QLatin1String("||"), QLatin1String("\r\n"));
        if (OffscreenDC) {
            // The measuring box is the band less 4 pixels on each side and any reserved strip.
            const QSize measured = OffscreenDC->measureText(text, W - 8 - (PL + PR), height - 8 - (PT + PB));
            TW = measured.width();
            TH = measured.height();
        }
        // Styles 1 and 2 add 2 pixels each way; without OffscreenDC only those 2 remain.
        if (captionStyle_ == 1 || captionStyle_ == 2) {
            TW += 2;
            TH += 2;
        }
        caption = {0, 0, TW, TH};
        int dx = 0;
        // Alignment 0 places the caption after the left margin, the strip and a 4-pixel gap, 1
        // against the right, and 2 centres it. Example: W 100, L 0, TW 50, PL 16 with picture
        // alignment 1 gives dx = 15 + 4 + 16 = 35, so the picture sits at 15..31 and the caption
        // at 35..85, a 70-pixel group centred in 100.
        if (captionAlign_ == 0)
            dx = L + 4 + PL + (PL > 0 ? 4 : 0);
        else if (captionAlign_ == 1)
            dx = R - PR - 4 - TW - (PR > 0 ? 4 : 0);
        else if (captionAlign_ == 2 && PL > 0 && pictureAlign_ == 1)
            dx = (W - (TW + PL + 4)) / 2 + L + 4 + PL;  // picture, gap and caption centred together
        else if (captionAlign_ == 2 && PR > 0 && pictureAlign_ == 3)
            dx = (W - (TW + PR + 4)) / 2 + L;
        else if (captionAlign_ == 2)
            dx = (W - PL - PR - TW) / 2 + L + PL;
        caption.Left += dx;
        caption.Right += dx;
    }
    const auto moveCaptionDown = [&caption](int dy) {
        caption.Top += dy;
        caption.Bottom += dy;
    };

    BoxRect picture;
    if (!hasPicture) {
        moveCaptionDown((height - TH) / 2);
    } else {
        int x = 0, y = 0;
        switch (pictureAlign_) {
        case 0: x = L + 4; break;
        case 1: x = caption_.isEmpty() ? L + 4 : caption.Left - 4 - PL; break;
        case 2: x = R - 4 - PR; break;
        case 3: x = caption_.isEmpty() ? R - 4 - PR : caption.Right + 4; break;
        // Picture above: with height 60, TH 14 and PT 16, y = 15 and the caption starts at 15 + 2
        // + 16 = 33.
        case 4:
            y = (height - (TH + PT)) / 2;
            moveCaptionDown(y + 2 + PT);
            break;
        case 5:
            moveCaptionDown((height - TH - PB) / 2 + 2);
            // The picture's top lies 2 pixels below the caption's bottom.
            y = (height - TH - PB) / 2 + TH + 4;
            break;
        default: break;
        }
        if (pictureAlign_ == 4 || pictureAlign_ == 5) {
            x = (W - edge) / 2 + L;
        } else {
            // Side pictures: caption and picture are both centred vertically.
            moveCaptionDown((height - TH) / 2);
            y = (height - edge) / 2;
        }
        picture = {x, y, x + edge, y + edge};
    }

    // An empty caption keeps its empty rectangle.
    if (!caption_.isEmpty()) {
        // Keeps the caption 4 pixels inside the band and ends it at height - 5.
        caption.Top = std::max(caption.Top, 4);
        caption.Left = std::max(caption.Left, L + 4);
        caption.Right = std::min(caption.Right, R - 4);
        caption.Bottom = std::min(caption.Bottom, height - 5);
    }
    CaptionRect = caption;

    // A 40-pixel picture fills the face inset by 1 pixel for shape 6 or 3 otherwise, even without
    // a picture.
    if (edge == 40) {
        const int inset = buttonShape_ == 6 ? 1 : 3;
        picture = {inset, inset, width - inset, height - inset};
        rescale = true;
    } else if (edge == 48 && buttonShape_ < 7) {
        if (hasPicture) {
            int fittedW = 0, fittedH = 0;
            FitPictureSize(W - 12, height - 12, fittedW, fittedH);
            const int x = (W - fittedW) / 2 + L;
            const int y = (height - fittedH) / 2;
            picture = {x, y, x + fittedW, y + fittedH};
            rescale = true;
        }
    } else if (edge == 48) {
        // A 48-pixel picture on shapes 7 and above covers the whole button.
        picture = {0, 0, width, height};
    } else if (hasPicture) {
        picture.Top = std::max(picture.Top, 4);
        picture.Left = std::max(picture.Left, L + 4);
        picture.Right = std::min(picture.Right, R - 4);
        picture.Bottom = std::min(picture.Bottom, height - 5);
    }
    PictureRect = picture;

    if (rescale)
        PrepareScaledPicture(PictureRect.width(), PictureRect.height(), nullptr);
}

// With mode_ 0 and a nonzero customClick_, the widget moves by the table's offset while pressed
// with the mouse over it; the Nudged flag makes each move and its undoing happen once, and moved
// is true only on the nudge in.
void KestaButton::ApplyCustomClickOffset(bool& moved)
{
    moved = false;
    if (mode_ != 0 || customClick_ == 0)
        return;
    static const QPoint offsets[] = {{0, 0},  {0, -1}, {1, -1}, {-1, -1}, {1, 1},
                                     {-1, 1}, {1, 0},  {0, 1},  {-1, 0}};
    // Indices 1 to 8 pick an offset; 4 gives (1, 1), right and down; any other value moves
    // nothing, though the flag still changes.
    const QPoint offset = customClick_ > 0 && customClick_ <= 8 ? offsets[customClick_] : QPoint();
    const bool pressedOver = (StateFlags & Pressed) && (StateFlags & MouseOver);
    if (pressedOver && !(StateFlags & Nudged)) {
        move(pos() + offset);
        StateFlags |= Nudged;
        BufferDC(false);
        update();
        moved = true;
    } else if ((StateFlags & Nudged) && !pressedOver) {
        move(pos() - offset);
        StateFlags &= ~Nudged;
    }
}
