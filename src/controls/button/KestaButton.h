#pragma once

#include <QAbstractButton>
#include <QStringList>

// What a caption shows: "&x" makes x the access key (underlined), "&&" shows
// one "&", "||" breaks the line.
struct CaptionParts {
    QStringList lines;
    QChar accessKey;      // null when the caption has none
    int accessLine = -1;  // where the underlined letter stands
    int accessPos = -1;
};
CaptionParts parseCaption(const QString& caption);

// The command button every window uses. Windows handle only Click and set
// Caption, Enabled and Visible.
class KestaButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit KestaButton(QWidget* parent = nullptr);
    KestaButton(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    // Enabled and Visible are the widget's own: setEnabled(), setVisible(), isEnabled(), isHidden().

    QSize sizeHint() const override;

signals:
    // Raised by a left click, Space while focused, or the access key (Alt+letter).
    void Click();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString caption_;
    CaptionParts parts_;
    int shortcutId_ = 0;
};
