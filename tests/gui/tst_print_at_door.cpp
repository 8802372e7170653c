// Badges at the door, against the stand-in server and driven by real keys:
// one print dialog at a time, named after the guest and in scan order; the
// badge printer of "Direkt drucken" chosen once and kept; a failed badge kept
// in the history and printed again from there; and scans that reach the field
// whole while a window of the print path is open.

#include "app_fixture.h"
#include "door_keys.h"
#include "door_screen.h"
#include "locator.h"
#include "log_tail.h"
#include "modules/scan_history_delegate.h"
#include "modules/scan_history_sheet.h"
#include "modules/scanner_overlay_default.h"
#include "modules/scanner_overlay_success.h"
#include "modules/sexy_textfield.h"
#include "pages/check_in_app_page.h"
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "platform/preferences_store.h"
#include "platform/wake_lock.h"
#include "server_fixture.h"
#include "services/door_session.h"
#include "services/offline_door.h"
#include "services/offline_settings.h"
#include "services/print_queue.h"
#include "services/snackbar_service.h"
#include "shell_test_support.h"
#include "states/scan_history_model.h"
#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace DoorScreen;
using namespace DoorKeys;
using ShellTest::Window;

namespace {
// Lookup requests recorded under this route are counted to prove how many scans were submitted: 1
// means a reprint sent no second lookup, 2 means the scan typed into a print window arrived.
const QString kLookupRoute = QStringLiteral("apiExtern/events/visitors/checkinInfos");

// Check-in mode and escort mode are pinned so that a test differs from the next in the print mode
// alone. The values are written as raw stored text, and the tests call this before openPage().
void storePrintMode(const QString &printMode)
{
    PreferencesStore::instance().setString(QStringLiteral("scanner_checkin_mode"),
                                           QStringLiteral("CheckinMode.checkIn"));
    PreferencesStore::instance().setString(QStringLiteral("scanner_escort_checkin_mode"),
                                           QStringLiteral("EscortCheckinMode.explicitGuest"));
    PreferencesStore::instance().setString(QStringLiteral("scanner_print_mode"), printMode);
}

// An output file name makes the print job write a PDF, so no printer is needed and the result can
// be opened and measured. A6 in landscape is 148 mm wide and 105 mm high, which the direct print
// test checks on the finished page.
PrintSetup fileSetup(const QString &path)
{
    PrintSetup setup;
    setup.outputFileName = path;
    setup.pageLayout =
        QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Landscape, QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
    return setup;
}
} // namespace

class TestPrintAtDoor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ShellTest::installTheme(); }
    void init();
    void cleanup();

    void automaticDialogsComeOneAtATimeInScanOrder();
    void directPrintingAsksForThePrinterOnceAndKeepsIt();
    void failedBadgeStaysInTheHistoryAndPrintsAgain();
    void scanWhileAPrintWindowIsOpenReachesTheField_data();
    void scanWhileAPrintWindowIsOpenReachesTheField();
    void offlineAdmissionsPrintOnceTheServerHasThem();

private:
    CheckInAppPage *openPage();
    QString ticket(const QString &visitorId) const
    {
        return m_server->baseUrl() + QStringLiteral("checkin/") + visitorId + QStringLiteral("?type=main");
    }
    QLineEdit *field() const { return inputField(m_page)->lineEdit(); }
    // The dialog double: every dialog stays open until the test answers it.
    void keepDialogsOpen();

    std::unique_ptr<ServerFixture> m_server;
    std::unique_ptr<Window> m_window;
    // Borrowed from the window, which owns the page; it dangles once m_window is reset, hence the
    // null right after it in cleanup().
    CheckInAppPage *m_page = nullptr;
    // Requests in the order they were handed over for a dialog. A request still waiting behind an
    // open dialog is not in here yet, so the size counts dialogs that really came up.
    QList<PdfPrintRequest> m_dialogs;
    QList<QPair<QString, bool>> m_notices;
    // Kept so that cleanup() can cut it. The test object lives through all tests, so without the
    // disconnect the second test would record each notice twice, the third three times.
    QMetaObject::Connection m_noticeConnection;
};

// Runs before each test and each data row. The server has to exist and the sign-in has to be done
// before openPage(), because the window then starts on the check-in page and not at the login.
void TestPrintAtDoor::init()
{
    AppFixture::resetAll();
    m_server = std::make_unique<ServerFixture>();
    m_server->signInAs();
    m_dialogs.clear();
    m_notices.clear();
    // The starting point is a handler that merely records, so a test that expects no dialog can
    // check that m_dialogs is empty and no real dialog blocks the run.
    PdfPrinter::setDialogHandlerForTests([this](const PdfPrintRequest &request) { m_dialogs << request; });
    WakeLock::setRecorderForTests([](bool) {});
    m_noticeConnection = connect(&SnackbarEvents::instance(), &SnackbarEvents::noticeShown, this,
                                 [this](const QString &message, bool isError) {
                                     m_notices.append({message, isError});
                                 });
}

void TestPrintAtDoor::cleanup()
{
    // Dialogs left open end before the window goes, and so do the jobs
    // behind them: a badge scanned while a dialog was open gets its own
    // dialog once that one closes, and it must not open in the next test.
    const auto printing = [] {
        return PdfPrinter::isDialogOpen() || !visiblePrintDialogs().isEmpty()
            || locate<PrintQueue>().waitingCount() > 0;
    };
    for (QDeadlineTimer deadline(10000); printing() && !deadline.hasExpired();) {
        PdfPrinter::answerOpenDialogForTests({});
        for (QPrintDialog *dialog : visiblePrintDialogs())
            dialog->reject();
        QTest::qWait(20);
    }
    QVERIFY2(!printing(), "a print job outlived its test");
    m_window.reset();
    m_page = nullptr;
    disconnect(m_noticeConnection);
    PdfPrinter::setDialogHandlerForTests({});
    WakeLock::setRecorderForTests({});
    m_server.reset();
}

void TestPrintAtDoor::keepDialogsOpen()
{
    // An empty optional means "not answered yet": the dialog counts as open until
    // answerOpenDialogForTests() is called. That lets further scans queue up behind it.
    PdfPrinter::setDialogDoubleForTests([this](const PdfPrintRequest &request) {
        m_dialogs << request;
        return std::optional<PrintDialogAnswer>();
    });
}

// Returns null when the stack does not come up, does not settle or shows another page on top, so
// QVERIFY(openPage()) stops the test before field() touches a missing page.
CheckInAppPage *TestPrintAtDoor::openPage()
{
    m_window = std::make_unique<Window>();
    if (!m_window->waitForStack() || !m_window->waitForSettled())
        return nullptr;
    m_page = m_window->topPage<CheckInAppPage>();
    return m_page;
}

// Three scans with the first dialog left open. They must give one dialog at a time, and answering
// it must bring up the next in the order of the scans.
void TestPrintAtDoor::automaticDialogsComeOneAtATimeInScanOrder()
{
    storePrintMode(QStringLiteral("PrintMode.AutoOpenPrintDialog"));
    keepDialogsOpen();
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());

    // Each scan waits for its own history row before the next ticket is typed. Without this the
    // lookups could overlap and the order of the dialogs would be left to chance.
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_COMPARE(m_page->history()->rowCount(), 1);
    scan(ticket(SeedData::withNote));
    QTRY_COMPARE(m_page->history()->rowCount(), 2);
    scan(ticket(SeedData::lastNameOnly));
    QTRY_COMPARE(m_page->history()->rowCount(), 3);

    // One dialog, for the first scan; the other two wait behind it.
    QTRY_COMPARE(PdfPrinter::openDialogForTests().value_or(PdfPrintRequest {}).waitingBehind, 2);
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_dialogs.first().jobName, QStringLiteral("Namensschild – Anna Schmidt"));
    QCOMPARE(m_dialogs.first().delivery, PrintDelivery::DialogBeside);
    // PDF files start with these four characters, so the badge is handed over as a finished
    // document and not as an empty buffer.
    QVERIFY(m_dialogs.first().document.startsWith("%PDF"));
    QTRY_VERIFY(field()->hasFocus());

    // The guest without a first name appears as plain "Krüger", with no stray space before it.
    const QStringList next = {QStringLiteral("Namensschild – Jürgen Öztürk"), QStringLiteral("Namensschild – Krüger")};
    for (int i = 0; i < next.size(); ++i) {
        PdfPrinter::answerOpenDialogForTests({});
        // The count includes the first dialog: 2 after the first answer (i = 0), 3 after the
        // second. In step with that, waitingBehind goes from 1 to 0.
        QTRY_COMPARE(m_dialogs.size(), i + 2);
        QCOMPARE(m_dialogs.last().jobName, next.at(i));
        QCOMPARE(PdfPrinter::openDialogForTests()->waitingBehind, 1 - i);
    }
    PdfPrinter::answerOpenDialogForTests({});
    QTRY_VERIFY(!PdfPrinter::isDialogOpen());
    QCOMPARE(m_dialogs.size(), 3);
    // Cancelled dialogs are no failures.
    QVERIFY(m_notices.isEmpty());
}

void TestPrintAtDoor::directPrintingAsksForThePrinterOnceAndKeepsIt()
{
    storePrintMode(QStringLiteral("PrintMode.DirectPrint"));
    keepDialogsOpen();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("badge.pdf"));
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    const LogTail log;

    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_VERIFY(PdfPrinter::isDialogOpen());
    scan(ticket(SeedData::withNote));
    QTRY_COMPARE(PdfPrinter::openDialogForTests()->waitingBehind, 1);
    QCOMPARE(m_dialogs.size(), 1);
    QCOMPARE(m_dialogs.first().jobName, QStringLiteral("Namensschild – Anna Schmidt"));
    QCOMPARE(m_dialogs.first().delivery, PrintDelivery::DialogBeside);

    PdfPrinter::answerOpenDialogForTests(PrintDialogAnswer {true, fileSetup(file)});
    // Both badges print, in order, without a second dialog.
    QTRY_COMPARE(locate<DoorSession>().printedNote(), QStringLiteral("Gedruckt: Jürgen Öztürk"));
    QTRY_COMPARE(successOverlay(m_page)->content().printedNote, QStringLiteral("Gedruckt: Jürgen Öztürk"));
    QCOMPARE(m_dialogs.size(), 1);
    QVERIFY(m_notices.isEmpty());

    QPdfDocument printed;
    QCOMPARE(printed.load(file), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 1);
    const QSizeF a6Across = QPageSize(QPageSize::A6).size(QPageSize::Point).transposed();
    QVERIFY(qAbs(printed.pagePointSize(0).width() - a6Across.width()) < 1);
    // The second badge went out without a dialog: its job names no guest.
    QCOMPARE(printed.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Namensschild 2"));
    // The print queue's lines say which job, never whose badge.
    QStringList queueLines;
    for (const QString &line : log.text().split(u'\n')) {
        if (line.contains(QStringLiteral("[PrintQueue]: ")))
            queueLines << line.mid(line.indexOf(QStringLiteral("[PrintQueue]: ")));
    }
    QVERIFY2(queueLines.contains(QStringLiteral("[PrintQueue]: toWorker(): Badge 1 on ") + file),
             qPrintable(queueLines.join(u'\n')));
    QVERIFY(queueLines.contains(QStringLiteral("[PrintQueue]: toWorker(): Badge 2 on ") + file));
    for (const QString &line : queueLines) {
        QVERIFY2(!line.contains(QStringLiteral("Schmidt")) && !line.contains(QStringLiteral("Öztürk")),
                 qPrintable(line));
    }
    QTRY_VERIFY(log.text().contains(QStringLiteral("[PrintQueue]: onWorkerEnded(): Badge 2 printed in ")));

    // The choice is stored under its own key; the scanner's keys are as they were.
    const std::optional<QString> stored = PreferencesStore::instance().getString(QStringLiteral("badge_printer"));
    QVERIFY(stored);
    const std::optional<PrintSetup> setup = PrintSetup::fromStoredText(*stored);
    QVERIFY(setup);
    QCOMPARE(setup->outputFileName, file);
    QCOMPARE(setup->pageLayout.pageSize().id(), QPageSize::A6);
    QCOMPARE(setup->pageLayout.orientation(), QPageLayout::Landscape);
    QCOMPARE(PreferencesStore::instance().getString(QStringLiteral("scanner_print_mode")),
             QStringLiteral("PrintMode.DirectPrint"));
}

void TestPrintAtDoor::failedBadgeStaysInTheHistoryAndPrintsAgain()
{
    storePrintMode(QStringLiteral("PrintMode.DirectPrint"));
    QTemporaryDir folder;
    // A folder that is not there: the file cannot be written.
    PrintQueue::storeBadgePrinter(fileSetup(folder.filePath(QStringLiteral("fehlt/badge.pdf"))));
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());

    scan(ticket(SeedData::freshWithTwoEscorts));
    const QPair<QString, bool> notice {
        QStringLiteral("Druck fehlgeschlagen: Anna Schmidt – Datei kann nicht geschrieben werden"), true};
    QTRY_VERIFY(m_notices.contains(notice));
    const ScanHistoryModel *history = m_page->history();
    QCOMPARE(history->rowCount(), 1);
    QCOMPARE(history->at(0).printFailure, QStringLiteral("Datei kann nicht geschrieben werden"));
    QVERIFY(history->index(0).data(ScanHistoryModel::CanReprintRole).toBool());
    QVERIFY(m_dialogs.isEmpty());

    // The printer is fixed; "Erneut drucken" in the history prints the badge.
    const QString file = folder.filePath(QStringLiteral("badge.pdf"));
    PrintQueue::storeBadgePrinter(fileSetup(file));
    m_page->reset();
    QToolButton *historyButton = DoorScreen::historyButton(m_page);
    QTRY_VERIFY(historyButton->isVisible());
    QTest::mouseClick(historyButton, Qt::LeftButton);
    QTRY_VERIFY(m_page->historySheet());
    QVERIFY(m_window->waitForSettled());
    auto *sheet = qobject_cast<ScanHistorySheet *>(m_page->historySheet());
    QVERIFY(sheet);
    QListView *list = sheet->listView();
    const QModelIndex row = history->index(0);
    const QRect button =
        ScanHistoryDelegate::reprintButtonRect(list->visualRect(row), row.data(ScanHistoryModel::CanUndoRole).toBool());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());

    QTRY_VERIFY(QFileInfo(file).size() > 0);
    QTRY_VERIFY(history->at(0).printFailure.isEmpty());
    QVERIFY(!row.data(ScanHistoryModel::CanReprintRole).toBool());
    QTRY_COMPARE(defaultOverlay(m_page)->printedNoteText(), QStringLiteral("Gedruckt: Anna Schmidt"));
    // The check-in itself was sent once.
    QCOMPARE(m_server->server().requestsTo(kLookupRoute).size(), 1);
}

void TestPrintAtDoor::scanWhileAPrintWindowIsOpenReachesTheField_data()
{
    QTest::addColumn<bool>("question");
    // A dropdown of the dialog is open, its list has the keys.
    QTest::addColumn<bool>("list");
    QTest::newRow("print dialog") << false << false;
    QTest::newRow("overwrite question of the dialog") << true << false;
    QTest::newRow("printer list of the dialog") << false << true;
}

void TestPrintAtDoor::scanWhileAPrintWindowIsOpenReachesTheField()
{
    QFETCH(bool, question);
    QFETCH(bool, list);
    storePrintMode(QStringLiteral("PrintMode.AutoOpenPrintDialog"));
    PdfPrinter::setDialogHandlerForTests({}); // the real dialog
    QVERIFY(openPage());
    QTRY_VERIFY(field()->hasFocus());
    scan(ticket(SeedData::freshWithTwoEscorts));
    QTRY_COMPARE(visiblePrintDialogs().size(), 1);
    QPrintDialog *dialog = visiblePrintDialogs().first();

    // Staff click into the dialog: its button has the keys. Or the dialog
    // asks, as Qt's does before it overwrites a file, in a box of its own
    // that blocks every other window.
    QWidget *keys = dialog->findChild<QPushButton *>();
    QPointer<QMessageBox> box;
    if (question) {
        box = new QMessageBox(QMessageBox::Question, dialog->windowTitle(),
                              QStringLiteral("badge.pdf existiert bereits. Überschreiben?"),
                              QMessageBox::Yes | QMessageBox::No, dialog);
        box->setDefaultButton(QMessageBox::No);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        box->activateWindow();
        QTRY_COMPARE(QApplication::activeModalWidget(), box.data());
        keys = box->button(QMessageBox::No);
    } else {
        dialog->activateWindow();
    }
    QVERIFY(keys);
    QComboBox *dropdown = dialog->findChild<QComboBox *>();
    int chosen = -1;
    if (list) {
        QVERIFY(dropdown);
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        chosen = dropdown->currentIndex();
        dropdown->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        // The keys go where the platform sends them: the open list.
        keys = nullptr;
    }

    const QString next = ticket(SeedData::withNote);
    QTest::keyClicks(keys, next);
    QTest::keyClick(keys, Qt::Key_Return);

    QTRY_COMPARE(m_server->server().requestsTo(kLookupRoute).size(), 2);
    QCOMPARE(scannedText(m_server->server().requestsTo(kLookupRoute).last()), next);
    QTRY_COMPARE(successOverlay(m_page)->content().guestName, QStringLiteral("Jürgen Öztürk"));
    QVERIFY(field()->text().isEmpty());
    // Enter ended the scan; it answered nothing in the print path, and
    // chose nothing in its list, which it closed.
    QVERIFY(dialog->isVisible());
    if (list) {
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QCOMPARE(dropdown->currentIndex(), chosen);
    }
    if (question) {
        QVERIFY(box && box->isVisible());
        box->reject();
        delete box.data();
    }
    QCOMPARE(visiblePrintDialogs().size(), 1);

    // The second guest's badge waited behind the open dialog and comes up
    // once that one closes; closed too, it stays out of the next test.
    const QPointer<QPrintDialog> first(dialog);
    dialog->reject();
    QTRY_VERIFY(visiblePrintDialogs().size() == 1 && (first.isNull() || visiblePrintDialogs().first() != first));
    visiblePrintDialogs().first()->reject();
    QTRY_VERIFY(!PdfPrinter::isDialogOpen() && visiblePrintDialogs().isEmpty());
}

void TestPrintAtDoor::offlineAdmissionsPrintOnceTheServerHasThem()
{
    storePrintMode(QStringLiteral("PrintMode.DirectPrint"));
    QTemporaryDir folder;
    PrintQueue::storeBadgePrinter(fileSetup(folder.filePath(QStringLiteral("badge.pdf"))));
    OfflineSettings::instance().setMode(OfflineMode::Automatic);
    QVERIFY(openPage());
    QVERIFY(AppFixture::waitForDoorList());
    QTRY_VERIFY(field()->hasFocus());
    QStringList printed;
    connect(&locate<DoorSession>(), &DoorSession::printedNoteChanged, this,
            [&printed] { printed << locate<DoorSession>().printedNote(); });

    // Admitted from the list: the badge cannot come yet, and the panel says so.
    m_server->server().setReachable(false);
    const QString badgeFollows = QStringLiteral("Namensschild folgt, sobald der Server erreichbar ist");
    for (const QString &visitorId : {SeedData::freshWithTwoEscorts, SeedData::withNote}) {
        scan(ticket(visitorId));
        QTRY_VERIFY(showsSuccessOverlay(m_page) && m_page->currentResult()
                    && m_page->currentResult()->visitorId == visitorId);
        QVERIFY(m_page->currentResult()->decidedOffline);
        QTRY_COMPARE(successOverlay(m_page)->content().badgeNote, badgeFollows);
        QTRY_VERIFY(field()->hasFocus());
    }
    QTest::qWait(200);
    QVERIFY(printed.isEmpty());

    // The server back, each badge prints once its check-in is stored, in
    // the order of admission, without a dialog.
    m_server->server().setReachable(true);
    Async::startDetached(locate<OfflineDoor>().sendQueue());
    QTRY_COMPARE(printed.size(), 2);
    QCOMPARE(printed, QStringList({QStringLiteral("Gedruckt: Anna Schmidt"), QStringLiteral("Gedruckt: Jürgen Öztürk")}));
    QVERIFY(m_dialogs.isEmpty());
    QTest::qWait(200);
    QCOMPARE(printed.size(), 2);
}

// The test class has Q_OBJECT inside a .cpp file, so its moc output has to be included below the
// class; without it the build fails at link time.
VANTORA_TEST_MAIN(TestPrintAtDoor)
#include "tst_print_at_door.moc"
