#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TAttachment;
class TTransaction;

// The first column of a query's one row, as the database sent it.
struct TColumnValue {
    enum class TKind {
        Null,
        Integer,  // SMALLINT, INTEGER, BIGINT, and NUMERIC or DECIMAL held in them
        Floating, // FLOAT and DOUBLE PRECISION
        Decimal,  // INT128, DECFLOAT and the NUMERIC held in INT128, sent as exact text
        Text,
        Other,
    };
    TKind Kind = TKind::Null;
    qint64 Integer = 0; // the value is Integer / 10^Scale
    int Scale = 0;      // digits after the decimal point
    double Floating = 0;
    int FloatingBits = 53; // the binary digits of the type: 24 for FLOAT
    QString Text;          // Decimal and Text: the text; Other: the name of the type
};

// The form in which the server is asked to send a query's one column; it
// converts the value itself, so a type that this client does not know never
// reaches it.
enum class TWantedForm {
    Integer, // a BIGINT at the column's own scale
    Double,  // DOUBLE PRECISION
    Float,   // FLOAT
    Decimal, // the decimal text of the value
};

// Executes a query that yields one row, in a single call to the server with
// no separate prepare, and returns its first column in the form asked for.
TColumnValue SelectValueAs(const TAttachment &attachment, const TTransaction &transaction,
                           const QString &statement, TWantedForm form, int scale = 0);

// SelectValueAs, with the integers columns that follow the first each asked
// for as a BIGINT, in the same call to the server; a NULL is empty.
struct TValueWithIntegers {
    TColumnValue Value;
    QList<std::optional<qint64>> Integers;
};
TValueWithIntegers SelectValueWithIntegers(const TAttachment &attachment,
                                           const TTransaction &transaction,
                                           const QString &statement, TWantedForm form, int scale,
                                           int integers);

// Executes a query that yields one row of whole numbers, each asked for as a
// BIGINT, in a single call to the server; a NULL is empty.
QList<std::optional<qint64>> SelectIntegers(const TAttachment &attachment,
                                            const TTransaction &transaction,
                                            const QString &statement, int columns);

// The first column, as text, of every row a query yields.
QStringList SelectTexts(const TAttachment &attachment, const TTransaction &transaction,
                        const QString &statement);

// One row of a query: its texts first, then its whole numbers; a NULL text
// is empty.
struct TRow {
    QStringList Texts;
    QList<std::optional<qint64>> Integers;
};

// Every row of a query whose first columns are texts, at most as many
// characters each as textLengths says, and whose other integerColumns columns
// are whole numbers, each asked for in that form.
QList<TRow> SelectRows(const TAttachment &attachment, const TTransaction &transaction,
                       const QString &statement, const QList<unsigned> &textLengths,
                       int integerColumns);

// Prepares and executes a query that yields one row, and returns its first
// column. Raises a TError with the client's text when the client fails.
TColumnValue SelectValue(const TAttachment &attachment, const TTransaction &transaction,
                         const QString &statement);

// Executes a statement that yields no rows, in one call to the server.
void ExecuteStatement(const TAttachment &attachment, const TTransaction &transaction,
                      const QString &statement);
