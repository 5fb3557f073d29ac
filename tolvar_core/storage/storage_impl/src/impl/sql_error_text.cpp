/*
 * Turns a Qt database error into one line for logs and exceptions: a label for the error type,
 * then whichever of the driver, database and combined texts are not empty.
 */
#include "storage/storage_impl/src/impl/sql_error_text.h"

#include <QSqlError>

QString storage_impl::sqlErrorText(const QSqlError &error)
{
    QString text;
    const int type = int(error.type());
    switch (type) {
    case 0:
        text = QStringLiteral("No error occurred");
        break;
    case 1:
        text = QStringLiteral("Connection error");
        break;
    case 2:
        text = QStringLiteral("SQL statement syntax error");
        break;
    case 3:
        text = QStringLiteral("Transaction failed error");
        break;
    case 4:
        text = QStringLiteral("Unknown error");
        break;
    // A number outside 0 to 4 stays visible, so 7 gives "QSqlError (7)".
    default:
        text = QStringLiteral("QSqlError (") + QString::number(type) + QStringLiteral(")");
        break;
    }
    if (!error.driverText().isEmpty())
        text += QStringLiteral("; ") + error.driverText();
    if (!error.databaseText().isEmpty())
        text += QStringLiteral("; ") + error.databaseText();
    // In Qt, text() is built from the two texts above, so their wording can appear twice.
    if (!error.text().isEmpty())
        text += QStringLiteral("; ") + error.text();
    return text;
}
