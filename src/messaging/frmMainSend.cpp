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

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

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
            failed_ << NotSent{outcome.number,
                               outcome.result.kind == Result::MaybeSent ? outcome.result.why : QString()};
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

// A message that may have gone out reads so, in the library's words.
QString possiblySent(const QString& to, const QString& why)
{
    return QStringLiteral("Possibly Sent to ") + to + QStringLiteral(" - ") + why;
}

// Lists the numbers not sent in the failed frame, each ticked for resending
// unless it reads as a number below 10. One that may have been sent says so
// and is left unticked: it is sent again only if the operator ticks it.
void fillFailedList(frmMain& w, const QList<NotSent>& numbers)
{
    w.List3->setUpdatesEnabled(false);
    for (const NotSent& entry : numbers) {
        const bool unknown = !entry.mayHaveBeenSent.isEmpty();
        auto* item = new QListWidgetItem(unknown ? entry.number + QStringLiteral(" - ") + entry.mayHaveBeenSent
                                                 : entry.number);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        if (unknown) {
            item->setData(kNumberRole, entry.number);
            item->setToolTip(entry.mayHaveBeenSent);
            item->setCheckState(Qt::Unchecked);
        } else {
            const std::optional<double> value = numberIn(entry.number);
            item->setCheckState(value && *value < 10 ? Qt::Unchecked : Qt::Checked);
        }
        w.List3->addItem(item);
    }
    w.List3->setUpdatesEnabled(true);
}

// The number a failed-list item stands for.
QString failedNumber(const QListWidgetItem* item)
{
    const QVariant own = item->data(kNumberRole);
    return own.isValid() ? own.toString() : frmMain::trimBlanks(item->text());
}

// The failed frame after a batch: shown with the numbers not sent, else hidden.
void showFailures(frmMain& w, const QList<NotSent>& notSent)
{
    w.Frame1->hide();
    w.List3->clear();
    if (notSent.isEmpty())
        return;
    w.Frame1->show();
    fillFailedList(w, notSent);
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

// Both batches start alike: the progress window in front, the send window disabled.
void startBatch(frmMain& w, frmSMSSend& progress, const QString& caption)
{
    progress.activateWindow();
    progress.setFocus();
    w.setEnabled(false);
    progress.Label10->clear();
    progress.Frame1->show();
    progress.cmdclose->setEnabled(false);
    progress.List3->clear();
    progress.Label8->setText(w.txtUnicode->Text());
    progress.Frame1->setTitle(caption);
}

// What a batch shows in the progress window, and the window events it lets
// run between messages. Events run at most every few milliseconds: a phone
// library that waits for its phone runs them itself, and what a message
// changed is then painted during the next message's wait rather than before
// it is sent; when the phone answers at once, repainting after every message
// would cost more than the message itself. Moving the selection lays the whole
// list out again, so it moves only when the window is about to repaint (and
// when the batch ends).
class BatchView {
public:
    explicit BatchView(frmSMSSend& progress) : progress_(progress)
    {
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            awake_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { since_.start(); });
    }
    ~BatchView()
    {
        QObject::disconnect(awake_);
        showSelection();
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
        case Result::MaybeSent:
            progress_.List3->addItem(possiblySent(item, result.why));
            break;
        }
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
        showSelection();
        QCoreApplication::processEvents();
        since_.start();
    }

private:
    void showSelection()
    {
        if (selected_ >= 0)
            progress_.List3->setCurrentRow(selected_);
        selected_ = -1;
    }

    static constexpr qint64 kIntervalMs = 20;
    frmSMSSend& progress_;
    qint32 selected_ = -1;
    QElapsedTimer since_;
    QMetaObject::Connection awake_;
};

// A batch that ends because its send window closed leaves the progress window
// open to be read, and closable.
void leftWithoutSendWindow(const frmMain& w, frmSMSSend& progress)
{
    if (w.isUnloaded())
        progress.cmdclose->setEnabled(true);
}

// A group send or resend under way: it sends the messages, and the outcome of
// each is written while the phone works on the next one, in the library's idle
// task. A record that cannot be written there is tried once more after the
// phone's answer; when it still cannot be written (or cannot be written
// elsewhere), the batch stops, the operator is told which outcomes are not
// recorded, and both windows come back with every number not sent offered for
// resending.
class BatchRun {
public:
    // `notReached`: the numbers the batch has not sent yet. `closeStops`: the
    // progress window's Close ends the batch (a group send; a resend goes on).
    BatchRun(frmMain& w, frmSMSSend& progress, QString msg, QString grp,
             std::function<QList<NotSent>()> notReached, bool closeStops)
        : closeStops_(closeStops),
          w_(w),
          lib_(*w.objsms),
          progress_(progress),
          record_(std::move(msg), std::move(grp)),
          notReached_(std::move(notReached)),
          view_(progress)
    {
        lib_.setIdleTask([this] { return writeWhileSending(); });
        lib_.setGoAhead([this] { return !stopAsked(); });
    }
    ~BatchRun()
    {
        lib_.setIdleTask({});
        lib_.setGoAhead({});
    }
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
                leftWithoutSendWindow(w_, progress_);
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

    void stopUnrecorded(const db::Error& error)
    {
        const QList<Taken> unrecorded = record_.giveUp();
        progress_.cmdclose->setEnabled(true);
        w_.setEnabled(true);
        showFailures(w_, record_.failed() + notReached_());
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
        MsgBox(what.join(QLatin1Char('\n')) +
                   QStringLiteral("\n\nError %1: %2\n\nSending has stopped. The numbers not sent are listed "
                                  "for resending.")
                       .arg(error.number())
                       .arg(error.description()),
               MsgButtons::OK, MsgIcon::Critical, kTitle);
    }

    bool closeStops_;
    frmMain& w_;
    SmsLibrary& lib_;
    frmSMSSend& progress_;
    BatchRecord record_;
    std::function<QList<NotSent>()> notReached_;
    BatchView view_;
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
    lib.SendSms(w.txtUnicode->Text(), typed, frmMain::value(w.chkDeliveryReport) == 1,
                frmMain::value(w.chkAlert) == 1);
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
    startBatch(w, progress,
               QStringLiteral("Sending Messages to ") + group + QStringLiteral(" Group, Please wait..."));
    w.List3->clear();
    w.Label8->setText(w.txtUnicode->Text());

    const std::optional<double> from = numberIn(w.frm_txt->text());
    const std::optional<double> to = numberIn(w.to_txt->text());
    if (!from || !to || *from == 0 || *to == 0) {
        MsgBox(QStringLiteral("To & From value is not correct"), MsgButtons::OK, MsgIcon::Information,
               kTitle);
        return;
    }
    if (*to < *from) {
        MsgBox(QStringLiteral("FROM value can not be bigger than To value"), MsgButtons::OK,
               MsgIcon::Information, kTitle);
        return;
    }
    collectRecipients(w, *from, *to);
    const qint32 n = qint32(w.Recipients.size());
    if (n == 0) {
        MsgBox(QStringLiteral("No member is ticked in the range From %1 To %2. Nothing was sent.")
                   .arg(w.frm_txt->text().trimmed(), w.to_txt->text().trimmed()),
               MsgButtons::OK, MsgIcon::Information, kTitle);
        return;
    }
    progress.ProgressBar1->setMaximum(n);
    progress.ProgressBar1->setValue(0);

    const QString unicodeText = w.txtUnicode->Text();
    const QString plainText = w.txtMessage->Text();
    qint32 next = 0;  // the first recipient not sent yet
    BatchRun batch(w, progress, unicodeText, group, [&w, &next, n] {
        QList<NotSent> numbers;
        for (qint32 j = next; j < n; ++j)
            numbers << NotSent{frmMain::trimBlanks(w.Recipients[std::size_t(j)].mobile), {}};
        return numbers;
    }, true);
    BatchView& view = batch.view();
    qint32 s = 0;
    qint32 f = 0;
    qint32 p = 0;
    // From the first send call on, an error ends the batch at once and silently.
    bool sending = false;
    try {
        for (qint32 k = 1; k <= n; ++k) {
            if (!mayGoOn(batch))
                return leftWithoutSendWindow(w, progress);
            const MemberRecord recipient = w.Recipients[std::size_t(k - 1)];
            w.txtPhoneNo->setText(frmMain::trimBlanks(recipient.mobile));
            progress.labTo->setText(QStringLiteral("Sending Message to : ") + recipient.name);
            progress.Label10->setText(progressLine(p + 1, n, s, f));
            applyMessageSettings(w);
            sending = true;
            const std::optional<Result> sent = batch.send(unicodeText, plainText);
            if (!sent)
                return;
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
                return;
        }
        if (!batch.recordAll())
            return;
        // Close during the last message stops nothing more: the batch has ended,
        // and only the log-off or shut-down is left out.
        view.runEvents(true);
        if (w.isUnloaded())
            return leftWithoutSendWindow(w, progress);
        const bool stopped = Module1::StopSending != 0;

        progress.showEndOfBatch(f > 0);
        // A command that cannot be started still lets the batch end: the
        // windows come back and the failures are listed before the operator is told why.
        QString noShutdown;
        if (!stopped && Module1::ShutdownMode.length() == 1)
            Module1::RunShutdownCommand(Module1::ShutdownMode, &noShutdown);
        progress.cmdclose->setEnabled(true);
        w.setEnabled(true);
        showFailures(w, batch.failed());
        showPeriodSum(w);
        if (!noShutdown.isEmpty())
            MsgBox(noShutdown, MsgButtons::OK, MsgIcon::Critical, kTitle);
    } catch (const std::exception&) {
        if (!sending)
            throw;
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

void frmMain::cmdSendMsg_Click()
{
    if (sendRunning)
        return stillEnding(cmdSendMsg->Caption());
    if (Forms::ending())
        return;
    RunningSend running(*this);
    BusyScope busy(this);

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
    RunningSend running(*this);
    BusyScope busy(this);

    frmSMSSend& progress = Forms::show<frmSMSSend>();
    BusyScope keepProgress(&progress);
    startBatch(*this, progress,
               QStringLiteral("Resending Failed Messages to ") + Combo1->currentText() +
                   QStringLiteral(" Group, Please wait..."));
    Label8->setText(txtUnicode->Text());
    const qint32 n = qint32(List3->count());
    // An empty list leaves the bar as it is: a maximum of 0 would show it busy.
    if (n > 0) {
        progress.ProgressBar1->setMaximum(n);
        progress.ProgressBar1->setValue(0);
    }

    // What is resent is the text the editor holds now, which may have been edited since the batch.
    const QString text = Label8->text();
    qint32 next = 0;  // the first item not sent yet
    BatchRun batch(*this, progress, text, Combo1->currentText(), [this, &next] {
        QList<NotSent> numbers;
        for (qint32 j = next; j < List3->count(); ++j) {
            if (List3->item(j)->checkState() == Qt::Checked)
                numbers << NotSent{failedNumber(List3->item(j)), {}};
        }
        return numbers;
    }, false);
    BatchView& view = batch.view();
    qint32 s = 0;
    qint32 f = 0;
    qint32 p = 0;
    bool sending = false;
    // Some message failed for want of a connected phone: the operator is told how to connect it.
    bool noPhone = false;
    try {
        for (qint32 i = 0; i < n && i < List3->count(); ++i) {
            view.runEvents();
            if (batch.stopAsked()) {
                batch.recordAll();
                return leftWithoutSendWindow(*this, progress);
            }
            next = i;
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
                return;
            next = i + 1;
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
                return;
        }
        if (!batch.recordAll())
            return;
        view.runEvents(true);
        if (isUnloaded() || Forms::ending())
            return leftWithoutSendWindow(*this, progress);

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
        progress.cmdclose->setEnabled(true);
        setEnabled(true);
        showFailures(*this, batch.failed());
        showPeriodSum(*this);
    } catch (const std::exception&) {
        if (!sending)
            throw;
    }
}
