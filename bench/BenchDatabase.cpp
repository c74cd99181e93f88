#include "BenchDatabase.h"

#include "GeneratorTargets.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

namespace
{

// Keys are integers, as in the clinic's database, and each key column is the
// table's primary key. The index is ascending, so max() still reads the whole
// table: the benchmark measures that real cost, not an index probe.
QString ScriptFor(const QString &path, int rows)
{
    QString script;
    QTextStream out(&script);
    out << "create database '" << path << "' user 'SYSDBA' password 'x' page_size 8192 "
        << "default character set UTF8;\n";
    for (const TGeneratorTarget &target : GeneratorTargets)
        out << "create generator " << target.Link.GeneratorName << ";\n"
            << "create table " << target.Link.TableName << " (" << target.Link.KeyColumn
            << " integer not null primary key, payload varchar(60));\n";
    out << "commit;\nset term ^;\n";
    for (const TGeneratorTarget &target : GeneratorTargets)
        out << "execute block as declare i integer = 1; begin\n"
            << "  while (i <= " << rows << ") do begin\n"
            << "    insert into " << target.Link.TableName << " (" << target.Link.KeyColumn
            << ", payload) values (:i, 'riga di prova numero ' || :i);\n"
            << "    i = i + 1;\n  end\nend^\n";
    out << "set term ;^\ncommit;\n";
    return script;
}

void RunIsql(const QString &script)
{
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b")});
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    // A million rows in each table takes a minute or two.
    if (!isql.waitForFinished(-1) || isql.exitStatus() != QProcess::NormalExit ||
        isql.exitCode() != 0)
        throw std::runtime_error("isql-fb could not build the database: " +
                                 isql.readAll().toStdString());
}

} // namespace

QString CachedDatabase(const QString &cacheDir, const QString &fileName,
                       const std::function<QString(const QString &path)> &scriptFor)
{
    if (!QDir().mkpath(cacheDir))
        throw std::runtime_error("cannot create " + cacheDir.toStdString());
    QString path = QDir(cacheDir).absoluteFilePath(fileName);
    if (QFile::exists(path))
        return path;
    // Built under another name, so that an interrupted build is never taken
    // for a finished one.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    std::fprintf(stderr, "Building %s ...\n", qPrintable(path));
    RunIsql(scriptFor(partial));
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot rename " + partial.toStdString());
    return path;
}

QString CachedBenchDatabase(const QString &cacheDir, int rows)
{
    return CachedDatabase(cacheDir, QStringLiteral("rows-%1.fdb").arg(rows),
                          [rows](const QString &path) { return ScriptFor(path, rows); });
}
