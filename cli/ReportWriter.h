#pragma once

#include "DatabaseReport.h"

// Writes the reports of a run to standard output, in one form or another.
class TReportWriter
{
public:
    virtual ~TReportWriter() = default;
    // Called once for each database, in the order they were named.
    virtual void Add(const TDatabaseReport &report) = 0;
    // A run that a signal interrupted has reports of the databases started
    // before the signal only.
    virtual void Finish(bool interrupted) = 0;
};
