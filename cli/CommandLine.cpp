/*
 * Turns the program's arguments into either a run to perform or a text with its exit status. The
 * checks run in a fixed order: parse errors, then help and version, then the command, --jobs and
 * the option combinations, and only then the table names, the login and the --from lists. So a
 * usage mistake is reported before any file or standard input is read. A TError raised while
 * resolving targets, login or lists becomes a usage error, and a signal during the list read
 * yields a run marked as interrupted.
 */
#include "CommandLine.h"

#include "DatabaseList.h"
#include "DatabaseRunner.h"
#include "Error.h"
#include "ExitStatus.h"
#include "InterruptibleRead.h"
#include "Login.h"
#include "TargetNames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

namespace
{

// The header that parser.helpText() prints above the list of options.
QString Description()
{
    return QStringLiteral(
        "Controlla o reimposta i generatori delle sette tabelle di un database della clinica,\n"
        "o, con --all, di ogni collegamento tra generatore e colonna che il catalogo mostra.\n"
        "\n"
        "  links  elenca i collegamenti che il catalogo mostra, e quelli che non si possono\n"
        "         stabilire, con il motivo\n"
        "  check  mostra per ogni tabella il valore del generatore, il suo incremento e la chiave\n"
        "         più alta della tabella, senza modificare nulla\n"
        "  reset  imposta ogni generatore alla chiave più alta della sua tabella, come \"Avvia\n"
        "         Tutti\" (o, con --table, solo per le tabelle indicate)\n"
        "\n"
        "DATABASE è un percorso, o host/porta:percorso per un database su un server.\n"
        "L'accesso è quello di --user e --password-file, o delle variabili ISC_USER e\n"
        "ISC_PASSWORD; senza, quello predefinito del programma.\n"
        "\n"
        "Stato di uscita: 0 tutto in ordine; 1 check ha trovato un generatore indietro o un\n"
        "incremento 0; 2 un database non è stato controllato o reimpostato; 64 comando errato;\n"
        "74 il resoconto non è stato scritto per intero; 128+N interrotto dal segnale N.");
}

// Gives no run, only a message to standard error. For example, with no database: "prog: Nessun
// database indicato.\nPer le istruzioni: prog --help\n" with status ExitUsage.
TParsedCommandLine UsageError(const QString &message)
{
    const QString program = QCoreApplication::applicationName();
    return {std::nullopt,
            QStringLiteral("%1: %2\nPer le istruzioni: %1 --help\n").arg(program, message),
            ExitUsage};
}

struct TOptions {
    // "?" lets "-?" ask for help as well as -h and --help.
    QCommandLineOption Help{{QStringLiteral("?"), QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Mostra questo aiuto.")};
    QCommandLineOption Version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Mostra la versione del programma.")};
    QCommandLineOption Json{QStringLiteral("json"),
                            QStringLiteral("Scrive il risultato come un unico documento JSON.")};
    QCommandLineOption Jobs{QStringLiteral("jobs"),
                            QStringLiteral("Lavora su fino a N database alla volta, ognuno con la "
                                           "sua connessione (se manca: 1; al massimo %1).")
                                .arg(TDatabaseRunner::MaxJobs),
                            QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption From{QStringLiteral("from"),
                            QStringLiteral("Legge i database da FILE, uno per riga; con - li "
                                           "legge dallo standard input."),
                            QStringLiteral("FILE")};
    QCommandLineOption Table{QStringLiteral("table"),
                             QStringLiteral("Solo con reset: reimposta soltanto la tabella NOME, "
                                            "data con la voce della finestra (Contabilità) o con "
                                            "il nome della tabella (contab), senza distinguere "
                                            "maiuscole e minuscole. Ripetuta, reimposta le "
                                            "tabelle nell'ordine dato."),
                             QStringLiteral("NOME")};
    QCommandLineOption All{QStringLiteral("all"),
                           QStringLiteral("Con check e reset: lavora sui collegamenti che il "
                                          "catalogo mostra (come links) invece che sulle sette "
                                          "tabelle. reset non abbassa un generatore avanti.")};
    QCommandLineOption Lower{QStringLiteral("lower"),
                             QStringLiteral("Solo con reset --all: abbassa alla chiave più alta "
                                            "un generatore avanti che alimenta una sola tabella, "
                                            "dove è sicuro.")};
    QCommandLineOption User{QStringLiteral("user"),
                            QStringLiteral("Accede ai database come utente NOME, con la password "
                                           "di --password-file o di ISC_PASSWORD."),
                            QStringLiteral("NOME")};
    QCommandLineOption PasswordFile{
        QStringLiteral("password-file"),
        QStringLiteral("Legge la password dalla prima riga di FILE, che solo il proprietario "
                       "deve poter leggere."),
        QStringLiteral("FILE")};
};

// Any count above the most the runner uses means that most, however many
// digits it has: a script may well ask for "as many as there are".
std::optional<int> JobsFrom(const QString &text)
{
    // The text is trimmed first. An optional plus sign and leading zeros are allowed: "+007"
    // captures "7". The texts "0", "-3", "1.5" and "" do not match.
    static const QRegularExpression positive(QStringLiteral("^\\+?0*([1-9][0-9]*)$"));
    const QRegularExpressionMatch match = positive.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString digits = match.captured(1);
    // Longer than MaxJobs is larger than it, and might not fit an int; the
    // runner caps the shorter ones.
    if (digits.size() > QString::number(TDatabaseRunner::MaxJobs).size())
        return TDatabaseRunner::MaxJobs;
    // At most as many digits as MaxJobs, so it fits an int and toInt cannot fail.
    return digits.toInt();
}

// Keeps "not given" apart from "given empty", which parser.value alone cannot tell.
std::optional<QString> ValueOf(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
}

} // namespace

TParsedCommandLine ParseCommandLine(const QStringList &arguments)
{
    const TOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(Description());
    parser.addOptions({options.Help, options.Version, options.Json, options.Jobs, options.From,
                       options.Table, options.All, options.Lower, options.User,
                       options.PasswordFile});
    parser.addPositionalArgument(QStringLiteral("comando"),
                                 QStringLiteral("links, check oppure reset."),
                                 QStringLiteral("links|check|reset"));
    parser.addPositionalArgument(QStringLiteral("database"),
                                 QStringLiteral("I database su cui lavorare."),
                                 QStringLiteral("DATABASE..."));
    // Fails on an unknown option or an option missing its value.
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());
    // "/?" asks for the help of any Windows program.
    if (parser.isSet(options.Help) || parser.positionalArguments().contains(QLatin1String("/?")))
        return {std::nullopt, parser.helpText(), ExitSuccess};
    if (parser.isSet(options.Version))
        return {std::nullopt,
                QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                              QCoreApplication::applicationVersion()),
                ExitSuccess};

    TCommandLine commandLine;
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return UsageError(QStringLiteral("Manca il comando: links, check oppure reset."));
    // Removing the command leaves exactly the databases in positional.
    const QString command = positional.takeFirst();
    if (command == QLatin1String("links"))
        commandLine.Command = TCommand::Links;
    else if (command == QLatin1String("check"))
        commandLine.Command = TCommand::Check;
    else if (command == QLatin1String("reset"))
        commandLine.Command = TCommand::Reset;
    else
        return UsageError(
            QStringLiteral("Comando sconosciuto \"%1\": i comandi sono links, check e reset.")
                .arg(command));

    commandLine.Json = parser.isSet(options.Json);
    const std::optional<int> jobs = JobsFrom(parser.value(options.Jobs));
    if (!jobs)
        return UsageError(QStringLiteral("--jobs vuole un numero intero maggiore di zero, non "
                                         "\"%1\".")
                              .arg(parser.value(options.Jobs)));
    commandLine.Jobs = *jobs;

    // Only the first broken rule is reported, in this order of checks.
    if (parser.isSet(options.Table) && commandLine.Command != TCommand::Reset)
        return UsageError(QStringLiteral("--table si usa solo con reset."));
    commandLine.AllLinks = parser.isSet(options.All);
    if (commandLine.AllLinks && commandLine.Command == TCommand::Links)
        return UsageError(QStringLiteral("--all si usa solo con check e reset."));
    if (commandLine.AllLinks && parser.isSet(options.Table))
        return UsageError(QStringLiteral("--all e --table si escludono a vicenda."));
    if (parser.isSet(options.Lower) &&
        !(commandLine.AllLinks && commandLine.Command == TCommand::Reset))
        return UsageError(QStringLiteral("--lower si usa solo con reset --all."));
    // Without --lower, Ahead stays Keep.
    if (parser.isSet(options.Lower))
        commandLine.Ahead = TAheadGenerator::Lower;

    // Databases named on the command line come first, then those from the --from lists in the
    // order the files were given.
    commandLine.Databases = positional;
    try {
        // TargetsNamed, LoginFrom and ReadDatabaseList report failures as TError, for example an
        // unknown table name or a missing list file. Each becomes a usage error below.
        commandLine.Targets =
            parser.isSet(options.Table) ? TargetsNamed(parser.values(options.Table)) : AllTargets();
        commandLine.Login =
            LoginFrom(ValueOf(parser, options.User), ValueOf(parser, options.PasswordFile));
        if (parser.isSet(options.From)) {
            // The file names are copied into the lambda, so it does not depend on the parser.
            const std::optional<QStringList> listed =
                ReadUnlessInterrupted([fileNames = parser.values(options.From)] {
                    QStringList names;
                    for (const QString &fileName : fileNames)
                        names << ReadDatabaseList(fileName);
                    return names;
                });
            if (!listed) {
                // The flag is set and the run returned without checking for an empty database
                // list. The caller reports only the interruption.
                commandLine.InterruptedBeforeStart = true;
                return {commandLine, QString(), ExitSuccess};
            }
            commandLine.Databases << *listed;
        }
    } catch (const TError &error) {
        return UsageError(error.Message());
    }
    // This also catches --from lists that held no names when no database was given as an argument.
    if (commandLine.Databases.isEmpty())
        return UsageError(QStringLiteral("Nessun database indicato."));
    return {commandLine, QString(), ExitSuccess};
}
