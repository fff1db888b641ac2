#pragma once

#include "FakeSmsLibrary.h"
#include "KestaTest.h"

#include "forms/Forms.h"
#include "messaging/frmMain.h"

#include <QComboBox>

#include <functional>

// A send window over a scripted phone library. `prepare` arranges each new
// library object before the window's load reads it.
class SendWindowTest : public KestaTest {
protected:
    void SetUp() override
    {
        KestaTest::SetUp();
        FakeSmsLibrary::install([this](FakeSmsLibrary& fake) {
            if (prepare)
                prepare(fake);
        });
    }

    void TearDown() override
    {
        KestaTest::TearDown();
        FakeSmsLibrary::uninstall();
    }

    frmMain& load() { return Forms::get<frmMain>(); }
    FakeSmsLibrary& fake() { return *FakeSmsLibrary::latest(); }

    void addContact(qint32 id, const QVariant& name, const QVariant& mobile, const QString& group)
    {
        sql(QStringLiteral(R"(insert into smstable (id, name, "Mobile number", f1) values (?, ?, ?, ?))"),
            {id, name, mobile, group});
    }

    // The operator picks an entry of a list.
    static void pick(QComboBox* list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    static void pick(QComboBox* list, const QString& text) { pick(list, list->findText(text)); }

    std::function<void(FakeSmsLibrary&)> prepare;
};
