#pragma once

#include "ReportWriter.h"

// The report for a person: for each database a table with aligned columns,
// Italian headings and statuses, then its warnings and its error.
class TTextReport : public TReportWriter
{
public:
    explicit TTextReport(TCommand command) : Command(command) {}

    // Writes each database's part as soon as it comes.
    void Add(const TDatabaseReport &report) override;
    void Finish(bool interrupted) override;

private:
    const TCommand Command;
    bool First = true;
};
