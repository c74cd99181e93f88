/*
 * Reads a trigger body in two stages. TTokenizer turns the text into tokens, dropping blanks and
 * comments, keeping each literal as one String token and upper-casing unquoted words. TReader
 * walks those tokens by index to fill a TTriggerReading. Its first pass finds statement-level NEW
 * assignments, SELECT ... INTO NEW targets and EXECUTE STATEMENT, recording where each column is
 * written. Its second pass sorts every remaining generator use into other uses or plain reads.
 */
#include "TriggerSource.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

// Is matches Word tokens only, so a quoted "NEW" is a Name and never a keyword, while IsName
// accepts both kinds.
struct TToken {
    enum class TKind {
        Name,   // an identifier, in the catalogue's spelling
        Word,   // an unquoted identifier or keyword, upper-cased
        String, // a literal: nothing in it is a use
        Number,
        Symbol,
    };
    TKind Kind;
    QString Text;

    bool Is(const char *word) const { return Kind == TKind::Word && Text == QLatin1String(word); }
    bool IsSymbol(char symbol) const
    {
        return Kind == TKind::Symbol && Text == QLatin1Char(symbol);
    }
    bool IsName() const { return Kind == TKind::Name || Kind == TKind::Word; }
};
using TKind = TToken::TKind;

// Only ASCII letters start a word; a leading underscore, dollar or other letter becomes a
// one-character Symbol.
bool StartsName(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool ContinuesName(QChar c)
{
    return StartsName(c) || c.isDigit() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The closing delimiter of a q'<delimiter>...<delimiter>' literal.
QChar ClosingOf(QChar opening)
{
    switch (opening.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    case '<':
        return QLatin1Char('>');
    default:
        return opening;
    }
}

class TTokenizer
{
public:
    explicit TTokenizer(const QString &source) : Source(source) {}

    QList<TToken> Tokens()
    {
        QList<TToken> tokens;
        while (SkipBlanksAndComments())
            tokens << Next();
        return tokens;
    }

private:
    QChar At(qsizetype index) const { return index < Source.size() ? Source[index] : QChar(); }

    bool SkipBlanksAndComments()
    {
        while (Position < Source.size()) {
            if (Source[Position].isSpace()) {
                ++Position;
            } else if (Source[Position] == QLatin1Char('-') && At(Position + 1) == '-') {
                const qsizetype end = Source.indexOf(QLatin1Char('\n'), Position);
                Position = end < 0 ? Source.size() : end + 1;
            } else if (Source[Position] == QLatin1Char('/') && At(Position + 1) == '*') {
                const qsizetype end = Source.indexOf(QLatin1String("*/"), Position + 2);
                Position = end < 0 ? Source.size() : end + 2;
            } else {
                return true;
            }
        }
        return false;
    }

    // The text up to the closing quote, a doubled quote standing for one.
    QString Quoted(QChar quote)
    {
        QString text;
        // Skips the opening quote. An unclosed literal ends at the source's end with what was
        // read. E.g. 'it''s' gives it's.
        ++Position;
        while (Position < Source.size()) {
            if (Source[Position] == quote) {
                if (At(Position + 1) != quote) {
                    ++Position;
                    return text;
                }
                ++Position;
            }
            text += Source[Position++];
        }
        return text;
    }

    QString AlternativeQuoted()
    {
        // Position stands on q, and the third character is the delimiter. Its partner followed by
        // a quote closes the text, e.g. q'{a'b}' gives a'b.
        const QChar closing = ClosingOf(At(Position + 2));
        Position += 3;
        const qsizetype end = Source.indexOf(QString(closing) + QLatin1Char('\''), Position);
        const qsizetype stop = end < 0 ? Source.size() : end;
        QString text = Source.mid(Position, stop - Position);
        Position = end < 0 ? Source.size() : end + 2;
        return text;
    }

    TToken Next()
    {
        const QChar c = Source[Position];
        if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && At(Position + 1) == '\'' &&
            Position + 2 < Source.size())
            return {TKind::String, AlternativeQuoted()};
        if (c == QLatin1Char('\''))
            return {TKind::String, Quoted(c)};
        // Kept as written, not upper-cased, matching the catalogue's spelling of quoted names.
        if (c == QLatin1Char('"'))
            return {TKind::Name, Quoted(c)};
        const qsizetype start = Position++;
        if (StartsName(c)) {
            while (Position < Source.size() && ContinuesName(Source[Position]))
                ++Position;
            // Digits, _ and $ may follow, so RDB$DATABASE and GEN_ID each arrive as one
            // upper-cased Word.
            return {TKind::Word, Source.mid(start, Position - start).toUpper()};
        }
        // Digits and dots form one Number, e.g. 1.5 or 1.2.3; StepBetween later decides whether it
        // is whole.
        if (c.isDigit()) {
            while (Position < Source.size() &&
                   (Source[Position].isDigit() || Source[Position] == QLatin1Char('.')))
                ++Position;
            return {TKind::Number, Source.mid(start, Position - start)};
        }
        return {TKind::Symbol, QString(c)};
    }

    const QString &Source;
    qsizetype Position = 0;
};

// A generator use that starts at a token: where it is named, and the token
// after it.
struct TUse {
    QString Generator;
    qsizetype End = 0;
    TGeneratorStep Step;

    bool ReadsOnly() const // GEN_ID(g, 0)
    {
        return Step.Kind == TGeneratorStep::TKind::Literal && Step.Literal == 0;
    }
};

class TReader
{
public:
    explicit TReader(QList<TToken> tokens) : Tokens(std::move(tokens)) {}

    TTriggerReading Read()
    {
        QList<qsizetype> assigned; // the tokens where uses taken by an assignment start
        // Where each column is written, and where a generator's value goes into it.
        QList<std::pair<qsizetype, QString>> writes, generatorWrites;
        for (qsizetype at = 0; at < Tokens.size(); ++at) {
            if (Token(at).Is("EXECUTE") && Token(at + 1).Is("STATEMENT"))
                Reading.ExecutesStatement = true;
            if (const auto column = AssignedColumn(at)) {
                writes.append({at, *column});
                const qsizetype valueStart = at + 4;
                if (const auto use = DirectValue(valueStart, *column)) {
                    // A GEN_ID(g, 0) assignment goes to CurrentValueWrites and not to
                    // generatorWrites, so a later write of the column does not mark it rewritten.
                    if (use->Step.KeepsValue()) {
                        Reading.CurrentValueWrites
                            << TGeneratorAssignment{*column, use->Generator, use->Step};
                    } else {
                        Assign(*column, use->Generator, use->Step);
                        generatorWrites.append({at, *column});
                    }
                    assigned << use->Start;
                }
            }
            // In SELECT GEN_ID(G, 1) FROM RDB$DATABASE INTO :NEW.ID; the INTO sits at use->End +
            // 2. IntoNewColumn records its write there, so that write matches a generator write
            // and is not taken as a rewrite. The use starts at at + 1.
            if (const auto selected = SelectedInto(at)) {
                Assign(selected->first, selected->second.Generator, selected->second.Step);
                // at the INTO, where the column's write is seen
                generatorWrites.append({selected->second.End + 2, selected->first});
                assigned << at + 1;
            }
            if (const auto column = IntoNewColumn(at))
                writes.append({at, *column});
        }
        for (const auto &[at, column] : std::as_const(writes))
            if (!Reading.WrittenColumns.contains(column))
                Reading.WrittenColumns << column;
        // A column is rewritten when a non-generator write of it stands at a later token than a
        // generator write. E.g. NEW.ID = GEN_ID(G, 1); NEW.ID = NEW.ID + 100; marks ID, while two
        // generator assignments in turn do not.
        for (const auto &[given, column] : std::as_const(generatorWrites))
            for (const auto &[at, written] : std::as_const(writes))
                if (written == column && at > given && !generatorWrites.contains({at, column}) &&
                    !Reading.RewrittenColumns.contains(column))
                    Reading.RewrittenColumns << column;
        QStringList read;
        // Uses an assignment took are skipped unless they only read, so an assigned GEN_ID(g, 0)
        // still lands in read.
        for (qsizetype at = 0; at < Tokens.size(); ++at) {
            const std::optional<TUse> use = UseAt(at);
            if (!use || (assigned.contains(at) && !use->ReadsOnly()))
                continue;
            QStringList &uses = use->ReadsOnly() ? read : Reading.OtherUses;
            if (!uses.contains(use->Generator))
                uses << use->Generator;
        }
        // E.g. a trigger that both reads G with GEN_ID(G, 0) and advances it leaves G out of
        // OnlyRead.
        for (const QString &generator : std::as_const(read))
            if (!Reading.OtherUses.contains(generator) &&
                std::none_of(Reading.Assignments.cbegin(), Reading.Assignments.cend(),
                             [&generator](const TGeneratorAssignment &assignment) {
                                 return assignment.Generator == generator;
                             }))
                Reading.OnlyRead << generator;
        return Reading;
    }

private:
    struct TDirect {
        QString Generator;
        qsizetype Start;
        TGeneratorStep Step;
    };

    // Any index out of range, negative included, gives an empty Symbol that matches no keyword,
    // symbol or name.
    const TToken &Token(qsizetype index) const
    {
        static const TToken none{TKind::Symbol, QString()};
        return index >= 0 && index < Tokens.size() ? Tokens[index] : none;
    }

    std::optional<QString> NameAt(qsizetype index) const
    {
        return Token(index).IsName() ? std::optional(Token(index).Text) : std::nullopt;
    }

    // NEW.col at index, as a whole.
    std::optional<QString> NewColumnAt(qsizetype index) const
    {
        if (Token(index).Is("NEW") && Token(index + 1).IsSymbol('.'))
            return NameAt(index + 2);
        return std::nullopt;
    }

    // GEN_ID's step from the token after its comma up to the closing
    // parenthesis at end: signs and a whole number, or an expression.
    TGeneratorStep StepBetween(qsizetype first, qsizetype end) const
    {
        // Signs fold into one, each minus flipping it, so - -3 gives 3. The number must be the
        // only token before the closing ')', whole, and at most 9.2e18 so the cast stays in range;
        // anything else is an Expression. E.g. GEN_ID(G, -1) gives Literal -1, GEN_ID(G, 1.0)
        // Literal 1, GEN_ID(G, 1.5) Expression.
        qsizetype at = first;
        bool negative = false;
        for (; Token(at).IsSymbol('-') || Token(at).IsSymbol('+'); ++at)
            negative = negative != Token(at).IsSymbol('-');
        bool number = false;
        const double value = Token(at).Text.toDouble(&number);
        constexpr double safelyInsideInt64 = 9.2e18;
        if (Token(at).Kind != TKind::Number || !number || at + 2 != end ||
            value > safelyInsideInt64 || value != std::floor(value))
            return {TGeneratorStep::TKind::Expression, 0};
        const auto magnitude = static_cast<qint64>(value);
        return {TGeneratorStep::TKind::Literal, negative ? -magnitude : magnitude};
    }

    std::optional<TUse> UseAt(qsizetype at) const
    {
        if (Token(at).Is("GEN_ID") && Token(at + 1).IsSymbol('(')) {
            const auto generator = NameAt(at + 2);
            if (!generator || !Token(at + 3).IsSymbol(','))
                return std::nullopt;
            // Counts parentheses from after the comma and stops one past the closing ')', or at
            // the list's end. E.g. GEN_ID(G, 1); leaves End on the ';'.
            qsizetype end = at + 4;
            for (int depth = 1; end < Tokens.size() && depth > 0; ++end)
                depth += Token(end).IsSymbol('(') ? 1 : Token(end).IsSymbol(')') ? -1 : 0;
            return TUse{*generator, end, StepBetween(at + 4, end)};
        }
        if (Token(at).Is("NEXT") && Token(at + 1).Is("VALUE") && Token(at + 2).Is("FOR"))
            if (const auto generator = NameAt(at + 3))
                return TUse{*generator, at + 4, {}};
        return std::nullopt;
    }

    // A statement "NEW.col = ..." at index: not a comparison, since it
    // follows the end of a statement or the word that opens one.
    std::optional<QString> AssignedColumn(qsizetype at) const
    {
        // In IF (NEW.ID = 0) THEN the NEW follows '(' and is a comparison, so it is not taken.
        const TToken &before = Token(at - 1);
        const bool startsStatement = at == 0 || before.IsSymbol(';') || before.Is("BEGIN") ||
                                     before.Is("THEN") || before.Is("ELSE") || before.Is("DO") ||
                                     before.Is("END");
        if (!startsStatement || !Token(at + 3).IsSymbol('='))
            return std::nullopt;
        return NewColumnAt(at);
    }

    // The generator of a value that is only the generator's next number, up
    // to the statement's end: the use itself, or COALESCE(NEW.col, use).
    std::optional<TDirect> DirectValue(qsizetype start, const QString &column) const
    {
        // Only a use that ends the statement counts: in NEW.ID = GEN_ID(G, 1) + 1; the use falls
        // to OtherUses.
        if (const auto use = UseAt(start); use && Token(use->End).IsSymbol(';'))
            return TDirect{use->Generator, start, use->Step};
        // The first argument must be this same NEW column; then the use starts at start + 6, after
        // COALESCE, '(', NEW, '.', the column and ','.
        if (Token(start).Is("COALESCE") && Token(start + 1).IsSymbol('(') &&
            NewColumnAt(start + 2) == column && Token(start + 5).IsSymbol(',')) {
            const auto use = UseAt(start + 6);
            if (use && Token(use->End).IsSymbol(')') && Token(use->End + 1).IsSymbol(';'))
                return TDirect{use->Generator, start + 6, use->Step};
        }
        return std::nullopt;
    }

    // "INTO [:]NEW.col" at index: a select's, or EXECUTE STATEMENT's, target.
    std::optional<QString> IntoNewColumn(qsizetype at) const
    {
        if (!Token(at).Is("INTO"))
            return std::nullopt;
        return NewColumnAt(Token(at + 1).IsSymbol(':') ? at + 2 : at + 1);
    }

    // "SELECT use FROM RDB$DATABASE INTO [:]NEW.col" at index.
    std::optional<std::pair<QString, TUse>> SelectedInto(qsizetype at) const
    {
        if (!Token(at).Is("SELECT"))
            return std::nullopt;
        const auto use = UseAt(at + 1);
        // A read-only use is not an assignment here; the second pass counts it as a read.
        if (!use || use->ReadsOnly() || !Token(use->End).Is("FROM") ||
            !Token(use->End + 1).Is("RDB$DATABASE") || !Token(use->End + 2).Is("INTO"))
            return std::nullopt;
        qsizetype target = use->End + 3;
        if (Token(target).IsSymbol(':'))
            ++target;
        const auto column = NewColumnAt(target);
        if (!column || !Token(target + 3).IsSymbol(';'))
            return std::nullopt;
        return std::pair(*column, *use);
    }

    void Assign(const QString &column, const QString &generator, const TGeneratorStep &step)
    {
        const TGeneratorAssignment assignment{column, generator, step};
        if (!Reading.Assignments.contains(assignment))
            Reading.Assignments << assignment;
    }

    const QList<TToken> Tokens;
    TTriggerReading Reading;
};

} // namespace

TTriggerReading ReadTriggerSource(const QString &source)
{
    return TReader(TTokenizer(source).Tokens()).Read();
}
