#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace test_support {

struct CapturedLog {
    QtMsgType type = QtDebugMsg;
    QString category;
    QString file;
    QString function;
    int line = 0;
    QString message;
};

// Collects every Qt log message while it lives, from any thread, and puts the
// previous handler back when it goes. Only one may live at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<CapturedLog> records() const;
    QStringList messages() const;
    // The messages of one level only.
    QStringList messages(QtMsgType type) const;
    // Records whose message contains the text.
    QList<CapturedLog> matching(const QString &text) const;
    // True when any message, file or function text contains the text.
    bool anyContains(const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_mutex;
    QList<CapturedLog> m_records;
    QtMessageHandler m_previous = nullptr;
};

} // namespace test_support
