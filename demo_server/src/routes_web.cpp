// The few web pages of the service under the same address.
#include "routes.h"

using namespace Qt::StringLiterals;

namespace Routes {

static DemoResponse guestPage(RouteContext &context, const QString &title)
{
    const DemoVisitor *visitor = context.state.visitor(context.args.value(0));
    if (!visitor)
        return DemoResponse::html(404, u"Nicht gefunden"_s, u"Diese Anmeldung gibt es nicht."_s);
    const DemoEvent *event = context.state.event(visitor->eventId);
    QString text = DemoState::mainGuestName(visitor->record);
    const int escorts = int(visitor->record.value("escortPersons"_L1).toArray().size());
    if (escorts > 0)
        text += u" mit %1 Begleitperson%2"_s.arg(escorts).arg(escorts == 1 ? QString() : u"en"_s);
    if (event)
        text += u" – "_s + event->displayName() + u", "_s + eventWhen(event);
    return DemoResponse::html(200, title, text);
}

DemoResponse checkinPage(RouteContext &context)
{
    return guestPage(context, u"Anmeldung"_s);
}

DemoResponse guestAppLoginPage(RouteContext &context)
{
    return guestPage(context, u"Gästeseite"_s);
}

DemoResponse passwordRequestPage(RouteContext &)
{
    return DemoResponse::html(200, u"Passwort vergessen"_s,
                              u"Geben Sie Ihre E-Mail-Adresse ein, um ein neues Passwort anzufordern."_s);
}

} // namespace Routes
