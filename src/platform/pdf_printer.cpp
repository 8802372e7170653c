#include "platform/pdf_printer.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroSignal>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

PdfPrinter::DialogHandler &dialogHandler()
{
    static PdfPrinter::DialogHandler handler;
    return handler;
}

std::optional<ChosenPrinter> &chosenPrinter()
{
    static std::optional<ChosenPrinter> printer;
    return printer;
}

// Shows the dialog without taking the keyboard from the window that has it:
// a scan typed meanwhile still reaches the check-in field.
void openBeside(QDialog &dialog)
{
    QPointer<QWidget> activeWindow = QApplication::activeWindow();
    QPointer<QWidget> focused = QApplication::focusWidget();
    dialog.setAttribute(Qt::WA_ShowWithoutActivating);
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    // Some platforms activate a new window all the same; hand the keyboard
    // back once the dialog is up.
    QTimer::singleShot(0, &dialog, [activeWindow, focused] {
        if (!activeWindow)
            return;
        activeWindow->activateWindow();
        if (focused)
            focused->setFocus(Qt::ActiveWindowFocusReason);
    });
}

// QPdfDocument reads from its device for as long as it lives, so the two
// travel together.
class OpenedPdf
{
public:
    explicit OpenedPdf(const QByteArray &bytes)
        : m_bytes(bytes)
        , m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        // A QBuffer of known size is loaded before load() returns.
        m_document.load(&m_buffer);
    }

    bool isReady() const { return m_document.status() == QPdfDocument::Status::Ready && m_document.pageCount() > 0; }
    QPdfDocument &document() { return m_document; }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

// Keeps the printer alive exactly as long as the dialog that points to it:
// as the dialog's child it goes after the dialog's own destructor.
class PrinterKeeper : public QObject
{
public:
    PrinterKeeper(std::unique_ptr<QPrinter> printer, QObject *dialog)
        : QObject(dialog)
        , m_printer(std::move(printer))
    {
    }

private:
    std::unique_ptr<QPrinter> m_printer;
};

struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Higher than this adds nothing visible on paper and costs memory per page.
constexpr double kMaxRenderDpi = 300.0;

void drawPage(QPdfDocument &document, int page, QPrinter &printer, QPainter &painter)
{
    // The painter's origin is the top left corner of the paintable area.
    const QRectF area(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    const QSizeF pointSize = document.pagePointSize(page);
    const double deviceDpi = printer.resolution();
    const QSizeF target = (pointSize * deviceDpi / 72.0).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF targetRect(area.left() + (area.width() - target.width()) / 2.0,
                            area.top() + (area.height() - target.height()) / 2.0, target.width(), target.height());

    const double renderScale = std::min(1.0, kMaxRenderDpi / deviceDpi);
    const QSize imageSize = (target * renderScale).toSize().expandedTo(QSize(1, 1));
    const QImage image = document.render(page, imageSize);

    // QtPdf leaves the page background transparent.
    painter.fillRect(targetRect, Qt::white);
    painter.drawImage(targetRect, image);
}

} // namespace

bool PdfPrinter::printDocument(const QByteArray &bytes, QPrinter &printer)
{
    OpenedPdf pdf(bytes);
    if (!pdf.isReady())
        return false;
    QPdfDocument &document = pdf.document();

    int first = 0;
    int last = document.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() - 1, first, last);
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return true; // the printer refused the job; the dialog has closed all the same
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        drawPage(document, page, printer, painter);
    }
    painter.end();
    return true;
}

QCoro::Task<PdfPrinter::Outcome> PdfPrinter::layoutPdf(QString jobName, QByteArray document, QPageLayout initialLayout,
                                                       PrintDelivery delivery)
{
    int pageCount = 0;
    {
        OpenedPdf pdf(document);
        if (!pdf.isReady())
            co_return Outcome::NotAPdf;
        pageCount = pdf.document().pageCount();
    }

    const std::optional<ChosenPrinter> chosen = chosenPrinter();
    if (delivery == PrintDelivery::Direct && !chosen)
        delivery = PrintDelivery::DialogBeside;

    if (dialogHandler()) {
        const QString printerName = delivery == PrintDelivery::Direct ? chosen->printerName : QString();
        dialogHandler()(PdfPrintRequest{jobName, initialLayout, document, pageCount, delivery, printerName});
        co_return delivery == PrintDelivery::Direct ? Outcome::PrintedDirectly : Outcome::DialogClosed;
    }

    if (delivery == PrintDelivery::Direct) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(jobName);
        if (!chosen->outputFileName.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(chosen->outputFileName);
        } else {
            printer.setPrinterName(chosen->printerName);
        }
        printer.setPageLayout(initialLayout);
        printDocument(document, printer);
        co_return Outcome::PrintedDirectly;
    }

    auto ownedPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter &printer = *ownedPrinter;
    printer.setDocName(jobName);
    printer.setPageLayout(initialLayout);

    // Without a parent nobody but this operation deletes the dialog, so its
    // `finished` is sure to come.
    std::unique_ptr<QPrintDialog, LaterDeleter> dialog(new QPrintDialog(&printer));
    new PrinterKeeper(std::move(ownedPrinter), dialog.get());
    dialog->setWindowTitle(jobName);
    dialog->setMinMax(1, pageCount);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (delivery == PrintDelivery::DialogBeside) {
        openBeside(*dialog);
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->open();
    }
    const std::optional<int> result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result && *result == QDialog::Accepted) {
        rememberChosenPrinter(printer);
        printDocument(document, printer);
    }
    co_return Outcome::DialogClosed;
}

std::optional<ChosenPrinter> PdfPrinter::lastChosenPrinter()
{
    return chosenPrinter();
}

void PdfPrinter::rememberChosenPrinter(const QPrinter &printer)
{
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat;
    chosenPrinter() = ChosenPrinter{printer.printerName(), toFile ? printer.outputFileName() : QString()};
}

void PdfPrinter::forgetChosenPrinter()
{
    chosenPrinter().reset();
}

void PdfPrinter::setDialogHandlerForTests(DialogHandler handler)
{
    dialogHandler() = std::move(handler);
}
