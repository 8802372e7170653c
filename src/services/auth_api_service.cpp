#include "services/auth_api_service.h"

AuthApiService::AuthApiService()
{
    log.init(QStringLiteral("AuthApiService"), QStringLiteral("initLog(): Ready to Log!"));
}

QCoro::Task<HttpReply> AuthApiService::sendManagerPwAuthRequest(QString username, QString password, QString tfaCode)
{
    Q_UNUSED(username);
    Q_UNUSED(password);
    Q_UNUSED(tfaCode);
    co_return HttpReply{}; // TODO(login): the token request
}
