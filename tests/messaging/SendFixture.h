#pragma once

#include "SendWindowFixture.h"

#include "app/Module1.h"
#include "db/Statements.h"
#include "messaging/MessageEditor.h"
#include "messaging/frmSMSSend.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

// A send window with a group "Team" of members "Member 1".."Member n" whose
// numbers are kNumbers[0..n-1], the program running (not paused).
class SendTest : public SendWindowTest {
protected:
    void SetUp() override
    {
        SendWindowTest::SetUp();
        Module1::SendingRunning = 1;
    }

    static QString number(int member) { return QStringLiteral("0700000000%1").arg(member); }

    frmMain& groupOf(int members, const QString& text = QStringLiteral("Hello"))
    {
        for (int i = 1; i <= members; ++i)
            addContact(i, QStringLiteral("Member %1").arg(i), number(i), QStringLiteral("Team"));
        return chosen(text);
    }

    // Loads the window and chooses "Team" with a message written.
    frmMain& chosen(const QString& text = QStringLiteral("Hello"))
    {
        frmMain& w = load();
        w.txtUnicode->setText(text);
        pick(w.Combo1, QStringLiteral("Team"));
        fake().clearLog();
        return w;
    }

    static void range(frmMain& w, const QString& from, const QString& to)
    {
        w.frm_txt->setText(from);
        w.to_txt->setText(to);
    }

    static void tick(QListWidget* list, int row, bool on)
    {
        list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    // The numbers handed to SendSms, in order.
    QStringList sentTo() const
    {
        QStringList numbers;
        for (const FakeSmsLibrary::Entry& e : FakeSmsLibrary::latest()->entries()) {
            if (e.kind == FakeSmsLibrary::Entry::Kind::Call && e.member == QLatin1String("SendSms"))
                numbers << e.args.value(1).toString();
        }
        return numbers;
    }

    // Scripts the outcome of the next sends: true sent, false failed.
    void outcomes(std::initializer_list<bool> sent)
    {
        for (bool ok : sent)
            fake().script(QStringLiteral("SendSms"),
                          ok ? FakeSmsLibrary::ok()
                             : FakeSmsLibrary::failed(31, QStringLiteral("no answer")));
    }

    // Runs `what` inside the n-th send call (1-based), as events do while the library waits.
    void duringSend(int n, std::function<void()> what)
    {
        for (int i = 1; i < n; ++i)
            fake().script(QStringLiteral("SendSms"), FakeSmsLibrary::ok());
        FakeSmsLibrary::Outcome o;
        o.during = std::move(what);
        fake().script(QStringLiteral("SendSms"), o);
    }

    static frmSMSSend* progress() { return Forms::find<frmSMSSend>(); }

    static QStringList items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    static QList<bool> ticks(const QListWidget* list)
    {
        QList<bool> on;
        for (int i = 0; i < list->count(); ++i)
            on << (list->item(i)->checkState() == Qt::Checked);
        return on;
    }

    // The newest batch record as "counter not_sent" (the failures kept beside
    // it included), as other windows read it; "none" without one.
    static QString newestRecord()
    {
        const std::optional<db::Batch> batch = db::newestBatch();
        return batch ? QStringLiteral("%1 %2").arg(batch->counter).arg(batch->notSent) : QStringLiteral("none");
    }

    // (counter, not_sent) of every batch record, oldest first.
    QList<QPair<int, QString>> records()
    {
        QList<QPair<int, QString>> rows;
        for (const QVariantList& r :
             sqlRows(QStringLiteral("select counter, not_sent from sms_counter order by id")))
            rows << qMakePair(r.value(0).toInt(), r.value(1).toString());
        return rows;
    }
};
