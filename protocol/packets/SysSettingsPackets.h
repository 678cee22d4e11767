#pragma once

#include "core/CWQClientInfo.h"
#include "protocol/CWQPtclBase.h"
#include "records/CKLModelUpdatePackageInfo.h"

// Command ids of the update check and the feedback form.
enum SysSettingsCommand : quint32 {
    PTCL_QUERY_UPDATE_PACKAGE = 7102,
    PTCL_SUBMIT_FEEDBACK = 7103,
};

// Asks whether a newer client is available for this installation.
class CKLPtclQueryUpdatePackage : public CWQPtclBase {
public:
    CKLPtclQueryUpdatePackage();
    CKLPtclQueryUpdatePackage(const CKLPtclQueryUpdatePackage&) = delete;
    CKLPtclQueryUpdatePackage& operator=(const CKLPtclQueryUpdatePackage&) = delete;
    ~CKLPtclQueryUpdatePackage() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString loginName;
    int needUpdate = 0;
    CKLModelUpdatePackageInfo* updatePackageInfo = nullptr; // owned; null unless the reply carried one
};

// Sends the user's feedback with a description of this installation.
class CKLPtclSubmitFeedback : public CWQPtclBase {
public:
    CKLPtclSubmitFeedback();
    QVariantMap buildRequest() override;

    CWQClientInfo clientInfo;
    QString userUniId;
    QString loginName;
    QString content;
};
