#include "TextReport.h"

#include "GeneratorTargets.h"
#include "Output.h"

#include <QStringList>

#include <algorithm>

namespace
{

struct TColumn {
    QString Heading;
    bool Numeric; // numbers line up on the right
};

QString Number(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

QString StatusText(const TGeneratorState &state)
{
    const std::optional<TGeneratorStatus> status = state.Status();
    if (!status)
        return QStringLiteral("errore");
    switch (*status) {
    case TGeneratorStatus::Behind:
        return QStringLiteral("indietro");
    case TGeneratorStatus::Aligned:
        return QStringLiteral("allineato");
    case TGeneratorStatus::Ahead:
        break;
    }
    return QStringLiteral("avanti");
}

QString Table(const QList<TColumn> &columns, const QList<QStringList> &rows)
{
    QList<qsizetype> widths;
    for (qsizetype column = 0; column < columns.size(); ++column) {
        qsizetype width = columns[column].Heading.size();
        for (const QStringList &row : rows)
            width = std::max(width, row[column].size());
        widths << width;
    }
    QStringList headings;
    for (const TColumn &column : columns)
        headings << column.Heading;

    QString text;
    for (const QStringList &row : QList<QStringList>{headings} + rows) {
        QStringList cells;
        for (qsizetype column = 0; column < columns.size(); ++column)
            cells << (columns[column].Numeric ? row[column].rightJustified(widths[column])
                                              : row[column].leftJustified(widths[column]));
        text += cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    }
    return text;
}

QStringList TargetCells(const TGeneratorTarget &target)
{
    return {target.Caption, target.TableName, target.KeyColumn, target.GeneratorName};
}

QString CheckTable(const TDatabaseReport &report)
{
    QList<QStringList> rows;
    for (const TTargetReport &target : report.Targets) {
        const TGeneratorState &state = target.State;
        rows << TargetCells(GeneratorTargets[state.Index]) +
                    QStringList{Number(state.Value), Number(state.Increment), Number(state.Maximum),
                                StatusText(state)};
    }
    return Table({{QStringLiteral("Tabella"), false},
                  {QStringLiteral("Nome tabella"), false},
                  {QStringLiteral("Chiave"), false},
                  {QStringLiteral("Generatore"), false},
                  {QStringLiteral("Valore"), true},
                  {QStringLiteral("Incremento"), true},
                  {QStringLiteral("Massimo"), true},
                  {QStringLiteral("Stato"), false}},
                 rows);
}

QString ResetTable(const TDatabaseReport &report)
{
    QList<QStringList> rows;
    for (const TTargetReport &target : report.Targets) {
        const TGeneratorState &state = target.State;
        rows << TargetCells(GeneratorTargets[state.Index]) +
                    QStringList{Number(state.Increment), Number(state.Maximum), Number(state.Value),
                                Number(target.After)};
    }
    return Table({{QStringLiteral("Tabella"), false},
                  {QStringLiteral("Nome tabella"), false},
                  {QStringLiteral("Chiave"), false},
                  {QStringLiteral("Generatore"), false},
                  {QStringLiteral("Incremento"), true},
                  {QStringLiteral("Massimo"), true},
                  {QStringLiteral("Prima"), true},
                  {QStringLiteral("Dopo"), true}},
                 rows);
}

QString ZeroIncrementWarnings(const TDatabaseReport &report)
{
    QString text;
    for (const TTargetReport &target : report.Targets)
        if (target.State.ZeroIncrement())
            text +=
                QStringLiteral("Attenzione: il generatore %1 ha incremento 0, quindi NEXT VALUE "
                               "FOR restituisce sempre lo stesso valore; la reimpostazione "
                               "non lo corregge.\n")
                    .arg(GeneratorTargets[target.State.Index].GeneratorName);
    return text;
}

QString TextOfReport(TCommand command, const TDatabaseReport &report)
{
    QString text = QStringLiteral("Database: %1\n").arg(report.Database);
    if (!report.Targets.isEmpty())
        text += command == TCommand::Check ? CheckTable(report) : ResetTable(report);
    text += ZeroIncrementWarnings(report);
    if (!report.Error.isEmpty()) {
        // The client's lines after the first stay lined up under it.
        const QString prefix = QStringLiteral("Errore: ");
        text += prefix +
                QString(report.Error)
                    .replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(prefix.size(), u' ')) +
                QLatin1Char('\n');
    } else if (command == TCommand::Reset) {
        text += QStringLiteral("Operazione effettuata con successo\n");
    }
    return text;
}

} // namespace

void TTextReport::Add(const TDatabaseReport &report)
{
    WriteOut((First ? QString() : QStringLiteral("\n")) + TextOfReport(Command, report));
    First = false;
}
