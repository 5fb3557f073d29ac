#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

#include "vudov_core/arg_list.h"

// Reads the elements of an ArgList in order, each with an expected type. The
// first failed read is kept as the error text and every later read gives its
// default, so a reader of a record reads all fields and tests hasError() once.
class ArgReader {
public:
    // The caller keeps args alive for the reader's lifetime.
    explicit ArgReader(const ArgList &args);
    ArgReader(ArgList &&) = delete;
    // Decodes bytes into a list of its own; invalid bytes start the reader
    // in the failed state.
    explicit ArgReader(const QByteArray &bytes);
    ~ArgReader();

    ArgReader(const ArgReader &) = delete;
    ArgReader &operator=(const ArgReader &) = delete;

    bool hasError() const { return !m_errorText.isEmpty(); }
    bool hasNext() const;
    QString errorText() const { return m_errorText; }

    bool readBool();
    qint8 readInt8();
    qint16 readInt16();
    quint16 readUInt16();
    qint32 readInt32();
    quint32 readUInt32();
    qint64 readInt64();
    QVector<qint16> readInt16Vector();
    QVector<qint64> readInt64Vector();
    QByteArray readByteArray();
    QString readString();
    QSize readSize();

    QString toString() const;

private:
    template <typename T, typename Getter>
    T read(Getter getter, const char *typeText, T failureValue);

    std::unique_ptr<ArgList> m_ownedArgs;
    const ArgList *m_args = nullptr;
    qint32 m_nextIndex = 0;
    QString m_errorText;
};
