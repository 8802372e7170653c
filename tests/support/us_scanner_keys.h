#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QList>
#include <QString>
#include <QTest>
#include <QWidget>

// A keyboard-wedge scanner set to the US keyboard layout, typing into a
// computer with the German layout: what Qt delivers for each US character,
// as measured under Xvfb with `setxkbmap de` (every printable US character
// sent as its US key). The dead key of "=" (and of "+" and "`") waits for the
// next key: where the desktop composes them, the accented letter arrives as
// an input method event ("=m" as "ḿ"); before a key it does not compose
// with, the dead key is lost.
namespace UsScannerKeys {

inline QChar germanCharOf(QChar us)
{
    static const QHash<QChar, QChar> changed {
        {u'"', u'Ä'}, {u'#', u'§'}, {u'&', u'/'}, {u'\'', u'ä'}, {u'(', u')'},  {u')', u'='}, {u'*', u'('},
        {u'-', u'ß'}, {u'/', u'-'}, {u':', u'Ö'}, {u';', u'ö'},  {u'<', u';'},  {u'>', u':'}, {u'?', u'_'},
        {u'@', u'"'}, {u'Y', u'Z'}, {u'Z', u'Y'}, {u'[', u'ü'},  {u'\\', u'#'}, {u']', u'+'}, {u'^', u'&'},
        {u'_', u'?'}, {u'y', u'z'}, {u'z', u'y'}, {u'{', u'Ü'},  {u'|', u'\''}, {u'}', u'*'}, {u'~', u'°'},
    };
    return changed.value(us, us);
}

// The combining accent of a US key that is a dead key on the German layout.
inline QChar deadAccentOf(QChar us)
{
    static const QHash<QChar, QChar> dead {{u'=', u'\u0301'}, {u'+', u'\u0300'}, {u'`', u'\u0302'}};
    return dead.value(us);
}

// One character as it reaches the focused widget.
struct Stroke
{
    QChar character;
    // Composed from a dead key and the next key: an input method's commit.
    bool composed = false;
};

inline QList<Stroke> strokesOf(const QString &us)
{
    QList<Stroke> strokes;
    for (qsizetype i = 0; i < us.size(); ++i) {
        const QChar accent = deadAccentOf(us.at(i));
        if (accent.isNull()) {
            strokes.append({germanCharOf(us.at(i)), false});
            continue;
        }
        if (i + 1 < us.size()) {
            const QString composed =
                (QString(germanCharOf(us.at(i + 1))) + accent).normalized(QString::NormalizationForm_C);
            if (composed.size() == 1) {
                strokes.append({composed.at(0), true});
                ++i;
            }
        }
    }
    return strokes;
}

// The text a German layout makes of the US text, as a field ends up with it.
inline QString delivered(const QString &us)
{
    QString text;
    for (const Stroke &stroke : strokesOf(us))
        text += stroke.character;
    return text;
}

// Types the US text with real key events to whatever has the focus, the
// composed letters as the input method's commits, and ends it with Enter.
inline void scan(const QString &us)
{
    for (const Stroke &stroke : strokesOf(us)) {
        if (!stroke.composed) {
            QTest::keyClicks(static_cast<QWidget *>(nullptr), QString(stroke.character));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(stroke.character));
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &commit);
    }
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
}

} // namespace UsScannerKeys
