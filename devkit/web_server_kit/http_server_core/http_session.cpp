/*
 * Gives a session its random id and the time of its last use, and signals each use and its end so
 * that the pool can follow.
 */
#include "http_server_core/http_session.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUuid>

HttpSession::HttpSession(QObject *parent)
    : QObject(parent)
    , m_id(QString::fromLatin1(
          QCryptographicHash::hash(QUuid::createUuid().toString().toUtf8(), QCryptographicHash::Md5).toHex()))
    , m_lastAccessTime(QDateTime::currentMSecsSinceEpoch())
{
}

void HttpSession::touch()
{
    m_lastAccessTime = QDateTime::currentMSecsSinceEpoch();
    emit touched(this);
}

void HttpSession::invalidate()
{
    m_valid = false;
    emit invalidated(this);
}
