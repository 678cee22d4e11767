/*
 * Builds the requests for the update check and the feedback form, and reads the reply to the
 * former. Each buildRequest adds its own fields to the map the base class makes; feedback replies
 * get only the base parsing.
 */
#include "protocol/packets/SysSettingsPackets.h"

#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {
const QString kClientInfo = QStringLiteral("clientInfo");
const QString kLoginName = QStringLiteral("loginName");
}

CKLPtclQueryUpdatePackage::CKLPtclQueryUpdatePackage()
{
    header.ptclType = PTCL_QUERY_UPDATE_PACKAGE;
}

CKLPtclQueryUpdatePackage::~CKLPtclQueryUpdatePackage()
{
    // Still null if no reply carried a package; deleting null does nothing.
    delete updatePackageInfo;
}

QVariantMap CKLPtclQueryUpdatePackage::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(kLoginName, loginName);
    map.insert(QStringLiteral("edition"), 0);
    return map;
}

void CKLPtclQueryUpdatePackage::parseResponse(const QVariantMap& reply)
{
    // Goes first, since the stateCode tested next is the base's. On a nonzero code, needUpdate and
    // the package keep their earlier values.
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    needUpdate = toInt(reply.value(QStringLiteral("needUpdate")));
    // Only an object is a package: anything else leaves none.
    const QVariant value = reply.value(QStringLiteral("updatePackageInfo"));
    if (value.type() != QVariant::Map)
        return;
    // Frees the package of an earlier reply, so parsing again into the same object does not leak
    // it.
    delete updatePackageInfo;
    updatePackageInfo = new CKLModelUpdatePackageInfo;
    updatePackageInfo->fromMap(value.toMap());
}

CKLPtclSubmitFeedback::CKLPtclSubmitFeedback()
{
    header.ptclType = PTCL_SUBMIT_FEEDBACK;
}

QVariantMap CKLPtclSubmitFeedback::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(kLoginName, loginName);
    map.insert(QStringLiteral("content"), content);
    map.insert(QStringLiteral("userUniId"), userUniId);
    return map;
}
