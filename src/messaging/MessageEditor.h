#pragma once

#include <QPlainTextEdit>

// A multi-line message box with a maximum length: typing and pasting stop at
// the limit, while text the program places stays whole. KeyPress is raised for
// every character key (Backspace and Enter included) before the key takes effect.
class MessageEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MessageEditor(QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    void setMaxLength(int length) { maxLength_ = length; }

    // The text as the operator sees it, line breaks as "\n".
    QString Text() const;
    void setText(const QString& text);

signals:
    void KeyPress(int keyAscii);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Characters that may still be typed over the current selection.
    int room() const;

    int maxLength_ = 0;  // 0 = no limit
};
