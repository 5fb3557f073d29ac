#pragma once

#include <QString>

// Thrown by value on every storage failure, caught by reference. Deliberately
// not a std::exception: the event dispatch of the server catches it by type.
class StorageException {
public:
    StorageException(const QString &where, const QString &message);

    const QString &where() const { return m_where; }
    const QString &message() const { return m_message; }
    QString toString() const;

private:
    QString m_where;
    QString m_message;
};
