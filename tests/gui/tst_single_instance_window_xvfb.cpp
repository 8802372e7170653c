// The window a second start brings forward, as a real window manager
// (openbox on a virtual X display) sees it: two apps run on two data
// folders, the later one has the focus, and a start on the first folder
// makes the first app's window the active one.
#include "test_main.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// What xprop prints for a property, "" when it cannot be read.
QString xprop(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList windowIds(const QString &propertyLine)
{
    QStringList ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    for (const QRegularExpressionMatch &match : id.globalMatch(propertyLine.section(QLatin1Char('#'), 1)))
        ids << match.captured();
    return ids;
}

// The managed window of that process.
std::optional<QString> windowOf(qint64 pid)
{
    for (const QString &window : windowIds(xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}))) {
        if (xprop({QStringLiteral("-id"), window, QStringLiteral("_NET_WM_PID")})
                .endsWith(QStringLiteral(" = ") + QString::number(pid)))
            return window;
    }
    return std::nullopt;
}

QString activeWindow()
{
    return windowIds(xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})).value(0);
}

} // namespace

class TestSingleInstanceWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void secondStartActivatesTheFirstWindow();

private:
    QProcess *startApp(const QProcessEnvironment &environment);

    QProcess m_windowManager;
    std::vector<std::unique_ptr<QProcess>> m_apps;
};

void TestSingleInstanceWindow::initTestCase()
{
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {});
    QVERIFY(m_windowManager.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                  .contains(QStringLiteral("not found")),
                             10000);
}

void TestSingleInstanceWindow::cleanupTestCase()
{
    for (const std::unique_ptr<QProcess> &app : m_apps) {
        app->kill();
        app->waitForFinished();
    }
    m_windowManager.kill();
    m_windowManager.waitForFinished();
}

QProcess *TestSingleInstanceWindow::startApp(const QProcessEnvironment &environment)
{
    auto app = std::make_unique<QProcess>();
    app->setProgram(QStringLiteral(VANTORA_APP_BINARY));
    app->setProcessEnvironment(environment);
    app->setStandardOutputFile(QProcess::nullDevice());
    app->setStandardErrorFile(QProcess::nullDevice());
    app->start();
    if (!app->waitForStarted())
        return nullptr;
    m_apps.push_back(std::move(app));
    return m_apps.back().get();
}

void TestSingleInstanceWindow::secondStartActivatesTheFirstWindow()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcess *first = startApp(environment);
    QVERIFY(first);
    std::optional<QString> firstWindow;
    QTRY_VERIFY_WITH_TIMEOUT((firstWindow = windowOf(first->processId())).has_value(), 20000);

    QTemporaryDir otherData;
    QVERIFY(otherData.isValid());
    QProcessEnvironment otherFolder = environment;
    otherFolder.insert(QStringLiteral("XDG_DATA_HOME"), otherData.path());
    QProcess *beside = startApp(otherFolder);
    QVERIFY(beside);
    std::optional<QString> besideWindow;
    QTRY_VERIFY_WITH_TIMEOUT((besideWindow = windowOf(beside->processId())).has_value(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), *besideWindow, 10000);

    // A start on the first folder (drawing nowhere itself, so that no
    // message box waits for a click).
    QProcess second;
    QProcessEnvironment secondEnvironment = environment;
    secondEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(secondEnvironment);
    second.start(QStringLiteral(VANTORA_APP_BINARY), {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), *firstWindow, 10000);
    QCOMPARE(first->state(), QProcess::Running);
}

VANTORA_TEST_MAIN(TestSingleInstanceWindow)
#include "tst_single_instance_window_xvfb.moc"
