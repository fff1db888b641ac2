#pragma once

// Every statement the program runs. Values always travel as bound parameters.
// A failing statement throws db::Error; nothing here shows a box.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

// ---- smstable: contacts ----------------------------------------------------

struct Contact {
    qint32 id = 0;
    QString name;
    QString mobile;  // "Mobile number"
    QString group;   // f1
};

enum class ContactOrder { ByName, ByIdDescending, ByGroup };

// Distinct group names in ascending order; names differing only in letter case
// (any alphabet) are one group, and each lookup by group name ignores case too.
QStringList groupList();
std::vector<Contact> contactsOfGroup(const QString& group, ContactOrder order);
std::vector<Contact> allContacts();            // lowest id first
std::vector<Contact> allContactsNewestFirst();  // highest id first
std::optional<Contact> contactById(qint32 id);
std::vector<Contact> contactsExcept(qint32 id);  // ordered by id
// Every contact, lowest id first, handed over one row at a time so that a large
// phonebook is never held whole, and read without copies: only its id and
// number, or the whole contact where `wanted` says so for its id. The texts
// are views that last for the call; a missing one is a null view.
void forEachContactNumber(const std::function<void(qint32 id, QStringView mobile)>& row);
void forEachContact(const std::function<bool(qint32 id)>& wanted,
                    const std::function<void(qint32 id, QStringView name, QStringView mobile, QStringView group)>& row);
// Contacts whose number ends in exactly this (non-empty) text, letter case
// included, lowest id first; a shorter or missing number never does.
std::vector<Contact> contactsWithNumberEnding(const QString& tail);
// The highest id plus 1, or 1 in an empty table. Ids are 32-bit: when the
// highest, 2147483647, is in use, throws db::Error numbered NoIdLeft.
qint32 nextContactId();
void addContact(const Contact& contact);
void updateContact(const Contact& contact);  // by id
int deleteContact(qint32 id);  // 0 when it was no longer there
// All of them or, on an error, none.
void deleteContacts(const std::vector<qint32>& ids);
int deleteGroup(const QString& group);  // contacts deleted
void setContactGroup(qint32 id, const QString& group);

// Adds many new contacts as one change, each under the next id (taken once,
// at the first, and counted on): finish() stores all of them, and a failure
// (the disk full, the ids run out), discard() or leaving the scope without
// finish() stores none, so an import is never left half done. The journal
// holds only the pages the change alters, not the rows it appends, and SQLite
// writes pages beyond its cache to the file as it goes, so a long batch needs
// little room beside the file and little memory. Events may run between two
// contacts: until the batch ends, any other statement on the connection is
// refused (see OpenChange), rather than joining the change.
class ContactBatch {
public:
    ContactBatch();
    ~ContactBatch();
    ContactBatch(const ContactBatch&) = delete;
    ContactBatch& operator=(const ContactBatch&) = delete;

    void add(const QString& name, const QString& mobile, const QString& group);  // throws db::Error
    void finish();  // throws db::Error
    // Ends the change at once, storing none of what was added since the last finish().
    void discard();
    // Contacts stored by finish().
    int stored() const;

private:
    struct Inserts;
    std::unique_ptr<Inserts> rows_;
};

// ---- sms_counter: one record per send batch ----------------------------------

struct Batch {
    qint32 id = 0;
    QDate date;
    qint32 status = 1;
    qint32 counter = 0;
    qint32 frmCounter = 0;
    QString msg;
    QString grp;
    QString notSent = QStringLiteral("-");  // a missing value reads as "-"
    std::optional<qint32> smsResetId;
};

struct NewBatch {
    QDate date;
    qint32 counter = 0;
    QString msg;
    QString grp;
    std::optional<QString> notSent;  // nullopt leaves the column's default "-"
    std::optional<qint32> smsResetId;
};

std::optional<Batch> newestBatch();
qint32 addBatch(const NewBatch& batch);  // returns the new id
void updateBatch(qint32 id, qint32 counter, const QString& notSent);
// Sum of counter over one period; nullopt when the period has no record.
std::optional<qint64> periodSum(qint32 resetId);
// The newest reset's id (0 without any) and the sum over its period.
std::optional<qint64> currentPeriodSum();
std::vector<Batch> batchesOfPeriod(qint32 resetId);            // newest first
std::vector<Batch> batchesBetween(const QDate& from, const QDate& to);  // both included, by id
std::optional<Batch> batchById(qint32 id);
std::vector<Batch> batchesOfGroup(const QString& group);  // newest date first
void deleteBatch(qint32 id);
void deleteBatchesOfPeriod(qint32 resetId);
// One more message of a batch: a success adds 1 to counter; a failure appends
// the number to not_sent ("-" or a missing value is replaced). Each failure is
// stored at once beside the record, where every reader above finds it, and
// the record's own not_sent text is written once, when the batch ends, so a
// long run of failures costs the same for every message.
void countBatchSuccess(qint32 id);
void addBatchFailure(qint32 id, const QString& number);
// A failed number whose message the phone took without an answer: it may have
// been sent. not_sent lists it with the other failures; this marks it, beside
// the record, for as long as the record is kept.
void addBatchMaybeSent(qint32 id, const QString& number);
// The numbers of a record that may have been sent, in sending order.
QStringList batchMaybeSent(qint32 id);
// Writes the failures kept beside a record into its not_sent text.
void joinBatchFailures(qint32 id);
// At opening: gives a file made before numbers were kept beside the records
// the tables that keep them, and joins what a batch cut short (the program
// stopped, the file was locked) left there.
void joinLeftBatchFailures();

// ---- sms_reset: resets of the sent-message counter ---------------------------

struct Reset {
    qint32 id = 0;
    QDate date;
    qint32 counterId = 0;
};

std::optional<Reset> newestReset();
std::vector<Reset> allResets();  // lowest id first
qint32 addReset(const QDate& date, qint32 counterId);
void deleteReset(qint32 id);

// ---- sent_items: message templates -------------------------------------------

struct Template {
    qint32 id = 0;
    QString text;
    QDate date;
};

QStringList templateTexts();           // newest first
std::vector<Template> templates();     // newest first
bool templateExists(const QString& text);  // letter case ignored, any alphabet
std::optional<Template> templateById(qint32 id);
qint32 addTemplate(const QString& text, const QDate& date);
void updateTemplate(qint32 id, const QString& text);
void deleteTemplate(qint32 id);

// ---- settings: the one row ---------------------------------------------------

// Throws when the row is missing.
QString settingsPort();
void setSettingsPort(const QString& port);

}  // namespace db
