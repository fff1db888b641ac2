#include "messaging/SupplierDetails.h"

const SupplierDetails& supplierDetails()
{
    static const SupplierDetails details{
        {QStringLiteral("Vindral Software"), QStringLiteral("Unit 4, Harbour Works"), QStringLiteral("12 Quay Street"),
         QStringLiteral("Port Ellery"), QStringLiteral("PE1 4HL")},
        {QStringLiteral("+44 1632 960 410"), QStringLiteral("+44 1632 960 411"), QStringLiteral("+44 7700 900 412")},
        QStringLiteral("support@vindral.com"),
        QStringLiteral("Support hours: Monday to Friday, 9:00 to 17:00"),
        QStringLiteral("http://www.vindral.com/"),
    };
    return details;
}
