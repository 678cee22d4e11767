#pragma once

#include "protocol/packets/PacketFields.h"

// Reply lists whose every element stands for one record: an element that is not an object
// still takes its place in the list, as a record read from an empty map.
namespace ReplyLists {

template <class Record> void appendEach(CWQOwnedRecordList<Record>& list, const QVariant& value)
{
    for (const QVariant& element : PacketFields::toList(value)) {
        auto* record = new Record;
        record->fromMap(PacketFields::toMap(element));
        list.append(record);
    }
}

template <class Record> void appendEach(QList<Record>& list, const QVariant& value)
{
    for (const QVariant& element : PacketFields::toList(value)) {
        Record record;
        record.fromMap(PacketFields::toMap(element));
        list.append(record);
    }
}

} // namespace ReplyLists
