#include "LinkOutcome.h"

QList<TTargetOutcome> LinkOutcomes(const TGeneratorOutcome &outcome)
{
    QList<TTargetOutcome> outcomes;
    for (const TTargetOutcome &read : outcome.Links) {
        TTargetOutcome linkOutcome = outcome.Generator;
        linkOutcome.Link = read.Link;
        linkOutcome.Maximum = read.Maximum;
        linkOutcome.EmptyTable = read.EmptyTable;
        linkOutcome.Read = read.Read;
        outcomes << linkOutcome;
    }
    return outcomes;
}
