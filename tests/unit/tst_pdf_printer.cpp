#include "platform/async.h"
#include "platform/pdf_printer.h"
#include "test_main.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

// The print path of QtPdf: the real rendering into a PDF file through
// QPrinter, and what the dialog would be handed.
class TestPdfPrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { PdfPrinter::setDialogHandlerForTests({}); }

    void rendersEveryPageFittedOnWhite();
    void honoursPageRange();
    void dialogReceivesJobLayoutBytesAndPageCount();
    void realDialogIsCreatedWhenPrintingStartsAndEndsTheJob();
    void bytesThatAreNoPdfOpenNoDialog_data();
    void bytesThatAreNoPdfOpenNoDialog();
};

namespace {

// Two A6 pages without margins; the first has its top left quarter black.
QByteArray twoPageA6()
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A6));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height() / 2), Qt::black);
    writer.newPage();
    painter.drawText(QPoint(200, 400), QStringLiteral("Seite 2"));
    painter.end();
    return bytes;
}

QPageLayout a4WithTwoCentimetreMargins()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                       QPageLayout::Millimeter);
}

struct PrintedFile
{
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
    const double pointsPerMm = 72.0 / 25.4;
    return page.pixelColor(int(xMm * pointsPerMm), int(yMm * pointsPerMm));
}

} // namespace

void TestPdfPrinter::rendersEveryPageFittedOnWhite()
{
    PrintedFile file;
    {
        QPrinter printer(QPrinter::HighResolution);
        preparePrinter(printer, file.path());
        QVERIFY(PdfPrinter::printDocument(twoPageA6(), printer));
    }

    QPdfDocument printed;
    QCOMPARE(printed.load(file.path()), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 2);
    const QSizeF pageSize = printed.pagePointSize(0);
    QVERIFY2(qAbs(pageSize.width() - 595.28) < 1 && qAbs(pageSize.height() - 841.89) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(pageSize.width()).arg(pageSize.height())));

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
        printer.setFromTo(2, 2);
        QVERIFY(PdfPrinter::printDocument(twoPageA6(), printer));
    }
    QPdfDocument printed;
    QCOMPARE(printed.load(file.path()), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), 1);
    // The second page has no black quarter.
    QVERIFY(pixelAtMm(printed.render(0, QSize(595, 842)), 50, 60).lightness() > 200);
}

void TestPdfPrinter::dialogReceivesJobLayoutBytesAndPageCount()
{
    QList<PdfPrintRequest> requests;
    PdfPrinter::setDialogHandlerForTests([&](const PdfPrintRequest &request) { requests << request; });
    const QByteArray document = twoPageA6();

    const PdfPrinter::Outcome outcome = Async::waitFor(
        PdfPrinter::layoutPdf(QStringLiteral("Document"), document, a4WithTwoCentimetreMargins()));

    QCOMPARE(outcome, PdfPrinter::Outcome::DialogClosed);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().jobName, QStringLiteral("Document"));
    QCOMPARE(requests.first().document, document);
    QCOMPARE(requests.first().pageCount, 2);
    QVERIFY(requests.first().pageLayout.isEquivalentTo(a4WithTwoCentimetreMargins()));
}

void TestPdfPrinter::realDialogIsCreatedWhenPrintingStartsAndEndsTheJob()
{
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    bool finished = false;
    PdfPrinter::Outcome outcome = PdfPrinter::Outcome::NotAPdf;
    Async::startDetached(
        [](QByteArray document, QPageLayout layout, bool *done, PdfPrinter::Outcome *result) -> QCoro::Task<> {
            *result = co_await PdfPrinter::layoutPdf(QStringLiteral("Document"), document, layout);
            *done = true;
        }(twoPageA6(), a4WithTwoCentimetreMargins(), &finished, &outcome));

    QPrintDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())));
    QCOMPARE(dialog->printer()->docName(), QStringLiteral("Document"));
    QVERIFY(dialog->printer()->pageLayout().isEquivalentTo(a4WithTwoCentimetreMargins()));
    QCOMPARE(dialog->maxPage(), 2);
    QVERIFY(!finished);

    // Closing the dialog, printed or not, ends the operation; the dialog
    // and its printer go away.
    QPointer<QPrintDialog> watched(dialog);
    dialog->reject();
    QTRY_VERIFY(finished);
    QCOMPARE(outcome, PdfPrinter::Outcome::DialogClosed);
    QTRY_VERIFY(!watched);
}

void TestPdfPrinter::bytesThatAreNoPdfOpenNoDialog_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("json error") << QByteArray(R"({"errorType":"Unauthorized","errorMessage":"Token abgelaufen"})");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut off pdf") << twoPageA6().left(40);
}

void TestPdfPrinter::bytesThatAreNoPdfOpenNoDialog()
{
    QFETCH(QByteArray, bytes);
    int dialogs = 0;
    PdfPrinter::setDialogHandlerForTests([&](const PdfPrintRequest &) { ++dialogs; });

    const PdfPrinter::Outcome outcome =
        Async::waitFor(PdfPrinter::layoutPdf(QStringLiteral("Document"), bytes, a4WithTwoCentimetreMargins()));
    QCOMPARE(outcome, PdfPrinter::Outcome::NotAPdf);
    QCOMPARE(dialogs, 0);

    QPrinter printer;
    QTemporaryDir dir;
    preparePrinter(printer, dir.filePath(QStringLiteral("none.pdf")));
    QVERIFY(!PdfPrinter::printDocument(bytes, printer));
}

VANTORA_TEST_MAIN(TestPdfPrinter)
#include "tst_pdf_printer.moc"
