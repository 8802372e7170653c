#pragma once

#include <QRect>
#include <QSize>

#include <array>

class QWidget;
class ScannerOverlayPanel;

// Where the check-in screen's parts go. A narrow window is the phone's
// layout: the field on top, the hint under it, and the panels sliding up
// from the bottom across the whole width. A wide one (a laptop, maximised)
// keeps the field on top, gives the result panel the larger left part at
// its full height with larger text, to be read from two metres by staff and
// guest, and puts the shift's counts and history beside it.
class DoorLayout
{
public:
    struct Parts
    {
        QWidget *page;
        QWidget *field;
        QWidget *hint;
        // The idle panel first; the result panels fill their area when wide.
        std::array<ScannerOverlayPanel *, 3> panels;
        QWidget *side;
    };

    // Wider than tall, and room for the panel and the history side by side.
    static constexpr int kMinWideWidth = 900;
    static bool isWide(const QSize &size) { return size.width() > size.height() && size.width() >= kMinWideWidth; }

    explicit DoorLayout(Parts parts);

    // Places every part for the page's size now.
    void apply();
    bool isWide() const { return m_wide; }
    // The region between the field (or its hint) and the panels: the quiet
    // scanner sign is drawn there.
    QRect freeArea() const;

private:
    Parts m_parts;
    bool m_wide = false;
    QRect m_panelArea;
};
