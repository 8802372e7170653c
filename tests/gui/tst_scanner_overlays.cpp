// The result panels of the check-in screen laid out at the window's width:
// whatever a guest record holds, the text stays inside the panel and a
// scroll bar appears only for content taller than the panel.

#include "modules/app_theme.h"
#include "modules/scanner_overlay_success.h"
#include "shell_test_support.h"
#include "vantora_scanner.h"
#include "test_main.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// Every visible text of the panel shows all of its lines within the panel.
QString firstClippedLabel(const ScannerOverlayPanel &panel)
{
    // findChildren searches the whole tree below the panel, so labels in nested containers are
    // checked too. The first label that fails a check ends the search, and its object name goes
    // into the test's failure message.
    for (const QLabel *label : panel.findChildren<QLabel *>()) {
        // isVisibleTo asks whether the label would show if the panel did, so the result does not
        // depend on the panel itself being on screen. Labels that hold a picture are skipped, as
        // the checks below measure text.
        if (!label->isVisibleTo(&panel) || label->text().isEmpty() || label->pixmap().isNull() == false)
            continue;
        // A label's own position is relative to its direct parent, so it is mapped to panel
        // coordinates before the comparison.
        const QRect inPanel(label->mapTo(&panel, QPoint(0, 0)), label->size());
        // QRect::right() is left + width - 1: a label that fills a 480 pixel panel ends at 479 and
        // passes. Top and bottom are not checked, because tall content may scroll.
        const bool insideWidth = inPanel.left() >= 0 && inPanel.right() < panel.width();
        // A wrapping label needs heightForWidth at its present width; if it is lower than that,
        // lines are cut off. Labels without wrapping are judged by their width alone.
        const bool allLinesShown = !label->wordWrap() || label->heightForWidth(label->width()) <= label->height();
        // For a wrapping label the hint is as wide as its longest piece that cannot be broken, so
        // an address without spaces fails here if it does not fit.
        const bool wideEnough = label->minimumSizeHint().width() <= label->width();
        if (!insideWidth || !allLinesShown || !wideEnough)
            return label->objectName();
    }
    return {};
}

} // namespace

class TestScannerOverlays : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the panels are built with the theme already in place.
    void initTestCase() { ShellTest::installTheme(); }

    void successPanelKeepsTextInside_data();
    void successPanelKeepsTextInside();
    void noScrollBarWhileSlidingIn();
};

// The column "scrolls" holds the expected result: the first three rows must fit without a scroll
// bar, the last must show one.
void TestScannerOverlays::successPanelKeepsTextInside_data()
{
    QTest::addColumn<QString>("guestName");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("internalNote");
    QTest::addColumn<QString>("eventInternalNote");
    QTest::addColumn<bool>("scrolls");

    QTest::newRow("long e-mail address, no name")
        << "veranstaltungsmanagement.presse@landeshauptstadt-duesseldorf.example" << "" << "" << "" << false;
    QTest::newRow("escort with two notes")
        << "Claudia Becker" << "( Begleitung von Michael Becker )"
        << QStringLiteral("VIP – Vorstand. Bitte persönlich begrüßen und zur Lounge begleiten.")
        << QStringLiteral("Garderobe im Foyer links, Sektempfang ab 19 Uhr.") << false;
    QTest::newRow("long unbroken note")
        << "Jürgen Öztürk" << ""
        << "https://intern.example/notizen/gaeste/2024/jahresempfang/rollstuhl-aufzug-seiteneingang-bitte-zeigen"
        << "" << false;
    // 12 repeats make notes of 324 and 312 characters.
    QTest::newRow("notes taller than the panel")
        << "Friedrich Hoffmann" << "( Begleitung von Anna Schmidt )"
        << QStringLiteral("Bitte persönlich begrüßen. ").repeated(12)
        << QStringLiteral("Garderobe im Foyer links. ").repeated(12) << true;
}

void TestScannerOverlays::successPanelKeepsTextInside()
{
    QFETCH(QString, guestName);
    QFETCH(QString, subtitle);
    QFETCH(QString, internalNote);
    QFETCH(QString, eventInternalNote);
    QFETCH(bool, scrolls);

    // The screen is declared before the panel, so the panel is destroyed first. In the other order
    // the screen would delete its child, which lives on the stack.
    QWidget screen;
    screen.resize(VantoraScanner::kWidth, VantoraScanner::kHeight);
    ScannerOverlaySuccess panel({}, {}, &screen);
    ScannerOverlaySuccessContent content;
    content.actionName = QStringLiteral("Eingecheckt");
    content.guestName = guestName;
    content.subtitle = subtitle;
    content.internalNote = internalNote;
    content.eventInternalNote = eventInternalNote;
    content.showNameBadgeButton = true;
    panel.setContent(content);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    panel.setShown(true);
    // The panel grows while it slides in, so the labels are measured only at its final height.
    QTRY_COMPARE(panel.height(), ScannerOverlaySuccess::kShownHeight);

    QCOMPARE(panel.width(), screen.width());
    QCOMPARE(firstClippedLabel(panel), QString());
    QCOMPARE(panel.showsScrollBar(), scrolls);
}

void TestScannerOverlays::noScrollBarWhileSlidingIn()
{
    QWidget screen;
    screen.resize(VantoraScanner::kWidth, VantoraScanner::kHeight);
    ScannerOverlaySuccess panel({}, {}, &screen);
    ScannerOverlaySuccessContent content;
    content.actionName = QStringLiteral("Eingecheckt");
    content.guestName = QStringLiteral("Anna Schmidt");
    content.internalNote = QStringLiteral("VIP – Vorstand. Bitte persönlich begrüßen.");
    panel.setContent(content);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    // Look at the panel on every frame of its slide.
    QStringList heightsWithScrollBar;
    QTimer sampler;
    // A frame at 60 Hz lasts about 16 ms, so a sample every 10 ms looks more often than the screen
    // is redrawn.
    sampler.setInterval(10);
    // The heights are collected here and judged after the slide, since a QVERIFY inside the lambda
    // would leave only the lambda. The timer fires because QTRY_COMPARE below keeps the event loop
    // running.
    connect(&sampler, &QTimer::timeout, &panel, [&] {
        if (panel.showsScrollBar())
            heightsWithScrollBar << QString::number(panel.height());
    });
    sampler.start();
    panel.setShown(true);
    QTRY_COMPARE(panel.height(), ScannerOverlaySuccess::kShownHeight);
    sampler.stop();

    // On failure the message lists the panel heights at which a scroll bar was seen, for example
    // "120,180".
    QVERIFY2(heightsWithScrollBar.isEmpty(), qPrintable(heightsWithScrollBar.join(u',')));
}

VANTORA_TEST_MAIN(TestScannerOverlays)
#include "tst_scanner_overlays.moc"
