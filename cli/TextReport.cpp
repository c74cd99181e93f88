/*
 * Writes each database's report as plain text on standard output. TextOfReport picks the layout.
 * For discovered links it writes FoundLinksTable and its notes. For the fixed schema it writes the
 * check or reset table and Warnings. It then adds the per-target errors, or failing those the
 * database's error, or a success line for a reset. Table lines the columns up, with the headings
 * counted in the widths. TTextReport::Add writes each database at once through WriteOut, with a
 * blank line between reports. Finish adds a closing note only when a signal cut the run short.
 */
#include "TextReport.h"

#include "Output.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace
{

// One column's heading and its alignment for Table. Every row must list its cells in the same
// order as the columns.
struct TColumn {
    QString Heading;
    bool Numeric; // numbers line up on the right
};

// A missing value is shown as a dash, so a column is never left blank.
QString Number(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

// An empty table's maximum is no key of it, though a reset gives its
// generator 0.
QString MaximumText(const TLinkState &state)
{
    // For an empty table a dash is shown, whatever Maximum holds.
    return state.EmptyTable ? QStringLiteral("—") : Number(state.Maximum);
}

// No check status means the target was not checked and shows as an error. Undetermined and any
// other value fall through to the last return.
QString StatusText(const TLinkReport &target)
{
    const std::optional<TCheckStatus> status = CheckStatusOf(target);
    if (!status)
        return QStringLiteral("errore");
    switch (*status) {
    case TCheckStatus::Behind:
        return QStringLiteral("indietro");
    case TCheckStatus::Aligned:
        return QStringLiteral("allineato");
    case TCheckStatus::Ahead:
        return QStringLiteral("avanti");
    case TCheckStatus::Fault:
        return QStringLiteral("guasto");
    case TCheckStatus::Undetermined:
        break;
    }
    return QStringLiteral("non determinato");
}

// ClinicSchema falls through to the final return, as any other value would.
QString SourceText(const TGeneratorLink &link)
{
    switch (link.Source) {
    case TLinkSource::IdentityColumn:
        return QStringLiteral("identity");
    case TLinkSource::Trigger:
        return QStringLiteral("trigger %1").arg(link.TriggerName);
    case TLinkSource::ClinicSchema:
        break;
    }
    return QStringLiteral("schema clinica");
}

// A dash when it is not known how the key was read.
QString ReadText(const TLinkState &state)
{
    if (!state.Read)
        return QStringLiteral("—");
    return *state.Read == TKeyRead::FromGenerator ? QStringLiteral("dal generatore")
                                                  : QStringLiteral("tabella intera");
}

// Only the count of values left is shown; the used share appears in the notes.
QString HeadroomText(const TLinkReport &target)
{
    return target.Headroom ? QString::number(target.Headroom->Remaining) : QStringLiteral("—");
}

// Pads every cell to its column's widest entry. Numbers go to the right and text to the left, with
// two spaces between columns. Widths are counted in QString units.
QString Table(const QList<TColumn> &columns, const QList<QStringList> &rows)
{
    QStringList headings;
    QList<bool> numeric;
    for (const TColumn &column : columns) {
        headings << column.Heading;
        numeric << column.Numeric;
    }
    // The headings form the first line, so a column is never narrower than its heading. Each line
    // may have at most as many cells as there are columns.
    const QList<QStringList> lines = QList<QStringList>{headings} + rows;
    // For example, under "Valore" with values 12 and 1234 the width is 6, so they print as "
    // 12" and "  1234".
    QList<qsizetype> widths(columns.size(), 0);
    for (const QStringList &line : lines)
        for (qsizetype column = 0; column < line.size(); ++column)
            widths[column] = std::max(widths[column], line[column].size());

    QString text;
    for (const QStringList &line : lines) {
        QStringList cells;
        for (qsizetype column = 0; column < line.size(); ++column)
            cells << (numeric[column] ? line[column].rightJustified(widths[column])
                                      : line[column].leftJustified(widths[column]));
        QString joined = cells.join(QStringLiteral("  "));
        // The padding of a left-aligned last column is trimmed, so no line ends in spaces.
        while (joined.endsWith(QLatin1Char(' ')))
            joined.chop(1);
        text += joined + QLatin1Char('\n');
    }
    return text;
}

// The four identifying cells that lead every row of the check and reset tables.
QStringList TargetCells(const TLinkReport &target)
{
    const TGeneratorLink &link = target.State.Link;
    return {target.Caption, link.TableName, link.KeyColumn, link.GeneratorName};
}

// One row per target in the fixed schema. The cells must follow the column order of the headings
// below.
QString CheckTable(const TDatabaseReport &report)
{
    QList<QStringList> rows;
    for (const TLinkReport &target : report.Targets) {
        const TLinkState &state = target.State;
        rows << TargetCells(target) + QStringList{Number(state.Value), Number(state.Increment),
                                                  MaximumText(state), StatusText(target)};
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

// NotRun falls through to the final return, which names a target that the reset never reached.
QString ResetOutcome(const TLinkReport &target)
{
    switch (OutcomeOf(target)) {
    case TResetOutcome::Reset:
        return QStringLiteral("reimpostato");
    case TResetOutcome::LeftAhead:
        return QStringLiteral("lasciato avanti");
    case TResetOutcome::Held:
        return QStringLiteral("non modificato");
    case TResetOutcome::Unknown:
        return QStringLiteral("esito incerto");
    case TResetOutcome::Error:
        return QStringLiteral("errore");
    case TResetOutcome::NotRun:
        break;
    }
    return QStringLiteral("non eseguito");
}

// "Prima" is the value read before the reset and "Dopo" is State.After. A dash appears where no
// value was set.
QString ResetTable(const TDatabaseReport &report)
{
    QList<QStringList> rows;
    for (const TLinkReport &target : report.Targets) {
        const TLinkState &state = target.State;
        rows << TargetCells(target) + QStringList{Number(state.Increment), MaximumText(state),
                                                  Number(state.Value), Number(target.State.After),
                                                  ResetOutcome(target)};
    }
    return Table({{QStringLiteral("Tabella"), false},
                  {QStringLiteral("Nome tabella"), false},
                  {QStringLiteral("Chiave"), false},
                  {QStringLiteral("Generatore"), false},
                  {QStringLiteral("Incremento"), true},
                  {QStringLiteral("Massimo"), true},
                  {QStringLiteral("Prima"), true},
                  {QStringLiteral("Dopo"), true},
                  {QStringLiteral("Esito"), false}},
                 rows);
}

// The columns of a discovered link's row that each command shows; the
// headroom only where some link has one.
QString FoundLinksTable(TCommand command, const TDatabaseReport &report)
{
    // Every command starts with these five columns. Check and reset add their own, while links
    // shows only these.
    QList<TColumn> columns{{QStringLiteral("Tabella"), false},
                           {QStringLiteral("Colonna"), false},
                           {QStringLiteral("Generatore"), false},
                           {QStringLiteral("Origine"), false},
                           {QStringLiteral("Incremento"), true}};
    // These extra headings must match, one for one, the cells that the row loop adds for the same
    // command.
    if (command == TCommand::Check)
        columns << TColumn{QStringLiteral("Valore"), true}
                << TColumn{QStringLiteral("Massimo"), true}
                << TColumn{QStringLiteral("Lettura"), false}
                << TColumn{QStringLiteral("Stato"), false};
    if (command == TCommand::Reset)
        columns << TColumn{QStringLiteral("Massimo"), true}
                << TColumn{QStringLiteral("Prima"), true} << TColumn{QStringLiteral("Dopo"), true}
                << TColumn{QStringLiteral("Esito"), false}
                << TColumn{QStringLiteral("Lettura"), false};
    // The headroom column appears only when at least one target has a headroom. In the other rows
    // the column shows a dash.
    const bool withHeadroom =
        std::any_of(report.Targets.begin(), report.Targets.end(),
                    [](const TLinkReport &target) { return target.Headroom.has_value(); });
    if (withHeadroom)
        columns << TColumn{QStringLiteral("Margine"), true};

    QList<QStringList> rows;
    for (const TLinkReport &target : report.Targets) {
        const TLinkState &state = target.State;
        const TGeneratorLink &link = state.Link;
        QStringList row{link.TableName, link.KeyColumn, link.GeneratorName, SourceText(link),
                        Number(state.Increment)};
        if (command == TCommand::Check)
            row << Number(state.Value) << MaximumText(state) << ReadText(state)
                << StatusText(target);
        if (command == TCommand::Reset)
            row << MaximumText(state) << Number(state.Value) << Number(target.State.After)
                << ResetOutcome(target) << ReadText(state);
        if (withHeadroom)
            row << HeadroomText(target);
        rows << row;
    }
    return Table(columns, rows);
}

// The share used, in whole percent and never rounded up to a limit that is
// not yet reached.
QString UsedPercent(const TKeyHeadroom &headroom)
{
    // Floor, then at most 100. For example, a share of 0.999 gives 99 rather than 100, and any
    // share of 1 or more gives 100.
    return QString::number(std::min(100, static_cast<int>(std::floor(headroom.UsedShare * 100))));
}

// Why every insert into the target's table fails already, where its
// generator's next key lies past what the column holds; empty otherwise.
QString ExhaustedColumnNote(const TLinkReport &target)
{
    const TLinkState &state = target.State;
    // With no plan or no value read, there is nothing to measure against the column's type.
    if (!target.Plan || !state.Value)
        return {};
    // After a reset the new value is the one the next insert draws from; otherwise the value read
    // is used.
    const qint64 value = state.After.value_or(*state.Value);
    const TDiscoveredLink &link = target.Plan->Discovered;
    if (NextKeyFits(link.Facts, value, link.KeyStep()))
        return {};
    // An empty table passes no maximum, matching the dash shown in the table.
    return ExhaustedColumnMessage(link, value, state.EmptyTable ? std::nullopt : state.Maximum);
}

QString FoundLinksNotes(const TDatabaseReport &report)
{
    QString text;
    // A refused lowering is a database-wide note, so it comes before every target's notes.
    if (!report.LoweringRefused.isEmpty())
        text += QStringLiteral("Attenzione: %1\n").arg(report.LoweringRefused);
    for (const TLinkReport &target : report.Targets) {
        const TLinkState &state = target.State;
        const QString held = HoldMessageOf(target);
        // A generator past the column's end tells of the keys' limit itself.
        const QString exhausted = ExhaustedColumnNote(target);
        // The held message takes the place of the key-at-limit note. That note also needs no
        // exhausted note and a plan.
        if (!held.isEmpty())
            text += QStringLiteral("Attenzione: %1\n").arg(held);
        else if (exhausted.isEmpty() && target.Plan && LargestKeyAtLimit(state, *target.Plan))
            text += QStringLiteral("Attenzione: %1\n")
                        .arg(KeyAtLimitMessage(target.Plan->Discovered, *state.Maximum));
        // A failure says so in its error, and a next key taken only once.
        if (!state.Error.isEmpty())
            continue;
        // An exhausted column already covers its headroom, so only one of the two notes is
        // written.
        if (!exhausted.isEmpty())
            text += QStringLiteral("Attenzione: %1\n").arg(exhausted);
        else if (target.Headroom && target.Headroom->Warns())
            text +=
                QStringLiteral("Attenzione: la colonna %1.%2 ha già usato il %3 % dei valori "
                               "del suo tipo, che arriva a %4: ne restano %5, poi gli "
                               "inserimenti falliranno.\n")
                    .arg(state.Link.TableName, state.Link.KeyColumn, UsedPercent(*target.Headroom))
                    .arg(target.Headroom->Largest)
                    .arg(target.Headroom->Remaining);
        // Said where it overturns what the keys alone show.
        if (state.TakenNextKey && state.Status() != TGeneratorStatus::Behind)
            text += QStringLiteral("Attenzione: %1\n")
                        .arg(TakenNextKeyMessage(state.Link, *state.TakenNextKey));
    }
    // Each link the catalog could not settle gets a line. Its generator, table and trigger are
    // listed only where they are known.
    for (const TUndeterminedLink &undetermined : report.Undetermined) {
        QStringList where;
        if (!undetermined.GeneratorName.isEmpty())
            where << QStringLiteral("generatore %1").arg(undetermined.GeneratorName);
        if (!undetermined.TableName.isEmpty())
            where << QStringLiteral("tabella %1").arg(undetermined.TableName);
        if (!undetermined.TriggerName.isEmpty())
            where << QStringLiteral("trigger %1").arg(undetermined.TriggerName);
        text += QStringLiteral("Non determinato: %1: %2\n")
                    .arg(where.join(QStringLiteral(", ")), undetermined.Reason);
    }
    return text;
}

// What a reset cannot cure, and the inserts will still suffer from.
QString Warnings(const TDatabaseReport &report)
{
    QString text;
    for (const TLinkReport &target : report.Targets) {
        const TGeneratorLink &named = target.State.Link;
        // The three checks are independent, so one target can draw several of these lines.
        if (target.State.ZeroIncrement())
            text +=
                QStringLiteral("Attenzione: il generatore %1 ha incremento 0, quindi NEXT VALUE "
                               "FOR restituisce sempre lo stesso valore; la reimpostazione "
                               "non lo corregge.\n")
                    .arg(named.GeneratorName);
        if (target.State.NegativeIncrement())
            text += QStringLiteral("Attenzione: il generatore %1 ha incremento %2, quindi NEXT "
                                   "VALUE FOR restituisce valori sempre più piccoli, che "
                                   "ricadono sulle chiavi già presenti: gli inserimenti "
                                   "falliscono, e la reimpostazione non lo corregge. Correggere "
                                   "l'incremento con ALTER SEQUENCE %1 INCREMENT BY 1.\n")
                        .arg(named.GeneratorName)
                        .arg(*target.State.Increment);
        if (target.State.IdentityKey)
            text += QStringLiteral("Attenzione: la colonna %1.%2 è una colonna identity, che "
                                   "prende le chiavi dal proprio generatore e non da %3; la "
                                   "reimpostazione di %3 non corregge i suoi inserimenti.\n")
                        .arg(named.TableName, named.KeyColumn, named.GeneratorName);
    }
    return text;
}

// A line of text led by prefix, the client's lines after the first lined up
// under it.
QString Prefixed(const QString &prefix, const QString &message)
{
    // For example, "Errore: " and "a\nb" give "Errore: a", then eight spaces and "b", each line
    // ending in a newline.
    return prefix +
           QString(message).replace(QLatin1Char('\n'),
                                    QLatin1Char('\n') + QString(prefix.size(), u' ')) +
           QLatin1Char('\n');
}

// Each target's own error, led by its name: every one of them, not only the
// first, since the others are not repeated anywhere else in the text.
QStringList ErrorLines(const TDatabaseReport &report)
{
    QStringList lines;
    for (const TLinkReport &target : report.Targets) {
        if (target.State.Error.isEmpty())
            continue;
        const TGeneratorLink &link = target.State.Link;
        // A target with no caption is named by its table and key column.
        const QString name = target.Caption.isEmpty()
                                 ? QStringLiteral("%1.%2").arg(link.TableName, link.KeyColumn)
                                 : target.Caption;
        // A target whose outcome is unknown is marked as uncertain, not as failed.
        lines << Prefixed(target.State.OutcomeUnknown ? QStringLiteral("Esito incerto: ")
                                                      : QStringLiteral("Errore: "),
                          name + QStringLiteral(": ") + target.State.Error);
    }
    return lines;
}

QString TextOfReport(TCommand command, const TDatabaseReport &report)
{
    QString text = QStringLiteral("Database: %1\n").arg(report.Database);
    if (report.Discovered) {
        // The "no links" line appears only when no error explains why there are no targets.
        if (!report.Targets.isEmpty())
            text += FoundLinksTable(command, report);
        else if (report.Error.isEmpty())
            text += QStringLiteral("Nessun collegamento: il catalogo del database non mostra "
                                   "alcuna colonna che prenda le chiavi da un generatore.\n");
        text += FoundLinksNotes(report);
    } else {
        // Any command other than check gets the reset layout here.
        if (!report.Targets.isEmpty())
            text += command == TCommand::Check ? CheckTable(report) : ResetTable(report);
        text += Warnings(report);
    }
    const QStringList errors = ErrorLines(report);
    text += errors.join(QString());
    // The database's own error is written only when no target has an error of its own. The success
    // line of a reset is written only when there is no error at all.
    if (errors.isEmpty() && !report.Error.isEmpty())
        text += Prefixed(report.OutcomeUnknown() ? QStringLiteral("Esito incerto: ")
                                                 : QStringLiteral("Errore: "),
                         report.Error);
    else if (errors.isEmpty() && command == TCommand::Reset)
        text += QStringLiteral("Operazione effettuata con successo\n");
    return text;
}

} // namespace

void TTextReport::Add(const TDatabaseReport &report)
{
    // The blank line goes before every report but the first, so the text neither starts nor ends
    // with a blank line.
    WriteOut((First ? QString() : QStringLiteral("\n")) + TextOfReport(Command, report));
    First = false;
}

void TTextReport::Finish(bool interrupted)
{
    // The note is led by a blank line only when some report was written before it.
    if (interrupted)
        WriteOut(QStringLiteral("%1Interrotto da un segnale: i database che non compaiono sopra "
                                "non sono stati elaborati.\n")
                     .arg(First ? QString() : QStringLiteral("\n")));
}
