/*
 * Helpers for the command-line tests, which launch setgenerator-cli and the tools python3, isql-fb
 * and gbak as child processes. Each helper writes the child's standard input, closes it, and
 * collects what the child gave. RunCli and FinishedRun keep standard output and standard error
 * apart and record -1 for a run that crashed or timed out. RunProgram merges the two streams and
 * throws on any failure, and the python, isql and gbak helpers build on it. GiveZeroIncrement
 * takes a database through a gbak backup, patches the generator's increment bytes in that backup,
 * and restores it over the original.
 */
#include "CliTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

QString RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    // Merged, so the exception message and the returned text both carry what the program wrote on
    // standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    // Two minutes at most; a timeout, a crash and a nonzero exit code all throw with whatever
    // output was printed so far.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() +
                                 " failed: " + process.readAll().toStdString());
    return QString::fromUtf8(process.readAll());
}

namespace
{

// gbak writes a generator as attributes of one byte of kind and one of
// length: its name, then among others the increment as a 32-bit integer.
void ZeroIncrementInBackup(QByteArray &backup, const QString &generatorName)
{
    constexpr char nameAttribute = 1;
    constexpr char incrementAttribute = 9;
    // Upper-cased as the catalogue stores unquoted names: for cod_clin_gen the record is byte 1,
    // byte 12, then the twelve letters COD_CLIN_GEN.
    const QByteArray name = generatorName.toUpper().toLatin1();
    const QByteArray record =
        QByteArray(1, nameAttribute) + QByteArray(1, static_cast<char>(name.size())) + name;
    // The length byte is part of the record, so a longer name that starts with the same letters
    // does not match.
    qsizetype position = backup.indexOf(record);
    if (position < 0)
        throw std::runtime_error("generator not found in the backup");
    position += record.size();
    // Walks at most 16 attributes past the name, each a kind byte, a length byte and that many
    // value bytes, and stops before a header would run past the end.
    for (int attribute = 0; attribute < 16 && position + 2 <= backup.size(); ++attribute) {
        const char kind = backup[position];
        const auto length = static_cast<unsigned char>(backup[position + 1]);
        if (kind == incrementAttribute && length == 4) {
            // Overwritten in place, so the backup keeps its size and every later offset.
            backup.replace(position + 2, 4, QByteArray(4, '\0'));
            return;
        }
        position += 2 + length;
    }
    throw std::runtime_error("no increment found for the generator in the backup");
}

} // namespace

QString CliProgram()
{
    return QStringLiteral(SETGEN_CLI);
}

void StartCli(QProcess &process, const QStringList &arguments)
{
    // SETGEN_CLI and SETGEN_CLI_LAUNCHER are build-time string macros; with a launcher, the
    // program's path becomes the launcher's first argument.
    const QString launcher = QStringLiteral(SETGEN_CLI_LAUNCHER);
    if (launcher.isEmpty())
        process.start(CliProgram(), arguments);
    else
        process.start(launcher, QStringList(CliProgram()) + arguments);
}

TCliStart StartWithLoginVariables(const QStringList &variables)
{
    TCliStart start;
    // Removed before the given variables are applied, so a test can still set ISC_USER or
    // ISC_PASSWORD by listing it.
    start.Environment.remove(QStringLiteral("ISC_USER"));
    start.Environment.remove(QStringLiteral("ISC_PASSWORD"));
    for (const QString &variable : variables)
        start.Environment.insert(variable.section(QLatin1Char('='), 0, 0),
                                 variable.section(QLatin1Char('='), 1));
    return start;
}

TCliRun RunCli(const QStringList &arguments, const QByteArray &input)
{
    TCliStart start;
    start.Input = input;
    return RunCli(arguments, start);
}

TCliRun RunCli(const QStringList &arguments, const TCliStart &start)
{
    QProcess process;
    process.setProcessEnvironment(start.Environment);
    if (start.InChild)
        process.setChildProcessModifier(start.InChild);
    StartCli(process, arguments);
    process.write(start.Input);
    process.closeWriteChannel();
    return FinishedRun(process);
}

TCliRun FinishedRun(QProcess &process)
{
    TCliRun run;
    // ExitCode stays -1 when the run has not ended within four minutes or did not exit normally;
    // its output is collected either way.
    if (process.waitForFinished(240000) && process.exitStatus() == QProcess::NormalExit)
        run.ExitCode = process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Error = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList PythonJson(const QString &json, const QString &script)
{
    const QString program =
        QStringLiteral("import json, sys\ndocument = json.load(sys.stdin)\n") + script;
    // The script runs after a prelude that loads standard input into document; empty lines of
    // output are dropped.
    return RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), program}, json.toUtf8())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TargetFields(const TCliRun &run, const QString &fields)
{
    // fields is pasted in as Python source, so "('before', 'after')" prints each target's two
    // values separated by a space, one target per line.
    return PythonJson(run.Out, QStringLiteral("for t in document['databases'][0]['targets']:\n"
                                              "    print(*(t[f] for f in %1))")
                                   .arg(fields));
}

QStringList Isql(const QString &database, const QString &script)
{
    // Connects as SYSDBA with UTF8 as the connection character set; -b makes isql stop at the
    // first error, which RunProgram then raises.
    const QString output =
        RunProgram(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                    QStringLiteral("UTF8"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                    QStringLiteral("-password"), QStringLiteral("vobrexilt"), database},
                   (QStringLiteral("set heading off;\n") + script).toUtf8());
    // Heading off leaves only values; blank lines are dropped, and inner runs of spaces become
    // one.
    QStringList lines;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString simplified = line.simplified();
        if (!simplified.isEmpty())
            lines << simplified;
    }
    return lines;
}

void GiveZeroIncrement(const QString &path, const QString &generatorName)
{
    // The directory, and the backup in it, are deleted when dir goes out of scope at the end of
    // this call.
    const QTemporaryDir dir;
    const QString backupPath = dir.filePath(QStringLiteral("backup.fbk"));
    RunProgram(QStringLiteral("gbak"), {QStringLiteral("-b"), path, backupPath}, {});
    QFile backup(backupPath);
    if (!backup.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open the backup");
    QByteArray bytes = backup.readAll();
    ZeroIncrementInBackup(bytes, generatorName);
    // Written back from the start over the same length, because only four bytes changed.
    backup.seek(0);
    backup.write(bytes);
    backup.close();
    // -rep restores the patched backup over the original database file.
    RunProgram(QStringLiteral("gbak"), {QStringLiteral("-rep"), backupPath, path}, {});
}
