#pragma once

#include <QString>

// A name as a statement of dialect 3 writes it to keep its exact letters: in
// double quotes, each double quote in it doubled. Firebird compares such a
// name exactly, as the catalogue holds it.
QString DelimitedIdentifier(const QString &name);

// A text as a statement's string literal: in single quotes, each single quote
// in it doubled.
QString StringLiteral(const QString &text);
