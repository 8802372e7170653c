/*
 * Finds in a scanned text whether it names the main guest or a numbered escort, by plain substring
 * search, so the text need not be a valid URL. A malformed escort number throws instead of
 * counting as no guest named.
 */
#include "services/scanner_input_service.h"

#include "entities/failure.h"

#include <QRegularExpression>

namespace {
const QString kMainGuestQuery = QStringLiteral("?type=main");
const QString kEscortQuery = QStringLiteral("?type=escort&escort=");
} // namespace

ScannerInputService::ScannerInputService()
{
    log.init(QStringLiteral("ScannerInputService"), QStringLiteral("initLog(): Ready to Log!"));
}

std::optional<ExplicitGuest> ScannerInputService::extractExplicitGuest(const QString &text) const
{
    if (text.contains(kMainGuestQuery))
        return ExplicitGuest::mainGuest();
    const qsizetype escortAt = text.indexOf(kEscortQuery);
    if (escortAt < 0)
        return std::nullopt;
    return ExplicitGuest::escortAt(parseEscortNumber(text.mid(escortAt + kEscortQuery.size())));
}

qint64 ScannerInputService::parseEscortNumber(const QString &text)
{
    // The pattern refuses what follows the number: "+7" gives 7, "7&x=1" fails. Twenty digits pass
    // it but leave ok false.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString digits = text.trimmed();
    bool ok = false;
    qint64 number = 0;
    if (decimal.match(digits).hasMatch())
        number = digits.toLongLong(&ok, 10);
    // Bounded here, so that the positions computed from it cannot overflow.
    if (!ok || number < -kMaxEscortNumber || number > kMaxEscortNumber)
        throw NumberFormatFailure(text);
    return number;
}
