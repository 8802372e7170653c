#pragma once

// What the door tests do as staff and scanner do at the door, and how they
// read what the stand-in server received.

#include "platform/preferences_store.h"
#include "recorded_request.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPrintDialog>
#include <QString>
#include <QTest>

namespace DoorKeys {

// A keyboard-wedge scanner: the keys go to whatever has the focus.
inline void typeKeys(const QString &text)
{
    QTest::keyClicks(static_cast<QWidget *>(nullptr), text);
}

// A whole scan: the ticket's text, then Enter.
inline void scan(const QString &text)
{
    typeKeys(text);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
}

// The ticket text a lookup carried.
inline QString scannedText(const RecordedRequest &lookup)
{
    const QJsonObject body = QJsonDocument::fromJson(lookup.body).object();
    return QString::fromUtf8(QByteArray::fromBase64(body.value(QStringLiteral("data")).toString().toLatin1()));
}

// The print dialogs on screen now.
inline QList<QPrintDialog *> visiblePrintDialogs()
{
    QList<QPrintDialog *> dialogs;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(top); dialog && dialog->isVisible())
            dialogs << dialog;
    }
    return dialogs;
}

// The scanner settings as the settings screen stores them.
inline void storeSettings(const QString &checkinMode,
                          const QString &escortMode = QStringLiteral("EscortCheckinMode.explicitGuest"),
                          const QString &printMode = QStringLiteral("PrintMode.Manual"))
{
    PreferencesStore::instance().setString(QStringLiteral("scanner_checkin_mode"), checkinMode);
    PreferencesStore::instance().setString(QStringLiteral("scanner_escort_checkin_mode"), escortMode);
    PreferencesStore::instance().setString(QStringLiteral("scanner_print_mode"), printMode);
}

} // namespace DoorKeys
