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

QString Status(const TGeneratorState &state)
{
    const std::optional<TGeneratorStatus> status = state.Status();
    if (!status)
        return QStringLiteral("null");
    switch (*status) {
    case TGeneratorStatus::Behind:
        return String(QStringLiteral("behind"));
    case TGeneratorStatus::Aligned:
        return String(QStringLiteral("aligned"));
    case TGeneratorStatus::Ahead:
        break;
    }
    return String(QStringLiteral("ahead"));
}

QString Outcome(const TTargetReport &report)
{
    if (report.After)
        return QStringLiteral("reset");
    if (report.OutcomeUnknown)
        return QStringLiteral("unknown");
    return report.State.Error.isEmpty() ? QStringLiteral("not_run") : QStringLiteral("error");
}

QString TargetObject(TCommand command, const TTargetReport &report)
{
    const TGeneratorState &state = report.State;
    const TGeneratorLink &link = state.Link;
    QString json = QStringLiteral("{\"caption\": %1, \"table\": %2, \"column\": %3, "
                                  "\"generator\": %4, \"increment\": %5, \"maximum\": %6, "
                                  "\"empty_table\": %7, ")
                       .arg(String(report.Caption), String(link.TableName), String(link.KeyColumn),
                            String(link.GeneratorName), Number(state.Increment),
                            Number(state.EmptyTable ? std::nullopt : state.Maximum),
                            Boolean(state.EmptyTable));
    if (command == TCommand::Check)
        return json + QStringLiteral("\"value\": %1, \"status\": %2, \"identity_key\": %3, "
                                     "\"error\": %4}")
                          .arg(Number(state.Value), Status(state), Boolean(state.IdentityKey),
                               NullableString(state.Error));
    // An unknown outcome is no error: the database's error tells of it.
    return json + QStringLiteral("\"before\": %1, \"after\": %2, \"outcome\": %3, \"error\": %4}")
                      .arg(Number(state.Value), Number(report.After), String(Outcome(report)),
                           NullableString(report.OutcomeUnknown ? QString() : state.Error));
}

} // namespace

void TJsonReport::Add(const TDatabaseReport &report)
{
    QStringList targets;
    for (const TTargetReport &target : report.Targets)
        targets << QStringLiteral("    ") + TargetObject(Command, target);
    WriteOut(QStringLiteral("%1  {\"database\": %2, \"error\": %3, \"targets\": [%4]}")
                 .arg(First ? QStringLiteral("{\"databases\": [\n") : QStringLiteral(",\n"),
                      String(report.Database), NullableString(report.Error),
                      targets.isEmpty() ? QString()
                                        : QLatin1Char('\n') + targets.join(QStringLiteral(",\n")) +
                                              QStringLiteral("\n  ")));
    First = false;
}

void TJsonReport::Finish(bool interrupted)
{
    WriteOut(QStringLiteral("%1\n], \"interrupted\": %2}\n")
                 .arg(First ? QStringLiteral("{\"databases\": [") : QString(),
                      interrupted ? QStringLiteral("true") : QStringLiteral("false")));
}
