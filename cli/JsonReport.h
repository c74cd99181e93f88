#pragma once

#include "ReportWriter.h"

// The report for a program: one JSON document on standard output, each
// database's part written as soon as it comes, so that what a run did is
// out before a signal can end it, and the end of the document last.
// Numbers are written as exact integers of up to 64 bits: no double
// precision number comes in between, as it would with QJsonDocument.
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
