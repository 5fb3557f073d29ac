#include "http_request_processor/impl/http_request_processor_impl.h"

#include "http_request_processor/impl/json_reply.h"
#include "http_request_processor/impl/json_routes.h"
#include "http_request_processor/impl/reply_gate.h"
#include "http_request_processor/impl/server_health_and_rooms_handlers.h"
#include "http_request_processor/impl/share_files_handler.h"
#include "http_request_processor/impl/text_messages_handlers.h"
#include "http_request_processor/impl/user_authenticator.h"
#include "http_server_core/http_request.h"
#include "http_server_core/http_request_context.h"
#include "http_server_core/http_response.h"
#include "http_server_core/http_server.h"
#include "persistent_data_entities/user.h"
#include "tolvar_server_core/tolvar_server.h"

#include <QDebug>
#include <QRegExp>
#include <QResource>

namespace http_request_processor_impl {

namespace {

const QString ResourceFolder = QStringLiteral(":/http_request_processor_impl");

// A page is "/" or "/" and a name directly in the folder. Qt's resource
// system cleans a path ("/../x" finds "x" beside the folder), so anything
// else is looked up nowhere.
bool namesFileInFolder(const QString &path)
{
    const QString name = path.mid(1);
    return path.startsWith(QLatin1Char('/')) && !name.isEmpty() && name != QLatin1String(".")
           && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Only "/" and paths ending so can match: every web API request passes
// here, and the pattern alone would cost it more than its routing.
bool namesPage(const QString &path)
{
    static const QRegExp pagePattern(QStringLiteral("^/$|^\\S+.html$|^\\S+.css"), Qt::CaseSensitive);
    if (path != QLatin1String("/") && !path.endsWith(QLatin1String("html")) && !path.endsWith(QLatin1String("css")))
        return false;
    return pagePattern.exactMatch(path);
}

QString contentTypeOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".html")))
        return QStringLiteral("text/html; charset=utf-8");
    if (path.endsWith(QLatin1String(".css")))
        return QStringLiteral("text/css; charset=utf-8");
    return QString();
}

// Empty when the folder has no such page.
QByteArray findPage(const QString &path)
{
    if (!namesFileInFolder(path))
        return QByteArray();
    const QResource resource(ResourceFolder + path);
    if (!resource.isValid())
        return QByteArray();
    return resource.uncompressedData();
}

} // namespace

HttpRequestProcessorImpl::HttpRequestProcessorImpl(TolvarServer *server,
                                                   NetworkMessageProcessor *networkMessageProcessor, QObject *parent)
    : HttpRequestProcessorImpl(server, networkMessageProcessor, HttpServerLimits(), parent)
{
}

HttpRequestProcessorImpl::HttpRequestProcessorImpl(TolvarServer *server,
                                                   NetworkMessageProcessor *networkMessageProcessor,
                                                   const HttpServerLimits &limits, QObject *parent)
    : HttpRequestProcessor(parent)
    , m_server(server)
    , m_networkMessageProcessor(networkMessageProcessor)
    , m_httpServer(new HttpServer(this, limits))
    , m_userAuthenticator(new UserAuthenticator(server->engine(), this))
    , m_replyGate(new ReplyGate(this))
{
    // Web API clients get no session cookie (below), so a session per
    // request would only be made, kept and swept again.
    m_httpServer->setSessionsEnabled(false);
    // Bodies (uploads above all) are read only from users who may send them.
    m_httpServer->setHeadsChecked(true);
    connect(m_httpServer, &HttpServer::httpRequest, this, &HttpRequestProcessorImpl::onHttpRequest);
    connect(m_httpServer, &HttpServer::httpRequestHead, this, &HttpRequestProcessorImpl::onHttpRequestHead);
}

void HttpRequestProcessorImpl::handleIncomingConnection(QTcpSocket *socket)
{
    m_httpServer->handleIncomingConnection(socket);
}

void HttpRequestProcessorImpl::followTransactions(TransactionEvents *transactions)
{
    m_replyGate->followTransactions(transactions);
}

void HttpRequestProcessorImpl::stampResponse(HttpResponse *response)
{
    HttpHeaderList &headers = response->headers();
    headers.set(QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*"));
    headers.set(QStringLiteral("Access-Control-Allow-Headers"),
                QStringLiteral("Authorization, Origin, X-Requested-With, Content-Type, Accept, X-Filter"));
    headers.set(QStringLiteral("Access-Control-Allow-Methods"),
                QStringLiteral("HEAD, GET, OPTIONS, POST, PUT, DELETE"));
    headers.set(QStringLiteral("Cache-Control"), QStringLiteral("private, max-age=0, s-maxage=0, no-cache, no-store"));
    // Every answer names its type; browsers must not guess one.
    headers.set(QStringLiteral("X-Content-Type-Options"), QStringLiteral("nosniff"));
    // The kit's session cookie is of no use to web API clients.
    headers.remove(QStringLiteral("Set-Cookie"));
}

void HttpRequestProcessorImpl::onHttpRequestHead(HttpRequestContext *context)
{
    const HttpRequest *request = context->request();
    HttpResponse *response = context->response();
    stampResponse(response);
    response->setContentType(QStringLiteral("application/json"));
    // Preflights and pages are answered without credentials, so a body they
    // declare would be read (a multipart one spilled) for anyone: refused
    // as its head stands, and the connection closes.
    if (request->method() == HttpMethod::Options) {
        JsonReply(400, QStringLiteral("A preflight request carries no body")).writeTo(response);
        return;
    }
    if (namesPage(request->path())) {
        if (!request->method().carriesBody()) {
            JsonReply(400, QStringLiteral("A page request carries no body")).writeTo(response);
            return;
        }
        response->headers().set(QStringLiteral("Allow"), QStringLiteral("GET, HEAD"));
        JsonReply(405, QStringLiteral("A page takes no body")).writeTo(response);
        return;
    }
    m_userAuthenticator->authenticate(context, [context](const User &) { context->admit(); });
}

void HttpRequestProcessorImpl::onHttpRequest(HttpRequestContext *context)
{
    HttpResponse *response = context->response();
    stampResponse(response);

    if (context->request()->method() == HttpMethod::Options) {
        response->send(QByteArray());
        return;
    }
    if (processStaticResourceRequest(context))
        return;
    response->setContentType(QStringLiteral("application/json"));
    // A head with a body was authenticated before the body was read, and is
    // again now: the user may have been suspended, the token revoked or the
    // password changed while the body came. A remembered Basic check makes
    // the second look cheap.
    m_userAuthenticator->authenticate(context, [this, context](const User &user) { dispatch(context, user.userId()); });
}

void HttpRequestProcessorImpl::dispatch(HttpRequestContext *context, qint64 userId)
{
    HttpRequest *request = context->request();
#define TOLVAR_TRY_JSON_ROUTE(Handler) \
    if (Handler::route().matches(request)) { \
        (new Handler(userId, context, m_networkMessageProcessor, m_replyGate))->startAndDeleteLater(); \
        return; \
    }
    TOLVAR_JSON_ROUTES(TOLVAR_TRY_JSON_ROUTE)
#undef TOLVAR_TRY_JSON_ROUTE
    JsonReply(400, QStringLiteral("Wrong request path")).writeTo(context->response());
}

bool HttpRequestProcessorImpl::processStaticResourceRequest(HttpRequestContext *context)
{
    QString path = context->request()->path();
    if (!namesPage(path))
        return false;
    registerHttpRequestProcessorResources();
    if (path == QLatin1String("/"))
        path = QStringLiteral("/index.html");
    const QByteArray page = pageData(path);
    HttpResponse *response = context->response();
    if (page.isEmpty()) {
        response->setContentType(QStringLiteral("application/json"));
        JsonReply(404, QStringLiteral("Resource not found: ") + path).writeTo(response);
        return true;
    }
    response->setContentType(contentTypeOf(path));
    response->send(page);
    return true;
}

QByteArray HttpRequestProcessorImpl::pageData(const QString &path)
{
    const auto cached = m_pages.constFind(path);
    if (cached != m_pages.constEnd())
        return cached.value();
    const QByteArray data = findPage(path);
    // Only pages that exist: other paths would grow the cache without bound.
    if (!data.isEmpty())
        m_pages.insert(path, data);
    return data;
}

} // namespace http_request_processor_impl
