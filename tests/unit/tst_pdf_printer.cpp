/*
 * Exercises printing of PDF bytes: drawing through a QPrinter into a file, asking in a print
 * dialog, storing a print set-up as text, and running a job on the print worker. The helpers build
 * a two-page A6 document and an A4 layout; the drawing tests print one onto the other, load the
 * result with QPdfDocument and probe single pixels. The dialog is tested once through a function
 * that answers for it and once as a real QPrintDialog. Qt Test runs a slot ending in _data first,
 * to fill the rows for the slot of the same name.
 */
#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "platform/print_setup.h"
#include "platform/print_worker.h"
#include "test_main.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The print path of QtPdf: the real rendering into a PDF file through
// QPrinter, on the print worker's thread; what the dialog is handed; the
// stored form of a print set-up.
class TestPdfPrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { PdfPrinter::setDialogHandlerForTests({}); }

    void rendersEveryPageFittedOnWhite();
    void honoursPageRange();
    void dialogReceivesJobLayoutBytesAndPageCount();
    void realDialogIsNamedCountsWaitingJobsAndCloses();
    void bytesThatAreNoPdfAreRefused_data();
    void bytesThatAreNoPdfAreRefused();
    void storedSetupKeepsPaperOrientationMarginsAndCopies_data();
    void storedSetupKeepsPaperOrientationMarginsAndCopies();
    void storedTextThatIsNoSetupGivesNothing_data();
    void storedTextThatIsNoSetupGivesNothing();
    void workerPrintsWithTheStoredPageOffTheUiThread();
    void workerReportsWhatFailed_data();
    void workerReportsWhatFailed();
};

namespace {

// Two A6 pages without margins; the first has its top left quarter black.
QByteArray twoPageA6()
{
    // The buffer writes into this array without owning it, so the array is declared first and
    // outlives buffer and writer.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A6));
    // Without margins, width() and height() cover the whole sheet, so half of each marks the top
    // left quarter of the paper.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height() / 2), Qt::black);
    writer.newPage();
    painter.drawText(QPoint(200, 400), QStringLiteral("Seite 2"));
    // Ending the painter completes the PDF with its cross-reference table and trailer; bytes
    // returned before that would be a cut-off document.
    painter.end();
    return bytes;
}

QPageLayout a4WithTwoCentimetreMargins()
{
    // A4 is 210 x 297 mm, which leaves 170 x 257 mm to paint on.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

struct PrintedFile
{
    // Deletes the directory and the printed file when it is destroyed, so the object has to live
    // as long as the file is read.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("out.pdf")); }
};

void preparePrinter(QPrinter &printer, const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(a4WithTwoCentimetreMargins());
}

// Pixel at a position given in millimetres on an A4 page rendered at one
// pixel per point.
QColor pixelAtMm(const QImage &page, double xMm, double yMm)
{
    // A point is 1/72 inch and an inch 25.4 mm, so 50 mm falls on 141.7 and is cut to pixel 141.
    const double pointsPerMm = 72.0 / 25.4;
    return page.pixelColor(int(xMm * pointsPerMm), int(yMm * pointsPerMm));
}

QSizeF pointsOf(QPageSize::PageSizeId id, QPageLayout::Orientation orientation)
{
    // QPageSize describes the sheet upright, so landscape swaps the sides: A5 goes from about 420
    // x 595 to 595 x 420 points.
    const QSizeF size = QPageSize(id).size(QPageSize::Point);
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

bool sameSize(const QSizeF &a, const QSizeF &b)
{
    // One point is about 0.35 mm; the tolerance absorbs sizes rounded to whole points on one side
    // only.
    return qAbs(a.width() - b.width()) < 1 && qAbs(a.height() - b.height()) < 1;
}

} // namespace

void TestPdfPrinter::rendersEveryPageFittedOnWhite()
{
    PrintedFile file;
    {
        // The inner block destroys the printer before the file is opened for reading.
        QPrinter printer(QPrinter::HighResolution);
        preparePrinter(printer, file.path());
        QCOMPARE(PdfPrinter::printDocument(twoPageA6(), printer), PdfPrinter::Drawn::Done);
    }

    QPdfDocument printed;
    QCOMPARE(printed.load(file.path()), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 2);
    const QSizeF pageSize = printed.pagePointSize(0);
    // A4 in points: the sheet follows the printer's layout, as the document's own A6 page would
    // measure about 298 x 420.
    QVERIFY2(sameSize(pageSize, QSizeF(595.28, 841.89)),
             qPrintable(QStringLiteral("%1 x %2").arg(pageSize.width()).arg(pageSize.height())));

    // Unpainted places stay transparent in the rendered image, so alpha tells painted white from
    // untouched paper. The width limits the scale: 170 / 105 = 1.619, while the height would allow
    // 257 / 148 = 1.736. The black quarter therefore spans 20 to 105 mm across and 28.7 to 148.5
    // mm down.
    const QImage page = printed.render(0, QSize(595, 842));
    // A6 scaled to the 170 mm wide paintable area: 170 x 239.6 mm, centred
    // between the top and bottom margins (top edge at 28.7 mm).
    QVERIFY(pixelAtMm(page, 50, 60).lightness() < 40);        // the black quarter
    QCOMPARE(pixelAtMm(page, 150, 200), QColor(Qt::white)); // drawn, and filled white
    QCOMPARE(pixelAtMm(page, 150, 200).alpha(), 255);
    QCOMPARE(pixelAtMm(page, 5, 5).alpha(), 0);              // the margin stays untouched
    QCOMPARE(pixelAtMm(page, 100, 22).alpha(), 0);           // above the fitted page
}

void TestPdfPrinter::honoursPageRange()
{
    PrintedFile file;
    {
        QPrinter printer(QPrinter::HighResolution);
        preparePrinter(printer, file.path());
        printer.setPrintRange(QPrinter::PageRange);
        // Pages count from 1 and both ends are included, so 2 to 2 selects the second page alone.
        printer.setFromTo(2, 2);
        QCOMPARE(PdfPrinter::printDocument(twoPageA6(), printer), PdfPrinter::Drawn::Done);
    }
    QPdfDocument printed;
    QCOMPARE(printed.load(file.path()), QPdfDocument::Error::None);
    // The page left must be the second one of the source. An unpainted pixel would have lightness
    // 0, so the check below also proves the white ground.
    QCOMPARE(printed.pageCount(), 1);
    // The second page has no black quarter.
    QVERIFY(pixelAtMm(printed.render(0, QSize(595, 842)), 50, 60).lightness() > 200);
}

void TestPdfPrinter::dialogReceivesJobLayoutBytesAndPageCount()
{
    QList<PdfPrintRequest> requests;
    PrintSetup chosen;
    chosen.printerName = QStringLiteral("Empfang");
    chosen.pageLayout = QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Landscape, QMarginsF());
    // Answers in place of the dialog. It holds requests and chosen by reference, so it must not be
    // called once this test has returned.
    PdfPrinter::setDialogDoubleForTests([&](const PdfPrintRequest &request) {
        requests << request;
        return std::optional<PrintDialogAnswer>(PrintDialogAnswer {true, chosen});
    });
    PdfPrintRequest request;
    request.jobName = QStringLiteral("Namensschild – Anna Schmidt");
    request.pageLayout = a4WithTwoCentimetreMargins();
    request.document = twoPageA6();
    request.pageCount = 2;
    request.waitingBehind = 3;

    const PrintDialogAnswer answer = Async::waitFor(PdfPrinter::askInDialog(request));

    QVERIFY(answer.accepted);
    QCOMPARE(answer.setup.printerName, QStringLiteral("Empfang"));
    // A failed check returns from the test, so first() is not reached with an empty list.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().jobName, QStringLiteral("Namensschild – Anna Schmidt"));
    QCOMPARE(requests.first().document, request.document);
    QCOMPARE(requests.first().pageCount, 2);
    QCOMPARE(requests.first().waitingBehind, 3);
    QVERIFY(requests.first().pageLayout.isEquivalentTo(a4WithTwoCentimetreMargins()));
    QVERIFY(!PdfPrinter::isDialogOpen());
}

void TestPdfPrinter::realDialogIsNamedCountsWaitingJobsAndCloses()
{
    // A widget left over from an earlier test could be mistaken for the dialog or its parts, so
    // none may exist at the start.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    bool finished = false;
    // Starts as accepted, so the refusal checked at the end must have been written by the
    // operation.
    PrintDialogAnswer answer {true, {}};
    PdfPrintRequest request;
    request.jobName = QStringLiteral("Namensschild – Anna Schmidt");
    request.pageLayout = a4WithTwoCentimetreMargins();
    request.document = twoPageA6();
    request.pageCount = 2;
    request.waitingBehind = 1;
    // The test has to act while the dialog is open, so the operation runs detached instead of
    // being waited for. The lambda captures nothing because its closure object is gone after this
    // statement, whereas parameters live in the coroutine's frame across the suspension. The two
    // pointers refer to locals, so the operation must end before the test does.
    Async::startDetached([](PdfPrintRequest asked, bool *done, PrintDialogAnswer *result) -> QCoro::Task<> {
        *result = co_await PdfPrinter::askInDialog(asked);
        *done = true;
    }(request, &finished, &answer));

    QPrintDialog *dialog = nullptr;
    // The macro processes events and repeats the assignment until the cast succeeds or the time is
    // up. The cast gives null while there is no modal window or one of another type.
    QTRY_VERIFY((dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Namensschild – Anna Schmidt"));
    QCOMPARE(dialog->printer()->docName(), QStringLiteral("Namensschild – Anna Schmidt"));
    QVERIFY(dialog->printer()->pageLayout().isEquivalentTo(a4WithTwoCentimetreMargins()));
    QCOMPARE(dialog->maxPage(), 2);
    QVERIFY(PdfPrinter::isDialogOpen());
    auto *waiting = dialog->findChild<QLabel *>(QStringLiteral("printWaiting"));
    QVERIFY(waiting);
    QCOMPARE(waiting->text(), QStringLiteral("Danach: 1 weiteres Namensschild"));
    // Changes the label of the dialog that is already open. No events are processed before the
    // next check, so the text must change within the call, here also from singular to plural.
    PdfPrinter::setWaitingBehind(3);
    QCOMPARE(waiting->text(), QStringLiteral("Danach: 3 weitere Namensschilder"));

    // The dialog and whatever it opens belong to the print path; the
    // windows of the app do not.
    QVERIFY(PdfPrinter::isPrintWindow(dialog));
    // The dialog owns it and deletes it with itself.
    auto *question = new QMessageBox(QMessageBox::Question, dialog->windowTitle(), QStringLiteral("Überschreiben?"),
                                     QMessageBox::Yes | QMessageBox::No, dialog);
    // The box is never shown; its parent is what ties it to the dialog.
    QVERIFY(PdfPrinter::isPrintWindow(question));
    QWidget other;
    QVERIFY(!PdfPrinter::isPrintWindow(&other));
    QVERIFY(!finished);

    // Closing the dialog ends the operation; the dialog and its printer go away.
    QPointer<QPrintDialog> watched(dialog);
    // From here on the dialog may be deleted, so it is watched only through the guarded pointer,
    // which turns null on deletion.
    dialog->reject();
    QTRY_VERIFY(finished);
    QVERIFY(!answer.accepted);
    QVERIFY(!PdfPrinter::isDialogOpen());
    QTRY_VERIFY(!watched);
}

void TestPdfPrinter::bytesThatAreNoPdfAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("json error") << QByteArray(R"({"errorType":"Unauthorized","errorMessage":"Token abgelaufen"})");
    QTest::newRow("empty") << QByteArray();
    // Keeps the PDF header at the front but loses the cross-reference table and trailer at the
    // end.
    QTest::newRow("cut off pdf") << twoPageA6().left(40);
}

void TestPdfPrinter::bytesThatAreNoPdfAreRefused()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(PdfPrinter::pageCount(bytes), 0);
    QPrinter printer;
    QTemporaryDir dir;
    preparePrinter(printer, dir.filePath(QStringLiteral("none.pdf")));
    QCOMPARE(PdfPrinter::printDocument(bytes, printer), PdfPrinter::Drawn::NotAPdf);
    // Starting a painter on a PDF printer creates the output file, so its absence shows that the
    // bytes were refused before painting began.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.pdf"))));
}

void TestPdfPrinter::storedSetupKeepsPaperOrientationMarginsAndCopies_data()
{
    QTest::addColumn<QPageLayout>("layout");
    QTest::addColumn<int>("copies");
    // An empty description leaves that text unchecked, as in the row with the custom label size.
    QTest::addColumn<QString>("description");
    QTest::newRow("A6 badge, no margins, two copies")
        << QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter)
        << 2 << QStringLiteral("Empfang (A6, Hochformat, 2 Kopien)");
    QTest::newRow("A4 across, 2 cm") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                                    QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter)
                                     << 1 << QStringLiteral("Empfang (A4, Querformat, 1 Kopie)");
    // A size that is no standard paper. The side margins differ from those at top and bottom, so
    // swapping them would be noticed.
    QTest::newRow("label roll 62 x 100 mm")
        << QPageLayout(QPageSize(QSizeF(62, 100), QPageSize::Millimeter, QStringLiteral("Etikett")),
                       QPageLayout::Portrait, QMarginsF(1.5, 3, 1.5, 3), QPageLayout::Millimeter)
        << 1 << QString();
}

void TestPdfPrinter::storedSetupKeepsPaperOrientationMarginsAndCopies()
{
    QFETCH(QPageLayout, layout);
    QFETCH(int, copies);
    QFETCH(QString, description);
    PrintSetup setup;
    setup.printerName = QStringLiteral("Empfang");
    setup.pageLayout = layout;
    setup.copies = copies;

    const std::optional<PrintSetup> read = PrintSetup::fromStoredText(setup.toStoredText());
    QVERIFY(read);
    QCOMPARE(read->printerName, QStringLiteral("Empfang"));
    QVERIFY(read->outputFileName.isEmpty());
    QCOMPARE(read->copies, copies);
    QCOMPARE(read->pageLayout.orientation(), layout.orientation());
    // pageSize() is upright whatever the orientation, so the landscape A4 row compares 210 x 297
    // mm; the orientation has its own check above.
    const QSizeF expected = layout.pageSize().size(QPageSize::Millimeter);
    const QSizeF got = read->pageLayout.pageSize().size(QPageSize::Millimeter);
    QVERIFY2(qAbs(expected.width() - got.width()) < 0.1 && qAbs(expected.height() - got.height()) < 0.1,
             qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
    const QMarginsF margins = read->pageLayout.margins(QPageLayout::Millimeter);
    const QMarginsF wanted = layout.margins(QPageLayout::Millimeter);
    QVERIFY(qAbs(margins.left() - wanted.left()) < 0.01 && qAbs(margins.top() - wanted.top()) < 0.01);
    QVERIFY(qAbs(margins.right() - wanted.right()) < 0.01 && qAbs(margins.bottom() - wanted.bottom()) < 0.01);
    if (!description.isEmpty())
        QCOMPARE(read->description(), description);
}

void TestPdfPrinter::storedTextThatIsNoSetupGivesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("not json") << QStringLiteral("Empfang");
    QTest::newRow("no paper") << QStringLiteral(R"({"printer":"Empfang","margins_mm":[0,0,0,0]})");
    // Paper, orientation and margins are given here; with printer and file both empty there is no
    // destination.
    QTest::newRow("no printer") << QStringLiteral(
        R"({"printer":"","file":"","paper_mm":[105,148],"orientation":"portrait","margins_mm":[0,0,0,0]})");
    QTest::newRow("paper of no size") << QStringLiteral(
        R"({"printer":"Empfang","paper_mm":[0,148],"margins_mm":[0,0,0,0]})");
}

void TestPdfPrinter::storedTextThatIsNoSetupGivesNothing()
{
    QFETCH(QString, text);
    QVERIFY(!PrintSetup::fromStoredText(text));
}

void TestPdfPrinter::workerPrintsWithTheStoredPageOffTheUiThread()
{
    QTemporaryDir dir;
    PrintJob job;
    job.id = 7;
    job.jobName = QStringLiteral("Namensschild – Anna Schmidt");
    job.document = twoPageA6();
    job.setup.outputFileName = dir.filePath(QStringLiteral("badge.pdf"));
    job.setup.pageLayout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF());

    QThread *uiThread = QThread::currentThread();
    QThread *ranOn = nullptr;
    std::optional<PrintJobResult> ended;
    // Declared after ranOn and ended, so it is destroyed before them and ends the connection; the
    // function cannot be called later with dead locals.
    QObject receiver;
    // Connected before the job is submitted, so even a quick end is not missed. Qt runs the
    // function on the thread the receiver object belongs to.
    connect(&PrintWorker::instance(), &PrintWorker::jobEnded, &receiver, [&](const PrintJobResult &result) {
        ranOn = QThread::currentThread();
        ended = result;
    });
    PrintWorker::instance().submit(job);
    QTRY_VERIFY(ended);
    QCOMPARE(ranOn, uiThread); // delivered back to the receiver's thread
    QCOMPARE(ended->id, quint64(7));
    QVERIFY2(ended->printed, qPrintable(ended->failure));

    QPdfDocument printed;
    QCOMPARE(printed.load(job.setup.outputFileName), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 2);
    const QSizeF size = printed.pagePointSize(0);
    QVERIFY2(sameSize(size, pointsOf(QPageSize::A5, QPageLayout::Landscape)),
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    // The page is a picture, and its words are kept as text beside it.
    QProcess text;
    // Needs pdftotext on the search path; the final dash sends the text to standard output. If the
    // program cannot start, waitForFinished() returns false and the test fails.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), job.setup.outputFileName, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    QVERIFY2(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Seite 2")),
             "the text of page 2 is not in the printed PDF");
}

void TestPdfPrinter::workerReportsWhatFailed_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QString>("failure");
    // With toFile false the job names neither a printer nor a file. The other row has a file, so
    // its document is the reason to fail.
    QTest::newRow("no printer chosen") << twoPageA6() << false << QStringLiteral("kein Drucker gewählt");
    QTest::newRow("no pdf") << QByteArray("{\"error\":\"gone\"}") << true
                            << QStringLiteral("Namensschild nicht lesbar");
}

void TestPdfPrinter::workerReportsWhatFailed()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, toFile);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    PrintJob job;
    job.id = 3;
    job.document = document;
    if (toFile)
        job.setup.outputFileName = dir.filePath(QStringLiteral("badge.pdf"));
    job.setup.pageLayout = a4WithTwoCentimetreMargins();

    // Called directly on the test's own thread, so the result is there without a signal or the
    // event loop.
    const PrintJobResult result = PrintWorker::run(job);
    QVERIFY(!result.printed);
    QCOMPARE(result.failure, failure);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("badge.pdf"))));
}

// The class with Q_OBJECT is defined in this source file, so the moc output is included after it.
VANTORA_TEST_MAIN(TestPdfPrinter)
#include "tst_pdf_printer.moc"
