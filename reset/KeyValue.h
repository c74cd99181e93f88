#pragma once

#include <QVariant>

#include <optional>

// The largest key as a generator value: NULL (an empty table) is 0; whole
// numbers of any width are kept exact. Anything else (a fraction, a text)
// has no generator value, and the caller must not write one.
std::optional<qint64> GeneratorValueOf(const QVariant &maximum);
