/*
 * Hands each parsed request, with its socket, to the dispatcher given at construction.
 */
#include "http_core.h"

#include "demo_response.h"

#include <QHttpServerRequest>
#include <QTcpSocket>

HttpCore::HttpCore(Dispatcher dispatcher, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_dispatcher(std::move(dispatcher))
{
}

bool HttpCore::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The dispatcher may answer later; returning true already marks the request as taken, so Qt
    // does not call missingHandler.
    m_dispatcher(request, socket);
    return true;
}

void HttpCore::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // Not reached: handleRequest takes every request.
    socket->write(DemoResponse::apiError(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Nicht gefunden."))
                      .serialize(true));
    socket->disconnectFromHost();
}
