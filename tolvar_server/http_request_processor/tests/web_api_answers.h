#pragma once

#include "persistent_data_entities/attachment.h"
#include "persistent_data_entities/attachment_list.h"
#include "persistent_data_entities/attachment_state.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>

// What a client of the web API reads and sends, for the tests in process and
// those against the server program.
namespace web_api_test {

// One answer as the client read it.
struct HttpAnswer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool isNull() const { return status == 0; }
    // The first header of the name in any case; null when there is none.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        }
        return QByteArray();
    }
    bool hasHeader(const QByteArray &name) const { return !header(name).isNull(); }
};

// The status and the headers of an answer's head (its lines before the empty one).
inline HttpAnswer parsedHead(const QByteArray &head)
{
    HttpAnswer answer;
    const QList<QByteArray> lines = head.split('\n');
    answer.status = lines.first().split(' ').value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        answer.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return answer;
}

// Reads one answer (its head, then Content-Length bytes) from the socket,
// serving the event loop meanwhile; the null answer after the time-out or
// when the connection closes first.
inline HttpAnswer readAnswer(QTcpSocket *socket, int timeoutMs = 20000)
{
    QByteArray received;
    HttpAnswer answer;
    int headEnd = -1;
    qint64 length = -1;
    const auto complete = [&] {
        received += socket->readAll();
        if (headEnd < 0) {
            headEnd = received.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return false;
            answer = parsedHead(received.left(headEnd));
            length = answer.header("Content-Length").toLongLong();
        }
        return received.size() >= headEnd + 4 + length;
    };
    bool done = complete();
    if (!done) {
        // Woken by the socket itself, not by polling: a benchmark measures
        // round trips with it.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(socket, &QIODevice::readyRead, &loop, [&] {
            if ((done = complete()))
                loop.quit();
        });
        QObject::connect(socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
        done = done || complete();
    }
    if (!done)
        return HttpAnswer();
    answer.body = received.mid(headEnd + 4, int(length));
    return answer;
}

// What every answer of the web API holds to; an empty text when it does.
inline QString answerFault(const HttpAnswer &answer)
{
    for (const QByteArray name : {"Set-Cookie", "WWW-Authenticate", "Access-Control-Allow-Credentials"}) {
        if (answer.hasHeader(name))
            return QStringLiteral("carries ") + QString::fromLatin1(name);
    }
    if (answer.header("X-Content-Type-Options") != "nosniff")
        return QStringLiteral("no nosniff");
    if (answer.status == 200)
        return QString();
    if (answer.header("Content-Type") != "application/json")
        return QStringLiteral("an error not typed as JSON");
    const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
    if (object.keys() != QStringList {"error_text", "http_response_status_code"}
        || object.value("http_response_status_code").toInt() != answer.status)
        return QStringLiteral("an error body of other keys: ") + QString::fromUtf8(answer.body);
    return QString();
}

// The answer, after a test failure when it is missing or breaks a rule of
// answerFault.
inline HttpAnswer checkedAnswer(const HttpAnswer &answer)
{
    [&] {
        QVERIFY2(!answer.isNull(), "no answer");
        const QString fault = answerFault(answer);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }();
    return answer;
}

// The body of an error answer as the server writes it.
inline QByteArray errorBody(int status, const QString &text)
{
    return QJsonDocument(QJsonObject {{"error_text", text}, {"http_response_status_code", status}})
        .toJson(QJsonDocument::Indented);
}

// The body of a success answer holding the object's keys.
inline QByteArray okBody(const QJsonObject &object)
{
    QJsonObject withStatus = object;
    withStatus.insert("http_response_status_code", 200);
    return QJsonDocument(withStatus).toJson(QJsonDocument::Indented);
}

// One part of a multipart body: its header lines, then its bytes.
struct Part {
    QByteArray headers;
    QByteArray content;
};

inline Part jsonPart(const QByteArray &json, const QByteArray &type = "application/json; charset=utf-8")
{
    return {"Content-Disposition: form-data; name=\"message\"\r\nContent-Type: " + type + "\r\n", json};
}

inline Part filePart(const QByteArray &fileName, const QByteArray &content, const QByteArray &sha1 = {})
{
    QByteArray headers = "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName
                         + "\"\r\nContent-Type: application/octet-stream\r\n";
    if (!sha1.isEmpty())
        headers += "Content-SHA1: " + sha1 + "\r\n";
    return {headers, content};
}

const QByteArray MultipartBoundary = "----tolvar-boundary-5c1e";
const QByteArray MultipartContentType = "multipart/form-data; boundary=" + MultipartBoundary;

inline QByteArray multipartBody(const QList<Part> &parts)
{
    QByteArray body;
    for (const Part &part : parts)
        body += "--" + MultipartBoundary + "\r\n" + part.headers + "\r\n" + part.content + "\r\n";
    return body + "--" + MultipartBoundary + "--\r\n";
}

// A JSON part, a part without a file name, a file with its SHA-1 and an
// empty file: an upload that leaves exactly one attachment.
struct MixedUpload {
    const QByteArray content = QByteArray("file bytes \0 and more", 21).repeated(1000);
    const QByteArray sha1 = QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();

    QList<Part> parts(const QByteArray &json, const QByteArray &jsonType = "application/json; charset=utf-8") const
    {
        return {jsonPart(json, jsonType),
                {"Content-Disposition: form-data; name=\"note\"\r\n", "not a file"},
                filePart("data.bin", content, sha1),
                filePart("empty.txt", QByteArray())};
    }

    // The message's attachments as the upload must leave them, the bytes of
    // each as stored.
    void verify(const AttachmentList &attachments, const std::function<QByteArray(qint64)> &storedBytes) const
    {
        QCOMPARE(attachments.size(), 1);
        const Attachment &attachment = attachments.first();
        QCOMPARE(attachment.fileName(), QStringLiteral("data.bin"));
        QCOMPARE(attachment.fileSize(), qint64(content.size()));
        QCOMPARE(int(attachment.attachmentState().value()), int(AttachmentState::ReadyForDownloadFromServerToClient));
        QCOMPARE(attachment.fileChecksum().toHex(), sha1);
        QVERIFY(storedBytes(attachment.attachmentId()) == content);
    }
};

// A whole multipart POST with a Bearer token.
inline QByteArray multipartRequest(const QByteArray &path, const QByteArray &token, const QList<Part> &parts,
                                   const QByteArray &connection = "close")
{
    const QByteArray body = multipartBody(parts);
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: " + connection + "\r\nAuthorization: Bearer "
           + token.toHex() + "\r\nContent-Type: " + MultipartContentType
           + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

inline QByteArray textMessagesPath(qint64 roomId)
{
    return "/api/v1/rooms/" + QByteArray::number(roomId) + "/text-messages";
}

} // namespace web_api_test
