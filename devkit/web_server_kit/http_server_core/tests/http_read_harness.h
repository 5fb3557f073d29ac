/*
 * Runs the request reader and builder on a test device and turns the result into one line of text
 * that a test can compare. Signals from the two fill a list of requests and an error count, and
 * outcome() reads both. readArrivals() wraps this for a whole input and runs no event loop, so its
 * answer is what the pushes themselves brought about.
 */
#pragma once

#include "arrival_device.h"
#include "http_server_core/http_request.h"
#include "http_server_core/impl/http_request_builder.h"
#include "http_server_core/impl/http_request_stream_reader.h"

#include <QList>
#include <QStringList>

#include <memory>

// Feeds arrivals to a reader and a builder and tells what came of them: the
// request as a summary text, or the status it was refused with.
struct HttpReadHarness {
    explicit HttpReadHarness(QIODevice *device, const http_server_core_impl::HttpReadLimits &limits =
                                                    http_server_core_impl::HttpReadLimits())
        : reader(device, nullptr, limits)
        , builder(&reader)
    {
        // The harness takes ownership of each request here. The lambdas hold its address, so it
        // has to stay where it was built.
        QObject::connect(&builder, &http_server_core_impl::HttpRequestBuilder::httpRequestCreated,
                         [this](HttpRequest *request) { requests.emplace_back(request); });
        QObject::connect(&reader, &http_server_core_impl::HttpRequestStreamReader::error, [this]() { ++errors; });
    }

    QString outcome() const
    {
        // An error outranks requests completed before it, and among several requests only the last
        // is told.
        if (errors > 0)
            return QStringLiteral("refused %1").arg(int(reader.errorStatus()));
        if (requests.empty())
            return QStringLiteral("waiting");
        return summary(*requests.back());
    }

    static QString summary(const HttpRequest &request)
    {
        // The order is fixed: a GET of /a with the query parameter x=1 and one header Host: h
        // gives "GET /a q:x=1 h:Host=h". An empty body adds nothing, so it looks the same as no
        // body.
        QStringList text;
        text << request.method().name() + QLatin1Char(' ') + request.path();
        for (const HttpRequestParam &param : request.queryParams())
            text << QStringLiteral("q:%1=%2").arg(param.name(), param.value());
        for (const HttpCookie &cookie : request.cookies())
            text << QStringLiteral("c:%1=%2").arg(cookie.name(), cookie.value());
        for (const HttpHeader &header : request.headers())
            text << QStringLiteral("h:%1=%2").arg(header.name(), header.value());
        if (!request.messageBody().isEmpty())
            text << QStringLiteral("body:") + QString::fromUtf8(request.messageBody());
        for (const HttpMultipartPart &part : request.multipartBody().parts()) {
            QStringList params;
            for (const HttpRequestParam &param : part.params())
                params << param.name() + QLatin1Char('=') + param.value();
            text << QStringLiteral("part:%1:%2")
                        .arg(params.join(QLatin1Char(',')), QString::fromUtf8(part.content().readAll()));
        }
        return text.join(QLatin1Char(' '));
    }

    // Declared before the builder, which is constructed with its address.
    http_server_core_impl::HttpRequestStreamReader reader;
    http_server_core_impl::HttpRequestBuilder builder;
    std::vector<std::unique_ptr<HttpRequest>> requests;
    int errors = 0;
};

// Reads the request from the arrivals, each its own readyRead.
inline QString
readArrivals(const QList<QByteArray> &arrivals,
             const http_server_core_impl::HttpReadLimits &limits = http_server_core_impl::HttpReadLimits())
{
    // Declared before the harness so that it outlives the reader that uses it.
    ArrivalDevice device;
    HttpReadHarness harness(&device, limits);
    for (const QByteArray &arrival : arrivals)
        device.push(arrival);
    return harness.outcome();
}
