/*
 * Checks the JSON frame under the HTTP endpoints, first by calling its functions directly and then
 * over a real local socket. Qt Test runs each slot once per row of the slot with the same name
 * plus "_data", so a case is a row and the slot holds the steps. The upload works against a
 * fixture with its own engine and storage, and reads the stored record and the files back. For the
 * asynchronous cases a listener hands sockets to an HTTP server, whose request signal creates an
 * endpoint that starts a delayed handler and later deletes itself. A static delay and a static
 * counter are shared by those cases, so they are set before the request is sent.
 */
#include "client_server_protocol/basic_public_room_permissions_request.h"
#include "client_server_protocol/create_text_message_request.h"
#include "client_server_protocol/create_text_message_response.h"
#include "client_server_protocol/server_health_request.h"
#include "client_server_protocol/server_health_response.h"
#include "engine/attachment_engine.h"
#include "engine/text_message_engine.h"
#include "http_request_processor/impl/json_reply.h"
#include "http_request_processor/impl/json_request_handler.h"
#include "http_request_processor/impl/json_route.h"
#include "http_server_core/http_multipart.h"
#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"
#include "http_server_core/http_server.h"
#include "network_message_processor/async_request_handler.h"
#include "network_message_processor/request_result.h"
#include "persistent_data_entities/attachment.h"
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "tolvar_server_core/attachment_storage.h"
#include "web_api_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonParseError>
#include <QPointer>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

using namespace http_request_processor_impl;
using namespace web_api_test;
using client_server_protocol::Response;

namespace {

// Writes the reply into a fresh response and reads the result back, so the checks see what a
// client would get. The status goes out through the pointer, which must not be null; a response
// without a message body gives an empty array.
QByteArray bodyOf(const JsonReply &reply, int *status)
{
    HttpResponse response;
    reply.writeTo(&response);
    *status = response.statusCode().code();
    return response.messageBody() != nullptr ? response.messageBody()->readAll() : QByteArray();
}

HttpMultipartPart makePart(const QList<HttpHeader> &headers, const QByteArray &content)
{
    HttpMultipartPart part;
    for (const HttpHeader &header : headers)
        part.addHeader(header);
    // The buffer is shared with the part's content, so it outlives this function, and a caller can
    // still reach it through the part's device.
    auto buffer = std::make_shared<QBuffer>();
    // QBuffer ignores setData while it is open, so the data has to be set before the open call.
    buffer->setData(content);
    buffer->open(QIODevice::ReadOnly);
    part.setContent(HttpPartContent(buffer));
    return part;
}

HttpHeader disposition(const QString &value)
{
    return HttpHeader(QStringLiteral("Content-Disposition"), value);
}

// Answers a health request after a delay, as a handler off the main thread
// would; with an error when it has a text.
class DelayedHealthHandler : public AsyncRequestHandler {
public:
    DelayedHealthHandler(qint64 userId, TolvarServer *server, int delayMs, const QString &errorText)
        : AsyncRequestHandler(userId, server)
        , m_delayMs(delayMs)
        , m_errorText(errorText)
    {
        // Counts constructions, not starts, so a case can tell that a refused request never got as
        // far as creating a handler.
        ++created;
    }
    void start() override
    {
        // The handler itself is the timer's context object, so the callback is dropped if the
        // handler is destroyed before the delay is over.
        QTimer::singleShot(m_delayMs, this, [this] {
            // An empty text gives the response a default error, which the frame counts as success;
            // any other text makes the same response type a failure. The handler thus finishes
            // normally in both cases, and only the content of the response differs.
            finalize(std::make_unique<client_server_protocol::ServerHealthResponse>(
                0, m_errorText.isEmpty() ? client_server_protocol::ResponseError()
                                         : client_server_protocol::ResponseError(m_errorText)));
        });
    }
    static int created;

private:
    int m_delayMs;
    QString m_errorText;
};
int DelayedHealthHandler::created = 0;

// An endpoint of the frame for tests only: the request of the "X-Request"
// header through the asynchronous pattern, health with a handler of its own.
class TestEndpoint : public JsonRequestHandler {
public:
    using JsonRequestHandler::JsonRequestHandler;

    // Read when the handler is created, not when the endpoint is, so a case has to set it before
    // it sends its request.
    static int delayMs;

    // Picks the case from the header: "health" and "failing health" both end in "health" and get
    // the delayed handler, the second one with the error "No sample". Another value, such as
    // "permissions", goes on to a request for which no handler factory is passed. The endpoint is
    // not deleted here; it has to live until the reply is written or dropped.
    void startAndDeleteLater()
    {
        // Puts only the name of the response type into the reply, which is enough to see that the
        // handler's response reached the conversion.
        const auto toJson = [](const Response &response) { return QJsonObject {{"answered", response.type().name()}}; };
        const QString asked = context()->request()->headers().value(QStringLiteral("X-Request"));
        if (asked.endsWith(QLatin1String("health"))) {
            TolvarServer *server = networkMessageProcessor()->server();
            const QString errorText =
                asked.startsWith(QLatin1String("failing")) ? QStringLiteral("No sample") : QString();
            // The factory holds its own copies of the server pointer and the error text, so it
            // does not depend on the locals of this method when it is called.
            startAsyncRequest(client_server_protocol::ServerHealthRequest(0), toJson,
                              [server, errorText](const client_server_protocol::Request &, qint64 userId) {
                                  return new DelayedHealthHandler(userId, server, delayMs, errorText);
                              });
            return;
        }
        // Without a factory the frame has to find a handler for the request by itself. None can be
        // created for this type, and the client is to get that as an error with status 500.
        startAsyncRequest(client_server_protocol::BasicPublicRoomPermissionsRequest(0), toJson);
    }
};
int TestEndpoint::delayMs = 0;

} // namespace

// Replies, routes, part tests, the text-message body, the upload and the
// asynchronous pattern of the endpoints' frame.
class JsonFrameTest : public QObject {
    Q_OBJECT

private slots:
    void replyBodies_data()
    {
        // The kind is an index into the list of replies in replyBodies, so a new row needs a reply
        // at the same position there, and inserting one in the middle shifts the rows after it.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("default") << 0 << 200 << QByteArray("{\n    \"http_response_status_code\": 200\n}\n");
        // The bodies are compared byte for byte: four spaces of indentation, keys in alphabetical
        // order as QJsonObject keeps them, non-ASCII text as UTF-8 and a newline at the end.
        QTest::newRow("object") << 1 << 200
                                << QByteArray("{\n    \"a\": [\n        1,\n        \"ä\"\n    ],\n"
                                              "    \"http_response_status_code\": 200\n}\n");
        QTest::newRow("status and text")
            << 2 << 404 << QByteArray("{\n    \"error_text\": \"Gone\",\n    \"http_response_status_code\": 404\n}\n");
        // An empty error text leaves the "error_text" key out instead of sending it with an empty
        // value.
        QTest::newRow("status, empty text") << 3 << 503 << QByteArray("{\n    \"http_response_status_code\": 503\n}\n");
        QTest::newRow("result without response")
            << 4 << 500
            << QByteArray("{\n    \"error_text\": \"Permission denied\",\n    \"http_response_status_code\": 500\n}\n");
        QTest::newRow("result with response")
            << 5 << 200 << QByteArray("{\n    \"http_response_status_code\": 200\n}\n");
        QTest::newRow("text") << 6 << 400
                              << QByteArray(
                                     "{\n    \"error_text\": \"Bad\",\n    \"http_response_status_code\": 400\n}\n");
        QTest::newRow("parse error")
            << 7 << 400
            << QByteArray("{\n    \"error_text\": \"JSON Parse Error: invalid termination by number\",\n"
                          "    \"http_response_status_code\": 400\n}\n");
        QTest::newRow("path") << 8 << 400
                              << QByteArray("{\n    \"error_text\": \"Path Parse Error\",\n"
                                            "    \"http_response_status_code\": 400\n}\n");
        // The object of this reply brings its own status key with the value 7, and the body must
        // still show 200.
        QTest::newRow("object and error") << 9 << 200 << QByteArray("{\n    \"http_response_status_code\": 200\n}\n");
        // A response that carries an error is never a success.
        QTest::newRow("response with error")
            << 10 << 500
            << QByteArray("{\n    \"error_text\": \"Room not found\",\n    \"http_response_status_code\": 500\n}\n");
        // With no text to show, the name of the error code takes its place, so a failed response
        // does not reach the client without a reason.
        QTest::newRow("response with error, no text")
            << 11 << 500
            << QByteArray("{\n    \"error_text\": \"CommonError\",\n    \"http_response_status_code\": 500\n}\n");
    }
    void replyBodies()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QJsonParseError parseError;
        // The input ends right after the digit, so the parser cannot know whether the number is
        // complete. That gives the "invalid termination by number" text which the row for kind 7
        // expects.
        QJsonDocument::fromJson("{\"a\": 1", &parseError);
        const QList<JsonReply> replies = {
            JsonReply(),
            JsonReply(QJsonObject {{"a", QJsonArray {1, QStringLiteral("ä")}}}),
            JsonReply(404, QStringLiteral("Gone")),
            JsonReply(503, QString()),
            JsonReply(RequestResult(QStringLiteral("Permission denied"))),
            JsonReply(RequestResult(QSharedPointer<Response>(
                new client_server_protocol::ServerHealthResponse(0, client_server_protocol::ResponseError())))),
            JsonReply(QStringLiteral("Bad")),
            JsonReply(parseError),
            JsonReply::pathParseError(),
            // A payload never overrides the status key.
            JsonReply(QJsonObject {{"http_response_status_code", 7}}),
            JsonReply(RequestResult(QSharedPointer<Response>(new client_server_protocol::CreateTextMessageResponse(
                0, client_server_protocol::ResponseError(QStringLiteral("Room not found")), -1)))),
            JsonReply(RequestResult(QSharedPointer<Response>(new client_server_protocol::CreateTextMessageResponse(
                0,
                client_server_protocol::ResponseError(client_server_protocol::ResponseErrorCode::CommonError,
                                                      QString()),
                -1)))),
        };
        int written = 0;
        // The body has to be compared first, because this call is what fills in the status checked
        // on the next line.
        QCOMPARE(bodyOf(replies.at(kind), &written), body);
        QCOMPARE(written, status);
        QCOMPARE(replies.at(kind).isOk(), status == 200);
    }

    // A reply equal to the one before sends the same body; one that differs
    // only in its object, status or text gets its own, a large one too.
    void repeatedReplies()
    {
        // The order of the list is the point: equal replies follow each other, and this object
        // comes back after {"a": 2} and again after the large one. A body kept from an earlier
        // reply would show up as a mismatch. The value 1.5 at the end differs from 1 only in its
        // fraction, so a comparison by whole numbers would confuse them.
        const QJsonObject object {{"a", 1}};
        const QJsonObject large {{"a", QString(70000, QLatin1Char('x'))}};
        const QList<JsonReply> replies = {
            JsonReply(),
            JsonReply(),
            JsonReply(503, QString()),
            JsonReply(503, QStringLiteral("Busy")),
            JsonReply(503, QStringLiteral("Busy")),
            JsonReply(object),
            JsonReply(QJsonObject {{"a", 2}}),
            JsonReply(object),
            JsonReply(large),
            JsonReply(large),
            JsonReply(object),
            JsonReply(QJsonObject {{"a", 1.5}}),
        };
        for (const JsonReply &reply : replies) {
            int written = 0;
            // The expected body is built anew from the reply's own object, status and text, so it
            // does not depend on which replies were written before.
            QCOMPARE(bodyOf(reply, &written),
                     HttpResponse::jsonReplyBody(reply.object(), reply.httpStatusCode().code(), reply.errorText()));
            QCOMPARE(written, reply.httpStatusCode().code());
        }
    }

    void routes_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("subPath");
        // A null sub-path stands for "no match" in the rows, as opposed to an empty one.
        const QString null;
        QTest::newRow("match") << int(HttpMethod::Post) << "/api/v1/rooms/12/text-messages"
                               << "rooms/12/text-messages";
        QTest::newRow("other method") << int(HttpMethod::Get) << "/api/v1/rooms/12/text-messages" << null;
        // The pattern is anchored at both ends, so one trailing slash is enough to miss.
        QTest::newRow("not whole") << int(HttpMethod::Post) << "/api/v1/rooms/12/text-messages/" << null;
        QTest::newRow("capitals") << int(HttpMethod::Post) << "/api/v1/Rooms/12/text-messages" << null;
        QTest::newRow("prefix case") << int(HttpMethod::Post) << "/API/v1/rooms/12/text-messages" << null;
        QTest::newRow("no prefix") << int(HttpMethod::Post) << "/rooms/12/text-messages" << null;
    }
    void routes()
    {
        QFETCH(int, method);
        QFETCH(QString, path);
        QFETCH(QString, subPath);
        // The pattern covers only what follows "/api/v1/": for "/api/v1/rooms/12/text-messages" it
        // is matched against "rooms/12/text-messages", which is also the sub-path returned.
        const JsonRoute route(HttpMethod::Post, QStringLiteral("^rooms/\\d+/text-messages$"));
        HttpRequest request(nullptr, HttpMethod(HttpMethod::Value(method)), path, path, HttpHeaderList(),
                            HttpRequestParams(), HttpCookieList(), QByteArray(), HttpMultipartBody());
        QCOMPARE(route.matchedSubPath(&request), subPath);
        // QString compares null and empty as equal, so the difference needs a check of its own.
        QCOMPARE(route.matchedSubPath(&request).isNull(), subPath.isNull());
        QCOMPARE(route.matches(&request), !subPath.isNull());
    }

    void partTests_data()
    {
        QTest::addColumn<QString>("contentDisposition");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<bool>("isJson");
        const QString formData = QStringLiteral("form-data; name=\"f\"");
        QTest::newRow("quoted") << formData + "; filename=\"a b.txt\""
                                << "text/plain" << QByteArray("x") << "a b.txt" << true << false;
        // The parameter name is found in any case and with spaces around the equals sign, and an
        // unquoted value ends at the next semicolon: "FileName = c.txt;x=1" gives "c.txt".
        QTest::newRow("bare, spaced, any case")
            << formData + "; FileName = c.txt;x=1" << QString() << QByteArray("x") << "c.txt" << true << false;
        // A file name that is present but empty comes back as empty, not null. The part does not
        // count as a file either way.
        QTest::newRow("empty quoted") << formData + "; filename=\"\"" << QString() << QByteArray("x") << QString("")
                                      << false << false;
        QTest::newRow("no file name") << formData << QString() << QByteArray("x") << QString() << false << false;
        // A name alone does not make a file; the part needs content too.
        QTest::newRow("file without content")
            << formData + "; filename=a" << QString() << QByteArray() << "a" << false << false;
        QTest::newRow("JSON with charset, any case")
            << formData << "  Application/JSON; charset=utf-8" << QByteArray("{}") << QString() << false << true;
        // A file name takes precedence over the content type, so an uploaded JSON document is
        // treated as a file and not as the request's JSON.
        QTest::newRow("file never JSON") << formData + "; filename=a.json"
                                         << "application/json" << QByteArray("{}") << "a.json" << true << false;
        QTest::newRow("empty JSON") << formData << "application/json" << QByteArray() << QString() << false << false;
        QTest::newRow("other type") << formData << "text/json" << QByteArray("{}") << QString() << false << false;
    }
    void partTests()
    {
        QFETCH(QString, contentDisposition);
        QFETCH(QString, contentType);
        QFETCH(QByteArray, content);
        QFETCH(QString, fileName);
        QFETCH(bool, isFile);
        QFETCH(bool, isJson);
        QList<HttpHeader> headers {disposition(contentDisposition)};
        // A null type leaves the header out entirely, which is how the rows describe a part that
        // does not state its type.
        if (!contentType.isNull())
            headers << HttpHeader(QStringLiteral("Content-Type"), contentType);
        const HttpMultipartPart part = makePart(headers, content);
        QCOMPARE(JsonRequestHandler::partFileName(part), fileName);
        QCOMPARE(JsonRequestHandler::partFileName(part).isNull(), fileName.isNull());
        QCOMPARE(JsonRequestHandler::isFilePart(part), isFile);
        QCOMPARE(JsonRequestHandler::isJsonPart(part), isJson);
    }

    void textMessageRequest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("content") << QByteArray("{\"content\": \"Hej då\"}") << QString::fromUtf8("Hej då");
        // A value that is not a string counts as an empty text, the same as a missing key. Only
        // input that cannot be parsed is an error.
        QTest::newRow("number") << QByteArray("{\"content\": 12}") << QString("");
        QTest::newRow("absent") << QByteArray("{\"other\": \"x\"}") << QString("");
        // The JSON escape puts a NUL character between "ab" and "cd", and the text ends before it.
        QTest::newRow("cut at NUL") << QByteArray("{\"content\": \"ab\\u0000cd\"}") << QString("ab");
        QTest::newRow("array document") << QByteArray("[1]") << QString("");
        // The null text marks the row whose input must fail to parse; the rows with QString("")
        // expect a valid request with an empty text.
        QTest::newRow("not JSON") << QByteArray("{\"content\": ") << QString();
    }
    void textMessageRequest()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QJsonParseError parseError;
        const auto request = JsonRequestHandler::createTextMessageRequest(7, bytes, &parseError);
        if (text.isNull()) {
            QVERIFY(request.isNull());
            QVERIFY(parseError.error != QJsonParseError::NoError);
            return;
        }
        // Comparing the string forms covers the fields they print in one step. The 7 given to the
        // function must appear as the second argument here, and the type and markup are fixed, not
        // taken from the body.
        QCOMPARE(request.toString(),
                 client_server_protocol::CreateTextMessageRequest(0, 7, 0, TextMessageType::Regular,
                                                                  TextMarkupType::TextPlain, text, QByteArray())
                     .toString());
        QCOMPARE(request.text(), text);
    }

    void upload_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("sha1Header");
        // The fault is 0 for none, 1 for a part whose data cannot be read and 2 for a storage that
        // already holds a chunk of the attachment.
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<int>("state");
        const int ready = AttachmentState::ReadyForDownloadFromServerToClient;
        const int failed = AttachmentState::UploadFromClientToServerFailed;
        QTest::newRow("no Content-SHA1") << "a.txt" << 10 << QString() << 0 << 200 << QString() << ready;
        // These three bytes are not the SHA-1 of the content, and the upload still succeeds: the
        // header's value is recorded, not compared with the data.
        QTest::newRow("Content-SHA1") << "a.txt" << 10 << "00FF10" << 0 << 200 << QString() << ready;
        // The size is 2097169 bytes, two mebibytes and 17 bytes, so the content does not end on a
        // mebibyte boundary.
        QTest::newRow("chunks") << "big.bin" << 2 * 1048576 + 17 << QString() << 0 << 200 << QString() << ready;
        QTest::newRow("empty") << "empty" << 0 << QString() << 0 << 200 << QString() << ready;
        // The name climbs out of the folder if it is used as a path. The record must keep it
        // unchanged, while the file has to stay inside the storage root.
        QTest::newRow("up and out") << "../../x" << 10 << QString() << 0 << 200 << QString() << ready;
        QTest::newRow("backslash") << "a\\b" << 10 << QString() << 0 << 200 << QString() << ready;
        QTest::newRow("read failure") << "a.txt" << 10 << QString() << 1 << 500 << "Attachment data read error"
                                      << failed;
        QTest::newRow("storage refusal") << "a.txt" << 10 << QString() << 2 << 500 << "Attachment storage error"
                                         << failed;
    }
    void upload()
    {
        QFETCH(QString, fileName);
        QFETCH(int, size);
        QFETCH(QString, sha1Header);
        QFETCH(int, fault);
        QFETCH(int, status);
        QFETCH(QString, errorText);
        QFETCH(int, state);
        WebApiFixture fixture;
        QVERIFY(fixture.open(2));
        fixture.sessions().addRoom(1, {1});
        Engine *engine = fixture.engine();
        const qint64 textMessageId =
            engine->textMessageEngine()->createTextMessage(1, 1, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                                           QStringLiteral("files"), TextMessageProperties());
        // The record has to exist before the upload, which fills in its data and moves its state.
        // It belongs to a text message, so that message is created first.
        const Attachment created = engine->attachmentEngine()->createAttachment(textMessageId, fileName, size);
        QVERIFY(!created.isNull());

        // The pattern i * 7 alone repeats every 256 bytes and would make all mebibytes alike. The
        // second term adds one for each full mebibyte, so byte 0 is 0 and byte 1048576 is 1, and
        // swapped or repeated chunks are noticed.
        QByteArray content(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            content[i] = char(i * 7 + i / 1048576);
        QList<HttpHeader> headers {disposition("form-data; name=\"f\"; filename=\"" + fileName + "\"")};
        if (!sha1Header.isNull())
            headers << HttpHeader(QStringLiteral("Content-SHA1"), sha1Header);
        HttpMultipartPart part = makePart(headers, content);
        AttachmentStorage *storage = fixture.server()->attachmentStorage();
        // Closing the device behind the part makes its reads fail, while the headers stay intact.
        if (fault == 1)
            part.content().device()->close();
        // One byte is stored under this attachment's id before the upload begins, so the upload's
        // own first chunk meets data that is already there and is refused.
        if (fault == 2)
            QVERIFY(storage->appendAttachmentChunk(created.attachmentId(), 0, "x", size));

        // Taken just before the upload, as a lower bound for the modification time, which must be
        // renewed on failure as well.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const JsonReply reply = JsonRequestHandler::uploadAttachment(fixture.server(), part, created);
        QCOMPARE(int(reply.httpStatusCode().code()), status);
        QCOMPARE(reply.errorText(), errorText);

        // The record is fetched again, because the copy returned at creation does not show what
        // the upload changed.
        const Attachment stored = engine->attachmentEngine()->findAttachmentByAttachmentId(created.attachmentId());
        QCOMPARE(int(stored.attachmentState().value()), state);
        // A null header turns into an empty array here, so rows without the header expect an empty
        // checksum; "00FF10" becomes the bytes 0, 255 and 16.
        QCOMPARE(stored.fileChecksum(), QByteArray::fromHex(sha1Header.toLatin1()));
        QCOMPARE(stored.fileName(), fileName);
        QCOMPARE(stored.fileSize(), qint64(size));
        QCOMPARE(stored.createdUtcMillis(), created.createdUtcMillis());
        QVERIFY(stored.lastModifiedUtcMillis() >= before);

        QFile file(storage->attachmentFilePathName(created.attachmentId()).filePath());
        // The content is compared only after a successful upload with data; an empty upload is not
        // required to leave a file.
        if (fault == 0 && size > 0) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == content);
        }
        // Nothing is written outside the attachments folder.
        const QDir root(storage->rootDirPath());
        // A copy, because cdUp changes the directory it is called on and the root is needed again
        // below.
        QDir parent = root;
        QVERIFY(parent.cdUp());
        QStringList outside = parent.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        outside.removeAll(QStringLiteral("attachments"));
        QCOMPARE(outside, QStringList());
        // Whatever files are found below the root, each must be the one that belongs to this
        // attachment. Finding none passes, which suits the empty upload.
        QDirIterator files(root.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            QCOMPARE(QFileInfo(files.next()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
    }

    // The asynchronous pattern on a test endpoint over the real processor.
    void asyncPattern_data()
    {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<int>("handlers");
        QTest::newRow("administrator's health") << qint64(2) << QByteArray("health") << 200 << QString() << 1;
        // The refusal comes before the factory is called, hence no handler is created for this
        // user.
        QTest::newRow("plain user's health")
            << qint64(1) << QByteArray("health") << 500 << "Permission denied: Admin rights required." << 0;
        QTest::newRow("response with error") << qint64(2) << QByteArray("failing health") << 500 << "No sample" << 1;
        QTest::newRow("no async handler")
            << qint64(2) << QByteArray("permissions") << 500
            << "Cannot create AsyncRequestHandler for BasicPublicRoomPermissionsRequest" << 0;
    }
    void asyncPattern()
    {
        QFETCH(qint64, userId);
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, errorText);
        QFETCH(int, handlers);
        EndpointServer server;
        QVERIFY(server.open(userId));
        // The counter is static and keeps its value between rows, so each row starts it from zero.
        DelayedHealthHandler::created = 0;
        TestEndpoint::delayMs = 20;
        test_support::LogCapture log;
        std::unique_ptr<QTcpSocket> socket = server.connect();
        QVERIFY(socket);
        socket->write("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Request: " + request + "\r\n\r\n");
        const HttpAnswer answer = readAnswer(socket.get());
        QCOMPARE(answer.status, status);
        const QJsonObject object = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(object.value("error_text").toString(), errorText.isEmpty() ? QString() : errorText);
        if (status == 200)
            QCOMPARE(object.value("answered").toString(), QStringLiteral("ServerHealthResponse"));
        QCOMPARE(DelayedHealthHandler::created, handlers);
        // A missing handler is a fault of the server, so besides the reply it must leave exactly
        // one entry in the log.
        if (request == "permissions")
            QCOMPARE(log.matching(errorText).size(), 1);
        // The endpoint deletes itself some time after its answer. Waiting for that here shows that
        // none is left behind, and keeps the server alive until they are gone.
        QVERIFY(server.waitUntilEndpointsGone());
    }

    // The client leaves before the asynchronous reply: the endpoint drops it.
    void clientLeavesBeforeReply()
    {
        EndpointServer server;
        QVERIFY(server.open(2));
        // Long enough for the client to disconnect while the handler is still waiting for its
        // timer.
        TestEndpoint::delayMs = 200;
        test_support::LogCapture log;
        std::unique_ptr<QTcpSocket> socket = server.connect();
        QVERIFY(socket);
        socket->write("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Request: health\r\n\r\n");
        // The connection may be dropped only after the request has reached an endpoint; otherwise
        // there would be no pending reply to test. The list does not shrink when an endpoint is
        // destroyed, so this cannot miss a short-lived one.
        QVERIFY(QTest::qWaitFor([&] { return !server.endpoints.isEmpty(); }, 10000));
        socket->abort();
        QVERIFY(server.waitUntilEndpointsGone());
        QCOMPARE(log.matching(QStringLiteral("The client left before its reply")).size(), 1);
    }

private:
    // The kit's server with the test endpoint behind it, over the real
    // engine and request processing, for one user.
    class EndpointServer {
    public:
        // Must succeed before connect is called, since the listener gets its port here. It returns
        // false if the fixture does not open or the listener cannot listen.
        bool open(qint64 userId)
        {
            if (!m_fixture.open(2))
                return false;
            QObject::connect(&m_http, &HttpServer::httpRequest, &m_http, [this, userId](HttpRequestContext *context) {
                context->response()->setContentType(QStringLiteral("application/json"));
                // The endpoint gets pointers to the fixture's processor and to the gate of this
                // object, so it must not outlive the server.
                auto *endpoint = new TestEndpoint(userId, context, m_fixture.networkMessageProcessor(), &m_replyGate);
                endpoints << endpoint;
                endpoint->startAndDeleteLater();
            });
            QObject::connect(&m_listener, &QTcpServer::newConnection, &m_listener, [this] {
                // One signal can stand for several waiting connections, so the queue is emptied
                // each time.
                while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
                    // QTcpServer is the parent of the sockets it returns and would delete them
                    // with itself; without a parent the socket can be handed over to the HTTP
                    // server.
                    socket->setParent(nullptr);
                    m_http.handleIncomingConnection(socket);
                }
            });
            return m_listener.listen(QHostAddress::LocalHost);
        }
        std::unique_ptr<QTcpSocket> connect()
        {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_listener.serverPort());
            // The system completes the connection from the listener's queue, so this blocking wait
            // works although the server side runs on the same thread. A null pointer means that no
            // connection was made within ten seconds.
            return socket->waitForConnected(10000) ? std::move(socket) : nullptr;
        }
        bool waitUntilEndpointsGone()
        {
            // Keeps the event loop running while it waits, which the deferred deletion needs. An
            // empty list counts as gone, so callers first make sure that a request has arrived.
            return QTest::qWaitFor(
                [this] {
                    for (const auto &endpoint : endpoints) {
                        if (!endpoint.isNull())
                            return false;
                    }
                    return true;
                },
                10000);
        }

        // QPointer turns null when its endpoint is destroyed, which makes the deletion visible
        // without owning the endpoint.
        QList<QPointer<TestEndpoint>> endpoints;

    private:
        // Declared first and so destroyed last, after the listener, the HTTP server and the gate
        // that work on top of it.
        WebApiFixture m_fixture;
        QTcpServer m_listener;
        HttpServer m_http;
        http_request_processor_impl::ReplyGate m_replyGate;
    };
};

// The class has Q_OBJECT in a .cpp file, so its generated meta-object code is included below,
// after the full definition it needs.
TOLVAR_TEST_CLASS(JsonFrameTest)
#include "tst_json_frame.moc"
