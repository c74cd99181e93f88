#pragma once

#include "GeneratorLink.h"
#include "Statement.h"

// 10^exponent, for an exponent from 0 to 18: the unit of a number stored as
// an integer with that many digits after the point.
qint64 PowerOfTen(int exponent);

// The largest key of link's table as the generator's new value, exact:
// NULL (an empty table) is 0, and a whole number of an integer or scaled
// type is taken as it is. A fraction, a text, or a floating-point number too
// large to have been stored exactly has no generator value: that raises a
// TError, and the caller writes nothing.
qint64 GeneratorValueOf(const TColumnValue &maximum, const TGeneratorLink &link);
