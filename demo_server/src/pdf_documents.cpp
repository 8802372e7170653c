/*
 * Lays out tickets, name tags and badges as pages of text lines and frames, then turns them into
 * PDF bytes. The public functions each fill a Document and pass it to render, which picks one of
 * two writers by the kind of application object that is running. Positions are in millimetres from
 * the top left corner, and each writer converts them to its own units. Nothing is kept between
 * calls.
 */
#include "pdf_documents.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace PdfDocuments {

namespace {

// The y value is the baseline of the text, so large letters reach up from it; leave room above
// when moving a line.
struct Line
{
    QString text;
    double x = 0;        // millimetres from the left edge
    double y = 0;        // millimetres from the top edge (baseline)
    double size = 12;    // points
    bool bold = false;
};

struct Page
{
    QList<Line> lines;
    QList<QRectF> frames; // millimetres
};

struct Document
{
    QPageSize pageSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // Used by the QPdfWriter path; the hand-written PDF carries no title.
    QString title;
    QList<Page> pages;
};

// Drawing text with QPainter needs the font support of a QGuiApplication. The cast gives null for
// a plain QCoreApplication and when there is no application object.
bool haveGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QByteArray renderWithWriter(const Document &document)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(document.title);
    writer.setCreator(u"vantora-demo-server"_s);
    writer.setResolution(300);
    // With zero margins the painter's origin is the corner of the paper, which the millimetre
    // positions count from.
    writer.setPageLayout(QPageLayout(document.pageSize, document.orientation, QMarginsF(0, 0, 0, 0)));
    // Must match the resolution set above: 300 dots per inch are about 11.81 dots per millimetre,
    // so 20 mm become about 236 dots.
    const double dotsPerMm = 300.0 / 25.4;
    QPainter painter(&writer);
    for (qsizetype i = 0; i < document.pages.size(); ++i) {
        // The painter starts on a first page of its own; a call for page 0 would put a blank page
        // in front.
        if (i > 0)
            writer.newPage();
        const Page &page = document.pages[i];
        painter.setPen(QPen(Qt::darkGray, 3));
        for (const QRectF &frame : page.frames)
            painter.drawRect(QRectF(frame.x() * dotsPerMm, frame.y() * dotsPerMm, frame.width() * dotsPerMm,
                                    frame.height() * dotsPerMm));
        // The frames left the pen grey, so it is set back for the text on each page.
        painter.setPen(Qt::black);
        for (const Line &line : page.lines) {
            QFont font(u"Roboto Condensed"_s);
            font.setPointSizeF(line.size);
            font.setBold(line.bold);
            painter.setFont(font);
            painter.drawText(QPointF(line.x * dotsPerMm, line.y * dotsPerMm), line.text);
        }
    }
    // Finishes the PDF; before this call the byte array lacks its closing parts.
    painter.end();
    return bytes;
}

// Text for a PDF string in WinAnsiEncoding (Latin-1 covers the German letters).
QByteArray pdfString(const QString &text)
{
    QByteArray out;
    for (QChar ch : text) {
        const char16_t code = ch.unicode();
        // Characters beyond Latin-1 become a question mark, so a character stored as a surrogate
        // pair gives two.
        const char c = code < 256 ? char(code) : '?';
        // Brackets delimit a PDF string and the backslash escapes, so a name with a closing
        // bracket would otherwise end the text early.
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Writes the objects, the table of their byte offsets and the trailer by hand. Object numbers
// follow from the order of appending, so adding or moving an object means changing the references
// to it.
QByteArray renderByHand(const Document &document)
{
    QSizeF size = document.pageSize.size(QPageSize::Point);
    // A6 is given upright, so landscape swaps 105 x 148 mm to 148 x 105 mm.
    if (document.orientation == QPageLayout::Landscape)
        size.transpose();
    const double ptPerMm = 72.0 / 25.4;

    QList<QByteArray> objects; // object n is objects[n - 1]
    const int pageCount = int(document.pages.size());
    // 1 catalog, 2 pages, 3 font, 4 bold font, then per page: page, content.
    QByteArray kids;
    // Page i is object 5 + 2i and its content 6 + 2i, so the second page is object 7 with content
    // 8. The loop below has to append them in that order.
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(5 + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";
    for (int i = 0; i < pageCount; ++i) {
        const Page &page = document.pages[i];
        QByteArray content;
        // PDF counts y upwards from the bottom of the page, so a frame is placed by its lower
        // edge. On A4, 842 points high, a frame from 20 to 140 mm starts at 842 - 396.85 = 445.15
        // points.
        for (const QRectF &frame : page.frames) {
            content += QByteArray::number(frame.x() * ptPerMm, 'f', 2) + ' '
                       + QByteArray::number(size.height() - frame.bottom() * ptPerMm, 'f', 2) + ' '
                       + QByteArray::number(frame.width() * ptPerMm, 'f', 2) + ' '
                       + QByteArray::number(frame.height() * ptPerMm, 'f', 2) + " re S\n";
        }
        // The baseline is flipped the same way: 38 mm from the top of an A4 page become 842 -
        // 107.72 = 734.28 points.
        for (const Line &line : page.lines) {
            content += "BT /" + QByteArray(line.bold ? "F2" : "F1") + ' ' + QByteArray::number(line.size, 'f', 1)
                       + " Tf " + QByteArray::number(line.x * ptPerMm, 'f', 2) + ' '
                       + QByteArray::number(size.height() - line.y * ptPerMm, 'f', 2) + " Td ("
                       + pdfString(line.text) + ") Tj ET\n";
        }
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(size.width(), 'f', 2) + ' '
                       + QByteArray::number(size.height(), 'f', 2) + "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
                       "/Contents " + QByteArray::number(6 + 2 * i) + " 0 R >>";
        // The length counts the content's bytes, including its last line break, and not the stream
        // keywords.
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream";
    }

    // The bytes above 127 in the second line are a PDF comment that marks the file as binary for
    // programs that copy it.
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (int n = 0; n < objects.size(); ++n) {
        // Taken before the object is written, since the table must point at the first byte of its
        // "n 0 obj" line.
        offsets << out.size();
        out += QByteArray::number(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The count is one above the number of objects, because entry 0 is the head of the list of
    // free entries.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Entries have a fixed width of 20 bytes: ten digits, the generation, the letter and a
    // two-byte line end. Dropping the blank before the line break would break lookup by position.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray render(const Document &document)
{
    return haveGui() ? renderWithWriter(document) : renderByHand(document);
}

} // namespace

QByteArray tickets(const QString &eventName, const QString &eventWhen, const QList<Person> &persons)
{
    Document document{QPageSize(QPageSize::A4), QPageLayout::Portrait, u"Ticket – "_s + eventName, {}};
    for (const Person &person : persons) {
        Page page;
        page.frames << QRectF(20, 20, 170, 120);
        page.lines << Line{u"TICKET"_s, 28, 38, 14, true};
        page.lines << Line{eventName, 28, 52, 20, true};
        page.lines << Line{eventWhen, 28, 62, 12, false};
        page.lines << Line{person.name, 28, 84, 24, true};
        page.lines << Line{person.role, 28, 95, 12, false};
        // A missing company leaves a gap; the lines below keep their places.
        if (!person.company.isEmpty())
            page.lines << Line{person.company, 28, 103, 12, false};
        page.lines << Line{u"Bitte zeigen Sie diesen Code am Einlass vor:"_s, 28, 120, 10, false};
        page.lines << Line{person.ticketText, 28, 128, 9, false};
        document.pages << page;
    }
    // A PDF needs a page to show, so an empty list gives one blank page.
    if (document.pages.isEmpty())
        document.pages << Page{};
    return render(document);
}

QByteArray nameTags(const QString &eventName, const QList<Person> &persons)
{
    Document document{QPageSize(QPageSize::A4), QPageLayout::Portrait, u"Namensschilder – "_s + eventName, {}};
    Page page;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        // A full page is stored when the next person arrives, not at the eighth. Eight persons
        // thus give one page and nine give two; the append after the loop stores the last page,
        // which is blank for an empty list.
        if (i > 0 && i % 8 == 0) {
            document.pages << page;
            page = Page{};
        }
        // Slots fill row by row in two columns: slot 5 lies at x = 15 + 92 = 107 and y = 20 + 2 *
        // 65 = 150. The last row starts at 215 mm and ends at 273 mm, within the 297 mm of A4.
        const int slot = int(i % 8);
        const double x = 15 + (slot % 2) * 92;
        const double y = 20 + (slot / 2) * 65;
        page.frames << QRectF(x, y, 88, 58);
        page.lines << Line{eventName, x + 5, y + 10, 9, false};
        page.lines << Line{persons[i].name, x + 5, y + 30, 18, true};
        page.lines << Line{persons[i].company, x + 5, y + 42, 11, false};
    }
    document.pages << page;
    return render(document);
}

QByteArray badges(const QString &eventName, const QList<Person> &persons)
{
    Document document{QPageSize(QPageSize::A6), QPageLayout::Landscape, u"Namensschild – "_s + eventName, {}};
    for (const Person &person : persons) {
        Page page;
        // Leaves 6 mm on each side of the 148 x 105 mm page.
        page.frames << QRectF(6, 6, 136, 93);
        page.lines << Line{eventName, 14, 22, 11, false};
        page.lines << Line{person.name, 14, 55, 26, true};
        page.lines << Line{person.company, 14, 70, 14, false};
        page.lines << Line{person.role, 14, 88, 9, false};
        document.pages << page;
    }
    if (document.pages.isEmpty())
        document.pages << Page{};
    return render(document);
}

} // namespace PdfDocuments
