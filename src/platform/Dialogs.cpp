#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {

// A box stands centred over the window that was in front when it came up, but
// does not belong to it: that window may be unloaded while the box is up, and
// would take a box it owned with it.
template <class Box>
class BoxOver final : public Box {
public:
    BoxOver() : Box(nullptr), over_(QApplication::activeWindow()) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        Box::showEvent(event);
        if (over_ && over_->isVisible())
            this->move(over_->frameGeometry().center() - this->rect().center());
    }

private:
    QPointer<QWidget> over_;
};

QString titleOrDefault(const QString& title)
{
    return title.isEmpty() ? defaultTitle() : title;
}

class QtDialogs final : public Dialogs {
public:
    MsgAnswer msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) override
    {
        BoxOver<QMessageBox> box;
        box.setWindowTitle(titleOrDefault(title));
        // Names and messages as typed: "<b>" is two brackets and a b, never bold.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        switch (icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        }
        switch (buttons) {
        case MsgButtons::OK: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        }
        switch (box.exec()) {
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        default: return MsgAnswer::OK;
        }
    }

    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        BoxOver<QInputDialog> box;
        box.setWindowTitle(titleOrDefault(title));
        box.setInputMode(QInputDialog::TextInput);
        box.setLabelText(prompt);
        if (auto* label = box.findChild<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        box.setTextValue(defaultText);
        if (box.exec() != QDialog::Accepted)
            return std::nullopt;
        return box.textValue();
    }

    QString openFile(const QString& title, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
    }

    QString saveFile(const QString& title, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(nullptr, title, folder, filter);
    }

    QString chooseFolder(const QString& title, const QString& folder) override
    {
        return QFileDialog::getExistingDirectory(nullptr, title, folder);
    }
};

Dialogs*& installed()
{
    static Dialogs* current = nullptr;
    return current;
}

int& boxesUp()
{
    static int up = 0;
    return up;
}

// Counts the boxes that are up, whichever dialogs show them.
class CountedDialogs final : public Dialogs {
public:
    MsgAnswer msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) override
    {
        const Up up;
        return current().msgBox(text, buttons, icon, title);
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        const Up up;
        return current().inputBox(prompt, title, defaultText);
    }
    QString openFile(const QString& title, const QString& folder, const QString& filter) override
    {
        const Up up;
        return current().openFile(title, folder, filter);
    }
    QString saveFile(const QString& title, const QString& folder, const QString& filter) override
    {
        const Up up;
        return current().saveFile(title, folder, filter);
    }
    QString chooseFolder(const QString& title, const QString& folder) override
    {
        const Up up;
        return current().chooseFolder(title, folder);
    }

private:
    struct Up {
        Up() { ++boxesUp(); }
        ~Up() { --boxesUp(); }
        Up(const Up&) = delete;
        Up& operator=(const Up&) = delete;
    };
    static Dialogs& current()
    {
        static QtDialogs real;
        return installed() ? *installed() : real;
    }
};

}  // namespace

QString defaultTitle()
{
    return QStringLiteral("KestaSMS");
}

Dialogs& dialogs()
{
    static CountedDialogs counted;
    return counted;
}

void setDialogs(Dialogs* dialogs)
{
    installed() = dialogs;
}

bool boxUp()
{
    return boxesUp() > 0 || QApplication::activeModalWidget() != nullptr;
}

}  // namespace platform
