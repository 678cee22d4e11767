#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Compact JSON of request and reply bodies. Qt 5.15 writes every 64-bit integer as a
// double, which corrupts ids above 2^53; this writer keeps integers exact and otherwise
// writes the bytes Qt's compact writer would: doubles in their shortest round-trip form,
// strings with Qt's escapes, object keys in map order.
namespace CWQJsonWriter {

QByteArray toJson(const QVariantMap& map);
QByteArray toJson(const QVariantList& list);
// A map or a list (a string list included) as compact JSON text; any other value gives "".
QString compactText(const QVariant& value);

// Appends one value. Types without a JSON form of their own (dates, URLs...) take the
// form QJsonValue::fromVariant gives them.
void appendValue(QByteArray& out, const QVariant& value);
void appendObject(QByteArray& out, const QVariantMap& map);
void appendArray(QByteArray& out, const QVariantList& list);
// A quoted string with Qt's escapes; lone surrogates become \uXXXX.
void appendString(QByteArray& out, const QString& text);
// Shortest round-trip form; integral values below 2^64 without exponent; NaN and
// infinities as null.
void appendDouble(QByteArray& out, double value);

} // namespace CWQJsonWriter
