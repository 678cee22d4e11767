#pragma once

#include <QList>

// A list of child records that owns them: a copy holds copies of the children, never the same
// objects, and destruction deletes them. Null entries are not copied.
template <class T> class CWQOwnedRecordList : public QList<T*> {
public:
    CWQOwnedRecordList() = default;
    CWQOwnedRecordList(const CWQOwnedRecordList& other)
        : QList<T*>()
    {
        appendCopiesOf(other);
    }
    CWQOwnedRecordList& operator=(const CWQOwnedRecordList& other)
    {
        if (this != &other) {
            CWQOwnedRecordList copies(other);
            clearRecords();
            this->swap(copies);
        }
        return *this;
    }
    ~CWQOwnedRecordList() { clearRecords(); }

    // Deletes every record and empties the list (QList::clear would leak them).
    void clearRecords()
    {
        qDeleteAll(*this);
        QList<T*>::clear();
    }

private:
    void appendCopiesOf(const CWQOwnedRecordList& other)
    {
        this->reserve(other.size());
        for (const T* record : other)
            if (record)
                this->append(new T(*record));
    }
};
