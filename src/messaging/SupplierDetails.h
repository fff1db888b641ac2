#pragma once

#include <QString>
#include <QStringList>

// Who supplies KestaSMS and how to reach them, as the contact window shows it.
struct SupplierDetails {
    QStringList address;  // five lines
    QStringList phones;   // three numbers
    QString email;
    QString furtherLine;
    QString webAddress;
};

const SupplierDetails& supplierDetails();
