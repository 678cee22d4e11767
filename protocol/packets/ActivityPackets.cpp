/*
 * Builds the requests for joining, ending, reading and listing activities, and keeps what the
 * replies bring. The three packets for a single activity share two helpers, one to add the
 * activity id to the base map and one to read the returned activity into a record the packet owns.
 * The listing packet keeps its result as plain maps in a QVariant instead. In each parseResponse
 * the base class must read the reply first, since the later steps depend on stateCode.
 */
#include "protocol/packets/ActivityPackets.h"

#include "protocol/packets/PacketFields.h"

#include <QMetaType>

using namespace PacketFields;

namespace {

const QString kActivityId = QStringLiteral("activityId");

// The request of the activity packets: the base keys and the activity.
QVariantMap activityRequest(QVariantMap map, quint64 activityId)
{
    map.insert(kActivityId, activityId);
    return map;
}

// The activity of a successful reply, read into the record held or a new one. Only an object is
// an activity: a reply without one leaves the record as it was.
void readActivity(const CWQPtclBase& packet, const QVariantMap& reply, CKLModelActivityInfo*& activity)
{
    const QVariant value = reply.value(QStringLiteral("activity"));
    if (packet.stateCode != 0 || value.type() != QVariant::Map)
        return;
    if (!activity)
        activity = new CKLModelActivityInfo;
    activity->fromMap(value.toMap());
}

} // namespace

CKLPtclJoinActivity::CKLPtclJoinActivity()
{
    header.ptclType = PTCL_JOIN_ACTIVITY;
}

// Frees the record with the packet. Code that needs the activity for longer must copy it, or take
// the pointer and set the field to null.
CKLPtclJoinActivity::~CKLPtclJoinActivity()
{
    delete activity;
}

void CKLPtclJoinActivity::registerOptionIdsType()
{
    // Qt has to know the type by name to copy such a list into a queued call; without this the
    // call is not delivered.
    qRegisterMetaType<QList<quint64>>();
}

QVariantMap CKLPtclJoinActivity::buildRequest()
{
    QVariantMap map = activityRequest(CWQPtclBase::buildRequest(), activityId);
    // With no option chosen the key is left out altogether, rather than sent as an empty list.
    if (!optionIds.isEmpty())
        map.insert(QStringLiteral("optionIds"), fromIds(optionIds));
    return map;
}

void CKLPtclJoinActivity::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    readActivity(*this, reply, activity);
}

CKLPtclEndActivity::CKLPtclEndActivity()
{
    header.ptclType = PTCL_END_ACTIVITY;
}

CKLPtclEndActivity::~CKLPtclEndActivity()
{
    delete activity;
}

QVariantMap CKLPtclEndActivity::buildRequest()
{
    return activityRequest(CWQPtclBase::buildRequest(), activityId);
}

void CKLPtclEndActivity::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    readActivity(*this, reply, activity);
}

CKLPtclQueryActivity::CKLPtclQueryActivity()
{
    header.ptclType = PTCL_QUERY_ACTIVITY;
}

CKLPtclQueryActivity::~CKLPtclQueryActivity()
{
    delete activity;
}

QVariantMap CKLPtclQueryActivity::buildRequest()
{
    return activityRequest(CWQPtclBase::buildRequest(), activityId);
}

void CKLPtclQueryActivity::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    readActivity(*this, reply, activity);
}

CKLPtclActivityQueryNew::CKLPtclActivityQueryNew()
{
    header.ptclType = PTCL_ACTIVITY_QUERY_NEW;
}

// Zero means "not set" for three of the fields, and their keys are then omitted, while
// lastSynchTime goes out even as 0. With qunId 7, category 0 and count 20, the added keys are
// lastSynchTime, qunId and count.
QVariantMap CKLPtclActivityQueryNew::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("lastSynchTime"), lastSynchTime);
    if (qunId != 0)
        map.insert(QStringLiteral("qunId"), qunId);
    if (category != 0)
        map.insert(QStringLiteral("category"), category);
    if (count != 0)
        map.insert(QStringLiteral("count"), count);
    return map;
}

void CKLPtclActivityQueryNew::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    QVariantList maps;
    for (const QVariantMap& item : objectsOf(reply.value(QStringLiteral("activitys"))))
        maps.append(item);
    // Assigned even when no item was found, so success leaves a valid variant with an empty list,
    // distinct from the invalid one before it.
    activitys = maps;
}
