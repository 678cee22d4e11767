#pragma once

#include "core/CWQJsonReader.h"
#include "records/CWQOwnedRecordList.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// Status of a request that its module sent without a value the server needs (no record,
// no operation); the connection reports it instead of sending the packet.
enum PacketFieldStatus : int {
    PTCL_REQUEST_INCOMPLETE = -230,
};

// Typed reads of reply keys: a key that is missing or of another JSON type reads as 0 or
// empty, so a malformed body can never be taken for a value (a text "12" is no number).
namespace PacketFields {

bool isNumber(const QVariant& value);
int toInt(const QVariant& value);
qint64 toLongLong(const QVariant& value);
quint64 toULongLong(const QVariant& value);
// Texts, and numbers written as text; an object or a list reads as empty.
QString toString(const QVariant& value);
QVariantList toList(const QVariant& value);
QVariantMap toMap(const QVariant& value);
QStringList toStringList(const QVariant& value);

// A body's numbers past the signed 64-bit range (doubles from 2^63 on) clamped to it, in nested
// maps and lists too: converting such a double to an integer is undefined, and no field holds
// more. False when the body held none (it is left untouched).
bool boundNumbers(QVariantMap& body);

// A list of 64-bit numbers as the server takes it.
QVariantList fromIds(const QList<quint64>& ids);

// What an element of a reply list that is not an object stands for.
enum class Elements {
    ObjectsOnly, // nothing: it names no record and is skipped
    Each, // a record of its own, read from an empty map, so every element keeps its place
};

// The maps of the records a reply list stands for, in order.
QList<QVariantMap> recordMaps(const QVariant& value, Elements elements);

// The objects of a reply list, in order; elements of another type are skipped.
inline QList<QVariantMap> objectsOf(const QVariant& value)
{
    return recordMaps(value, Elements::ObjectsOnly);
}

// Appends a new record per map, in order.
template <class Record> void appendRecords(CWQOwnedRecordList<Record>& list, const QList<QVariantMap>& maps)
{
    for (const QVariantMap& item : maps) {
        auto* record = new Record;
        record->fromMap(item);
        list.append(record);
    }
}

// Appends a new record per record map of a reply list, in order.
template <class Record>
void appendRecords(
    CWQOwnedRecordList<Record>& list, const QVariant& value, Elements elements = Elements::ObjectsOnly)
{
    appendRecords(list, recordMaps(value, elements));
}

// The same for a list of records held by value.
template <class Record>
void appendValues(QList<Record>& list, const QVariant& value, Elements elements = Elements::ObjectsOnly)
{
    for (const QVariantMap& item : recordMaps(value, elements)) {
        Record record;
        record.fromMap(item);
        list.append(record);
    }
}

// Replaces the whole list by the reply's records, but only when the reply lists at least one:
// an empty or missing list keeps what the packet held.
template <class Record>
void replaceRecordsIfAny(
    CWQOwnedRecordList<Record>& list, const QVariant& value, Elements elements = Elements::ObjectsOnly)
{
    const QList<QVariantMap> maps = recordMaps(value, elements);
    if (maps.isEmpty())
        return;
    list.clearRecords();
    appendRecords(list, maps);
}

// Deletes the record held before and stores a new one read from the object (defaults when the
// object is missing).
template <class Record> void replaceRecord(Record*& slot, const QVariant& value)
{
    delete slot;
    slot = nullptr;
    auto* record = new Record;
    record->fromMap(toMap(value));
    slot = record;
}

// Stores a new record read from the object, but only when the object has a key: an empty or
// missing object means the server found nothing, and the slot keeps what it held (null at first).
template <class Record> void takeRecordIfAny(Record*& slot, const QVariant& value)
{
    const QVariantMap object = toMap(value);
    if (object.isEmpty())
        return;
    delete slot;
    slot = new Record;
    slot->fromMap(object);
}

template <class Record> void appendMap(QVariantList& out, const Record& record)
{
    out.append(record.toMap());
}

template <class Record> void appendMap(QVariantList& out, Record* record)
{
    if (record)
        out.append(record->toMap());
}

// The maps of a list of records, held by value or by pointer, in order.
template <class List> QVariantList toMaps(const List& records)
{
    QVariantList out;
    out.reserve(records.size());
    for (const auto& record : records)
        appendMap(out, record);
    return out;
}

// Reads a reply's long record lists straight into a packet's lists while the body is parsed,
// an element at a time, so a list is never held whole as maps besides its records. Each element
// becomes a record of its own (one that is no object: a record of defaults), its numbers bounded
// as boundNumbers does for a whole body. The lists must outlive the sink.
class ReplyLists : public CWQJsonReader::ElementSink {
public:
    ReplyLists() = default;
    ReplyLists(const ReplyLists&) = delete;
    ReplyLists& operator=(const ReplyLists&) = delete;

    template <class Record> void add(const QString& key, CWQOwnedRecordList<Record>& list)
    {
        m_lists.insert(key,
            { [&list](QVariantMap&& element) {
                 auto* record = new Record;
                 record->fromMap(element);
                 list.append(record);
             },
                [&list] { list.clearRecords(); } });
    }
    bool streams(const QString& key) const override { return m_lists.contains(key); }
    void take(const QString& key, QVariant&& element) override;
    // Deletes every record taken: the body did not parse, or the reply reports a failure.
    void clear();

private:
    struct List {
        std::function<void(QVariantMap&&)> take;
        std::function<void()> clear;
    };
    QHash<QString, List> m_lists;
};

} // namespace PacketFields
