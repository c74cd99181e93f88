#pragma once

#include "DatabaseReport.h"

// Writes the reports of a run to standard output, in one form or another.
class TReportWriter
{
public:
    virtual ~TReportWriter() = default;
    // Called once for each database, in the order they were named.
    virtual void Add(const TDatabaseReport &report) = 0;
    virtual void Finish() = 0;
};
