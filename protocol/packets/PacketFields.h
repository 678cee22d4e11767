#pragma once

#include "records/CWQOwnedRecordList.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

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

// A list of 64-bit numbers as the server takes it.
QVariantList fromIds(const QList<quint64>& ids);

// The objects of a reply list, in order; elements of another type are no records and are skipped.
QList<QVariantMap> objectsOf(const QVariant& value);

// Appends a new record per object of a reply list, in order.
template <class Record> void appendRecords(CWQOwnedRecordList<Record>& list, const QVariant& value)
{
    for (const QVariantMap& item : objectsOf(value)) {
        auto* record = new Record;
        record->fromMap(item);
        list.append(record);
    }
}

// The same for a list of records held by value.
template <class Record> void appendValues(QList<Record>& list, const QVariant& value)
{
    for (const QVariantMap& item : objectsOf(value)) {
        Record record;
        record.fromMap(item);
        list.append(record);
    }
}

// Replaces the whole list by the reply's records, but only when the reply lists at least one:
// an empty or missing list keeps what the packet held.
template <class Record> void replaceRecordsIfAny(CWQOwnedRecordList<Record>& list, const QVariant& value)
{
    if (objectsOf(value).isEmpty())
        return;
    list.clearRecords();
    appendRecords(list, value);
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

// The maps of a list of records, in order.
template <class List> QVariantList toMaps(const List& records)
{
    QVariantList out;
    for (const auto* record : records)
        if (record)
            out.append(record->toMap());
    return out;
}

} // namespace PacketFields
