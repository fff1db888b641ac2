// The template window: the operator's stored messages, listed newest first,
// added, rewritten and deleted here.

#include "messaging/frm_template.h"

#include "controls/button/KestaButton.h"
#include "db/Changes.h"
#include "db/Statements.h"
#include "forms/WindowParts.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmMain.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>

using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace ui;

frm_template::frm_template() : Form(Kind::Child)
{
    setWindowTitle(QStringLiteral("Add,Edit & View Template"));

    Frame1 = frame(this, QStringLiteral("SMS Templates"), 10, 10, 760, 420);
    Label1 = label(Frame1, QStringLiteral("Saved SMS Templates"), 15, 25, 340);
    List1 = listBox(Frame1, 15, 47, 340, 355);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    Label2 = label(Frame1, QStringLiteral("SMS"), 375, 25, 370);
    txtUnicode = place(new MessageEditor(Frame1), 375, 47, 370, 150);
    txtUnicode->setMaxLength(frmMain::kMaxMessageLength);
    labTo = label(Frame1, QString(), 375, 205, 370);
    cmdedit = button(Frame1, "cmdedit", QStringLiteral("Edit && Save"), 375, 240, 180, 34);
    cmdnew = button(Frame1, "cmdnew", QStringLiteral("Save as New"), 565, 240, 180, 34);
    cmddelete = button(Frame1, "cmddelete", QStringLiteral("Delete"), 375, 284, 180, 34);
    cmdcancel = button(Frame1, "cmdcancel", QStringLiteral("Cancel"), 565, 284, 180, 34);
    Image1 = picture(Frame1, QStringLiteral("document"), 440, 336, 64);
    Image2 = picture(Frame1, QStringLiteral("envelope"), 616, 336, 64);

    // A click chooses an entry, the chosen one again too; the arrow keys choose as they move.
    // The list taking the focus moves its current entry without selecting it: that chooses nothing.
    handle(List1, &QListWidget::itemClicked, &frm_template::List1_Click);
    // Follows keyboard moves only. While a mouse button is down, the change is left to
    // itemClicked, so a click is not handled twice. A current entry that is not selected, as when
    // the list takes the focus, is ignored.
    connect(List1, &QListWidget::currentRowChanged, this, [this] {
        const QListWidgetItem* current = List1->currentItem();
        if (QGuiApplication::mouseButtons() == Qt::NoButton && current && current->isSelected())
            runGuarded([this] { List1_Click(); });
    });
    handle(cmdnew, &KestaButton::Click, &frm_template::cmdnew_Click);
    handle(cmdedit, &KestaButton::Click, &frm_template::cmdedit_Click);
    handle(cmddelete, &KestaButton::Click, &frm_template::cmddelete_Click);
    handle(cmdcancel, &KestaButton::Click, &frm_template::cmdcancel_Click);
    handle(&db::Changes::instance(), &db::Changes::templatesChanged, &frm_template::templatesChanged);
}

void frm_template::Form_Load()
{
    SelectedIndex = -1;
    RefreshTemplateList();
}

// Returns the window to its empty state: nothing chosen, the editor blank, Edit and Delete
// disabled. It then reads the list and TemplateIds again from storage, in the order storage gives.
void frm_template::RefreshTemplateList()
{
    {
        // Emptying the list chooses nothing.
        const QSignalBlocker quiet(List1);
        List1->clear();
    }
    SelectedIndex = -1;
    txtUnicode->setText(QString());
    cmdedit->setEnabled(false);
    cmddelete->setEnabled(false);

    const std::vector<db::Template> stored = db::templates();
    // Sized two beyond the templates and filled with zeros: with 3 templates it holds 5 ids, the
    // last two 0, so selectedId for index 3 or 4 returns 0.
    TemplateIds.assign(stored.size() + 2, 0);
    // The blocker lasts until the method returns, so adding entries fires no row-change handler.
    const QSignalBlocker quiet(List1);
    for (std::size_t p = 0; p < stored.size(); ++p) {
        List1->addItem(stored[p].text);
        TemplateIds[p] = stored[p].id;
    }
}

// Rebuilds only when the list differs from storage in count or, entry by entry, in id or text;
// otherwise it returns and leaves the choice, the scroll position and the editor as they are.
void frm_template::templatesChanged()
{
    if (isUnloaded())
        return;
    const std::vector<db::Template> stored = db::templates();
    bool same = std::size_t(List1->count()) == stored.size();
    for (std::size_t p = 0; same && p < stored.size(); ++p)
        same = TemplateIds[p] == stored[p].id && List1->item(int(p))->text() == stored[p].text;
    if (same)
        return;

    // Captured before clearing: the chosen id, the highlighted entry's id and the scroll position.
    // The first two are found again by id after the rebuild, where entries may have moved.
    const qint32 chosenId = selectedId();
    const int highlighted = lastSelected(List1);
    const qint32 highlightedId = highlighted >= 0 ? TemplateIds[std::size_t(highlighted)] : 0;
    const int scrolled = List1->verticalScrollBar()->value();
    const QSignalBlocker quiet(List1);
    List1->clear();
    TemplateIds.assign(stored.size() + 2, 0);
    SelectedIndex = -1;
    for (std::size_t p = 0; p < stored.size(); ++p) {
        List1->addItem(stored[p].text);
        TemplateIds[p] = stored[p].id;
        // Matching by id rather than by row keeps the highlight on the same template, for example
        // one that moved from row 2 to row 3 because a new template is listed ahead of it.
        if (stored[p].id == highlightedId)
            List1->setCurrentRow(int(p));
        if (stored[p].id == chosenId)
            SelectedIndex = qint32(p);
    }
    List1->verticalScrollBar()->setValue(scrolled);
    // The chosen template was deleted: nothing is chosen, and the editor keeps its text.
    if (chosenId != 0 && SelectedIndex == -1) {
        cmdedit->setEnabled(false);
        cmddelete->setEnabled(false);
    }
}

// The bounds check makes -1, and any index past TemplateIds, give 0, which templatesChanged reads
// as nothing chosen.
qint32 frm_template::selectedId() const
{
    if (SelectedIndex < 0 || std::size_t(SelectedIndex) >= TemplateIds.size())
        return 0;
    return TemplateIds[std::size_t(SelectedIndex)];
}

void frm_template::List1_Click()
{
    labTo->setText(QString());
    cmdedit->setEnabled(true);
    cmddelete->setEnabled(true);
    // A negative result leaves SelectedIndex and the editor unchanged.
    const int chosen = lastSelected(List1);
    if (chosen < 0)
        return;
    SelectedIndex = chosen;
    txtUnicode->setText(List1->item(chosen)->text());
    // The lookup is by id, so a template deleted elsewhere in the meantime shows no date line.
    if (const std::optional<db::Template> shown = db::templateById(selectedId()))
        labTo->setText(QStringLiteral("Date of Creation: ") + shown->date.toString(QStringLiteral("dd/MM/yy")));
}

bool frm_template::textIsNew(const QString& refusal)
{
    // The duplicate check runs on the trimmed text, while the callers store the editor's text as
    // typed.
    const QString text = frmMain::trimBlanks(txtUnicode->Text());
    if (text.isEmpty()) {
        MsgBox(QStringLiteral("Please enter message"), MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    if (db::templateExists(text)) {
        MsgBox(refusal, MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    return true;
}

void frm_template::cmdnew_Click()
{
    if (!textIsNew(QStringLiteral("Template already exist. Nothing to save")))
        return;
    db::addTemplate(txtUnicode->Text(), platform::today());
    MsgBox(QStringLiteral("Template Saved Succesfully."), MsgButtons::OK, MsgIcon::Information);
    RefreshTemplateList();
}

void frm_template::cmdedit_Click()
{
    // The chosen template's own text counts as stored too: an unchanged edit is refused.
    if (!textIsNew(QStringLiteral("Template already exist. Nothing to edit")))
        return;
    // Checked after textIsNew, so a blank or already stored text is reported even when nothing is
    // chosen.
    if (SelectedIndex == -1)
        return;
    if (!db::templateById(selectedId())) {
        // Deleted meanwhile by another program on the same database: nothing was edited.
        MsgBox(QStringLiteral("This template is no longer stored; nothing was edited."), MsgButtons::OK,
               MsgIcon::Critical);
        RefreshTemplateList();
        return;
    }
    // RefreshTemplateList afterwards clears the choice and the editor, so a second edit needs a
    // new choice.
    db::updateTemplate(selectedId(), txtUnicode->Text());
    MsgBox(QStringLiteral("Template Edited Successfully."), MsgButtons::OK, MsgIcon::Information);
    RefreshTemplateList();
}

void frm_template::cmddelete_Click()
{
    if (SelectedIndex == -1)
        return;
    // Deletes without asking for confirmation.
    db::deleteTemplate(selectedId());
    MsgBox(QStringLiteral("Template Deleted"));
    RefreshTemplateList();
}

void frm_template::cmdcancel_Click()
{
    // Clears the choice and the editor but not the list's own selection; a click on the
    // highlighted entry chooses it again.
    SelectedIndex = -1;
    txtUnicode->setText(QString());
    cmdedit->setEnabled(false);
    cmddelete->setEnabled(false);
}
