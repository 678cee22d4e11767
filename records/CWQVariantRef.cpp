/*
 * Keeps a shared record's count in step with its handles: copying adds a reference, moving
 * transfers one, and release() drops one, deleting the record at zero.
 */
#include "records/CWQVariantRef.h"

#include <utility>

CWQVariantRef::CWQVariantRef(const CWQVariantRef& other)
    : m_record(other.m_record)
{
    if (m_record)
        m_record->refCount.ref();
}

CWQVariantRef::CWQVariantRef(CWQVariantRef&& other) noexcept
    : m_record(std::exchange(other.m_record, nullptr))
{
}

CWQVariantRef& CWQVariantRef::operator=(CWQVariantRef other) noexcept
{
    // The parameter already holds the new reference; its destructor drops the old one, even on
    // self-assignment.
    std::swap(m_record, other.m_record);
    return *this;
}

CWQVariantRef::~CWQVariantRef()
{
    release();
}

void CWQVariantRef::release()
{
    if (m_record && !m_record->refCount.deref())
        delete m_record;
    m_record = nullptr;
}
