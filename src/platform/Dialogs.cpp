#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace platform {

namespace {

QWidget* dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString titleOrDefault(const QString& title)
{
    return title.isEmpty() ? defaultTitle() : title;
}

class QtDialogs final : public Dialogs {
public:
    MsgAnswer msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) override
    {
        QMessageBox box(dialogParent());
        box.setWindowTitle(titleOrDefault(title));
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
        bool ok = false;
        QString text = QInputDialog::getText(dialogParent(), titleOrDefault(title), prompt, QLineEdit::Normal,
                                             defaultText, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }

    QString openFile(const QString& title, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(dialogParent(), title, folder, filter);
    }

    QString saveFile(const QString& title, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(dialogParent(), title, folder, filter);
    }

    QString chooseFolder(const QString& title, const QString& folder) override
    {
        return QFileDialog::getExistingDirectory(dialogParent(), title, folder);
    }
};

Dialogs*& installed()
{
    static Dialogs* current = nullptr;
    return current;
}

}  // namespace

QString defaultTitle()
{
    return QStringLiteral("KestaSMS");
}

Dialogs& dialogs()
{
    static QtDialogs real;
    return installed() ? *installed() : real;
}

void setDialogs(Dialogs* dialogs)
{
    installed() = dialogs;
}

}  // namespace platform
