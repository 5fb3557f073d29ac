#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The outcome of a file-hash calculation. The number travels in queued
// signals between the worker and the caller.
class FileHashCalculatorError {
    Q_GADGET

public:
    enum Value : qint32 {
        NoError = 0,
        NoSuchFileError = 1,
        FileReadError = 2,
        FileModifiedDuringProcessingError = 3,
        FileDeletedDuringProcessingError = 4,
        RangeIsOutOfBoundsError = 5,
        InterruptedError = 6,
        UnspecifiedError = 7,
    };
    Q_ENUM(Value)

    FileHashCalculatorError(Value value = NoError)
        : m_value(value)
    {
    }

    qint32 value() const { return m_value; }

    // A number outside the class logs "Unexpected intValue:" and gives UnspecifiedError.
    static FileHashCalculatorError fromInt(qint32 intValue);
    QString name() const;

    friend bool operator==(FileHashCalculatorError a, FileHashCalculatorError b) { return a.m_value == b.m_value; }
    friend bool operator!=(FileHashCalculatorError a, FileHashCalculatorError b) { return a.m_value != b.m_value; }

private:
    qint32 m_value;
};
