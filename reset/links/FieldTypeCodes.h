/*
 * Names the codes that the catalogue keeps in RDB$FIELDS.RDB$FIELD_TYPE. The key column readers
 * use them to choose, by name rather than by number, how a column's values are read and bounded.
 */
#pragma once

// The codes of RDB$FIELDS.RDB$FIELD_TYPE.
namespace FieldTypeCode
{

constexpr int SmallInt = 7;
constexpr int Integer = 8;
constexpr int Float = 10;
constexpr int DFloat = 11;
constexpr int Date = 12;
constexpr int Time = 13;
constexpr int Char = 14;
constexpr int BigInt = 16;
constexpr int Boolean = 23;
constexpr int DecFloat16 = 24;
constexpr int DecFloat34 = 25;
constexpr int Int128 = 26;
constexpr int Double = 27;
constexpr int TimeWithZone = 28;
constexpr int TimestampWithZone = 29;
constexpr int Timestamp = 35;
constexpr int VarChar = 37;
constexpr int CString = 40;
constexpr int Blob = 261;

} // namespace FieldTypeCode
