/*
 * Carries a print choice between a QPrinter, a PrintSetup and JSON text. fromPrinter() reads what
 * the dialog left on the printer and applyTo() puts it onto another one; toStoredText() and
 * fromStoredText() do the same for storage. The page range travels between printers but is not
 * stored, so a setup read back from text carries none.
 */
#include "platform/print_setup.h"

#include <QFileInfo>
#include <QPrinter>

#include <nlohmann/json.hpp>

namespace {

// The order left, top, right, bottom is the one fromStoredText() reads back by index.
nlohmann::ordered_json marginsJson(const QMarginsF &margins)
{
    return nlohmann::ordered_json::array({margins.left(), margins.top(), margins.right(), margins.bottom()});
}

} // namespace

PrintSetup PrintSetup::fromPrinter(const QPrinter &printer)
{
    PrintSetup setup;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        setup.outputFileName = printer.outputFileName();
    else
        setup.printerName = printer.printerName();
    setup.pageLayout = printer.pageLayout();
    setup.copies = std::max(1, printer.copyCount());
    // Pages count from 1, so a fromPage of 0 means no range; applyTo() makes the same test.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        setup.fromPage = printer.fromPage();
        setup.toPage = printer.toPage();
    }
    return setup;
}

void PrintSetup::applyTo(QPrinter &printer) const
{
    if (toFile()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFileName);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(printerName);
    }
    // After the printer: choosing a printer resets the page to its default.
    printer.setPageLayout(pageLayout);
    printer.setCopyCount(copies);
    // Without a range the printer keeps whichever print range it already had.
    if (fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(fromPage, toPage);
    }
}

QString PrintSetup::toStoredText() const
{
    const QPageSize size = pageLayout.pageSize();
    const QSizeF millimetres = size.size(QPageSize::Millimeter);
    nlohmann::ordered_json json;
    json["printer"] = printerName.toStdString();
    json["file"] = outputFileName.toStdString();
    // The key is written but not read back; fromStoredText() rebuilds the size from paper_mm. A4
    // gives "A4" and [210, 297].
    json["paper"] = size.key().toStdString();
    json["paper_mm"] = nlohmann::ordered_json::array({millimetres.width(), millimetres.height()});
    json["orientation"] = pageLayout.orientation() == QPageLayout::Landscape ? "landscape" : "portrait";
    json["margins_mm"] = marginsJson(pageLayout.margins(QPageLayout::Millimeter));
    json["copies"] = copies;
    return QString::fromStdString(json.dump());
}

std::optional<PrintSetup> PrintSetup::fromStoredText(const QString &text)
{
    // Missing names, orientation or copies fall back to defaults, while a missing paper_mm or
    // margins_mm throws, as does a value of the wrong type. The catch turns these, and text that
    // is not JSON, into nullopt.
    try {
        const nlohmann::json json = nlohmann::json::parse(text.toStdString());
        PrintSetup setup;
        setup.printerName = QString::fromStdString(json.value("printer", std::string()));
        setup.outputFileName = QString::fromStdString(json.value("file", std::string()));
        const auto millimetres = json.at("paper_mm").get<std::vector<double>>();
        const auto margins = json.at("margins_mm").get<std::vector<double>>();
        // Checked before the indexing below, which relies on exactly two sizes and four margins.
        if (millimetres.size() != 2 || margins.size() != 4 || millimetres[0] <= 0 || millimetres[1] <= 0)
            return std::nullopt;
        // A size of its own is matched to a standard one where one fits.
        const QPageSize size(QSizeF(millimetres[0], millimetres[1]), QPageSize::Millimeter, QString(),
                             QPageSize::FuzzyMatch);
        // Anything but "landscape", a missing entry included, reads as portrait.
        const auto orientation =
            json.value("orientation", std::string()) == "landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
        setup.pageLayout = QPageLayout(size, orientation, QMarginsF(margins[0], margins[1], margins[2], margins[3]),
                                       QPageLayout::Millimeter);
        // A stored count of 0 or less becomes 1, as in fromPrinter().
        setup.copies = std::max(1, json.value("copies", 1));
        if (!setup.isValid())
            return std::nullopt;
        return setup;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

// Builds the German one-line text, such as "Datei badge.pdf (A4, Hochformat, 1 Kopie)" for a file;
// the folder is left out. A printer appears under its plain name.
QString PrintSetup::description() const
{
    const QString where = toFile() ? QStringLiteral("Datei ") + QFileInfo(outputFileName).fileName() : printerName;
    QStringList details;
    details << pageLayout.pageSize().name();
    details << (pageLayout.orientation() == QPageLayout::Landscape ? QStringLiteral("Querformat")
                                                                   : QStringLiteral("Hochformat"));
    details << (copies == 1 ? QStringLiteral("1 Kopie") : QString::number(copies) + QStringLiteral(" Kopien"));
    return where + QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QStringLiteral(")");
}
