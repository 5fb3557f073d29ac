/*
 * Stands in as Qt's message handler and keeps each admitted message as a record. Two locks are at
 * work: g_currentMutex guards the active capture and the change of handler, m_mutex the records,
 * and the handler takes them in that order. The readers filter a copy from records(), so they hold
 * no lock while they search.
 */
#include "test_support/log_capture.h"

#include "vudov_core/log_line_bound.h"

#include <QStringList>

namespace {
test_support::LogCapture *g_current = nullptr;
QMutex g_currentMutex;
} // namespace

test_support::LogCapture::LogCapture()
{
    QMutexLocker locker(&g_currentMutex);
    Q_ASSERT(!g_current);
    g_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

test_support::LogCapture::~LogCapture()
{
    // Waits for a handler call in progress, so no thread is still appending when the members are
    // destroyed.
    QMutexLocker locker(&g_currentMutex);
    qInstallMessageHandler(m_previous);
    g_current = nullptr;
}

void test_support::LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // As the application logger does: what a bounded caller drops is no line.
    if (!LogGate::admitsLineOnThisThread())
        return;
    QMutexLocker locker(&g_currentMutex);
    // A thread may have entered the handler before the old one was restored and got the lock only
    // afterwards.
    if (!g_current)
        return;
    CapturedLog record;
    record.type = type;
    // Qt leaves the context pointers null when the build records no message context.
    record.category = QString::fromUtf8(context.category ? context.category : "");
    record.file = QString::fromUtf8(context.file ? context.file : "");
    record.function = QString::fromUtf8(context.function ? context.function : "");
    record.line = context.line;
    record.message = message;
    QMutexLocker recordsLocker(&g_current->m_mutex);
    g_current->m_records.append(record);
}

QList<test_support::CapturedLog> test_support::LogCapture::records() const
{
    QMutexLocker locker(&m_mutex);
    // A copy of its own, made under the lock: a shared one would be detached
    // by the reader later while a logging thread appends to the original.
    QList<CapturedLog> copy = m_records;
    copy.detach();
    return copy;
}

QStringList test_support::LogCapture::messages() const
{
    QStringList result;
    for (const CapturedLog &record : records())
        result << record.message;
    return result;
}

QStringList test_support::LogCapture::messages(QtMsgType type) const
{
    QStringList result;
    for (const CapturedLog &record : records()) {
        if (record.type == type)
            result << record.message;
    }
    return result;
}

QList<test_support::CapturedLog> test_support::LogCapture::matching(const QString &text) const
{
    QList<CapturedLog> result;
    for (const CapturedLog &record : records()) {
        if (record.message.contains(text))
            result << record;
    }
    return result;
}

bool test_support::LogCapture::anyContains(const QString &text) const
{
    for (const CapturedLog &record : records()) {
        // The category is not searched.
        if (record.message.contains(text) || record.file.contains(text) || record.function.contains(text))
            return true;
    }
    return false;
}

void test_support::LogCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_records.clear();
}
