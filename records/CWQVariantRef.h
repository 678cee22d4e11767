#pragma once

#include <QAtomicInt>
#include <QMetaType>

// Reference-count mixin for records shared through CWQVariantRef; born holding one reference.
// A copied record is a new object and starts with its own single reference.
class CWQModelRef {
public:
    CWQModelRef() = default;
    CWQModelRef(const CWQModelRef&) { }
    CWQModelRef& operator=(const CWQModelRef&) { return *this; }
    virtual ~CWQModelRef() = default;

    int refCountValue() const { return refCount.loadAcquire(); }

private:
    friend class CWQVariantRef;
    QAtomicInt refCount { 1 };
};

// Value handle on a reference-counted record; it can sit in a QVariant and cross threads.
// The last handle released deletes the whole record.
class CWQVariantRef {
public:
    CWQVariantRef() = default;
    // Takes over the reference the record was born with.
    explicit CWQVariantRef(CWQModelRef* record)
        : m_record(record)
    {
    }
    CWQVariantRef(const CWQVariantRef& other);
    CWQVariantRef(CWQVariantRef&& other) noexcept;
    CWQVariantRef& operator=(CWQVariantRef other) noexcept;
    ~CWQVariantRef();

    CWQModelRef* get() const { return m_record; }
    bool isNull() const { return m_record == nullptr; }
    // The record as the class the holder knows it to be; null when it is not one.
    template <class T> T* as() const { return dynamic_cast<T*>(m_record); }

private:
    void release();

    CWQModelRef* m_record = nullptr;
};

Q_DECLARE_METATYPE(CWQVariantRef)
