#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// How a use of a generator steps it: the direction its keys run depends on
// it, not on the generator's declared increment alone.
struct TGeneratorStep {
    enum class TKind {
        DeclaredIncrement, // NEXT VALUE FOR, which steps by the declared increment
        Literal,           // GEN_ID(g, k), k a whole number written in the source
        Expression,        // GEN_ID(g, e): e is known only when the trigger runs
    };
    TKind Kind = TKind::DeclaredIncrement;
    qint64 Literal = 0;

    bool Downward() const { return Kind == TKind::Literal && Literal < 0; }
    // GEN_ID(g, 0): the generator's value, which it does not advance.
    bool KeepsValue() const { return Kind == TKind::Literal && Literal == 0; }

    friend bool operator==(const TGeneratorStep &, const TGeneratorStep &) = default;
};

// A generator that a trigger assigns, unchanged, to a column of the new row.
// Names are spelt as the catalogue holds them: an unquoted name in upper
// case, a quoted one as written.
struct TGeneratorAssignment {
    QString Column;
    QString Generator;
    TGeneratorStep Step;

    friend bool operator==(const TGeneratorAssignment &, const TGeneratorAssignment &) = default;
};

// What a trigger's PSQL source shows of the generators it uses.
struct TTriggerReading {
    // "NEW.col = GEN_ID(g, k)", "NEW.col = NEXT VALUE FOR g",
    // "NEW.col = COALESCE(NEW.col, ...)" and "SELECT ... FROM RDB$DATABASE
    // INTO NEW.col", each pair once, in the order of the source.
    QList<TGeneratorAssignment> Assignments;
    // Generators used in any other way: kept in a variable, inside an
    // expression, written to another table. Which column they feed, if any,
    // the source does not say. Each once, in the order of the source.
    QStringList OtherUses;
    // Generators only read, GEN_ID(g, 0), and used in no other way.
    QStringList OnlyRead;
    // "NEW.col = GEN_ID(g, 0)": the generator's value written into a column
    // without taking it. Harmless unless the column holds keys.
    QList<TGeneratorAssignment> CurrentValueWrites;
    // Every column of the new row that the trigger writes, once each, in the
    // order of the source.
    QStringList WrittenColumns;
    // Columns given a generator's value and then written again, with a value
    // of another kind, by a later statement: the row keeps that one.
    QStringList RewrittenColumns;
    // The trigger runs SQL built at run time, which may take keys of its own.
    bool ExecutesStatement = false;
};

// Reads a trigger body as Firebird's parser does: letter case, quoted
// identifiers, comments and string literals. A double-quoted string of dialect 1 reads as a
// quoted name, which stands where no generator or column can.
TTriggerReading ReadTriggerSource(const QString &source);
