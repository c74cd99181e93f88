/*
 * Runs statements on an attachment within a transaction and decodes what comes back. Most queries
 * describe their output message themselves with MessageOf, so the server converts each column to
 * the type asked for. SelectValue alone prepares the statement and takes the server's own
 * description. Each message is a byte buffer sized by its metadata, and its fields are read at the
 * offsets that metadata gives, each with a short null flag of its own. Cursors are closed once
 * their rows are read and only released when a client call raises a TError.
 */
#include "Statement.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "FirebirdClient.h"
#include "Transaction.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

// Metadata, builders and result sets are reference counted, and release drops this holder's
// reference.
struct TReleaser {
    void operator()(Firebird::IReferenceCounted *object) const { object->release(); }
};
using TMetadata = std::unique_ptr<Firebird::IMessageMetadata, TReleaser>;

// A message of the caller's making: its fields, their types and lengths.
struct TField {
    unsigned Type; // nullable: the type's code + 1
    unsigned Length;
    // Scale is kept as Firebird writes it, negative for digits after the point, and CharSet
    // matters only to text fields.
    int Scale = 0;
    unsigned CharSet = 0;
};

// Builds metadata with one field per entry, in the order given. The builder is released when it
// goes out of scope, after getMetadata has returned the metadata the caller keeps.
TMetadata MessageOf(const std::vector<TField> &fields)
{
    TClientStatus status;
    const std::unique_ptr<Firebird::IMetadataBuilder, TReleaser> builder(
        FirebirdClient::Master()->getMetadataBuilder(&status, fields.size()));
    for (unsigned index = 0; index < fields.size(); ++index) {
        builder->setType(&status, index, fields[index].Type);
        builder->setLength(&status, index, fields[index].Length);
        builder->setScale(&status, index, fields[index].Scale);
        builder->setCharSet(&status, index, fields[index].CharSet);
    }
    return TMetadata(builder->getMetadata(&status));
}

// Room for the decimal text of any INT128 or DECFLOAT(34), exponent included.
constexpr unsigned DecimalTextLength = 64;
// NONE: the digits arrive as the server wrote them.
constexpr unsigned CharSetNone = 0;
// Text fields asked for in this set arrive as UTF-8, which the readers decode with fromUtf8.
constexpr unsigned CharSetUtf8 = 4;

// Maps the wanted form to the one field the server converts into. Integer keeps the column's
// scale: with scale 2 the builder gets -2, so 12.34 arrives as the BIGINT 1234 and ColumnValue
// turns it back into Scale 2. Decimal, like any form not listed, falls through to a 64-byte
// VARYING text with no character set, and Double and Float keep scale 0.
TField FieldFor(TWantedForm form, int scale)
{
    switch (form) {
    case TWantedForm::Integer:
        return {SQL_INT64 + 1, sizeof(qint64), -scale};
    case TWantedForm::Double:
        return {SQL_DOUBLE + 1, sizeof(double)};
    case TWantedForm::Float:
        return {SQL_FLOAT + 1, sizeof(float)};
    case TWantedForm::Decimal:
        break;
    }
    return {SQL_VARYING + 1, DecimalTextLength, 0, CharSetNone};
}

// Copies the bytes rather than casting the pointer, so nothing rests on the alignment of a field's
// offset in the buffer.
template <typename TInteger> TInteger Read(const unsigned char *data)
{
    TInteger value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Names the types ColumnValue cannot decode, for the Other kind, and writes an unlisted one as its
// number.
QString TypeName(unsigned type)
{
    switch (type) {
    case SQL_TIMESTAMP:
        return QStringLiteral("TIMESTAMP");
    case SQL_TYPE_DATE:
        return QStringLiteral("DATE");
    case SQL_TYPE_TIME:
        return QStringLiteral("TIME");
    case SQL_BLOB:
        return QStringLiteral("BLOB");
    case SQL_BOOLEAN:
        return QStringLiteral("BOOLEAN");
    default:
        return QStringLiteral("SQL type %1").arg(type);
    }
}

// Decodes field 0 only, and a nonzero null flag gives the default, Null. Scale is negated for
// every kind but matters only to Integer: a NUMERIC(9,2) column has scale -2, so its stored 1234
// becomes Integer 1234 with Scale 2, that is 12.34.
TColumnValue ColumnValue(Firebird::IMessageMetadata *metadata, const unsigned char *message)
{
    TClientStatus status;
    if (Read<short>(message + metadata->getNullOffset(&status, 0)) != 0)
        return {};
    const unsigned char *data = message + metadata->getOffset(&status, 0);
    // The low bit only marks a field that may be null, so clearing it turns SQL_LONG + 1 into
    // SQL_LONG for the switch.
    const unsigned type = metadata->getType(&status, 0) & ~1U;
    TColumnValue value;
    value.Kind = TColumnValue::TKind::Integer;
    value.Scale = -metadata->getScale(&status, 0);
    switch (type) {
    case SQL_SHORT:
        value.Integer = Read<qint16>(data);
        return value;
    case SQL_LONG:
        value.Integer = Read<qint32>(data);
        return value;
    case SQL_INT64:
        value.Integer = Read<qint64>(data);
        return value;
    case SQL_FLOAT:
        value.Kind = TColumnValue::TKind::Floating;
        value.Floating = Read<float>(data);
        value.FloatingBits = 24;
        return value;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        value.Kind = TColumnValue::TKind::Floating;
        value.Floating = Read<double>(data);
        return value;
    case SQL_TEXT: // padded with blanks to its length
        value.Kind = TColumnValue::TKind::Text;
        // fromUtf8 is given the field's whole byte length, padding included, and the loop then
        // chops every trailing blank.
        value.Text = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                       metadata->getLength(&status, 0));
        while (value.Text.endsWith(QLatin1Char(' ')))
            value.Text.chop(1);
        return value;
    case SQL_VARYING:
        value.Kind = TColumnValue::TKind::Text;
        // A VARYING field starts with its byte count in two bytes, in the machine's order,
        // followed by the bytes, so a count of 5 followed by hello reads as hello.
        value.Text =
            QString::fromUtf8(reinterpret_cast<const char *>(data) + 2, Read<quint16>(data));
        return value;
    default:
        value.Kind = TColumnValue::TKind::Other;
        value.Text = TypeName(type);
        return value;
    }
}

// A prepared statement, freed on the server when the object ends.
// The count BIGINT columns of message from column first on.
QList<std::optional<qint64>> IntegersOf(Firebird::IMessageMetadata *metadata,
                                        const unsigned char *message, int first, int count)
{
    TClientStatus status;
    QList<std::optional<qint64>> values;
    // Reads columns first to first + count - 1: first 1 with count 2 reads fields 1 and 2, after
    // the value in field 0. A count of 0 or less gives an empty list.
    for (int column = first; column < first + count; ++column) {
        const auto index = static_cast<unsigned>(column);
        if (Read<short>(message + metadata->getNullOffset(&status, index)) != 0)
            values << std::nullopt;
        else
            values << Read<qint64>(message + metadata->getOffset(&status, index));
    }
    return values;
}

// Holds a statement prepared in the attachment's dialect, asking for its description with the
// prepare. Copies are deleted, so only one object frees the statement.
class TPreparedStatement
{
public:
    TPreparedStatement(const TAttachment &attachment, const TTransaction &transaction,
                       const QString &text)
    {
        TClientStatus status;
        Statement = attachment.Handle()->prepare(&status, transaction.Handle(), 0,
                                                 text.toUtf8().constData(), attachment.Dialect(),
                                                 Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    }
    ~TPreparedStatement()
    {
        // free ends the statement on the server. If it raises a TError, release drops the client's
        // object alone, and that error does not leave the destructor.
        try {
            TClientStatus status;
            Statement->free(&status);
        } catch (const TError &) {
            Statement->release();
        }
    }
    TPreparedStatement(const TPreparedStatement &) = delete;
    TPreparedStatement &operator=(const TPreparedStatement &) = delete;

    Firebird::IStatement *operator->() const { return Statement; }

private:
    Firebird::IStatement *Statement = nullptr;
};

} // namespace

TColumnValue SelectValue(const TAttachment &attachment, const TTransaction &transaction,
                         const QString &statement)
{
    // The output message here is the server's own description, so the column arrives in its native
    // type, and ColumnValue may meet a type it can only name.
    const TPreparedStatement prepared(attachment, transaction, statement);
    TClientStatus status;
    const TMetadata output(prepared->getOutputMetadata(&status));
    std::vector<unsigned char> message(output->getMessageLength(&status));
    // A query that yields one row comes back with its execute, in a single
    // call to the server.
    prepared->execute(&status, transaction.Handle(), nullptr, nullptr, output.get(),
                      message.data());
    return ColumnValue(output.get(), message.data());
}

// Passes no input or output message, so only the status comes back.
void ExecuteStatement(const TAttachment &attachment, const TTransaction &transaction,
                      const QString &statement)
{
    TClientStatus status;
    attachment.Handle()->execute(&status, transaction.Handle(), 0, statement.toUtf8().constData(),
                                 attachment.Dialect(), nullptr, nullptr, nullptr, nullptr);
}

// Field 0 takes the wanted form and fields 1 to integers are BIGINT, and the single row is read
// straight from the execute. For example, form Integer, scale 2 and integers 1 describe a BIGINT
// at scale -2 followed by one at scale 0.
TValueWithIntegers SelectValueWithIntegers(const TAttachment &attachment,
                                           const TTransaction &transaction,
                                           const QString &statement, TWantedForm form, int scale,
                                           int integers)
{
    // integers + 1 fields all start as nullable BIGINTs at scale 0, and then field 0 is replaced.
    std::vector<TField> fields(static_cast<std::size_t>(integers) + 1,
                               TField{SQL_INT64 + 1, sizeof(qint64)});
    fields[0] = FieldFor(form, scale);
    const TMetadata output = MessageOf(fields);
    TClientStatus status;
    std::vector<unsigned char> message(output->getMessageLength(&status));
    attachment.Handle()->execute(&status, transaction.Handle(), 0, statement.toUtf8().constData(),
                                 attachment.Dialect(), nullptr, nullptr, output.get(),
                                 message.data());
    // ColumnValue reads field 0 and IntegersOf the fields after it. A Decimal form arrives as
    // VARYING text and is marked Decimal below unless it was NULL.
    TValueWithIntegers row{ColumnValue(output.get(), message.data()),
                           IntegersOf(output.get(), message.data(), 1, integers)};
    // The text is the server's writing of a number, not a text of the table.
    if (form == TWantedForm::Decimal && row.Value.Kind == TColumnValue::TKind::Text)
        row.Value.Kind = TColumnValue::TKind::Decimal;
    return row;
}

TColumnValue SelectValueAs(const TAttachment &attachment, const TTransaction &transaction,
                           const QString &statement, TWantedForm form, int scale)
{
    // With integers 0 the message holds the wanted field alone.
    return SelectValueWithIntegers(attachment, transaction, statement, form, scale, 0).Value;
}

QList<std::optional<qint64>> SelectIntegers(const TAttachment &attachment,
                                            const TTransaction &transaction,
                                            const QString &statement, int columns)
{
    // Every column is asked for as a nullable BIGINT at scale 0, so the server converts each to a
    // whole number.
    const TMetadata output = MessageOf(std::vector<TField>(static_cast<std::size_t>(columns),
                                                           TField{SQL_INT64 + 1, sizeof(qint64)}));
    TClientStatus status;
    std::vector<unsigned char> message(output->getMessageLength(&status));
    attachment.Handle()->execute(&status, transaction.Handle(), 0, statement.toUtf8().constData(),
                                 attachment.Dialect(), nullptr, nullptr, output.get(),
                                 message.data());
    return IntegersOf(output.get(), message.data(), 0, columns);
}

// Reads the first column of each row as UTF8 VARYING of at most 1024 bytes, fetching until
// fetchNext stops returning RESULT_OK.
QStringList SelectTexts(const TAttachment &attachment, const TTransaction &transaction,
                        const QString &statement)
{
    constexpr unsigned length = 1024;
    const TMetadata output = MessageOf({TField{SQL_VARYING + 1, length, 0, CharSetUtf8}});
    TClientStatus status;
    Firebird::IResultSet *rows = attachment.Handle()->openCursor(
        &status, transaction.Handle(), 0, statement.toUtf8().constData(), attachment.Dialect(),
        nullptr, nullptr, output.get(), nullptr, 0);
    std::vector<unsigned char> message(output->getMessageLength(&status));
    QStringList texts;
    try {
        while (rows->fetchNext(&status, message.data()) == Firebird::IStatus::RESULT_OK)
            texts << ColumnValue(output.get(), message.data()).Text;
        // Releases the cursor as well, once it has closed.
        rows->close(&status);
    } catch (const TError &) {
        // On a TError the cursor is released without being closed, and the error passes on to the
        // caller.
        rows->release();
        throw;
    }
    return texts;
}

// Text fields come first, then integerColumns BIGINT fields, so textLengths {31, 63} with two
// integers describes VARYING fields of 124 and 252 bytes followed by two BIGINTs.
QList<TRow> SelectRows(const TAttachment &attachment, const TTransaction &transaction,
                       const QString &statement, const QList<unsigned> &textLengths,
                       int integerColumns)
{
    // A character of UTF-8 takes up to four bytes, and the length the metadata takes is in bytes.
    constexpr unsigned utf8Bytes = 4;
    std::vector<TField> fields;
    std::transform(textLengths.cbegin(), textLengths.cend(), std::back_inserter(fields),
                   [](unsigned length) {
                       return TField{SQL_VARYING + 1, length * utf8Bytes, 0, CharSetUtf8};
                   });
    fields.insert(fields.end(), static_cast<std::size_t>(integerColumns),
                  TField{SQL_INT64 + 1, sizeof(qint64)});
    const TMetadata output = MessageOf(fields);
    TClientStatus status;
    Firebird::IResultSet *cursor = attachment.Handle()->openCursor(
        &status, transaction.Handle(), 0, statement.toUtf8().constData(), attachment.Dialect(),
        nullptr, nullptr, output.get(), nullptr, 0);
    std::vector<unsigned char> message(output->getMessageLength(&status));
    QList<TRow> rows;
    try {
        while (cursor->fetchNext(&status, message.data()) == Firebird::IStatus::RESULT_OK) {
            TRow row;
            // Indexes below textLengths.size() are texts and the rest integers. A NULL text
            // becomes an empty QString and a NULL integer an empty optional.
            for (unsigned index = 0; index < fields.size(); ++index) {
                const bool null =
                    Read<short>(message.data() + output->getNullOffset(&status, index)) != 0;
                const unsigned char *data = message.data() + output->getOffset(&status, index);
                if (index < textLengths.size())
                    row.Texts << (null ? QString()
                                       : QString::fromUtf8(reinterpret_cast<const char *>(data) + 2,
                                                           Read<quint16>(data)));
                else if (null)
                    row.Integers << std::nullopt;
                else
                    row.Integers << Read<qint64>(data);
            }
            rows << row;
        }
        cursor->close(&status);
    } catch (const TError &) {
        // As in SelectTexts, the cursor is only released when a call has raised.
        cursor->release();
        throw;
    }
    return rows;
}
