#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// What one run of setgenerator-cli gave.
struct TCliRun {
    int ExitCode = -1; // -1 when it crashed or did not end in time
    QString Out;
    QString Error;
};

QString CliProgram();
// Starts it with the arguments, through its launcher if it has one: Wine for
// the Windows build.
void StartCli(QProcess &process, const QStringList &arguments);

// How a run of setgenerator-cli starts, beyond its arguments.
struct TCliStart {
    QByteArray Input; // on its standard input
    // Runs in the new process just before the program: it can close or
    // replace the program's standard descriptors, for one.
    std::function<void()> InChild;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
};

// A start whose login comes only from the given "NAME=value" variables: the
// ones the test's own environment may hold are left out.
TCliStart StartWithLoginVariables(const QStringList &variables);

// Runs setgenerator-cli with the arguments, and input on its standard input.
TCliRun RunCli(const QStringList &arguments, const QByteArray &input = {});
TCliRun RunCli(const QStringList &arguments, const TCliStart &start);
// Waits for a run started some other way, and collects what it gave.
TCliRun FinishedRun(QProcess &process);

// Parses a JSON document with python3's own parser, whose integers are exact
// at any size, and returns the lines that script prints; script finds the
// parsed document in "document".
QStringList PythonJson(const QString &json, const QString &script);
// One line per target of the JSON report's only database: the values of
// fields, a Python tuple of their names such as "('before', 'after')".
QStringList TargetFields(const TCliRun &run, const QString &fields);

// Runs a program with input on its standard input, and returns what it
// printed, its standard error too; raises std::runtime_error when it fails.
QString RunProgram(const QString &program, const QStringList &arguments, const QByteArray &input);

// Runs an isql-fb script on a database, in the database's own connection,
// and returns the lines it prints with runs of blanks made single.
QStringList Isql(const QString &database, const QString &script);

// Gives a generator an increment of 0 the way a restore of an old backup
// does: Firebird refuses it in SQL, so the database goes through gbak, with
// the increment zeroed in the backup on the way.
void GiveZeroIncrement(const QString &path, const QString &generatorName);
