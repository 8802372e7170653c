#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The PDF documents of the stand-in server: tickets (invitations), name tags
// and the name badges that a check-in points to. With a QGuiApplication they
// are drawn with QPdfWriter; without one (a process with QCoreApplication
// only) a small hand-written PDF carries the same text.
namespace PdfDocuments {

struct Person
{
    QString name;
    QString role;        // "Hauptgast", "Begleitperson 1", ...
    QString company;
    QString ticketText;  // the text of the ticket's QR code
};

// One A4 page per person.
QByteArray tickets(const QString &eventName, const QString &eventWhen, const QList<Person> &persons);
// One A4 page with one name tag per person (up to eight per page).
QByteArray nameTags(const QString &eventName, const QList<Person> &persons);
// One A6 landscape page per person.
QByteArray badges(const QString &eventName, const QList<Person> &persons);

} // namespace PdfDocuments
