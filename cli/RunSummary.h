#pragma once

#include "DatabaseReport.h"

#include <QString>

// What a run came to over all its databases: the exit status, and the line
// that sums it up for a person.
class TRunSummary
{
public:
    explicit TRunSummary(TCommand command) : Command(command) {}

    void Add(const TDatabaseReport &report);
    int ExitStatus() const;
    QString Line() const;

private:
    const TCommand Command;
    int Databases = 0;
    int Failed = 0;         // OutcomeUnknown not among them
    int OutcomeUnknown = 0; // reset: ended on a target whose outcome is unknown
    // Checked in full, with a generator behind, an increment of 0 or a key
    // column near its type's limit.
    int WithFindings = 0;
};

// A generator that will hand out existing keys, or the same key again, or a
// key column whose type will soon hold no further key.
bool NeedsAttention(const TLinkReport &target);
