#pragma once

#include <QString>

// Reads the text a scan submitted as the ticket to scan, for one shift. A
// scanner set to the US keyboard layout on a computer with the German one
// types a ticket's address as "httpsÖ--…": its text is mapped back to the
// ticket it meant (UsScannerOnGermanLayout), and the first such text of the
// shift asks for telling staff how to set the scanner right.
class ScannerTextReader
{
public:
    enum class Verdict {
        Ticket,
        // Enter without text.
        Empty,
        // Typed with the US layout, and not to be read back.
        LayoutUnreadable,
    };
    struct Reading
    {
        Verdict verdict = Verdict::Ticket;
        // Ticket: the text to scan.
        QString ticket;
        // The panel's text when it is no ticket.
        QString refusal;
        // Typed with the US layout (read back or not).
        bool usLayout = false;
        // The first text of the shift typed with the US layout.
        bool tellStaff = false;
    };

    static QString layoutNotice()
    {
        return QStringLiteral("Scanner sendet US-Tastaturbelegung – bitte am Scanner „Deutsch“ einstellen");
    }

    Reading read(const QString &typed);

private:
    bool m_toldStaff = false;
};
