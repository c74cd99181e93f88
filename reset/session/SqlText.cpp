/*
 * Quoting puts the quote around the text and doubles each one within, so it's becomes 'it''s'.
 */
#include "SqlText.h"

namespace
{

QString Enclosed(const QString &text, QChar quote)
{
    return quote + QString(text).replace(quote, QString(2, quote)) + quote;
}

} // namespace

QString DelimitedIdentifier(const QString &name)
{
    return Enclosed(name, QLatin1Char('"'));
}

QString StringLiteral(const QString &text)
{
    return Enclosed(text, QLatin1Char('\''));
}
