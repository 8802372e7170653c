// Badges printed for real: the app prints through CUPS onto a CUPS-PDF
// queue of a private scheduler (tests/support/with-cups), and the test reads
// the PDF that lands in the queue's output folder: its pages, its paper and
// its text (pdftotext). Only the print dialog is a double, which answers as
// staff would.

#include "app_fixture.h"
#include "door_screen.h"
#include "log_tail.h"
#include "locator.h"
#include "modules/custom_button.h"
#include "modules/scan_history_delegate.h"
#include "modules/scan_history_sheet.h"
#include "modules/scanner_overlay_default.h"
#include "modules/sexy_textfield.h"
#include "named_widget.h"
#include "pages/check_in_app_page.h"
#include "pages/guest_details_page.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "route_names.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/navigation_service.h"
#include "services/print_queue.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListView>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QToolButton>

using namespace DoorScreen;
using ShellTest::Window;

namespace {

// cups-pdf runs Ghostscript for each job.
constexpr int kLandsWithinMs = 30000;

void scan(const QString &text)
{
    // With a null widget QTest sends the keys to the widget that has the focus, as a hand scanner
    // would. The text ends with Return. openDoor() waits for the focus so that they reach the
    // input field.
    QTest::keyClicks(static_cast<QWidget *>(nullptr), text);
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return);
}

QString queue()
{
    return qEnvironmentVariable("VANTORA_CUPS_QUEUE");
}

QStringList printedPdfs()
{
    const QDir out(qEnvironmentVariable("VANTORA_CUPS_PDF_OUT"));
    QStringList paths;
    // Sorting by time puts the newest first, and Reversed turns that round. The oldest-first order
    // lets waitForPdf() take the n-th PDF of a test by its index.
    for (const QFileInfo &file : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed))
        paths << file.absoluteFilePath();
    return paths;
}

QString pdfText(const QString &path)
{
    QProcess process;
    // The last argument, "-", sends the text to standard output. If the tool is missing or too
    // slow, the result is empty or cut short and the check for the guest's name fails.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), path, QStringLiteral("-")});
    process.waitForFinished(10000);
    // simplified() turns line breaks and runs of spaces into single spaces, so a name set on two
    // lines is still found as "Anna Schmidt".
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// The share of a page's pixels that print dark, as a person sees the page:
// the PDF rendered by poppler (pdftoppm), not its text layer, which a badge
// has even where nothing visible is drawn.
double darkShare(const QString &path, int page)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess process;
    // -f and -l name the same page, and -singlefile makes pdftoppm write just "page.png", without
    // a page number, so that the name is known below.
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QStringLiteral("50"),
                                               QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                               QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                               QString::number(page), path, prefix});
    // -1 stands for a page that could not be rendered. It is below any real share, so
    // verifyBadge() fails on it as on a white page.
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return -1;
    const QImage image(prefix + QStringLiteral(".png"));
    if (image.isNull())
        return -1;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    qint64 dark = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dark += line[x] < 128;
    }
    return double(dark) / (double(grey.width()) * grey.height());
}

// The lines the print queue wrote.
QStringList printQueueLines(const LogTail &log)
{
    QStringList lines;
    for (const QString &line : log.text().split(u'\n')) {
        if (line.contains(QStringLiteral("[PrintQueue]: ")))
            lines << line;
    }
    return lines;
}

int runCups(const QString &tool, const QStringList &arguments)
{
    // Blocks until the tool ends and gives its exit code, or a negative number if it could not be
    // started.
    return QProcess::execute(QStringLiteral("/usr/sbin/") + tool, arguments);
}

PrintSetup queueSetup(QPageSize::PageSizeId paper)
{
    PrintSetup setup;
    setup.printerName = queue();
    setup.pageLayout = QPageLayout(QPageSize(paper), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    return setup;
}

} // namespace

// A test drives the whole path: a scan or click checks a guest in, the app hands the badge to
// CUPS, and the finished PDF is read from the output folder. That folder is not emptied between
// tests, so PDFs are counted from where init() found them. The dialog double and the notice
// connection record what the app asked and told staff.
class TestBadgePrintingCups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void directPrintLandsOnThePaperChosenOnceAcrossARestart();
    void stoppedQueueGivesNoticeAndHistoryAndPrintsAgainOnceEnabled();
    void detailsScreenPrintsDirectlyAfterACheckIn();
    void dialogSetUpIsStoredAsChosen_data();
    void dialogSetUpIsStoredAsChosen();

private:
    CheckInAppPage *openDoor();
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    // Waits for the n-th PDF of the test to land; its path, or "".
    QString waitForPdf(int count);
    // The page size of a landed PDF, its page count, and that the guest's
    // name is in its text.
    void verifyBadge(const QString &path, QPageSize::PageSizeId paper, const QString &name, int pages = 1);

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    CheckInAppPage *m_door = nullptr;
    QList<PdfPrintRequest> m_dialogs;
    QList<QPair<QString, bool>> m_notices;
    QMetaObject::Connection m_noticeConnection;
    int m_pdfsBefore = 0;
};

void TestBadgePrintingCups::initTestCase()
{
    ShellTest::installTheme();
    // QSKIP in initTestCase() skips all tests of the class, so a machine without CUPS reports them
    // as skipped and not as failed.
    if (qEnvironmentVariableIsSet("VANTORA_CUPS_UNAVAILABLE"))
        QSKIP(qPrintable(QStringLiteral("no private CUPS scheduler: ")
                         + qEnvironmentVariable("VANTORA_CUPS_UNAVAILABLE")));
    // CUPS_SERVER says which scheduler the CUPS client library talks to. Without it the tests
    // could stop and start a queue of the machine's own scheduler and print there.
    if (queue().isEmpty() || !qEnvironmentVariableIsSet("CUPS_SERVER"))
        QSKIP("needs the private CUPS scheduler of tests/support/with-cups (tests/support/run-test starts it for "
              "*_cups)");
}

void TestBadgePrintingCups::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_dialogs.clear();
    m_notices.clear();
    m_pdfsBefore = int(printedPdfs().size());
    // A queue left stopped by an earlier run would hold up each print. The exit code is not looked
    // at here; the test that depends on the queue's state checks it itself.
    runCups(QStringLiteral("cupsenable"), {queue()});
    PreferencesStore::instance().setString(QStringLiteral("scanner_checkin_mode"),
                                           QStringLiteral("CheckinMode.checkIn"));
    PreferencesStore::instance().setString(QStringLiteral("scanner_escort_checkin_mode"),
                                           QStringLiteral("EscortCheckinMode.explicitGuest"));
    PreferencesStore::instance().setString(QStringLiteral("scanner_print_mode"),
                                           QStringLiteral("PrintMode.DirectPrint"));
    // Staff choose the queue and A5 without margins, once. (The CUPS-PDF
    // driver knows A5, not A6; A4 is its default.)
    PdfPrinter::setDialogDoubleForTests([this](const PdfPrintRequest &request) {
        m_dialogs << request;
        return std::optional<PrintDialogAnswer>(PrintDialogAnswer {true, queueSetup(QPageSize::A5)});
    });
    WakeLock::setRecorderForTests([](bool) {});
    // SnackbarEvents is one object for the whole process. The connection is kept so that cleanup()
    // can cut it; otherwise the second test would record each notice twice, the third three times.
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) {
                                     m_notices.append({message, isError});
                                 });
}

void TestBadgePrintingCups::cleanup()
{
    m_window.reset();
    m_door = nullptr;
    disconnect(m_noticeConnection);
    PdfPrinter::setDialogHandlerForTests({});
    WakeLock::setRecorderForTests({});
    // Also needed when a test failed between cupsdisable and cupsenable: QtTest calls cleanup()
    // then too.
    runCups(QStringLiteral("cupsenable"), {queue()});
    m_server.reset();
}

CheckInAppPage *TestBadgePrintingCups::openDoor()
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    m_door = m_window->topPage<CheckInAppPage>();
    if (m_door && !QTest::qWaitFor([this] { return inputField(m_door)->lineEdit()->hasFocus(); }, 5000))
        return nullptr;
    return m_door;
}

QString TestBadgePrintingCups::waitForPdf(int count)
{
    // Counted from the start of the test, not from the last call: with 4 PDFs in the folder
    // before, count 2 waits for 6 files and takes the one at index 5.
    const int wanted = m_pdfsBefore + count;
    if (!QTest::qWaitFor([wanted] { return printedPdfs().size() >= wanted; }, kLandsWithinMs))
        return {};
    const QString path = printedPdfs().at(wanted - 1);
    // cups-pdf writes the file in place: wait until Ghostscript is done.
    const bool complete =
        QTest::qWaitFor([path] { return QPdfDocument().load(path) == QPdfDocument::Error::None; }, kLandsWithinMs);
    // A file that never becomes readable gives the same empty path as none at all, which
    // verifyBadge() reports as a failure.
    return complete ? path : QString();
}

// The checks in here end only this method when they fail, not the test that called it. A caller
// with more to do must ask QTest::currentTestFailed(), as the first test does after its first
// badge.
void TestBadgePrintingCups::verifyBadge(const QString &path, QPageSize::PageSizeId paper, const QString &name,
                                        int pages)
{
    QVERIFY2(!path.isEmpty(), "no PDF landed in the queue's output folder");
    QPdfDocument printed;
    QCOMPARE(printed.load(path), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), pages);
    const QSizeF size = printed.pagePointSize(0);
    const QSizeF wanted = QPageSize(paper).size(QPageSize::Point);
    // Sizes are in points, where A5 is 420 x 595. The 2 points of tolerance take up rounding on
    // the way through the driver and Ghostscript.
    QVERIFY2(qAbs(size.width() - wanted.width()) < 2 && qAbs(size.height() - wanted.height()) < 2,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(size.width()).arg(size.height())));
    const QString text = pdfText(path);
    QVERIFY2(text.contains(name), qPrintable(text));
    // Each page shows its badge: a page with only the invisible text layer
    // renders white.
    for (int page = 1; page <= pages; ++page) {
        const double dark = darkShare(path, page);
        // At 50 dpi an A5 page has about 291 x 413 pixels, some 120,000, so around 240 dark ones
        // are needed. A failed rendering (-1) falls short too.
        QVERIFY2(dark > 0.002, qPrintable(QStringLiteral("page %1: %2 of its pixels dark").arg(page).arg(dark)));
    }
}

void TestBadgePrintingCups::directPrintLandsOnThePaperChosenOnceAcrossARestart()
{
    QVERIFY(openDoor());
    LogTail log;
    scan(ticket(SeedData::freshWithTwoEscorts));
    const QString first = waitForPdf(1);
    verifyBadge(first, QPageSize::A5, QStringLiteral("Anna Schmidt"));
    if (QTest::currentTestFailed())
        return;
    // The dialog showed the guest's name to staff: the job at CUPS has it
    // (CUPS-PDF names its file after the job's title).
    QVERIFY2(QFileInfo(first).fileName().contains(QStringLiteral("Anna_Schmidt")), qPrintable(first));
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_dialogs.first().jobName, QStringLiteral("Namensschild – Anna Schmidt"));
    // The PDF can be complete before the app has heard that the job ended, so the note is waited
    // for.
    QTRY_COMPARE(locate<DoorSession>().printedNote(), QStringLiteral("Gedruckt: Anna Schmidt"));

    // The app starts again: the stored printer and its paper are used at
    // once, without a dialog.
    m_window.reset();
    AppFixture::restartKeepingFiles();
    m_server->signInAs();
    QVERIFY(openDoor());
    log = LogTail();
    scan(ticket(SeedData::withNote));
    const QString second = waitForPdf(2);
    verifyBadge(second, QPageSize::A5, QStringLiteral("Jürgen Öztürk"));
    // Still the one request from before the restart: the second badge asked nothing.
    QCOMPARE(m_dialogs.size(), 1);
    QVERIFY(m_notices.isEmpty());
    // No dialog showed this one: its title at CUPS names no guest.
    const QString title = QFileInfo(second).fileName();
    // The umlauts may be replaced in a file name, so the test looks for the plain letters around
    // them: "rgen" from Jürgen and "zt" from Öztürk. The full names might not be found even if the
    // title held them.
    QVERIFY2(title.startsWith(QStringLiteral("Namensschild_")) && !title.contains(QStringLiteral("rgen"))
                 && !title.contains(QStringLiteral("zt")),
             qPrintable(title));
    // The print queue logs a summary, never the guest.
    QTRY_VERIFY(printQueueLines(log).join(u'\n').contains(QStringLiteral("]: onWorkerEnded(): Badge 1 printed in ")));
    for (const QString &line : printQueueLines(log))
        QVERIFY2(!line.contains(QStringLiteral("Öztürk")) && !line.contains(QStringLiteral("Schmidt")),
                 qPrintable(line));
}

void TestBadgePrintingCups::stoppedQueueGivesNoticeAndHistoryAndPrintsAgainOnceEnabled()
{
    // The printer is stored up front, so this run needs no dialog and the failure comes from the
    // stopped queue alone.
    PrintQueue::storeBadgePrinter(queueSetup(QPageSize::A5));
    // Checked, unlike in init(): if the queue kept running, the badge would print and the test
    // would fail further down for no visible reason.
    QCOMPARE(runCups(QStringLiteral("cupsdisable"), {queue()}), 0);
    QVERIFY(openDoor());
    scan(ticket(SeedData::freshWithTwoEscorts));

    const QString failure = QStringLiteral("Drucker „") + queue() + QStringLiteral("“ angehalten");
    QTRY_VERIFY_WITH_TIMEOUT(!m_notices.isEmpty(), 10000);
    QVERIFY2(m_notices.first().first.startsWith(QStringLiteral("Druck fehlgeschlagen: Anna Schmidt – ") + failure),
             qPrintable(m_notices.first().first));
    QVERIFY(m_notices.first().second);
    const ScanHistoryModel *history = m_door->history();
    QVERIFY(history->at(0).printFailure.startsWith(failure));
    QVERIFY(m_dialogs.isEmpty());
    // That nothing lands cannot be waited for, so a job that got through after all is given half a
    // second to show up.
    QTest::qWait(500);
    QCOMPARE(printedPdfs().size(), m_pdfsBefore);

    // Enabled again, "Erneut drucken" in the history prints the badge.
    QCOMPARE(runCups(QStringLiteral("cupsenable"), {queue()}), 0);
    m_door->reset();
    QToolButton *historyButton = DoorScreen::historyButton(m_door);
    QTRY_VERIFY(historyButton->isVisible());
    QTest::mouseClick(historyButton, Qt::LeftButton);
    QTRY_VERIFY(m_door->historySheet());
    QVERIFY(m_window->waitForSettled());
    auto *sheet = qobject_cast<ScanHistorySheet *>(m_door->historySheet());
    QVERIFY(sheet);
    const QModelIndex row = history->index(0);
    // The click needs a position inside the row, so the delegate works out the button's place from
    // the row's rectangle. It depends on whether the row also offers undo.
    const QRect button = ScanHistoryDelegate::reprintButtonRect(sheet->listView()->visualRect(row),
                                                                row.data(ScanHistoryModel::CanUndoRole).toBool());
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view itself.
    QTest::mouseClick(sheet->listView()->viewport(), Qt::LeftButton, {}, button.center());

    verifyBadge(waitForPdf(1), QPageSize::A5, QStringLiteral("Anna Schmidt"));
    QTRY_VERIFY(history->at(0).printFailure.isEmpty());
    QTRY_COMPARE(locate<DoorSession>().printedNote(), QStringLiteral("Gedruckt: Anna Schmidt"));
    QCOMPARE(m_notices.size(), 1);
}

void TestBadgePrintingCups::detailsScreenPrintsDirectlyAfterACheckIn()
{
    // Letter differs from the A5 the dialog double would answer with, so the paper shows that the
    // stored set-up was used.
    PrintQueue::storeBadgePrinter(queueSetup(QPageSize::Letter));
    QVERIFY(openDoor());
    locate<NavigationService>().navigateToNamedRoute(RouteNames::details, SeedData::freshWithTwoEscorts);
    QVERIFY(QTest::qWaitFor([this] { return m_window->topPage<GuestDetailsPage>() != nullptr; }, 5000));
    QVERIFY(m_window->waitForSettled());
    GuestDetailsPage *details = m_window->topPage<GuestDetailsPage>();
    QTRY_VERIFY(!details->guestList().isEmpty());

    QTest::mouseClick(named<CustomButton>(details, "checkInAllButton"), Qt::LeftButton);
    // One badge for each of the three persons checked in.
    verifyBadge(waitForPdf(1), QPageSize::Letter, QStringLiteral("Lena Schmidt"), 3);
    QVERIFY(m_dialogs.isEmpty());
    QVERIFY(m_notices.isEmpty() || !m_notices.first().second);
}

void TestBadgePrintingCups::dialogSetUpIsStoredAsChosen_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<int>("paper"); // QPageSize::PageSizeId
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QMarginsF>("margins"); // mm
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("fromPage"); // 0: all pages
    QTest::addColumn<int>("toPage");

    // The only row with a page range. It shows that the range reaches the set-up but is not kept
    // for later jobs.
    QTest::newRow("the queue, A5 across, two copies, pages 2-3")
        << false << int(QPageSize::A5) << true << QMarginsF(10, 12, 10, 14) << 2 << 2 << 3;
    QTest::newRow("the queue, Letter upright, all pages") << false << int(QPageSize::Letter) << false
                                                         << QMarginsF(20, 20, 20, 20) << 1 << 0 << 0;
    QTest::newRow("print to file, A6") << true << int(QPageSize::A6) << false << QMarginsF(5, 5, 5, 5) << 3 << 0 << 0;
}

// A real printer as an accepted print dialog leaves it, taken into the set-up
// the app keeps, stored as the badge printer, and applied to the printer of
// the next job.
void TestBadgePrintingCups::dialogSetUpIsStoredAsChosen()
{
    QFETCH(bool, toFile);
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(QMarginsF, margins);
    QFETCH(int, copies);
    QFETCH(int, fromPage);
    QFETCH(int, toPage);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("namensschild.pdf"));

    // As the dialog sets it: the destination first, then the page set-up,
    // the copies and the range.
    QPrinter printer(QPrinter::HighResolution);
    if (toFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    } else {
        printer.setPrinterName(queue());
        QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
    }
    const QPageLayout layout(QPageSize(QPageSize::PageSizeId(paper)),
                             landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                             QPageLayout::Millimeter);
    // setPageLayout() refuses a layout the printer cannot do, such as margins below its minimum.
    // Without this check the rest would compare with values that were never set.
    QVERIFY(printer.setPageLayout(layout));
    printer.setCopyCount(copies);
    if (fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(fromPage, toPage);
    }

    // Used on the set-up, on the stored copy and on the next printer. A failure inside ends only
    // the lambda, but still marks the test as failed.
    const auto verifyLayout = [&](const QPageLayout &kept) {
        QCOMPARE(kept.pageSize().id(), QPageSize::PageSizeId(paper));
        QCOMPARE(kept.orientation(), layout.orientation());
        // Margins are compared in millimetres whatever unit they were kept in, with 0.5 mm for
        // rounding: 10 mm is 28.35 points, and 28 whole points come back as 9.88 mm.
        const QMarginsF keptMargins = kept.margins(QPageLayout::Millimeter);
        QVERIFY2(qAbs(keptMargins.left() - margins.left()) < 0.5 && qAbs(keptMargins.top() - margins.top()) < 0.5
                     && qAbs(keptMargins.right() - margins.right()) < 0.5
                     && qAbs(keptMargins.bottom() - margins.bottom()) < 0.5,
                 qPrintable(QStringLiteral("%1 %2 %3 %4 mm")
                                .arg(keptMargins.left())
                                .arg(keptMargins.top())
                                .arg(keptMargins.right())
                                .arg(keptMargins.bottom())));
    };

    const PrintSetup setup = PrintSetup::fromPrinter(printer);
    QCOMPARE(setup.printerName, toFile ? QString() : queue());
    QCOMPARE(setup.outputFileName, toFile ? file : QString());
    verifyLayout(setup.pageLayout);
    QCOMPARE(setup.copies, copies);
    QCOMPARE(setup.fromPage, fromPage);
    QCOMPARE(setup.toPage, toPage);

    // Kept as the badge printer: everything but the range of this one job.
    PrintQueue::storeBadgePrinter(setup);
    const std::optional<PrintSetup> stored = PrintQueue::badgePrinter();
    QVERIFY(stored);
    QCOMPARE(stored->printerName, setup.printerName);
    QCOMPARE(stored->outputFileName, setup.outputFileName);
    verifyLayout(stored->pageLayout);
    QCOMPARE(stored->copies, copies);
    // A range of 2 to 3 made sense only for the job it was chosen for; 0 stands for all pages.
    QCOMPARE(stored->fromPage, 0);

    // The next job's printer gets it back.
    QPrinter next(QPrinter::HighResolution);
    // A new printer that shares nothing with the first one: the stored set-up is the only way the
    // choices can reach it.
    stored->applyTo(next);
    QCOMPARE(next.outputFormat(), toFile ? QPrinter::PdfFormat : QPrinter::NativeFormat);
    QCOMPARE(toFile ? next.outputFileName() : next.printerName(), toFile ? file : queue());
    verifyLayout(next.pageLayout());
    QCOMPARE(next.copyCount(), copies);
    QCOMPARE(next.printRange(), QPrinter::AllPages);
}

VANTORA_TEST_MAIN(TestBadgePrintingCups)
#include "tst_badge_printing_cups.moc"
