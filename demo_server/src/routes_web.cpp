// The few web pages of the service under the same address.
#include "guest_app_page.h"
#include "routes.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace Routes {

// Puts the registration into one line of text under the given title. An unknown visitor gives a
// 404 page.
static DemoResponse guestPage(RouteContext &context, const QString &title)
{
    const DemoVisitor *visitor = context.state.visitor(context.args.value(0));
    if (!visitor)
        return DemoResponse::html(404, u"Nicht gefunden"_s, u"Diese Anmeldung gibt es nicht."_s);
    const DemoEvent *event = context.state.event(visitor->eventId);
    QString text = DemoState::mainGuestName(visitor->record);
    const int escorts = int(visitor->record.value("escortPersons"_L1).toArray().size());
    // Two placeholders handle the plural: one escort gives "mit 1 Begleitperson", two give "mit 2
    // Begleitpersonen". Without escorts the part is left out.
    if (escorts > 0)
        text += u" mit %1 Begleitperson%2"_s.arg(escorts).arg(escorts == 1 ? QString() : u"en"_s);
    // The event is optional, so a registration whose event is not found still shows the names.
    if (event)
        text += u" – "_s + event->displayName() + u", "_s + eventWhen(event);
    return DemoResponse::html(200, title, text);
}

DemoResponse checkinPage(RouteContext &context)
{
    return guestPage(context, u"Anmeldung"_s);
}

// The registration's own page: the event, the persons of the invitation
// and what to do at the entrance, in flat colours.
DemoResponse guestAppLoginPage(RouteContext &context)
{
    const DemoVisitor *visitor = context.state.visitor(context.args.value(0));
    if (!visitor)
        return DemoResponse::html(404, u"Nicht gefunden"_s, u"Diese Anmeldung gibt es nicht."_s);
    const DemoEvent *event = context.state.event(visitor->eventId);
    // Names are escaped here, one by one, because the finished list goes into the page as markup.
    // Escaping it later would turn the li tags into visible text, and leaving it out would let a
    // name with "<" break the page.
    QString persons = u"<li class=\"main\">"_s + DemoState::mainGuestName(visitor->record).toHtmlEscaped()
                      + u"</li>"_s;
    const QJsonArray escorts = visitor->record.value("escortPersons"_L1).toArray();
    // The index is passed along with the escort, as in personOf, so escortName gets the same
    // position for the page as for the documents.
    for (int i = 0; i < escorts.size(); ++i)
        persons += u"<li>"_s + DemoState::escortName(escorts.at(i).toObject(), i).toHtmlEscaped() + u"</li>"_s;

    // name() gives the "#rrggbb" form that CSS understands, without the alpha part of the
    // constant.
    const QString header = QColor::fromRgba(GuestAppPage::kHeaderColour).name();
    const QString accent = QColor::fromRgba(GuestAppPage::kAccentColour).name();
    // All five texts are passed to a single arg() call, which replaces the markers in one pass.
    // With chained calls, a "%4" inside an event name would be taken for a marker and filled by
    // the next value. %2 occurs twice and gets the accent colour in both places. The event name
    // and date are escaped in the call, the person list already is.
    const QString page = uR"(<!doctype html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Gästeseite</title>
<style>
  body { margin: 0; font-family: sans-serif; background: #ffffff; color: #263238; }
  header { background: %1; color: #ffffff; padding: 88px 24px 28px; }
  header p { margin: 0 0 6px; font-size: 14px; letter-spacing: 2px; text-transform: uppercase; }
  header h1 { margin: 0; font-size: 26px; line-height: 1.25; }
  .stripe { background: %2; height: 10px; }
  main { padding: 24px; }
  .when { margin: 0 0 20px; font-size: 16px; color: #546e7a; }
  h2 { margin: 0 0 8px; font-size: 13px; letter-spacing: 1px; text-transform: uppercase; color: #78909c; }
  ul { list-style: none; margin: 0 0 28px; padding: 0; }
  li { padding: 12px 0; border-bottom: 1px solid #eceff1; font-size: 18px; }
  li.main { font-weight: bold; }
  .entry { background: %2; color: #263238; padding: 18px 20px; font-size: 16px; line-height: 1.4; }
</style>
</head>
<body>
<header><p>Ihre Einladung</p><h1>%3</h1></header>
<div class="stripe"></div>
<main>
<p class="when">%4</p>
<h2>Angemeldet</h2>
<ul>%5</ul>
<div class="entry">Zeigen Sie am Eingang Ihr Ticket vor. Wir freuen uns auf Ihren Besuch!</div>
</main>
</body>
</html>
)"_s.arg(header, accent, (event ? event->displayName() : u"Ihre Veranstaltung"_s).toHtmlEscaped(),
                       eventWhen(event).toHtmlEscaped(), persons);
    // Built by hand instead of through html(), since the page brings its own complete document.
    // The status keeps the default of DemoResponse, and the bytes must be UTF-8 to match the
    // header and the meta tag.
    DemoResponse response;
    response.contentType = "text/html; charset=utf-8";
    response.body = page.toUtf8();
    return response;
}

// Fixed text that needs nothing from the request, hence the unnamed parameter.
DemoResponse passwordRequestPage(RouteContext &)
{
    return DemoResponse::html(200, u"Passwort vergessen"_s,
                              u"Geben Sie Ihre E-Mail-Adresse ein, um ein neues Passwort anzufordern."_s);
}

} // namespace Routes
