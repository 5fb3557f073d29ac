#pragma once

#include <QByteArray>
#include <QString>

// The attachment fields kept in its property blob (an ArgMap, key 1 = thumbnail).
class AttachmentProperties {
public:
    AttachmentProperties() = default;

    bool hasThumbnail() const { return m_hasThumbnail; }
    void setHasThumbnail(bool hasThumbnail) { m_hasThumbnail = hasThumbnail; }

    // Bytes that are not an ArgMap read as the default record, silently.
    static AttachmentProperties fromByteArray(const QByteArray &bytes);
    QByteArray toByteArray() const;
    QString toString() const;

private:
    bool m_hasThumbnail = false;
};
