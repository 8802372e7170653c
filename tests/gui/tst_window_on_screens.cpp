// The application window on laptop screens: a virtual X display of each
// size with a window manager, and Qt's scale factor as a desktop sets it.
// The window opens inside the screen's available area with its frame, shows
// the whole result panel (the guest's name, its buttons) and the navigation
// bar, keeps the upright phone layout where there is room for it, and its
// minimum size never exceeds the screen, so that maximised it fits.
//
// The scale factor is read once per process: each row runs the window in a
// child process (tests/child/window_child.cpp) on a display of its own.

#include "test_main.h"
#include "vantora_scanner.h"
#include "virtual_desktop.h"

#include <QProcess>
#include <QRect>
#include <QTest>

namespace {

QRect rectOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// One line of the child's report.
struct WindowState
{
    QRect available;
    QRect frame;
    QRect window;
    QSize minimum;
    QRect panel;
    QRect name;
    QRect buttons;
    QRect navbar;
};

std::optional<WindowState> parseState(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto after = [&words](const char *key) {
        const qsizetype at = words.indexOf(QLatin1String(key));
        return at >= 0 && at + 1 < words.size() ? words.at(at + 1) : QString();
    };
    const qsizetype minimumAt = words.indexOf(QStringLiteral("minimum"));
    if (minimumAt < 0 || minimumAt + 2 >= words.size())
        return std::nullopt;
    WindowState state;
    state.available = rectOf(after("available"));
    state.frame = rectOf(after("frame"));
    state.window = rectOf(after("window"));
    state.minimum = QSize(words.at(minimumAt + 1).toInt(), words.at(minimumAt + 2).toInt());
    state.panel = rectOf(after("panel"));
    state.name = rectOf(after("name"));
    state.buttons = rectOf(after("buttons"));
    state.navbar = rectOf(after("navbar"));
    return state;
}

QString describe(const WindowState &state)
{
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral("available %1, frame %2, window %3, minimum %4x%5, panel %6, name %7, buttons %8, navbar %9")
        .arg(text(state.available), text(state.frame), text(state.window))
        .arg(state.minimum.width())
        .arg(state.minimum.height())
        .arg(text(state.panel), text(state.name), text(state.buttons), text(state.navbar));
}

} // namespace

class TestWindowOnScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
};

void TestWindowOnScreens::windowFitsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("scale");
    // Whether the panel's buttons show without scrolling: a 768-pixel screen
    // at twice the size has 384 points, less than the panel is tall; there
    // the panel is cut to the window, and its name still shows.
    QTest::addColumn<bool>("showsButtons");
    QTest::newRow("1366x768 at 1") << QSize(1366, 768) << QStringLiteral("1") << true;
    QTest::newRow("1366x768 at 1.5") << QSize(1366, 768) << QStringLiteral("1.5") << true;
    QTest::newRow("1366x768 at 2") << QSize(1366, 768) << QStringLiteral("2") << false;
    QTest::newRow("1920x1080 at 1") << QSize(1920, 1080) << QStringLiteral("1") << true;
    QTest::newRow("1920x1080 at 1.5") << QSize(1920, 1080) << QStringLiteral("1.5") << true;
    QTest::newRow("1920x1080 at 2") << QSize(1920, 1080) << QStringLiteral("2") << true;
}

void TestWindowOnScreens::windowFitsTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QFETCH(bool, showsButtons);
    if (const QString missing = VirtualDesktop::missingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no virtual desktop, not installed: ") + missing));
    const VirtualDesktop desktop(screen);
    QVERIFY2(desktop.isRunning(), qPrintable(desktop.problem()));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), desktop.display());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(VANTORA_WINDOW_CHILD_BINARY), {});
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    const QString ending = child.exitStatus() == QProcess::CrashExit
        ? QStringLiteral("crashed")
        : QStringLiteral("exit code %1").arg(child.exitCode());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(ending + QStringLiteral(": ") + errors.right(2000)));

    std::map<QString, WindowState> states;
    for (const QString &line : QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString state = line.section(QLatin1Char(' '), 0, 0);
        if (state != QLatin1String("opened") && state != QLatin1String("maximised"))
            continue;
        const std::optional<WindowState> parsed = parseState(line);
        QVERIFY2(parsed, qPrintable(line));
        states[state] = *parsed;
    }
    QVERIFY(states.count(QStringLiteral("opened")) && states.count(QStringLiteral("maximised")));

    for (const auto &[name, state] : states) {
        const QString where = name + QStringLiteral(": ") + describe(state);
        // The window manager framed it; the frame lies inside the screen's
        // free area, and so does the window.
        QVERIFY2(state.frame.height() > state.window.height(), qPrintable(where));
        // (Qt rounds a frame of an odd number of device pixels to points.)
        QVERIFY2(state.available.adjusted(-1, -1, 1, 1).contains(state.frame), qPrintable(where));
        // Maximised with its frame, the window is no smaller than its minimum:
        // a minimum larger than the screen would push it over the edge.
        const QSize frameExtra = state.frame.size() - state.window.size();
        QVERIFY2(state.minimum.width() + frameExtra.width() <= state.available.width(), qPrintable(where));
        QVERIFY2(state.minimum.height() + frameExtra.height() <= state.available.height(), qPrintable(where));
        // The result panel whole, with the guest's name (and its buttons),
        // and the navigation bar, all on the screen inside the window.
        for (const QRect &part : {state.panel, state.name, state.navbar}) {
            QVERIFY2(!part.isEmpty(), qPrintable(where));
            QVERIFY2(state.window.contains(part), qPrintable(where));
        }
        QVERIFY2(state.panel.contains(state.name), qPrintable(where));
        QVERIFY2(state.panel.bottom() < state.navbar.top(), qPrintable(where));
        if (showsButtons)
            QVERIFY2(!state.buttons.isEmpty() && state.panel.contains(state.buttons), qPrintable(where));
    }

    // Opened, it keeps the upright phone size where the screen has room for
    // it, and is as tall as the screen allows where it has not.
    const WindowState &opened = states.at(QStringLiteral("opened"));
    const QSize frameExtra = opened.frame.size() - opened.window.size();
    QCOMPARE(opened.window.width(), std::min(VantoraScanner::kWidth, opened.available.width() - frameExtra.width()));
    QCOMPARE(opened.window.height(),
             std::min(VantoraScanner::kHeight, opened.available.height() - frameExtra.height()));
    // Maximised, it takes the screen.
    const WindowState &maximised = states.at(QStringLiteral("maximised"));
    QVERIFY2(maximised.frame.width() >= maximised.available.width() - 2, qPrintable(describe(maximised)));
}

VANTORA_TEST_MAIN(TestWindowOnScreens)
#include "tst_window_on_screens.moc"
