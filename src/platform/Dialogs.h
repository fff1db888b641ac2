#pragma once

#include <QString>

#include <memory>
#include <optional>

class QFileDialog;

namespace platform {

enum class MsgIcon { None, Information, Critical };
enum class MsgButtons { OK, OKCancel, YesNo };
enum class MsgAnswer { OK, Cancel, Yes, No };

// A long step behind a progress box: it runs on another thread while the
// window thread waits for it, or on the window thread in slices between which
// the box's event loop runs. Asked only from the window thread.
class LongStep {
public:
    virtual ~LongStep() = default;
    // Done, failed, or stopped after cancel().
    virtual bool over() = 0;
    // How far it got, in its own units; total is 0 while unknown.
    virtual qint64 done() const = 0;
    virtual qint64 total() const = 0;
    // Those units as the operator counts them ("rows"), for a box that shows
    // "1,200 of 5,000 rows"; empty when they are no count worth showing (bytes).
    virtual QString unit() const { return QString(); }
    // The operator's Cancel: the step stops soon, and the box stays until it has.
    virtual void cancel() = 0;
};

// Every modal box of the program goes through this one face, so tests can
// answer boxes from a script and check their exact texts.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // An empty title shows the application's default title.
    virtual MsgAnswer msgBox(const QString& text, MsgButtons buttons = MsgButtons::OK,
                             MsgIcon icon = MsgIcon::None, const QString& title = QString()) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title = QString(),
                                            const QString& defaultText = QString()) = 0;
    // Empty when cancelled. Filters in Qt's form, e.g. "Text files (*.txt)"; the save
    // dialog also tells which of its filters was chosen, when asked.
    virtual QString openFile(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString saveFile(const QString& title, const QString& folder, const QString& filter,
                             QString* chosenFilter = nullptr) = 0;
    virtual QString chooseFolder(const QString& title, const QString& folder) = 0;
    // Returns once `step` is over. A step over within half a second shows no box;
    // a longer one shows `text`, how far it got and a Cancel button. The window
    // repaints meanwhile, and timers fire, but the operator's input waits, as it
    // does for any box; boxUp() holds from the first moment, shown or not.
    // Dialogs that show no boxes (benchmarks) just wait.
    virtual void progressBox(const QString& text, LongStep& step, const QString& title = QString());
};

// The application's default title for boxes without one of their own.
QString defaultTitle();

Dialogs& dialogs();
// Installs other dialogs (tests); nullptr brings back the real ones. Not owned.
void setDialogs(Dialogs* dialogs);

// The file dialog the real dialogs show, made ready but not shown. It is Qt's
// own (never the desktop's), and it tells a file's type by its name alone:
// guessing from the content would open the file, and closing any descriptor
// of the database file drops every lock SQLite holds on it in this process.
enum class FileDialogKind { Open, Save, Folder };
std::unique_ptr<QFileDialog> makeFileDialog(FileDialogKind kind, const QString& title, const QString& folder,
                                            const QString& filter = QString());

// Whether a box is up: one of the program's, or any other modal window. Its
// event loop runs whatever falls due meanwhile.
bool boxUp();

// Shorthand used all over the windows.
inline MsgAnswer MsgBox(const QString& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                        const QString& title = QString())
{
    return dialogs().msgBox(text, buttons, icon, title);
}

}  // namespace platform
