#pragma once

#include <QString>

class TAttachment;
class TTransaction;

// The first column of a query's one row, as the database sent it.
struct TColumnValue {
    enum class TKind {
        Null,
        Integer,  // SMALLINT, INTEGER, BIGINT, and NUMERIC or DECIMAL held in them
        Floating, // FLOAT and DOUBLE PRECISION
        Text,
        Other,
    };
    TKind Kind = TKind::Null;
    qint64 Integer = 0; // the value is Integer / 10^Scale
    int Scale = 0;      // digits after the decimal point
    double Floating = 0;
    int FloatingBits = 53; // the binary digits of the type: 24 for FLOAT
    QString Text;          // Text: the text; Other: the name of the type
};

// Prepares and executes a query that yields one row, and returns its first
// column. Raises a TError with the client's text when the client fails.
TColumnValue SelectValue(const TAttachment &attachment, const TTransaction &transaction,
                         const QString &statement);

// Executes a statement that yields no rows, in one call to the server.
void ExecuteStatement(const TAttachment &attachment, const TTransaction &transaction,
                      const QString &statement);
