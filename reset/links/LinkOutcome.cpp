/*
 * Spreads a group's outcome over its links. Each entry copies the generator's state, then takes
 * its own table's link, maximum, empty flag and read kind.
 */
#include "LinkOutcome.h"

QList<TLinkState> LinkOutcomes(const TGroupOutcome &outcome)
{
    QList<TLinkState> outcomes;
    for (const TLinkState &read : outcome.Links) {
        TLinkState linkOutcome = outcome.Generator;
        linkOutcome.Link = read.Link;
        linkOutcome.Maximum = read.Maximum;
        linkOutcome.EmptyTable = read.EmptyTable;
        linkOutcome.Read = read.Read;
        outcomes << linkOutcome;
    }
    return outcomes;
}
