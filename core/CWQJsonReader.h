#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Strict JSON (RFC 8259) straight to QVariant, for reply and request bodies. The values
// are those QJsonDocument::fromJson(...).toVariant() gives, except that integers are kept
// exact: above the qint64 range (up to quint64 max) they become qulonglong, not double.
namespace CWQJsonReader {

// Deeper nesting than this is refused rather than recursed into.
constexpr int kMaxDepth = 256;

// Takes the elements of chosen arrays of the top-level object one at a time, as they are
// parsed, so that a long list is never held whole; such an array's key is left out of the
// result. After a failed parse the sink may hold some elements of the broken document.
class ElementSink {
public:
    virtual ~ElementSink() = default;
    virtual bool streams(const QString& key) const = 0;
    virtual void take(const QString& key, QVariant&& element) = 0;
};

// Parses a whole document whose top level is an object. On failure returns false, leaves
// *out empty and, when given, sets *error to what is wrong and at which byte offset.
bool parseObject(
    const QByteArray& json, QVariantMap* out, QString* error = nullptr, ElementSink* sink = nullptr);

} // namespace CWQJsonReader
