#pragma once

#include "ReportWriter.h"

// The report for a program: one JSON document on standard output, each
// database's part written as soon as it comes, so that what a run did is
// out before a signal can end it, and the end of the document last.
// Written by hand rather than with QJsonObject, which orders every object's
// keys alphabetically: here each link reads in the order a person follows it,
// table and generator first, its outcome and error last. Numbers are exact
// integers of up to 64 bits, as QJsonDocument would write them too.
class TJsonReport : public TReportWriter
{
public:
    explicit TJsonReport(TCommand command) : Command(command) {}

    void Add(const TDatabaseReport &report) override;
    void Finish(bool interrupted) override;

private:
    const TCommand Command;
    bool First = true;
};
