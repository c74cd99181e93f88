#pragma once

#include "AbortableAttachment.h"
#include "GeneratorTargets.h"

#include <QString>

class TTransaction;

// Puts generators back in line with their tables' largest keys. Every reset
// of one target attaches, works in one transaction, and detaches again.
class TGeneratorReset
{
public:
    // Loads the database client; raises a TError when it cannot.
    TGeneratorReset();
    TGeneratorReset(const TGeneratorReset &) = delete;
    TGeneratorReset &operator=(const TGeneratorReset &) = delete;

    // Sets the generator of target Index to the largest key of its table.
    void ResetGenerator(const QString &DatabasePath, int Index);
    // Resets targets 0 to 6 in order; the first error ends the run.
    void ResetAllGenerators(const QString &DatabasePath);

    // Callable from any thread. Ends the reset that is running, even one
    // blocked on a server that does not answer: its target is not committed,
    // targets already reset stay reset, and it raises "Reimpostazione
    // interrotta". Every later reset of this object raises the same at once.
    // An attach still waiting for a server's first answer ends only at the
    // connect timeout.
    void Abort() noexcept { AbortSwitch.Abort(); }

private:
    void Attach(const QString &DatabasePath);
    qint64 ReadMaximum(const TTransaction &IBTransaction1, const TGeneratorTarget &target);

    TAbortSwitch AbortSwitch{QStringLiteral("Reimpostazione interrotta")};
    TAbortableAttachment IBDatabase1{AbortSwitch};
    // Set for the length of a full run on a local file: its first attach that
    // succeeds places an idle attachment beside itself, which keeps the
    // database open in the engine between targets (each attach then costs a
    // third); the run releases it when it ends.
    bool AnchorWanted = false;
    TAbortableAttachment Anchor{AbortSwitch};
};
