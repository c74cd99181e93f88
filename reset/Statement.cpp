/*
 * Runs SQL on a Firebird attachment. SelectValue prepares a one-row query through
 * TPreparedStatement, sizes a message buffer from the output metadata, executes into it and
 * decodes the first column with ColumnValue. ExecuteStatement sends a statement that yields no
 * rows directly. Each call makes its own TClientStatus, through which the client's failures
 * surface as TError.
 */
#include "Statement.h"

#include "Attachment.h"
#include "ClientStatus.h"
#include "Transaction.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Releases the metadata reference when its owning pointer ends, including when execute throws.
struct TReleaser {
    void operator()(Firebird::IMessageMetadata *metadata) const { metadata->release(); }
};

// Copies the bytes, so a value can be read at any offset of the message without assuming
// alignment.
template <typename TInteger> TInteger Read(const unsigned char *data)
{
    TInteger value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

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

TColumnValue ColumnValue(Firebird::IMessageMetadata *metadata, const unsigned char *message)
{
    TClientStatus status;
    // The null indicator is a short; a nonzero value means NULL and yields a default value of Kind
    // Null.
    if (Read<short>(message + metadata->getNullOffset(&status, 0)) != 0)
        return {};
    const unsigned char *data = message + metadata->getOffset(&status, 0);
    // Clearing the low bit drops the nullable flag, so a nullable column's type code matches the
    // plain cases below.
    const unsigned type = metadata->getType(&status, 0) & ~1U;
    TColumnValue value;
    value.Kind = TColumnValue::TKind::Integer;
    // Firebird's scale is negative: NUMERIC(9,2) holding 12345 has scale -2, so Scale becomes 2
    // and the value reads as 123.45.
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
        value.Text = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                       metadata->getLength(&status, 0));
        // Strips the blank padding; a value made only of blanks becomes empty.
        while (value.Text.endsWith(QLatin1Char(' ')))
            value.Text.chop(1);
        return value;
    case SQL_VARYING:
        value.Kind = TColumnValue::TKind::Text;
        // The first two bytes hold the text's length in bytes, and the text follows them.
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
class TPreparedStatement
{
public:
    // Prefetching the metadata with the prepare spares SelectValue a round trip when it asks for
    // the output metadata.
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
        try {
            TClientStatus status;
            // If free fails, release drops only the local reference, so the failure does not
            // escape the destructor.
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
    // Declared before output, so the metadata is released before the statement is freed.
    const TPreparedStatement prepared(attachment, transaction, statement);
    TClientStatus status;
    const std::unique_ptr<Firebird::IMessageMetadata, TReleaser> output(
        prepared->getOutputMetadata(&status));
    // Holds every output column and its null indicator at the offsets the metadata gives.
    std::vector<unsigned char> message(output->getMessageLength(&status));
    // A query that yields one row comes back with its execute, in a single
    // call to the server.
    prepared->execute(&status, transaction.Handle(), nullptr, nullptr, output.get(),
                      message.data());
    return ColumnValue(output.get(), message.data());
}

void ExecuteStatement(const TAttachment &attachment, const TTransaction &transaction,
                      const QString &statement)
{
    TClientStatus status;
    // There is no prepare and no metadata: the text runs once, and it must yield no rows.
    attachment.Handle()->execute(&status, transaction.Handle(), 0, statement.toUtf8().constData(),
                                 attachment.Dialect(), nullptr, nullptr, nullptr, nullptr);
}
