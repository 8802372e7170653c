#pragma once

// How the print dialog of a job opens.
enum class PrintDelivery {
    // In front, taking the keyboard: staff asked for it.
    Dialog,
    // Beside the window, which keeps the keyboard: a dialog that opens by
    // itself while scans go on.
    DialogBeside,
    // No dialog: straight on the stored badge printer. The first such job,
    // before any printer is stored, opens the dialog beside once.
    Direct,
};
