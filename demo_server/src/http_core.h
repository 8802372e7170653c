#pragma once

#include <QAbstractHttpServer>

#include <functional>

// The listening part of the stand-in server: Qt HttpServer 6.4 parses the
// requests, and every one of them goes to one dispatcher, which answers on the
// socket itself (now or later).
class HttpCore : public QAbstractHttpServer
{
    Q_OBJECT

public:
    using Dispatcher = std::function<void(const QHttpServerRequest &, QTcpSocket *)>;

    explicit HttpCore(Dispatcher dispatcher, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Dispatcher m_dispatcher;
};
