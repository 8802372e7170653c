#include "platform/pdf_printer.h"

#include "platform/dialog_parent.h"
#include "platform/later_deleter.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QCoroSignal>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Marks the dialogs of the print path; windows they open inherit it through
// their parent.
constexpr const char *kPrintWindowProperty = "vantoraPrintWindow";

PdfPrinter::DialogDouble &dialogDouble()
{
    static PdfPrinter::DialogDouble handler;
    return handler;
}

// The double's stand-in for a dialog: it tells when the answer came. (The
// wait is for a signal of its own: QTimer::timeout's private argument would
// come as a null reference.)
class DoubleDialogHandle : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void answered();
};

// The one dialog open now (UI thread only).
struct OpenDialog
{
    PdfPrintRequest request;
    QPointer<QLabel> waitingLabel;
    // The double's stand-in, told when the answer comes.
    QPointer<DoubleDialogHandle> doubleHandle;
    std::optional<PrintDialogAnswer> doubleAnswer;
};

std::optional<OpenDialog> &openDialog()
{
    static std::optional<OpenDialog> dialog;
    return dialog;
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

// Higher than this adds nothing visible on a badge and costs memory and
// time per page.
constexpr double kMaxRenderDpi = 300.0;

// The page's text, each line where the page shows it, white on the white
// page and under the rendered picture: a badge printed into a PDF (a PDF
// queue, a print to file) stays searchable like the server's own, and paper
// shows nothing of it. White rather than transparent, as CUPS's PostScript
// step drops transparent text. `scale` maps the page's points onto the
// painter.
void drawTextLayer(QPdfDocument &document, int page, const QRectF &targetRect, double scale, QPainter &painter)
{
    const QString text = document.getAllText(page).text();
    if (text.trimmed().isEmpty())
        return;
    painter.save();
    painter.setPen(Qt::white);
    QFont font = painter.font();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        if (end > start) {
            const QPdfSelection line = document.getSelectionAtIndex(page, int(start), int(end - start));
            const QRectF box = line.boundingRectangle();
            if (!line.text().trimmed().isEmpty() && box.height() > 0) {
                const QRectF onPage(targetRect.left() + box.left() * scale, targetRect.top() + box.top() * scale,
                                    box.width() * scale, box.height() * scale);
                font.setPixelSize(std::max(1, int(onPage.height() * 0.8)));
                painter.setFont(font);
                painter.drawText(onPage, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine,
                                 line.text());
            }
        }
        start = end + 1;
    }
    painter.restore();
}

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
    // QtPdf leaves the page background transparent. The picture goes out
    // opaque, on white: a picture with an alpha channel makes CUPS's
    // PostScript step turn the whole page into pixels, text layer included.
    QImage image(imageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter onWhite(&image);
        onWhite.drawImage(0, 0, document.render(page, imageSize));
    }
    painter.fillRect(targetRect, Qt::white);
    drawTextLayer(document, page, targetRect, pointSize.width() > 0 ? targetRect.width() / pointSize.width() : 1.0,
                  painter);
    painter.drawImage(targetRect, image);
}

QCoro::Task<PrintDialogAnswer> askDouble(PdfPrintRequest request)
{
    if (std::optional<PrintDialogAnswer> answer = dialogDouble()(request))
        co_return *answer;
    // The double's dialog closes when its answer comes.
    std::unique_ptr<DoubleDialogHandle, LaterDeleter> closing(new DoubleDialogHandle);
    openDialog() = OpenDialog {request, nullptr, closing.get(), std::nullopt};
    co_await qCoro(closing.get(), &DoubleDialogHandle::answered);
    PrintDialogAnswer answer =
        openDialog() ? openDialog()->doubleAnswer.value_or(PrintDialogAnswer {}) : PrintDialogAnswer {};
    openDialog().reset();
    co_return answer;
}

} // namespace

QString PdfPrinter::waitingText(int count)
{
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("Danach: 1 weiteres Namensschild")
                      : QStringLiteral("Danach: ") + QString::number(count) + QStringLiteral(" weitere Namensschilder");
}

QCoro::Task<PrintDialogAnswer> PdfPrinter::askInDialog(PdfPrintRequest request)
{
    if (dialogDouble())
        co_return co_await askDouble(std::move(request));

    auto ownedPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter &printer = *ownedPrinter;
    printer.setDocName(request.jobName);
    if (request.preset)
        request.preset->applyTo(printer);
    else
        printer.setPageLayout(request.pageLayout);

    // Without a parent nobody but this operation deletes the dialog, so its
    // `finished` is sure to come. It belongs to the main window all the
    // same, as its transient child: opened over it and kept above it, also
    // when the main window takes the keyboard back (a dialog beside).
    std::unique_ptr<QPrintDialog, LaterDeleter> dialog(new QPrintDialog(&printer));
    DialogParent::adopt(*dialog);
    new PrinterKeeper(std::move(ownedPrinter), dialog.get());
    dialog->setProperty(kPrintWindowProperty, true);
    dialog->setWindowTitle(request.jobName);
    if (request.pageCount > 0) {
        dialog->setMinMax(1, request.pageCount);
        dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    } else {
        dialog->setOption(QAbstractPrintDialog::PrintPageRange, false);
    }
    auto *waiting = new QLabel(waitingText(request.waitingBehind), dialog.get());
    waiting->setObjectName(QStringLiteral("printWaiting"));
    waiting->setVisible(request.waitingBehind > 0);
    if (auto *layout = qobject_cast<QBoxLayout *>(dialog->layout()))
        layout->insertWidget(0, waiting);
    openDialog() = OpenDialog {request, waiting, nullptr, std::nullopt};

    if (request.delivery == PrintDelivery::Dialog) {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->open();
    } else {
        openBeside(*dialog);
    }
    const std::optional<int> result = co_await qCoro(dialog.get(), &QDialog::finished);
    openDialog().reset();
    PrintDialogAnswer answer;
    if (result && *result == QDialog::Accepted) {
        answer.accepted = true;
        answer.setup = PrintSetup::fromPrinter(printer);
    }
    co_return answer;
}

void PdfPrinter::setWaitingBehind(int count)
{
    std::optional<OpenDialog> &open = openDialog();
    if (!open)
        return;
    open->request.waitingBehind = count;
    if (open->waitingLabel) {
        open->waitingLabel->setText(waitingText(count));
        open->waitingLabel->setVisible(count > 0);
    }
}

bool PdfPrinter::isDialogOpen()
{
    return openDialog().has_value();
}

bool PdfPrinter::isPrintWindow(const QWidget *window)
{
    for (const QWidget *widget = window; widget; widget = widget->parentWidget()) {
        if (widget->property(kPrintWindowProperty).toBool())
            return true;
    }
    return false;
}

int PdfPrinter::pageCount(const QByteArray &document)
{
    OpenedPdf pdf(document);
    return pdf.isReady() ? pdf.document().pageCount() : 0;
}

PdfPrinter::Drawn PdfPrinter::printDocument(const QByteArray &bytes, QPrinter &printer)
{
    OpenedPdf pdf(bytes);
    if (!pdf.isReady())
        return Drawn::NotAPdf;
    QPdfDocument &document = pdf.document();

    int first = 0;
    int last = document.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() - 1, first, last);
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return Drawn::Refused;
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        drawPage(document, page, printer, painter);
    }
    return painter.end() ? Drawn::Done : Drawn::Refused;
}

void PdfPrinter::setDialogDoubleForTests(DialogDouble dialogDouble)
{
    ::dialogDouble() = std::move(dialogDouble);
    openDialog().reset();
}

void PdfPrinter::setDialogHandlerForTests(DialogHandler handler)
{
    if (!handler) {
        setDialogDoubleForTests({});
        return;
    }
    setDialogDoubleForTests([handler = std::move(handler)](const PdfPrintRequest &request) {
        handler(request);
        return std::optional<PrintDialogAnswer>(PrintDialogAnswer {});
    });
}

void PdfPrinter::answerOpenDialogForTests(PrintDialogAnswer answer)
{
    std::optional<OpenDialog> &open = openDialog();
    if (!open || !open->doubleHandle)
        return;
    open->doubleAnswer = std::move(answer);
    // Later, as a real dialog's answer comes from the event loop.
    QMetaObject::invokeMethod(open->doubleHandle, &DoubleDialogHandle::answered, Qt::QueuedConnection);
}

std::optional<PdfPrintRequest> PdfPrinter::openDialogForTests()
{
    if (!openDialog())
        return std::nullopt;
    return openDialog()->request;
}

#include "pdf_printer.moc"
