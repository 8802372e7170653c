#pragma once

#include "demo_response.h"
#include "demo_state.h"
#include "recorded_request.h"
#include "token_issuer.h"

#include <QStringList>

// What a route handler gets: the server's state, the request and the values
// of the "{...}" segments of its route template.
struct RouteContext
{
    DemoState &state;
    TokenIssuer &tokens;
    const RecordedRequest &request;
    QStringList args;
    QString baseUrl;         // "http://127.0.0.1:<port>/"
    QString clientId;
    QString clientSecret;
    DemoUser *user = nullptr; // the bearer of the token, on Bearer routes
};

using RouteHandler = DemoResponse (*)(RouteContext &);

namespace Routes {

// routes_auth.cpp
DemoResponse token(RouteContext &context);
DemoResponse userDetails(RouteContext &context);
DemoResponse accounts(RouteContext &context);
DemoResponse selectAccount(RouteContext &context);

// routes_checkin.cpp
DemoResponse checkinInfos(RouteContext &context);
DemoResponse visitorById(RouteContext &context);
DemoResponse checkInOut(RouteContext &context);

// routes_search.cpp
DemoResponse eventSearch(RouteContext &context);
DemoResponse visitorSearch(RouteContext &context);

// routes_documents.cpp
DemoResponse invitation(RouteContext &context);
DemoResponse visitorLabel(RouteContext &context);
DemoResponse badge(RouteContext &context);

// routes_web.cpp: the web pages under the same address
DemoResponse checkinPage(RouteContext &context);
DemoResponse guestAppLoginPage(RouteContext &context);
DemoResponse passwordRequestPage(RouteContext &context);

// Helpers shared by the route files.
DemoResponse invalidJsonBody();
// The event's name and a German date line, for documents and pages.
QString eventWhen(const DemoEvent *event);

} // namespace Routes
