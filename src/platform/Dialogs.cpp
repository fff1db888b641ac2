#include "platform/Dialogs.h"

#include "platform/BoxWindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {

// A box stands centred over the window that was in front when it came up, but
// does not belong to it: that window may be unloaded while the box is up, and
// would take a box it owned with it. Closed, it gives that window the focus
// back, as a box owned by it would; without a window manager nothing else would.
template <class Box>
class BoxOver final : public Box {
public:
    BoxOver() : Box(nullptr), over_(QApplication::activeWindow()) {}

    void setVisible(bool visible) override
    {
        const bool hadFocus = !visible && this->isVisible() && this->isActiveWindow();
        Box::setVisible(visible);
        if (hadFocus && over_ && over_->isVisible())
            over_->activateWindow();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        Box::showEvent(event);
        if (!event->spontaneous())
            readyBoxWindow(this);
        if (over_ && over_->isVisible())
            this->move(over_->frameGeometry().center() - this->rect().center());
    }

private:
    QPointer<QWidget> over_;
};

// Icons and type names from the file's name; a folder is only asked what it is.
class TypesByName final : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::icon(info.isDir() ? Folder : File);
        const QMimeType type = byName(info);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(type.genericIconName());
        return icon.isNull() ? QFileIconProvider::icon(File) : icon;
    }

    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType type = byName(info);
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeType byName(const QFileInfo& info) const
    {
        const QList<QMimeType> types = mimeTypes_.mimeTypesForFileName(info.fileName());
        return types.isEmpty() ? mimeTypes_.mimeTypeForName(QStringLiteral("application/octet-stream"))
                               : types.first();
    }

    QMimeDatabase mimeTypes_;
};

// Outlives every dialog: a dialog's model may still ask it while the dialog goes.
TypesByName& typesByName()
{
    static TypesByName provider;
    return provider;
}

QString titleOrDefault(const QString& title)
{
    return title.isEmpty() ? defaultTitle() : title;
}

// How often a waiting window looks whether its step is over.
constexpr int kPollMs = 20;
// A step over sooner shows no box.
constexpr int kProgressDelayMs = 500;

// Runs the event loop, the operator's input held back, until the step is over
// or `untilMs` have passed (-1: no limit).
void waitFor(LongStep& step, int untilMs)
{
    QElapsedTimer since;
    since.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (step.over() || (untilMs >= 0 && since.elapsed() >= untilMs))
            loop.quit();
    });
    poll.start(kPollMs);
    if (!step.over())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The progress box: the step's text, a bar and Cancel. It closes only once the
// step is over; Cancel, Escape and closing the box ask the step to stop.
class ProgressBox : public QDialog {
public:
    explicit ProgressBox(QWidget* parent) : QDialog(parent)
    {
        auto* layout = new QVBoxLayout(this);
        label_ = new QLabel(this);
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        layout->addWidget(label_);
        bar_ = new QProgressBar(this);
        bar_->setMinimumWidth(360);
        layout->addWidget(bar_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        cancel_ = buttons->button(QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, this, &ProgressBox::reject);
        connect(&poll_, &QTimer::timeout, this, &ProgressBox::refresh);
    }

    void run(const QString& text, LongStep& step)
    {
        label_->setText(text);
        step_ = &step;
        refresh();
        if (step.over())
            return;
        poll_.start(kPollMs * 5);
        exec();
    }

    void reject() override
    {
        cancel_->setEnabled(false);
        if (step_)
            step_->cancel();
    }

private:
    void refresh()
    {
        if (step_->over()) {
            poll_.stop();
            accept();
            return;
        }
        const qint64 total = step_->total();
        if (total <= 0) {
            bar_->setRange(0, 0);
            return;
        }
        bar_->setRange(0, 1000);
        const qint64 done = std::clamp<qint64>(step_->done(), 0, total);
        bar_->setValue(int(done * 1000 / total));
        if (const QString unit = step_->unit(); !unit.isEmpty())
            bar_->setFormat(QStringLiteral("%L1 of %L2 %3").arg(done).arg(total).arg(unit));
    }

    LongStep* step_ = nullptr;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QTimer poll_;
};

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
        return chosen(makeFileDialog(FileDialogKind::Open, title, folder, filter));
    }

    QString saveFile(const QString& title, const QString& folder, const QString& filter,
                     QString* chosenFilter) override
    {
        const std::unique_ptr<QFileDialog> dialog = makeFileDialog(FileDialogKind::Save, title, folder, filter);
        const QString file = chosen(dialog);
        if (chosenFilter && !file.isEmpty())
            *chosenFilter = dialog->selectedNameFilter();
        return file;
    }

    QString chooseFolder(const QString& title, const QString& folder) override
    {
        return chosen(makeFileDialog(FileDialogKind::Folder, title, folder));
    }

    void progressBox(const QString& text, LongStep& step, const QString& title) override
    {
        waitFor(step, kProgressDelayMs);
        if (step.over())
            return;
        BoxOver<ProgressBox> box;
        box.setWindowTitle(titleOrDefault(title));
        box.run(text, step);
    }

private:
    static QString chosen(const std::unique_ptr<QFileDialog>& dialog)
    {
        if (dialog->exec() != QDialog::Accepted)
            return QString();
        return dialog->selectedFiles().value(0);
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
    QString saveFile(const QString& title, const QString& folder, const QString& filter,
                     QString* chosenFilter) override
    {
        const Up up;
        return current().saveFile(title, folder, filter, chosenFilter);
    }
    QString chooseFolder(const QString& title, const QString& folder) override
    {
        const Up up;
        return current().chooseFolder(title, folder);
    }
    void progressBox(const QString& text, LongStep& step, const QString& title) override
    {
        const Up up;
        current().progressBox(text, step, title);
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

std::unique_ptr<QFileDialog> makeFileDialog(FileDialogKind kind, const QString& title, const QString& folder,
                                            const QString& filter)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, title, folder, filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Set before the event loop runs: the model asks for the types of what it
    // lists only when the listing comes back to the window thread.
    dialog->setIconProvider(&typesByName());
    switch (kind) {
    case FileDialogKind::Open:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogKind::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        break;
    case FileDialogKind::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    return dialog;
}

void Dialogs::progressBox(const QString&, LongStep& step, const QString&)
{
    waitFor(step, -1);
}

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
