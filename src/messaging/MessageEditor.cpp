#include "messaging/MessageEditor.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>

MessageEditor::MessageEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

QString MessageEditor::Text() const
{
    // The raw text keeps non-breaking spaces as they are; only the document's
    // own line breaks are turned back into "\n".
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void MessageEditor::setText(const QString& text)
{
    setPlainText(text);
}

int MessageEditor::room() const
{
    if (maxLength_ <= 0)
        return INT_MAX;
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return maxLength_ - (Text().length() - selected);
}

void MessageEditor::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = enter ? QStringLiteral("\r") : event->text();
    // Delete is an editing key, not a character.
    if (!text.isEmpty() && text.at(0) != QChar(0x7f)) {
        QPointer<MessageEditor> self(this);
        emit KeyPress(text.at(0).unicode());
        if (!self)
            return;
    }

    // What the key would insert; shortcuts and editing keys insert nothing.
    int inserted = 0;
    if (enter)
        inserted = 1;
    else if (!(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && !text.isEmpty() &&
             std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
        inserted = int(text.length());
    if (inserted > 0 && inserted > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MessageEditor::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const int fits = std::max(0, room());
    if (text.length() > fits)
        text.truncate(fits);
    if (!text.isEmpty())
        insertPlainText(text);
}

void MessageEditor::inputMethodEvent(QInputMethodEvent* event)
{
    const int fits = std::max(0, room());
    if (event->commitString().length() <= fits) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(event->commitString().left(fits), event->replacementStart(),
                        event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
}
