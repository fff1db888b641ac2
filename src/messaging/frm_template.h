#pragma once

#include "forms/Form.h"

#include <vector>

class KestaButton;
class MessageEditor;
class QGroupBox;
class QLabel;
class QListWidget;

// "Add,Edit & View Template": the stored message templates, newest first. Save
// the editor's text as a new template, replace the chosen one's text, or delete it.
class frm_template : public Form {
    Q_OBJECT
public:
    frm_template();

    void Form_Load() override;

    void List1_Click();
    void cmdnew_Click();
    void cmdedit_Click();
    void cmddelete_Click();
    void cmdcancel_Click();

    QGroupBox* Frame1;
    QLabel* Label1;
    QListWidget* List1;
    QLabel* Label2;
    MessageEditor* txtUnicode;
    QLabel* labTo;
    KestaButton* cmdedit;
    KestaButton* cmdnew;
    KestaButton* cmddelete;
    KestaButton* cmdcancel;
    QLabel* Image1;
    QLabel* Image2;

    // Entry p is the id of list entry p; two entries of 0 follow the templates.
    std::vector<qint32> TemplateIds;
    // The chosen entry, -1 for none.
    qint32 SelectedIndex = -1;

private:
    void RefreshTemplateList();
    // Templates saved, edited or deleted elsewhere (the send window saves them
    // too): the list is read again, keeping what the operator chose and typed.
    void templatesChanged();
    // Whether the editor holds a text worth storing: not blank, and not stored
    // already (letter case aside); otherwise says why, `refusal` for a stored one.
    bool textIsNew(const QString& refusal);
    // The id of the chosen template; 0 when none is chosen.
    qint32 selectedId() const;
};
