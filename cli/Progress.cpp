/*
 * Keeps a one-line counter of finished databases on standard error. Show records the count and
 * redraws it, and WriteAbove takes it off the screen around other output. Finish removes it and
 * writes the summary. Every drawing happens only when Wanted is set.
 */
#include "Progress.h"

#include "ErrorTerminal.h"
#include "Output.h"

namespace
{

// Back to the start of the line, and erase it.
const QString ClearLine = QStringLiteral("\r\x1b[K");

} // namespace

// The line is wanted only for more than one database, with standard error on a terminal.
TProgress::TProgress(int total) : Wanted(total > 1 && ErrorIsTerminal()), Total(total) {}

void TProgress::Show(int done)
{
    Done = done;
    Draw();
}

void TProgress::WriteAbove(const std::function<void()> &write)
{
    const bool wasOnScreen = OnScreen;
    Clear();
    write();
    // The line is redrawn only if it was showing before, so nothing appears before the first Show.
    if (wasOnScreen)
        Draw();
}

void TProgress::Draw()
{
    if (!Wanted)
        return;
    // No newline is written, so the next ClearLine returns to this same line and wipes it.
    WriteError(ClearLine + QStringLiteral("Database completati: %1 di %2").arg(Done).arg(Total));
    OnScreen = true;
}

void TProgress::Clear()
{
    if (!OnScreen)
        return;
    WriteError(ClearLine);
    OnScreen = false;
}

void TProgress::Finish(const QString &summaryLine)
{
    Clear();
    if (Wanted)
        WriteError(summaryLine);
}
