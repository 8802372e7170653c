// The contrast of what is drawn, measured from the pixels: every text on
// the check-in screen's panels and the login screen's small texts reach
// WCAG AA on their backgrounds (4.5:1, large text 3:1), and the panels'
// icons 3:1. The colour of a text is the drawn pixel farthest from its
// background, the background the most common colour around it.

#include "app_fixture.h"
#include "locator.h"
#include "modules/app_theme.h"
#include "modules/custom_button.h"
#include "modules/custom_icon_button.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_failure.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_otp_textfield.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/login_page.h"
#include "services/scanner_settings_service.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>

using ShellTest::Window;

namespace {

// WCAG 2 relative luminance and contrast ratio.
qreal luminance(const QColor &colour)
{
    // Undoes the sRGB gamma, so the weights below apply to linear light. Channels run from 0 to 1,
    // which gives black a luminance of 0 and white a luminance of 1.
    const auto channel = [](qreal value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The order of the arguments does not matter, as the lighter colour always goes on top. The result
// runs from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
qreal contrast(const QColor &a, const QColor &b)
{
    const qreal first = luminance(a);
    const qreal second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The most common colour of an area.
QColor backgroundIn(const QImage &image, const QRect &area)
{
    // Colours are counted with alpha forced to opaque, so pixels that differ in alpha alone share
    // one count. The match is exact: two shades one step apart are counted separately.
    QHash<QRgb, int> counts;
    // Clipping keeps image.pixel() within valid coordinates. An area wholly outside the image
    // becomes an empty rectangle, the loops do not run and the result is opaque black.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    }
    QRgb most = 0;
    // Starting below zero lets the first counted colour win. On a tie the first one met stays, and
    // since QHash has no defined order, the area should have one clearly dominant colour.
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    return QColor::fromRgb(most);
}

// The drawn colour of a text or icon: the pixel of its area that differs
// most from the background.
QColor inkIn(const QImage &image, const QRect &area, const QColor &background)
{
    // An area of a single colour returns the background itself. Its contrast is then 1, below both
    // minimums used here, so a text that was not drawn fails instead of passing unnoticed.
    QColor ink = background;
    qreal best = 1.0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = QColor::fromRgb(image.pixel(x, y) | 0xFF000000);
            const qreal ratio = contrast(pixel, background);
            // Antialiased edge pixels are blends of text and background and so have less contrast
            // than a fully covered pixel. Taking the maximum finds the solid part of the strokes.
            if (ratio > best) {
                best = ratio;
                ink = pixel;
            }
        }
    }
    return ink;
}

// WCAG's large text: 18 pt (24 px), or 14 pt (18.66 px) bold.
bool isLargeText(const QFont &font)
{
    // pixelSize() is -1 for a font set in points, which is then converted at 96 dpi: 18 pt gives
    // 24 px and 14 pt gives 18.67 px, just over the bold limit.
    const qreal px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return px >= 24.0 || (font.weight() >= QFont::Bold && px >= 18.66);
}

// One finding. The ratio is stored next to the minimum it has to reach, so the tests can compare
// the two and report() can print them without measuring again.
struct Measured
{
    QString element;
    QColor ink;
    QColor background;
    qreal ratio;
    qreal needed;
};

// QColor::name() leaves alpha out, giving the form #RRGGBB.
QString hex(const QColor &colour)
{
    return colour.name().toUpper();
}

// Every shown text label, text button and icon of `root`, measured in the
// image of `root`.
QList<Measured> measure(QWidget *root, const QImage &image)
{
    QList<Measured> found;
    const qreal dpr = image.devicePixelRatio();
    // Widget geometry is in logical pixels but the image is in device pixels. At a ratio of 2, a
    // label at (10, 20) sized 100 x 16 covers (20, 40) sized 200 x 32 in the image. This holds
    // only if the image was grabbed from `root` itself, because positions are mapped to its top
    // left corner.
    const auto areaOf = [root, dpr](QWidget *widget) {
        const QRect logical(widget->mapTo(root, QPoint(0, 0)), widget->size());
        return QRect(qRound(logical.x() * dpr), qRound(logical.y() * dpr), qRound(logical.width() * dpr),
                     qRound(logical.height() * dpr));
    };
    const auto add = [&](QWidget *widget, const QString &element, qreal needed) {
        const QRect area = areaOf(widget);
        const QColor background = backgroundIn(image, area);
        const QColor ink = inkIn(image, area, background);
        found.append({element, ink, background, contrast(ink, background), needed});
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // isVisibleTo() asks about visibility relative to `root`, so labels hidden inside the
        // panel are left out. They leave no pixels of their own to measure.
        if (!label->isVisibleTo(root) || label->width() == 0)
            continue;
        // Checked before the text, because a label holding a pixmap may have an empty text and
        // would be dropped by the next test.
        if (!label->pixmap().isNull()) {
            add(label, label->objectName() + QStringLiteral(" (icon)"), 3.0);
            continue;
        }
        if (label->text().trimmed().isEmpty())
            continue;
        // The name is for the report alone. A label without an object name is identified by the
        // first 24 characters of its text.
        add(label, label->objectName().isEmpty() ? label->text().left(24) : label->objectName(),
            isLargeText(label->font()) ? 3.0 : 4.5);
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // A button with an empty text adds no entry.
        if (!button->isVisibleTo(root) || button->text().isEmpty())
            continue;
        // A greyed button needs no contrast (WCAG exempts inactive controls).
        if (auto *custom = qobject_cast<CustomButton *>(button); custom && !custom->isAvailable())
            continue;
        add(button, QStringLiteral("\"") + button->text() + QStringLiteral("\""),
            isLargeText(button->font()) ? 3.0 : 4.5);
    }
    return found;
}

QString report(const QString &where, const QList<Measured> &measured)
{
    QStringList lines;
    for (const Measured &m : measured) {
        // The first arg() call fills %1 to %4 in one go, the next two fill the numbers. Rounding
        // affects the printed line only: a ratio of 4.497 is shown as 4.50 and still fails against
        // 4.5.
        lines << QStringLiteral("%1 | %2 | %3 on %4 | %5:1 (needs %6)")
                     .arg(where, m.element, hex(m.ink), hex(m.background))
                     .arg(m.ratio, 0, 'f', 2)
                     .arg(m.needed, 0, 'f', 1);
    }
    return lines.join(QLatin1Char('\n'));
}

// A panel shown at the bottom of a phone-sized host, as on the check-in screen.
class PanelHost
{
public:
    // The panel must be allocated on the heap, since the host widget becomes its parent and
    // deletes it when PanelHost is destroyed.
    explicit PanelHost(ScannerOverlayPanel *panel)
        : m_panel(panel)
    {
        m_host.resize(400, 820);
        // setParent() hides a widget, so the panel is shown after this and not before.
        panel->setParent(&m_host);
        m_host.show();
        panel->setShown(true);
    }

    // Places the panel again on each poll until its height equals the target height. Returns false
    // if that does not happen within qWaitFor's default timeout, so callers have to check the
    // result before they grab an image.
    bool settle() const
    {
        return QTest::qWaitFor([this] {
            m_panel->placeInParent();
            return m_panel->height() == m_panel->targetHeight();
        });
    }

private:
    QWidget m_host;
    // Not owned through this pointer: the panel is a child of m_host and lives as long as it does.
    ScannerOverlayPanel *m_panel;
};

// Fills the optional texts and turns on both buttons, so that one panel offers as many elements as
// possible to measure. The offline flag keeps its default and is set by the caller where needed.
ScannerOverlaySuccessContent successContent(const QString &actionName)
{
    ScannerOverlaySuccessContent content;
    content.actionName = actionName;
    content.guestName = QStringLiteral("Anna Schmidt");
    content.subtitle = QStringLiteral("( Begleitung von Thomas Schmidt )");
    content.eventName = QStringLiteral("Jahresempfang der Handelskammer Köln");
    content.internalNote = QStringLiteral("VIP – bitte zur Lounge begleiten");
    content.eventInternalNote = QStringLiteral("Garderobe im 1. OG");
    content.attendance = QStringLiteral("Im Saal: 12 von 250");
    content.printedNote = QStringLiteral("Gedruckt: Anna Schmidt");
    content.showNameBadgeButton = true;
    content.showUndoButton = true;
    return content;
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme is installed once for the whole run, while init() resets the fixture before each
    // test function and each data row.
    void initTestCase() { ShellTest::installTheme(); }
    void init() { AppFixture::resetAll(); }

    void panelTextsRead_data();
    void panelTextsRead();
    void loginScreenSmallTextsRead();
    void chosenTextColours_data();
    void chosenTextColours();
};

void TestContrast::panelTextsRead_data()
{
    // The row name doubles as the test value. panelTextsRead() picks the panel and its flags from
    // these strings, mostly by prefix, so a renamed row can end up in another branch.
    QTest::addColumn<QString>("panel");
    for (const char *panel : {"success green", "check-out orange", "offline blue", "red", "grey no connection",
                              "amber question", "amber scanned before", "slate sign-in", "idle grey"})
        QTest::newRow(panel) << QString::fromLatin1(panel);
}

void TestContrast::panelTextsRead()
{
    QFETCH(QString, panel);
    // Holds the panel until the host takes it over.
    std::unique_ptr<ScannerOverlayPanel> shown;
    if (panel == QLatin1String("idle grey")) {
        auto *idle = new ScannerOverlayDefault(locate<ScannerSettingsService>(), {});
        // Sets the optional lines of the idle panel, so their labels have text and are not skipped
        // by measure().
        idle->setAttendance(QStringLiteral("Im Saal: 12 von 250"));
        idle->setPrintedNote(QStringLiteral("Gedruckt: Anna Schmidt"));
        idle->setOfflineStatus(QStringLiteral("Offline-Liste: Stand 19:42"));
        shown.reset(idle);
    } else if (panel.startsWith(QLatin1String("success")) || panel.startsWith(QLatin1String("check-out"))
               || panel.startsWith(QLatin1String("offline"))) {
        auto *success = new ScannerOverlaySuccess({}, {});
        // The check-out row differs from the plain success row in the action name alone. The
        // offline row starts with the check-in name and replaces it below.
        ScannerOverlaySuccessContent content =
            successContent(panel.startsWith(QLatin1String("check-out")) ? QStringLiteral("Ausgecheckt")
                                                                        : QStringLiteral("Eingecheckt"));
        if (panel.startsWith(QLatin1String("offline"))) {
            content.offline = true;
            content.actionName = QStringLiteral("Offline eingecheckt – wird übertragen");
        }
        success->setContent(content);
        shown.reset(success);
    } else {
        auto *failure = new ScannerOverlayFailure({}, {});
        ScannerOverlayFailureContent content;
        content.message = QStringLiteral("Gast bereits eingecheckt");
        content.detail = QStringLiteral("Eingecheckt um 19:42\nJahresempfang der Handelskammer Köln");
        content.showGuestDetailsButton = true;
        // At most one of these four flags is set per row. "amber question" sets just `question`,
        // while "red" matches none and shows the plain failure.
        content.connectionLost = panel.startsWith(QLatin1String("grey"));
        content.question = panel == QLatin1String("amber question");
        content.alreadyScanned = panel == QLatin1String("amber scanned before");
        content.signInExpired = panel.startsWith(QLatin1String("slate"));
        failure->setContent(content);
        shown.reset(failure);
    }
    // The host owns the panel from here on.
    ScannerOverlayPanel *onScreen = shown.release();
    PanelHost host(onScreen);
    // Has to come before the grab, because measure() relies on the final geometry of the panel and
    // its children.
    QVERIFY(host.settle());
    // Grabs the panel and not the host, so the image shares its origin with the `root` passed to
    // measure().
    const QImage image = onScreen->grab().toImage();
    const QList<Measured> measured = measure(onScreen, image);
    // Guards against an empty pass: with nothing found, the loop below would check nothing and the
    // test would succeed.
    QVERIFY(measured.size() >= 4);
    qInfo().noquote() << '\n' + report(panel, measured);
    for (const Measured &m : measured) {
        // The panel keeps the colour that carries the outcome.
        QVERIFY2(m.ratio >= m.needed, qPrintable(report(panel, {m})));
    }
    const QColor meaning = onScreen->color();
    // Samples a strip near the top edge, in device pixels: for an image 400 wide, x from 100 to
    // 299 and y from 4 to 19. Its most common colour must equal the panel's colour exactly, so
    // readable text cannot be gained by changing the background.
    QCOMPARE(backgroundIn(image, QRect(image.width() / 4, 4, image.width() / 2, 16)), meaning);
}

void TestContrast::loginScreenSmallTextsRead()
{
    Window window;
    // The second wait starts only if the first succeeded.
    QVERIFY(window.waitForStack() && window.waitForSettled());
    auto *page = window.topPage<LoginPage>();
    QVERIFY(page);
    QList<Measured> measured;
    // Each small text where it is drawn on the page (a text button's own
    // image has no background).
    const auto measureOne = [&](QWidget *widget, const QString &element, qreal needed) {
        // Grabs the page anew for each element, so the image shows the state at the time of the
        // call. This matters for the back button, which is measured after the page has changed.
        const QImage image = page->grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        const QRect logical(widget->mapTo(page, QPoint(0, 0)), widget->size());
        const QRect area(qRound(logical.x() * dpr), qRound(logical.y() * dpr), qRound(logical.width() * dpr),
                         qRound(logical.height() * dpr));
        const QColor background = backgroundIn(image, area);
        const QColor ink = inkIn(image, area, background);
        measured.append({element, ink, background, contrast(ink, background), needed});
    };
    // The fields' resting labels and the server address, without a blinking
    // cursor in the way.
    named<SexyTextField>(page, "emailField")->lineEdit()->clearFocus();
    QTRY_VERIFY(!named<SexyTextField>(page, "emailField")->lineEdit()->hasFocus());
    // Runs the event loop a little longer after the focus has gone, so the page can finish
    // repainting before the first grab.
    QTest::qWait(300);
    // The minimum is passed in directly and not derived from the font, so these elements are held
    // to the stricter limit for normal text.
    measureOne(named<SexyTextField>(page, "emailField"), QStringLiteral("label \"E-Mail\""), 4.5);
    measureOne(named<SexyTextField>(page, "passwordField"), QStringLiteral("label \"Passwort\""), 4.5);
    measureOne(named<SexyTextField>(page, "serverField"), QStringLiteral("server address"), 4.5);
    measureOne(named<QToolButton>(page, "pwForgottenButton"), QStringLiteral("\"Passwort vergessen\""), 4.5);
    measureOne(named<CustomButton>(page, "loginButton"), QStringLiteral("\"Einloggen\""), 4.5);
    // "Zurück" comes with the two-factor step.
    page->showTfa();
    QTRY_VERIFY(named<CustomButton>(page, "backButton")->isVisible());
    measureOne(named<CustomButton>(page, "backButton"), QStringLiteral("\"Zurück\""), 4.5);
    // Printed before the checks, so the full list is in the log even when the first element fails.
    qInfo().noquote() << '\n' + report(QStringLiteral("login"), measured);
    for (const Measured &m : std::as_const(measured))
        QVERIFY2(m.ratio >= m.needed, qPrintable(report(QStringLiteral("login"), {m})));
}

void TestContrast::chosenTextColours_data()
{
    // Each row pairs a background with the exact text colour that AppTheme::textOn() must choose
    // for it.
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("text");
    // Dark on the light colours, white where white reads.
    QTest::newRow("green") << AppTheme::kGreen << AppTheme::kInk;
    QTest::newRow("orange") << AppTheme::kOrange << AppTheme::kInk;
    QTest::newRow("red") << AppTheme::kRed << AppTheme::kInk;
    QTest::newRow("amber") << AppTheme::kAmber << AppTheme::kInk;
    QTest::newRow("grey") << AppTheme::kGrey << AppTheme::kWhite;
    QTest::newRow("dark grey") << AppTheme::kDarkGrey << AppTheme::kWhite;
    QTest::newRow("slate") << AppTheme::kSlate << AppTheme::kWhite;
    QTest::newRow("blue") << AppTheme::kBlue << AppTheme::kWhite;
}

void TestContrast::chosenTextColours()
{
    QFETCH(QRgb, background);
    QFETCH(QRgb, text);
    // Compares alpha as well as red, green and blue, so the chosen colour must match the constant
    // in full.
    QCOMPARE(AppTheme::textOn(AppTheme::color(background)).rgba(), text);
    // Checks the pair itself: a choice that matches the table but reads badly still fails.
    QVERIFY(contrast(AppTheme::color(text), AppTheme::color(background)) >= 4.5);
    // A coloured label on white keeps its hue, darker, and reads.
    const QColor onWhite = AppTheme::readableOn(AppTheme::color(background));
    QVERIFY(contrast(onWhite, Qt::white) >= 4.5);
    // Allows two degrees of drift, since darkening in 8-bit channels can shift the hue slightly. A
    // pure grey has hue -1, so two greys differ by 0 and pass.
    QVERIFY(qAbs(onWhite.hsvHue() - AppTheme::color(background).hsvHue()) <= 2);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
VANTORA_TEST_MAIN(TestContrast)
#include "tst_contrast.moc"
