#pragma once

#include <QByteArray>
#include <QString>

// The property record of a user picture. It has no fields; its blob is zero
// bytes (not an empty ArgMap) and whatever is stored is not parsed.
class UserPictureProperties {
public:
    UserPictureProperties() = default;

    QByteArray toByteArray() const { return QByteArray(); }
    static UserPictureProperties fromByteArray(const QByteArray &bytes);

    QString toString() const;
};
