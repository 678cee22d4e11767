#pragma once

#include <QList>

#include <memory>

// A list of child records that owns them: a copy holds copies of the children, never the same
// objects, and destruction deletes them. Null entries are not copied. Only operations that
// keep ownership whole are offered: a removal deletes its record, a take hands it over
// as a unique pointer, and the slots cannot be overwritten or aliased from a plain QList.
template <class T> class CWQOwnedRecordList : private QList<T*> {
    using Base = QList<T*>;

public:
    using const_iterator = typename Base::const_iterator;
    using value_type = T*;

    CWQOwnedRecordList() = default;
    CWQOwnedRecordList(const CWQOwnedRecordList& other)
        : Base()
    {
        appendCopiesOf(other);
    }
    CWQOwnedRecordList(CWQOwnedRecordList&& other) noexcept { Base::swap(other); }
    CWQOwnedRecordList& operator=(const CWQOwnedRecordList& other)
    {
        if (this != &other) {
            CWQOwnedRecordList copies(other);
            swap(copies);
        }
        return *this;
    }
    CWQOwnedRecordList& operator=(CWQOwnedRecordList&& other) noexcept
    {
        swap(other);
        return *this;
    }
    ~CWQOwnedRecordList() { clearRecords(); }

    using Base::at;
    using Base::contains;
    using Base::count;
    using Base::indexOf;
    using Base::isEmpty;
    using Base::reserve;
    using Base::size;
    using Base::value;

    T* operator[](int i) const { return Base::at(i); }
    T* first() const { return Base::first(); }
    T* last() const { return Base::last(); }
    const_iterator begin() const { return Base::cbegin(); }
    const_iterator end() const { return Base::cend(); }
    const_iterator cbegin() const { return Base::cbegin(); }
    const_iterator cend() const { return Base::cend(); }
    const_iterator constBegin() const { return Base::cbegin(); }
    const_iterator constEnd() const { return Base::cend(); }
    // The records, for reading through code that takes a plain list.
    const QList<T*>& records() const { return *this; }

    // The list owns the record from now on.
    void append(T* record) { Base::append(record); }
    void append(const QList<T*>& records) { Base::append(records); }
    void prepend(T* record) { Base::prepend(record); }
    void insert(int i, T* record) { Base::insert(i, record); }
    CWQOwnedRecordList& operator<<(T* record)
    {
        Base::append(record);
        return *this;
    }
    // Deletes the record at i.
    void removeAt(int i) { delete Base::takeAt(i); }
    // Hands the record at i to the caller.
    std::unique_ptr<T> takeAt(int i) { return std::unique_ptr<T>(Base::takeAt(i)); }
    void swap(CWQOwnedRecordList& other) noexcept { Base::swap(other); }
    // Deletes every record and empties the list.
    void clearRecords()
    {
        qDeleteAll(*this);
        Base::clear();
    }
    void clear() { clearRecords(); }

private:
    void appendCopiesOf(const CWQOwnedRecordList& other)
    {
        Base::reserve(other.size());
        for (const T* record : other)
            if (record)
                Base::append(new T(*record));
    }
};
