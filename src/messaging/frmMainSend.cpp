// The send window's sending: one message to a typed number, a batch to the
// ticked members of a range of a group, and the resend of the numbers a batch
// failed to reach. Both batches run inside their click handlers; window events
// run between messages and while the library waits, so the progress window's
// Pause and Close act and the windows repaint during a long batch. A batch's
// record of each message is written while the phone works on the next one.

#include "messaging/frmMain.h"

#include "forms/Forms.h"
#include "app/Module1.h"
#include "controls/button/KestaButton.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/Transaction.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmSMSSend.h"
#include "phone/SmsLibrary.h"
#include "platform/Dialogs.h"
#include "platform/NumericText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QAbstractEventDispatcher>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using platform::MsgAnswer;
using platform::MsgBox;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

const QString kTitle = platform::defaultTitle();
// The number of a failed-list item whose text says more than its number.
constexpr int kNumberRole = Qt::UserRole;

// One send or resend at a time. Events run while one does: the scheduler, or a
// click on a send window that the progress window's closing enabled again,
// must not start a second batch inside the first.
bool sendRunning = false;

class RunningSend {
public:
    explicit RunningSend(frmMain& w) : w_(w) { sendRunning = true; }
    ~RunningSend()
    {
        sendRunning = false;
        w_.sendEnded();
    }
    RunningSend(const RunningSend&) = delete;
    RunningSend& operator=(const RunningSend&) = delete;

private:
    frmMain& w_;
};

// The value of text that reads as a number; nullopt when it does not.
std::optional<double> numberIn(const QString& text)
{
    const std::optional<double> v = platform::NumericValue(text);
    if (!v || std::isnan(*v))
        return std::nullopt;
    return v;
}

QString progressLine(qint32 m, qint32 n, qint32 s, qint32 f)
{
    return QStringLiteral("Sending %1 of Total: %2 Messages (Sent= %3 Failed=%4 )")
        .arg(m)
        .arg(n)
        .arg(s)
        .arg(f);
}

// What became of one message.
struct Result {
    enum Kind { Sent, Failed, MaybeSent };
    Kind kind = Failed;
    int error = 0;
    QString why;  // MaybeSent: the library's own words
    bool sent() const { return kind == Sent; }
};

// A number a batch did not send. Its record lists it with the failures; when
// the phone took the message and never answered, `mayHaveBeenSent` says so.
struct NotSent {
    QString number;
    QString mayHaveBeenSent;
};

NotSent notSent(const QString& number, const Result& result)
{
    return NotSent{number, result.kind == Result::MaybeSent ? result.why : QString()};
}

// One message's outcome as its batch's record takes it.
struct Taken {
    Result result;
    QString number;  // as sent
    QString name;    // the recipient's, where the batch knows it
};

// The sms_counter row of one batch: added by its first message, then kept up
// to date. The row is found again by its own id, so a row added or removed
// meanwhile by another window never takes the counts of this batch.
//
// Every write waits for the disk, so an outcome is kept in memory until the
// phone works on the next message and written then (see BatchRun);
// whatever waits is written before the batch waits for the operator or ends.
class BatchRecord {
public:
    BatchRecord(QString msg, QString grp) : msg_(std::move(msg)), grp_(std::move(grp)) {}
    // However the batch ends, what waits is written, and its failed numbers go
    // into the record's text. When that cannot be done now they stay exact
    // beside the record, and the next start of the program joins them.
    ~BatchRecord()
    {
        try {
            write();
        } catch (const db::Error&) {
        }
        try {
            if (id_)
                db::joinBatchFailures(*id_);
        } catch (const db::Error&) {
        }
    }
    BatchRecord(const BatchRecord&) = delete;
    BatchRecord& operator=(const BatchRecord&) = delete;

    void take(Taken outcome)
    {
        // Kept first: a failure that cannot be recorded is still offered for resending.
        if (!outcome.result.sent())
            failed_ << notSent(outcome.number, outcome.result);
        if (!firstDay_)
            firstDay_ = QDate::currentDate();
        waiting_ << std::move(outcome);
    }

    // Writes every outcome waiting, in one transaction. Throws db::Error, and
    // they wait on then.
    void write()
    {
        if (waiting_.isEmpty())
            return;
        db::Transaction change;
        std::optional<qint32> id = id_;
        for (const Taken& t : waiting_) {
            const bool sent = t.result.sent();
            if (!id) {
                if (const std::optional<db::Reset> reset = db::newestReset())
                    resetId_ = reset->id;
                db::NewBatch row;
                row.date = *firstDay_;
                row.counter = sent ? 1 : 0;
                row.msg = msg_;
                row.grp = grp_;
                if (!sent)
                    row.notSent = t.number;
                row.smsResetId = resetId_;
                id = db::addBatch(row);
            } else if (sent) {
                db::countBatchSuccess(*id);
            } else {
                db::addBatchFailure(*id, t.number);
            }
            if (t.result.kind == Result::MaybeSent)
                db::addBatchMaybeSent(*id, t.number);
        }
        change.commit();
        id_ = id;
        waiting_.clear();
    }

    // Outcomes that cannot be written: the operator is told of them, and they
    // are never written later.
    QList<Taken> giveUp() { return std::exchange(waiting_, {}); }

    // The numbers that failed, in sending order: what the record holds, at hand
    // even when it cannot be read back.
    const QList<NotSent>& failed() const { return failed_; }

private:
    QString msg_;
    QString grp_;
    QList<NotSent> failed_;
    QList<Taken> waiting_;
    std::optional<QDate> firstDay_;
    std::optional<qint32> id_;
    std::optional<qint32> resetId_;
};

void applyMessageSettings(frmMain& w)
{
    SmsLibrary& lib = *w.objsms;
    lib.setConcatenate(frmMain::value(w.chkConcatenate) == 1);
    lib.setDataCoding(7);
    // "1" with "Day" gives "1Da".
    lib.setValidityPeriod(w.txtValidityPeriod->text() + w.cboValidity->currentText().left(2));
}

// What the library says of the message it was just given.
Result outcome(const SmsLibrary& lib)
{
    Result r;
    r.error = lib.LastError();
    if (r.error == 0) {
        r.kind = Result::Sent;
        return r;
    }
    if (lib.mayHaveBeenSent(r.error)) {
        r.kind = Result::MaybeSent;
        r.why = lib.LastErrorText();
    }
    return r;
}

// What a message that may have gone out reads as after its number: that first,
// however narrow the list, then why, in the library's words.
const QString kMayHaveBeenSent = QStringLiteral(" - may have been sent: ");

QString possiblySent(const QString& to, const QString& why)
{
    return QStringLiteral("Possibly Sent to ") + to + kMayHaveBeenSent + why;
}

// A number not sent as the failed frame lists it, ticked for resending unless
// it reads as a number below 10. One that may have been sent says so and is
// left unticked: it is sent again only if the operator ticks it.
QListWidgetItem* failedItem(const NotSent& entry)
{
    const bool unknown = !entry.mayHaveBeenSent.isEmpty();
    auto* item = new QListWidgetItem(unknown ? entry.number + kMayHaveBeenSent + entry.mayHaveBeenSent : entry.number);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    if (unknown) {
        item->setData(kNumberRole, entry.number);
        item->setToolTip(entry.mayHaveBeenSent);
        item->setCheckState(Qt::Unchecked);
    } else {
        const std::optional<double> value = numberIn(entry.number);
        item->setCheckState(value && *value < 10 ? Qt::Unchecked : Qt::Checked);
    }
    return item;
}

// The number a failed-list item stands for.
QString failedNumber(const QListWidgetItem* item)
{
    const QVariant own = item->data(kNumberRole);
    return own.isValid() ? own.toString() : frmMain::trimBlanks(item->text());
}

// The failed frame lists `items` (made for it), shown when there are any, else hidden.
void showFailedList(frmMain& w, const QList<QListWidgetItem*>& items)
{
    w.List3->clear();
    w.List3->setUpdatesEnabled(false);
    for (QListWidgetItem* item : items)
        w.List3->addItem(item);
    w.List3->setUpdatesEnabled(true);
    const bool hadFocus = w.Frame1->isAncestorOf(w.focusWidget());
    w.Frame1->setVisible(!items.isEmpty());
    // Closed with the focus in it ("Re-send" sent every number): it goes to "Send SMS".
    if (hadFocus && w.Frame1->isHidden())
        w.cmdSendMsg->setFocus();
}

// The failed frame after a batch: the numbers it did not send.
void showFailures(frmMain& w, const QList<NotSent>& notSent)
{
    QList<QListWidgetItem*> items;
    for (const NotSent& entry : notSent)
        items << failedItem(entry);
    showFailedList(w, items);
}

// The failed frame after a resend, whose outcomes are given by row: a number
// sent leaves it, one that failed again is listed as that failure, and every
// other one (unticked, or not reached) stays as the operator left it.
void keepUnresolved(frmMain& w, const std::vector<std::optional<Result>>& outcomes)
{
    QList<QListWidgetItem*> items;
    for (int i = 0; i < w.List3->count(); ++i) {
        const QListWidgetItem* item = w.List3->item(i);
        const std::optional<Result> result =
            std::size_t(i) < outcomes.size() ? outcomes[std::size_t(i)] : std::nullopt;
        if (!result)
            items << item->clone();
        else if (!result->sent())
            items << failedItem(notSent(failedNumber(item), *result));
    }
    showFailedList(w, items);
}

// "Total Sent SMS:" read again: the sum of the current period.
void showPeriodSum(frmMain& w)
{
    const std::optional<db::Reset> reset = db::newestReset();
    if (!reset)
        return;
    const std::optional<qint64> sum = db::periodSum(reset->id);
    w.Label2->setText(sum ? QString::number(*sum) : QStringLiteral("No Message Send"));
}

// Both batches start alike: the progress window in front, the send window
// disabled. `what` the batch does heads the progress window.
void startBatch(frmMain& w, frmSMSSend& progress, const QString& what)
{
    progress.activateWindow();
    progress.batchStarted(what);
    w.setEnabled(false);
    progress.Label10->clear();
    progress.Frame1->show();
    progress.List3->clear();
    progress.Label8->setText(w.txtUnicode->Text());
}

// What a batch shows in the progress window, and the window events it lets
// run between messages. Events run at most every few milliseconds: a phone
// library that waits for its phone runs them itself, and what a message
// changed is then painted during the next message's wait rather than before
// it is sent; when the phone answers at once, repainting after every message
// would cost more than the message itself. Bringing the newest line into view
// and moving the selection lay the whole list out again, so they follow the
// lines a few times a second, while events run, and when the batch ends.
class BatchView {
public:
    explicit BatchView(frmSMSSend& progress) : progress_(progress)
    {
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            awake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { since_.start(); });
        reveal_.setSingleShot(true);
        reveal_.setInterval(kRevealMs);
        QObject::connect(&reveal_, &QTimer::timeout, [this] { showLatest(); });
    }
    ~BatchView()
    {
        QObject::disconnect(awake_);
        showLatest();
    }
    BatchView(const BatchView&) = delete;
    BatchView& operator=(const BatchView&) = delete;

    frmSMSSend& progress() { return progress_; }

    void addResult(const Result& result, const QString& item, qint32 successes)
    {
        switch (result.kind) {
        case Result::Sent:
            progress_.List3->addItem(QStringLiteral("Successfully Sent to ") + item);
            // After failures this is an earlier line, not the success just added.
            selected_ = successes - 1;
            break;
        case Result::Failed:
            progress_.List3->addItem(QStringLiteral("Not Sent to... ") + item);
            break;
        case Result::MaybeSent: {
            auto* line = new QListWidgetItem(possiblySent(item, result.why));
            line->setToolTip(result.why);
            progress_.List3->addItem(line);
            break;
        }
        }
        if (!reveal_.isActive())
            reveal_.start();
    }

    // The bar's own setValue repaints at once; its change waits for the next
    // repaint like every other.
    void setProgress(qint32 done)
    {
        QProgressBar* bar = progress_.ProgressBar1;
        bar->setUpdatesEnabled(false);
        bar->setValue(done);
        bar->setUpdatesEnabled(true);
    }

    // `now`: whatever time has passed since events last ran.
    void runEvents(bool now = false)
    {
        if (!now && since_.isValid() && since_.elapsed() < kIntervalMs)
            return;
        if (now)
            showLatest();
        QCoreApplication::processEvents();
        since_.start();
    }

private:
    // The newest line in view, and the selection where the sends put it.
    void showLatest()
    {
        reveal_.stop();
        QListWidget* list = progress_.List3;
        if (selected_ >= 0)
            list->setCurrentRow(selected_);
        selected_ = -1;
        list->scrollToBottom();
    }

    static constexpr qint64 kIntervalMs = 20;
    static constexpr int kRevealMs = 100;
    frmSMSSend& progress_;
    qint32 selected_ = -1;
    QElapsedTimer since_;
    QMetaObject::Connection awake_;
    QTimer reveal_;
};

// A group send or resend under way: it sends the messages, and the outcome of
// each is written while the phone works on the next one, in the library's idle
// task. A record that cannot be written there is tried once more after the
// phone's answer; when it still cannot be written (or cannot be written
// elsewhere), the batch stops, the operator is told which outcomes are not
// recorded, and both windows come back with every number not sent offered for
// resending.
class BatchRun {
public:
    // Lists in the send window what the batch did not send, given its
    // failures; `withUnreached`: the numbers it has not come to as well.
    using ListNotSent = std::function<void(const QList<NotSent>& failed, bool withUnreached)>;

    // `closeStops`: the progress window's Close ends the batch (a group send; a resend goes on).
    BatchRun(frmMain& w, frmSMSSend& progress, QString msg, QString grp, ListNotSent listNotSent, bool closeStops)
        : closeStops_(closeStops),
          w_(w),
          lib_(*w.objsms),
          progress_(progress),
          record_(std::move(msg), std::move(grp)),
          listNotSent_(std::move(listNotSent)),
          view_(progress),
          goAhead_(lib_, [this] { return !stopAsked(); })
    {
        lib_.setIdleTask([this] { return writeWhileSending(); });
    }
    ~BatchRun() { lib_.setIdleTask({}); }
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    BatchView& view() { return view_; }
    const QList<NotSent>& failed() const { return record_.failed(); }

    // Sends one message to the number in txtPhoneNo by the chosen message
    // type: `text` as a Unicode message, `plainText` as a 7/8-bit message or
    // WAP push. nullopt when the batch ends here: a WAP push that does not
    // fit, or a record that cannot be written (the operator has been told).
    std::optional<Result> send(const QString& text, const QString& plainText)
    {
        const bool report = frmMain::value(w_.chkDeliveryReport) == 1;
        const bool alert = frmMain::value(w_.chkAlert) == 1;
        idleRan_ = false;
        idleError_.reset();
        if (w_.optWapPush->isChecked()) {
            lib_.setWapPushCreated(frmMain::value(w_.chkCreatedOn) == 1);
            lib_.setWapPushAction(w_.cboAction->currentIndex());
            // "1" with "Week" gives "1W".
            if (frmMain::value(w_.chkExpiryTime) == 1)
                lib_.setWapPushExpiry(w_.txtExpiryTime->text().trimmed() +
                                      w_.cboExpiryTime->currentText().left(1));
            lib_.PrepareWapPush(w_.txtPhoneNo->text(), plainText, w_.txtWapPushUrl->text(), report, false);
            if (lib_.WapPushFits() == 0) {
                if (recordAll())
                    MsgBox(QStringLiteral(
                               "Can not send the message since Wap Push message exceeds permissible length."),
                           MsgButtons::OK, MsgIcon::Information, kTitle);
                return std::nullopt;
            }
            lib_.SendWapPush();
        } else {
            lib_.SendSms(w_.optUnicode->isChecked() ? text : plainText, w_.txtPhoneNo->text(), report, alert);
        }
        if (idleFailure_)
            std::rethrow_exception(std::exchange(idleFailure_, nullptr));
        const Result result = outcome(lib_);
        if (SmsLibrary::withheld(result.error)) {
            // Held back before the phone had it: nothing more goes out unrecorded.
            if (idleError_) {
                stopUnrecorded(*idleError_);
                return std::nullopt;
            }
            // Or the batch was stopped while the interval ran: the message was
            // never sent, so the batch ends as it does before its next recipient.
            if (stopAsked()) {
                recordAll();
                return std::nullopt;
            }
        }
        return result;
    }

    // Takes in the outcome of the message just sent, to be written while the
    // phone works on the next. False when the batch ends here.
    bool record(const Result& result, const QString& number, const QString& name)
    {
        const bool retry = idleError_.has_value();
        try {
            if (retry) {
                // The phone has answered meanwhile: once more, this message's outcome with it.
                record_.take({result, number, name});
                record_.write();
                return true;
            }
            // The call failed before the phone had the message, so the task
            // did not run: what waits is written now.
            if (!idleRan_)
                record_.write();
        } catch (const db::Error& error) {
            if (!retry)
                record_.take({result, number, name});
            stopUnrecorded(error);
            return false;
        }
        record_.take({result, number, name});
        return true;
    }

    // Writes what waits, before the batch waits for the operator or ends.
    // False when it cannot be written: the batch stops.
    bool recordAll()
    {
        try {
            record_.write();
            return true;
        } catch (const db::Error& error) {
            stopUnrecorded(error);
            return false;
        }
    }

    // The send window's unloading or the program's end, and for a group send
    // the progress window's Close: no more messages.
    bool stopAsked() const
    {
        return (closeStops_ && Module1::StopSending != 0) || w_.isUnloaded() || Forms::ending();
    }

    // The batch ends before its end-of-batch steps (stopped, a WAP push too
    // long, an error), however far it got: the send window, while open, lists
    // its failures and the new total, and the progress window, while open,
    // says it stopped and can be closed.
    void endEarly()
    {
        if (!listed_ && !w_.isUnloaded()) {
            try {
                record_.write();
            } catch (const db::Error&) {
                // They wait on and are written once the batch is over (see BatchRecord).
            }
            listNotSent_(record_.failed(), false);
            showTotalIfReadable();
        }
        progress_.batchEnded(false);
    }

private:
    // The idle task: nothing may be thrown into the library.
    bool writeWhileSending() noexcept
    {
        idleRan_ = true;
        try {
            record_.write();
            return true;
        } catch (const db::Error& error) {
            idleError_ = error;
        } catch (...) {
            idleFailure_ = std::current_exception();
        }
        return false;
    }

    // "Total Sent SMS:" read again, unless the database cannot be read now: it
    // then keeps the value read last.
    void showTotalIfReadable()
    {
        try {
            showPeriodSum(w_);
        } catch (const db::Error&) {
        }
    }

    void stopUnrecorded(const db::Error& error)
    {
        const QList<Taken> unrecorded = record_.giveUp();
        listed_ = true;
        progress_.batchEnded(false);
        w_.backFromBatch();
        // Sending the numbers not reached was not the operator's choice: they are offered too.
        const bool offered = !w_.isUnloaded() && !Forms::ending();
        if (offered) {
            listNotSent_(record_.failed(), true);
            showTotalIfReadable();
        }
        QStringList what;
        for (const Taken& t : unrecorded) {
            const QString who = t.name.isEmpty() ? t.number : QStringLiteral("%1 (%2)").arg(t.number, t.name);
            switch (t.result.kind) {
            case Result::Sent:
                what << QStringLiteral("The message to %1 was sent, but it could not be recorded.").arg(who);
                break;
            case Result::MaybeSent:
                what << QStringLiteral("The message to %1 may have been sent, and that could not be recorded.")
                            .arg(who);
                break;
            case Result::Failed:
                what << QStringLiteral("Sending to %1 failed, and that could not be recorded.").arg(who);
                break;
            }
        }
        const QString after =
            offered ? QStringLiteral("Sending has stopped. The numbers not sent are listed for resending.")
            : Forms::ending()
                ? QStringLiteral("Sending has stopped, and KestaSMS is closing: the numbers not sent are not "
                                 "listed for resending.")
                : QStringLiteral("Sending has stopped. The send window was closed: the numbers not sent are not "
                                 "listed for resending.");
        MsgBox(what.join(QLatin1Char('\n')) + QStringLiteral("\n\nError %1: %2\n\n")
                                                  .arg(error.number())
                                                  .arg(error.description()) +
                   after,
               MsgButtons::OK, MsgIcon::Critical, kTitle);
    }

    bool closeStops_;
    frmMain& w_;
    SmsLibrary& lib_;
    frmSMSSend& progress_;
    BatchRecord record_;
    ListNotSent listNotSent_;
    // The send window lists what the batch did not send already.
    bool listed_ = false;
    BatchView view_;
    // The phone is asked only while the batch is wanted.
    SmsLibrary::GoAheadScope goAhead_;
    // What the idle task of the running send call did.
    bool idleRan_ = false;
    std::optional<db::Error> idleError_;
    std::exception_ptr idleFailure_;
};

// Lets window events run, then honours Close (or the send window's unloading)
// and Pause. False: the batch ends here. What the record holds waiting is
// written before the batch stops or asks.
bool mayGoOn(BatchRun& batch)
{
    BatchView& view = batch.view();
    for (;;) {
        view.runEvents();
        if (batch.stopAsked()) {
            batch.recordAll();
            return false;
        }
        if (Module1::SendingRunning != 0)
            return true;
        if (!batch.recordAll())
            return false;
        if (MsgBox(QStringLiteral("Message Seneding is paused. Do you want to resume ?"), MsgButtons::YesNo,
                   MsgIcon::None) == MsgAnswer::Yes) {
            Module1::SendingRunning = 1;
            view.progress().ProgressBar2->hide();
            view.progress().CommandButton1->setCaption(QStringLiteral("Pause"));
        } else {
            view.progress().runPauseIndicator();
        }
    }
}

void sendInstant(frmMain& w)
{
    const QString typed = w.txtimno->text();
    const QString number = frmMain::trimBlanks(typed);
    if (!platform::IsNumeric(number) || number.length() <= 9) {
        MsgBox(QStringLiteral("Please enter valid mobile no to send Instant SMS"), MsgButtons::OK,
               MsgIcon::Critical);
        return;
    }
    SmsLibrary& lib = *w.objsms;
    lib.setBaudRate(9600);
    lib.setFlowControl(0);
    lib.setDataCoding(7);
    lib.setConcatenate(true);
    // Held back while it waits for the interval or an earlier answer, once the window closes or the program ends.
    w.asking([&] {
        lib.SendSms(w.txtUnicode->Text(), typed, frmMain::value(w.chkDeliveryReport) == 1,
                    frmMain::value(w.chkAlert) == 1);
    });
    QString why;
    if (!Module1::ShutdownMode.isEmpty() && !Module1::RunShutdownCommand(Module1::ShutdownMode, &why))
        MsgBox(why, MsgButtons::OK, MsgIcon::Critical, kTitle);
    // Exit came while the phone was asked: the program ends without a box to answer.
    if (Forms::ending())
        return;
    const Result sent = outcome(lib);
    if (sent.sent())
        MsgBox(QStringLiteral("Massege Sent to ") + typed, MsgButtons::OK, MsgIcon::Information);
    else if (sent.kind == Result::MaybeSent)
        MsgBox(possiblySent(typed, sent.why), MsgButtons::OK, MsgIcon::Information);
    else
        MsgBox(QStringLiteral("Sendig Failed to ") + typed, MsgButtons::OK, MsgIcon::Information);
}

// The ticked members whose positions lie in the From/To range, clamped to the
// member list; a fractional bound keeps the whole positions inside it.
void collectRecipients(frmMain& w, double from, double to)
{
    w.Recipients.clear();
    const qsizetype members = std::min<qsizetype>(w.List2->count(), qsizetype(w.GroupMembers.size()));
    const double first = std::max(1.0, std::ceil(from));
    const double last = std::min(double(members), std::floor(to));
    if (first > last)
        return;
    for (qsizetype i = qsizetype(first) - 1; i < qsizetype(last); ++i) {
        if (w.List2->item(int(i))->checkState() == Qt::Checked)
            w.Recipients.push_back(w.GroupMembers[std::size_t(i)]);
    }
}

void sendToGroup(frmMain& w)
{
    // The phonebook changed while the phone was reached: the range and ticks apply to what is stored now.
    w.readHeldBackChange();
    frmSMSSend& progress = Forms::show<frmSMSSend>();
    Form::BusyScope keepProgress(&progress);
    const QString group = w.Combo1->currentText();
    startBatch(w, progress, QStringLiteral("Sending Messages to ") + group + QStringLiteral(" Group"));
    w.List3->clear();
    w.Label8->setText(w.txtUnicode->Text());

    const std::optional<double> from = numberIn(w.frm_txt->text());
    const std::optional<double> to = numberIn(w.to_txt->text());
    if (!from || !to || *from == 0 || *to == 0) {
        MsgBox(QStringLiteral("To & From value is not correct"), MsgButtons::OK, MsgIcon::Information,
               kTitle);
        return progress.batchEnded(false);
    }
    if (*to < *from) {
        MsgBox(QStringLiteral("FROM value can not be bigger than To value"), MsgButtons::OK,
               MsgIcon::Information, kTitle);
        return progress.batchEnded(false);
    }
    collectRecipients(w, *from, *to);
    const qint32 n = qint32(w.Recipients.size());
    if (n == 0) {
        MsgBox(QStringLiteral("No member is ticked in the range From %1 To %2. Nothing was sent.")
                   .arg(w.frm_txt->text().trimmed(), w.to_txt->text().trimmed()),
               MsgButtons::OK, MsgIcon::Information, kTitle);
        return progress.batchEnded(false);
    }
    progress.ProgressBar1->setMaximum(n);
    progress.ProgressBar1->setValue(0);

    const QString unicodeText = w.txtUnicode->Text();
    const QString plainText = w.txtMessage->Text();
    qint32 next = 0;  // the first recipient not sent yet
    const auto listNotSent = [&w, &next, n](const QList<NotSent>& failed, bool withUnreached) {
        QList<NotSent> numbers = failed;
        for (qint32 j = next; withUnreached && j < n; ++j)
            numbers << NotSent{frmMain::trimBlanks(w.Recipients[std::size_t(j)].mobile), {}};
        showFailures(w, numbers);
    };
    BatchRun batch(w, progress, unicodeText, group, listNotSent, true);
    BatchView& view = batch.view();
    qint32 s = 0;
    qint32 f = 0;
    qint32 p = 0;
    // From the first send call on, an error ends the batch at once and silently.
    bool sending = false;
    try {
        for (qint32 k = 1; k <= n; ++k) {
            if (!mayGoOn(batch))
                return batch.endEarly();
            const MemberRecord recipient = w.Recipients[std::size_t(k - 1)];
            w.txtPhoneNo->setText(frmMain::trimBlanks(recipient.mobile));
            progress.labTo->setText(QStringLiteral("Sending Message to : ") + recipient.name);
            progress.Label10->setText(progressLine(p + 1, n, s, f));
            applyMessageSettings(w);
            sending = true;
            const std::optional<Result> sent = batch.send(unicodeText, plainText);
            if (!sent)
                return batch.endEarly();
            next = k;
            if (sent->sent()) {
                ++s;
                w.Label1->setText(QStringLiteral("%1 / %2").arg(s).arg(n));
            } else {
                ++f;
            }
            view.addResult(
                *sent, recipient.mobile + QStringLiteral(" ( ") + recipient.name + QStringLiteral(" )"), s);
            ++p;
            view.setProgress(p);
            progress.Label10->setText(progressLine(p, n, s, f));
            if (!batch.record(*sent, w.txtPhoneNo->text(), recipient.name))
                return batch.endEarly();
        }
        if (!batch.recordAll())
            return batch.endEarly();
        // Close during the last message stops nothing more: the batch has ended,
        // and only the log-off or shut-down is left out.
        view.runEvents(true);
        if (w.isUnloaded())
            return batch.endEarly();
        const bool stopped = Module1::StopSending != 0;

        progress.showEndOfBatch(f > 0);
        // A command that cannot be started still lets the batch end: the
        // windows come back and the failures are listed before the operator is told why.
        QString noShutdown;
        if (!stopped && Module1::ShutdownMode.length() == 1)
            Module1::RunShutdownCommand(Module1::ShutdownMode, &noShutdown);
        progress.batchEnded(true);
        w.backFromBatch();
        showFailures(w, batch.failed());
        showPeriodSum(w);
        if (!noShutdown.isEmpty())
            MsgBox(noShutdown, MsgButtons::OK, MsgIcon::Critical, kTitle);
    } catch (const std::exception&) {
        if (!sending)
            throw;
        batch.endEarly();
    }
}

// A send asked for while the last batch still waits for the phone's answer
// to its message (its progress window closed meanwhile).
void stillEnding(const QString& button)
{
    MsgBox(QStringLiteral("The last batch is still ending: it stops once the phone has answered for the message "
                          "it is sending. Press \"%1\" again then.")
               .arg(button),
           MsgButtons::OK, MsgIcon::Information, kTitle);
}

}  // namespace

bool frmMain::sending()
{
    return sendRunning;
}

void frmMain::backFromBatch()
{
    const bool wasDisabled = !isEnabled();
    setEnabled(true);
    // An operator who has used the window meanwhile keeps his place.
    if (wasDisabled && batchButton_)
        batchButton_->setFocus();
}

void frmMain::cmdSendMsg_Click()
{
    if (sendRunning)
        return stillEnding(cmdSendMsg->Caption());
    if (Forms::ending())
        return;
    RunningSend running(*this);
    BusyScope busy(this);
    batchButton_ = cmdSendMsg;

    Module1::StopSending = 0;
    const std::optional<bool> group = sendStartChecks();
    if (!group)
        return;
    if (*group)
        sendToGroup(*this);
    else
        sendInstant(*this);
}

void frmMain::Command3_Click()
{
    if (sendRunning)
        return stillEnding(Command3->Caption());
    if (Forms::ending())
        return;
    // Only the ticked numbers are resent; the others wait in the list.
    qint32 n = 0;
    for (int i = 0; i < List3->count(); ++i)
        n += List3->item(i)->checkState() == Qt::Checked ? 1 : 0;
    if (n == 0) {
        MsgBox(QStringLiteral("No number is ticked in the list. Nothing was sent."), MsgButtons::OK,
               MsgIcon::Information, kTitle);
        return;
    }
    RunningSend running(*this);
    BusyScope busy(this);
    batchButton_ = Command3;

    frmSMSSend& progress = Forms::show<frmSMSSend>();
    BusyScope keepProgress(&progress);
    startBatch(*this, progress, QStringLiteral("Resending Failed Messages to ") + Combo1->currentText() +
                                    QStringLiteral(" Group"));
    Label8->setText(txtUnicode->Text());
    progress.ProgressBar1->setMaximum(n);
    progress.ProgressBar1->setValue(0);

    // What is resent is the text the editor holds now, which may have been edited since the batch.
    const QString text = Label8->text();
    // The outcome of each number sent, by its row in the list.
    std::vector<std::optional<Result>> outcomes(std::size_t(List3->count()));
    BatchRun batch(*this, progress, text, Combo1->currentText(),
                   [this, &outcomes](const QList<NotSent>&, bool) { keepUnresolved(*this, outcomes); }, false);
    BatchView& view = batch.view();
    qint32 s = 0;
    qint32 f = 0;
    qint32 p = 0;
    bool sending = false;
    // Some message failed for want of a connected phone: the operator is told how to connect it.
    bool noPhone = false;
    try {
        for (qint32 i = 0; i < qint32(outcomes.size()) && i < List3->count(); ++i) {
            view.runEvents();
            if (batch.stopAsked()) {
                batch.recordAll();
                return batch.endEarly();
            }
            const QListWidgetItem* item = List3->item(i);
            if (item->checkState() != Qt::Checked)
                continue;
            const QString number = failedNumber(item);
            txtPhoneNo->setText(number);
            progress.labTo->setText(QStringLiteral("Sending Message to : ") +
                                    (item->data(kNumberRole).isValid() ? number : item->text()));
            applyMessageSettings(*this);
            sending = true;
            const std::optional<Result> sent = batch.send(text, text);
            if (!sent)
                return batch.endEarly();
            outcomes[std::size_t(i)] = *sent;
            if (sent->sent()) {
                ++s;
                Label1->setText(QStringLiteral("%1 / %2").arg(s).arg(n));
            } else {
                ++f;
                noPhone = noPhone || (sent->kind == Result::Failed && SmsLibrary::notConnected(sent->error));
            }
            progress.Label10->setText(progressLine(p + 1, n, s, f));
            view.addResult(*sent, number, s);
            ++p;
            view.setProgress(p);
            if (!batch.record(*sent, number, QString()))
                return batch.endEarly();
        }
        if (!batch.recordAll())
            return batch.endEarly();
        view.runEvents(true);
        if (isUnloaded() || Forms::ending())
            return batch.endEarly();

        // Failures are not reported as a success: the box names them.
        if (f == 0)
            MsgBox(QStringLiteral("Message sent successfully."), MsgButtons::OK, MsgIcon::Information,
                   kTitle);
        else
            MsgBox(QStringLiteral("Message sent to %1 of %2 numbers; sending failed to %3.")
                           .arg(s)
                           .arg(p)
                           .arg(f) +
                       (noPhone ? QStringLiteral("\n\nThe phone is not connected: press \"Open\" to connect it, "
                                                 "then \"Re-send\".")
                                : QString()),
                   MsgButtons::OK, MsgIcon::Information, kTitle);
        progress.batchEnded(true);
        backFromBatch();
        keepUnresolved(*this, outcomes);
        showPeriodSum(*this);
    } catch (const std::exception&) {
        if (!sending)
            throw;
        batch.endEarly();
    }
}
