/*
 * Writes the JSON document by hand, one database object per Add() call straight to WriteOut, so
 * the output grows as each report arrives. First decides whether Add() opens the document or
 * writes a separating comma, and Finish() closes the array with the interrupted flag, opening the
 * document itself when nothing was added. Fixed targets become target objects, discovered links
 * found-link objects carrying fields shared by every command and then each command's own. Enum
 * values become lower-case strings, and values not known become null.
 */
#include "JsonReport.h"

#include "Output.h"

namespace
{

QString String(const QString &text)
{
    QString json = QStringLiteral("\"");
    for (const QChar character : text) {
        switch (character.unicode()) {
        case u'"':
            json += QStringLiteral("\\\"");
            break;
        case u'\\':
            json += QStringLiteral("\\\\");
            break;
        case u'\n':
            json += QStringLiteral("\\n");
            break;
        case u'\r':
            json += QStringLiteral("\\r");
            break;
        case u'\t':
            json += QStringLiteral("\\t");
            break;
        default:
            if (character.unicode() < 0x20)
                json += QStringLiteral("\\u%1").arg(character.unicode(), 4, 16, QLatin1Char('0'));
            else
                json += character;
        }
    }
    return json + QLatin1Char('"');
}

QString NullableString(const QString &text)
{
    // An empty text is written as null, so an empty value and a missing one read the same.
    return text.isEmpty() ? QStringLiteral("null") : String(text);
}

QString Number(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString Boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Status(const TLinkReport &target)
{
    const std::optional<TCheckStatus> status = CheckStatusOf(target);
    // No status known, such as for a target that failed before being read, gives null.
    if (!status)
        return QStringLiteral("null");
    switch (*status) {
    case TCheckStatus::Behind:
        return String(QStringLiteral("behind"));
    case TCheckStatus::Aligned:
        return String(QStringLiteral("aligned"));
    case TCheckStatus::Ahead:
        return String(QStringLiteral("ahead"));
    case TCheckStatus::Fault:
        return String(QStringLiteral("fault"));
    case TCheckStatus::Undetermined:
        // Falls out of the switch, as would any value not listed, to the last return.
        break;
    }
    return String(QStringLiteral("undetermined"));
}

QString Read(const TLinkState &state)
{
    if (!state.Read)
        return QStringLiteral("null");
    // Any read other than FromGenerator is written as whole_table.
    return String(*state.Read == TKeyRead::FromGenerator ? QStringLiteral("from_generator")
                                                         : QStringLiteral("whole_table"));
}

QString Headroom(const std::optional<TKeyHeadroom> &headroom)
{
    if (!headroom)
        return QStringLiteral("null");
    // The limit comes from Largest, and the warning from Warns().
    return QStringLiteral("{\"limit\": %1, \"remaining\": %2, \"warning\": %3}")
        .arg(headroom->Largest)
        .arg(headroom->Remaining)
        .arg(Boolean(headroom->Warns()));
}

QString Source(const TGeneratorLink &link)
{
    switch (link.Source) {
    case TLinkSource::IdentityColumn:
        return String(QStringLiteral("identity"));
    case TLinkSource::Trigger:
        return String(QStringLiteral("trigger"));
    case TLinkSource::ClinicSchema:
        break;
    }
    return String(QStringLiteral("clinic_schema"));
}

QString Outcome(const TLinkReport &report)
{
    switch (OutcomeOf(report)) {
    case TResetOutcome::Reset:
        return QStringLiteral("reset");
    case TResetOutcome::LeftAhead:
        return QStringLiteral("left_ahead");
    case TResetOutcome::Held:
        return QStringLiteral("held");
    case TResetOutcome::Unknown:
        return QStringLiteral("unknown");
    case TResetOutcome::Error:
        return QStringLiteral("error");
    case TResetOutcome::NotRun:
        break;
    }
    return QStringLiteral("not_run");
}

QString TargetObject(TCommand command, const TLinkReport &report)
{
    const TLinkState &state = report.State;
    const TGeneratorLink &link = state.Link;
    // Fields every command shares; maximum is null for an empty table even when a Maximum is set.
    QString json = QStringLiteral("{\"caption\": %1, \"table\": %2, \"column\": %3, "
                                  "\"generator\": %4, \"increment\": %5, \"maximum\": %6, "
                                  "\"empty_table\": %7, ")
                       .arg(String(report.Caption), String(link.TableName), String(link.KeyColumn),
                            String(link.GeneratorName), Number(state.Increment),
                            Number(state.EmptyTable ? std::nullopt : state.Maximum),
                            Boolean(state.EmptyTable));
    // A check gives the value read; the reset branch below gives before, the value read ahead of
    // the reset, and after.
    if (command == TCommand::Check)
        return json + QStringLiteral("\"value\": %1, \"status\": %2, \"identity_key\": %3, "
                                     "\"error\": %4}")
                          .arg(Number(state.Value), Status(report), Boolean(state.IdentityKey),
                               NullableString(state.Error));
    // An unknown outcome is no error: the database's error tells of it.
    return json + QStringLiteral("\"before\": %1, \"after\": %2, \"outcome\": %3, \"error\": %4}")
                      .arg(Number(state.Value), Number(report.State.After), String(Outcome(report)),
                           NullableString(report.State.OutcomeUnknown ? QString() : state.Error));
}

// A link the catalogue showed: the fields of every command, then each
// command's own.
QString FoundLinkObject(TCommand command, const TLinkReport &report)
{
    const TLinkState &state = report.State;
    const TGeneratorLink &link = state.Link;
    QString json =
        QStringLiteral("{\"table\": %1, \"column\": %2, \"generator\": %3, "
                       "\"source\": %4, \"trigger\": %5, \"increment\": %6, "
                       "\"headroom\": %7, \"held\": %8, ")
            .arg(String(link.TableName), String(link.KeyColumn), String(link.GeneratorName),
                 Source(link), NullableString(link.TriggerName), Number(state.Increment),
                 Headroom(report.Headroom), NullableString(HoldMessageOf(report)));
    // Listing links reads no values, so the error is always null here.
    if (command == TCommand::Links)
        return json + QStringLiteral("\"error\": null}");
    json += QStringLiteral("\"maximum\": %1, \"empty_table\": %2, \"taken_next_key\": %3, ")
                .arg(Number(state.EmptyTable ? std::nullopt : state.Maximum),
                     Boolean(state.EmptyTable), Number(state.TakenNextKey));
    // Fields of a check, after those the check and the reset share.
    if (command == TCommand::Check)
        return json + QStringLiteral("\"value\": %1, \"read\": %2, \"status\": %3, \"error\": %4}")
                          .arg(Number(state.Value), Read(state), Status(report),
                               NullableString(state.Error));
    // Fields of a reset, with the same rule for an unknown outcome as in TargetObject.
    return json + QStringLiteral("\"before\": %1, \"after\": %2, \"outcome\": %3, "
                                 "\"read\": %4, \"error\": %5}")
                      .arg(Number(state.Value), Number(report.State.After), String(Outcome(report)),
                           Read(state),
                           NullableString(report.State.OutcomeUnknown ? QString() : state.Error));
}

QString UndeterminedObject(const TUndeterminedLink &undetermined)
{
    return QStringLiteral("{\"table\": %1, \"generator\": %2, \"trigger\": %3, "
                          "\"status\": \"undetermined\", \"reason\": %4}")
        .arg(NullableString(undetermined.TableName), NullableString(undetermined.GeneratorName),
             NullableString(undetermined.TriggerName), String(undetermined.Reason));
}

QString Array(const QStringList &items)
{
    // No items leave the brackets empty; otherwise each item goes on a line of its own, and the
    // closing bracket is indented two spaces.
    return items.isEmpty()
               ? QString()
               : QLatin1Char('\n') + items.join(QStringLiteral(",\n")) + QStringLiteral("\n  ");
}

} // namespace

void TJsonReport::Add(const TDatabaseReport &report)
{
    QStringList targets;
    for (const TLinkReport &target : report.Targets)
        targets << QStringLiteral("    ") + (report.Discovered ? FoundLinkObject(Command, target)
                                                               : TargetObject(Command, target));
    QString undetermined;
    // The undetermined key appears only for discovered links, as an empty array when there were
    // none.
    if (report.Discovered) {
        QStringList items;
        for (const TUndeterminedLink &link : report.Undetermined)
            items << QStringLiteral("    ") + UndeterminedObject(link);
        undetermined = QStringLiteral(", \"undetermined\": [%1]").arg(Array(items));
    }
    // The first database also opens the document; every later one is led by a comma and a line
    // break.
    WriteOut(QStringLiteral("%1  {\"database\": %2, \"error\": %3, \"targets\": [%4]%5}")
                 .arg(First ? QStringLiteral("{\"databases\": [\n") : QStringLiteral(",\n"),
                      String(report.Database), NullableString(report.Error), Array(targets),
                      undetermined));
    First = false;
}

void TJsonReport::Finish(bool interrupted)
{
    // With no database added, the output is the opening, a line break and the closing, so the
    // databases array is empty.
    WriteOut(QStringLiteral("%1\n], \"interrupted\": %2}\n")
                 .arg(First ? QStringLiteral("{\"databases\": [") : QString(),
                      interrupted ? QStringLiteral("true") : QStringLiteral("false")));
}
