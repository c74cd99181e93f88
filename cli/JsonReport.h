#pragma once

#include "ReportWriter.h"

#include <QStringList>

// The report for a program: one JSON document on standard output, written
// whole at the end, so that an interrupted run leaves no half document.
// Numbers are written as exact integers of up to 64 bits: no double
// precision number comes in between, as it would with QJsonDocument.
class TJsonReport : public TReportWriter
{
public:
    explicit TJsonReport(TCommand command) : Command(command) {}

    void Add(const TDatabaseReport &report) override;
    void Finish() override;

private:
    const TCommand Command;
    QStringList Databases; // each database's object, as JSON text
};
