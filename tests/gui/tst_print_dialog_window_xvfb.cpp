// The print dialog as a real window manager (openbox on a virtual X
// display) sees it: opened by a real door scan, the real dialog is the main
// window's transient child, placed over it and stacked above it, also while
// the main window keeps the keyboard for the next scan.
#include "app_fixture.h"
#include "door_screen.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/pdf_printer.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "shell_test_support.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QPrintDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

using namespace DoorScreen;
using ShellTest::Window;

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

// The window ids a property line names, in its order.
QList<WId> windowIds(const QString &propertyLine)
{
    QList<WId> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    for (const QRegularExpressionMatch &match : id.globalMatch(propertyLine.section(QLatin1Char('#'), 1)))
        ids << WId(match.captured().toULongLong(nullptr, 16));
    return ids;
}

// The managed windows from the bottom of the stack to its top.
QList<WId> stacking()
{
    return windowIds(xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

WId activeWindow()
{
    return windowIds(xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})).value(0);
}

WId transientFor(WId window)
{
    return windowIds(xprop({QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_TRANSIENT_FOR")}))
        .value(0);
}

bool isAbove(WId upper, WId lower)
{
    const QList<WId> order = stacking();
    return order.contains(upper) && order.contains(lower) && order.indexOf(upper) > order.indexOf(lower);
}

QPrintDialog *visiblePrintDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QPrintDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestPrintDialogWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void dialogOpensAboveTheMainWindow_data();
    void dialogOpensAboveTheMainWindow();

private:
    QProcess m_windowManager;
    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
};

void TestPrintDialogWindow::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("openbox and xprop are needed (scripts/install-deps installs them)");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    ShellTest::installTheme();
    WakeLock::setRecorderForTests([](bool) {});
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.setStandardErrorFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {});
    QVERIFY(m_windowManager.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                  .contains(QStringLiteral("not found")),
                             10000);
}

void TestPrintDialogWindow::cleanupTestCase()
{
    WakeLock::setRecorderForTests({});
    m_windowManager.terminate();
    m_windowManager.waitForFinished(5000);
}

void TestPrintDialogWindow::cleanup()
{
    for (int round = 0; round < 10 && (PdfPrinter::isDialogOpen() || visiblePrintDialog()); ++round) {
        if (QPrintDialog *dialog = visiblePrintDialog())
            dialog->reject();
        QTest::qWait(20);
    }
    m_window.reset();
    m_server.reset();
}

void TestPrintDialogWindow::dialogOpensAboveTheMainWindow_data()
{
    QTest::addColumn<QString>("printMode");
    // Whether the main window keeps the keyboard while the dialog is open.
    QTest::addColumn<bool>("beside");
    QTest::newRow("Druckdialog automatisch öffnen") << QStringLiteral("PrintMode.AutoOpenPrintDialog") << true;
    // No badge printer stored yet: the first badge's dialog chooses it.
    QTest::newRow("Direkt drucken") << QStringLiteral("PrintMode.DirectPrint") << true;
    QTest::newRow("Namesschild button") << QStringLiteral("PrintMode.Manual") << false;
}

void TestPrintDialogWindow::dialogOpensAboveTheMainWindow()
{
    QFETCH(QString, printMode);
    QFETCH(bool, beside);
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    AppFixture::storeScannerModes(QStringLiteral("CheckinMode.checkIn"),
                                  QStringLiteral("EscortCheckinMode.explicitGuest"), printMode);
    m_window = std::make_unique<Window>();
    QVERIFY(m_window->waitForStack());
    QVERIFY(m_window->waitForSettled());
    auto *door = m_window->topPage<CheckInAppPage>();
    QVERIFY(door);
    QLineEdit *field = inputField(door)->lineEdit();
    QTRY_VERIFY(field->hasFocus());
    QWidget *main = m_window->widget();
    const WId mainId = main->winId();
    QTRY_VERIFY_WITH_TIMEOUT(activeWindow() == mainId, 10000);

    // A scanner types the ticket and its Enter.
    QTest::keyClicks(static_cast<QWidget *>(nullptr),
                     m_server->baseUrl() + QStringLiteral("checkin/") + SeedData::freshWithTwoEscorts
                         + QStringLiteral("?type=main"));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
    QTRY_VERIFY(showsSuccessOverlay(door));
    if (!beside) {
        auto *badge = successOverlay(door)->findChild<QAbstractButton *>(QStringLiteral("nameBadgeButton"));
        QVERIFY(badge);
        QTRY_VERIFY(badge->isVisible());
        QTest::mouseClick(badge, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(visiblePrintDialog() != nullptr, 10000);
    QPrintDialog *dialog = visiblePrintDialog();
    const WId dialogId = dialog->winId();

    // Qt's side and the window manager's: the dialog belongs to the main window.
    QVERIFY(dialog->windowHandle());
    QCOMPARE(dialog->windowHandle()->transientParent(), main->windowHandle());
    QTRY_COMPARE_WITH_TIMEOUT(transientFor(dialogId), mainId, 5000);
    // Stacked above it once the window manager has placed both, and kept
    // there when the main window takes the keyboard back.
    QTRY_VERIFY_WITH_TIMEOUT(isAbove(dialogId, mainId), 5000);
    if (beside) {
        QTRY_VERIFY_WITH_TIMEOUT(activeWindow() == mainId, 5000);
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(isAbove(dialogId, mainId));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(activeWindow() == dialogId, 5000);
    }
    // Placed over the main window, not somewhere behind or beside it.
    QTRY_VERIFY_WITH_TIMEOUT(main->frameGeometry().contains(dialog->frameGeometry().center())
                                 || dialog->frameGeometry().contains(main->frameGeometry().center()),
                             5000);
}

VANTORA_TEST_MAIN(TestPrintDialogWindow)
#include "tst_print_dialog_window_xvfb.moc"
