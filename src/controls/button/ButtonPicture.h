#pragma once

// A picture as the button keeps it: none, a bitmap, or an icon or cursor with
// its hot spot.

#include <QImage>
#include <QMetaType>
#include <QPoint>

class ButtonPicture {
public:
    enum class Kind { Bitmap = 0, Icon = 1 };

    ButtonPicture() = default;  // none
    static ButtonPicture bitmap(const QImage& image);
    static ButtonPicture icon(const QImage& image, QPoint hotSpot = QPoint());

    bool isNone() const { return image_.isNull(); }
    Kind kind() const { return kind_; }
    const QImage& image() const { return image_; }
    QPoint hotSpot() const { return hotSpot_; }
    QSize size() const { return image_.size(); }

    friend bool operator==(const ButtonPicture& a, const ButtonPicture& b)
    {
        return a.kind_ == b.kind_ && a.hotSpot_ == b.hotSpot_ && a.image_ == b.image_;
    }

private:
    ButtonPicture(const QImage& image, Kind kind, QPoint hotSpot);

    QImage image_;
    Kind kind_ = Kind::Bitmap;
    QPoint hotSpot_;
};

Q_DECLARE_METATYPE(ButtonPicture)
