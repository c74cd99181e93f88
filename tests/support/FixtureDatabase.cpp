/*
 * Creates a test database by writing an isql script from a TFixtureSchema and running it through
 * isql-fb. ScriptFor emits the dialect and the create database statement, then, for each target
 * index in order, the generator set to GeneratorStart, the table, its literal keys and any
 * generated rows, and ends with FurtherScript and a single commit. The static Standard helpers
 * give the standard schema and the generator values a test should read back after resets, all
 * derived from StandardMaximum.
 */
#include "FixtureDatabase.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTextStream>

#include <stdexcept>

namespace
{

// Makes an SQL string literal by doubling each single quote, so O'Brien becomes 'O''Brien'; the
// copy is needed because replace changes the string in place.
QString Quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

QString ScriptFor(const QString &name, const TFixtureSchema &schema, const QString &password)
{
    QString script;
    QTextStream out(&script);
    // The dialect is set before create database so that the new database is made in it.
    out << "set sql dialect " << schema.Dialect << ";\n"
        << "create database " << Quoted(name) << " user 'SYSDBA' password " << Quoted(password)
        << " default character set UTF8;\n";
    for (int index = 0; index < GeneratorTargetCount; ++index) {
        const TGeneratorTarget &target = GeneratorTargets[index];
        const TFixtureTable &table = schema.Tables[index];
        // The generator is written before the Present check, so a target whose table is absent
        // still gets its generator.
        if (schema.GeneratorsPresent)
            out << "create generator " << target.Link.GeneratorName << ";\n"
                << "set generator " << target.Link.GeneratorName << " to "
                << TFixtureSchema::GeneratorStart << ";\n";
        if (!table.Present)
            continue;
        // The table has no primary key or unique constraint, which is what lets the generated rows
        // all share key 1.
        out << "create table " << target.Link.TableName << " (" << target.Link.KeyColumn << ' '
            << table.KeyType << ", payload varchar(20));\n";
        // Keys go in verbatim and in list order; an empty list leaves the table with no rows.
        for (const QString &key : table.Keys)
            out << "insert into " << target.Link.TableName << " (" << target.Link.KeyColumn
                << ", payload) values (" << key << ", 'row');\n";
        // The block's body contains semicolons, so the terminator is switched to ^ for it and
        // switched back afterwards.
        if (table.GeneratedRows > 0)
            out << "set term ^;\n"
                << "execute block as declare i integer = 0; begin\n"
                << "  while (i < " << table.GeneratedRows << ") do begin\n"
                << "    insert into " << target.Link.TableName << " (" << target.Link.KeyColumn
                << ", payload) values (1, 'generated ' || :i);\n"
                << "    i = i + 1;\n"
                << "  end\n"
                << "end^\n"
                << "set term ;^\n";
    }
    // FurtherScript is appended as is, so its statements must carry their own terminators;
    // everything is committed once at the end.
    out << schema.FurtherScript << "commit;\n";
    return script;
}

} // namespace

// Each table gets keys 1, its maximum and 2, so the largest key is neither the first nor the last
// row inserted; for index 2 the maximum is 100*3+2 = 302.
TFixtureSchema TFixtureSchema::Standard()
{
    TFixtureSchema schema;
    for (int index = 0; index < GeneratorTargetCount; ++index)
        schema.Tables[index].Keys = {QStringLiteral("1"), QString::number(StandardMaximum(index)),
                                     QStringLiteral("2")};
    return schema;
}

// Targets up to lastReset take their maximum and the rest GeneratorStart: lastReset 1 gives 100,
// 201, then 7 for every later target.
std::array<qint64, GeneratorTargetCount> TFixtureSchema::StandardGeneratorsUpTo(int lastReset)
{
    std::array<qint64, GeneratorTargetCount> values{};
    for (int index = 0; index < GeneratorTargetCount; ++index)
        values[index] = index <= lastReset ? StandardMaximum(index) : GeneratorStart;
    return values;
}

std::array<qint64, GeneratorTargetCount> TFixtureSchema::StandardGeneratorsWithOnly(int index)
{
    // Passing -1 matches no index, so every generator starts at GeneratorStart.
    std::array<qint64, GeneratorTargetCount> values = StandardGeneratorsUpTo(-1);
    values[index] = StandardMaximum(index);
    return values;
}

std::array<qint64, GeneratorTargetCount>
TFixtureSchema::StandardGeneratorsBesideWriter(int index, bool refused, bool took900)
{
    // A refused full run stops after target 0, so only target 0 is reset; a refused single reset
    // changes nothing.
    if (refused)
        return StandardGeneratorsUpTo(index == -1 ? 0 : -1);
    std::array<qint64, GeneratorTargetCount> values =
        index == -1 ? StandardGeneratorsUpTo(GeneratorTargetCount - 1)
                    : StandardGeneratorsWithOnly(index);
    if (took900)
        values[1] = 900;
    return values;
}

void CreateFixtureDatabase(const QString &name, const TFixtureSchema &schema,
                           const QString &password)
{
    // The script is closed before isql-fb reads it so that its contents are flushed; the file is
    // removed when this function returns, after isql-fb has finished.
    QTemporaryFile script;
    if (!script.open())
        throw std::runtime_error("cannot write the fixture script");
    script.write(ScriptFor(name, schema, password).toUtf8());
    script.close();

    QProcess isql;
    // Merged channels let the exception text include isql-fb's error messages as well as its
    // normal output.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                QStringLiteral("UTF8"), QStringLiteral("-i"), script.fileName()});
    // A run that passes 60 seconds, crashes or exits with a nonzero code is treated as a failure.
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit ||
        isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
}
