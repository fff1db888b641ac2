#pragma once

#include <QFrame>

// A filled rectangle whose width is kept in twips, as the windows were
// designed; the screen shows it at 15 twips to the pixel.
class TwipsBar : public QFrame {
public:
    TwipsBar(QWidget* parent, const QColor& fill, int left, int top, int widthTwips, int heightTwips);

    int Width() const { return width_; }
    void setWidth(int twips);

private:
    int width_ = 0;
};
