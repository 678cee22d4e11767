#pragma once

#include "core/CWQSeam.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class CWQModuleReqActivity;
class CWQModuleReqAudio;
class CWQModuleReqConvGroup;
class CWQModuleReqOrg;
class CWQModuleReqUserMessage;
class CWQModelMicroCard;
class QObject;
class QWidget;

// What the group windows ask of the registry, the modules and the controller. The
// defaults reach the registered modules and show real message boxes; tests install their
// own to answer the boxes as a user would. The groups subsystem installs the defaults at
// start-up.
class CWQGroupServices : public CWQSeam<CWQGroupServices> {
public:
    virtual ~CWQGroupServices() = default;

    virtual quint64 currentPlatId();
    virtual QString currentUserUniId();
    virtual QString currentRecordDomain();
    virtual quint64 currentOrgId();
    virtual bool isQuitting();

    // The modules; null before the registry exists (every caller checks).
    CWQModuleReqConvGroup* convGroup();
    CWQModuleReqAudio* audio();
    CWQModuleReqOrg* org();
    CWQModuleReqUserMessage* userMessage();
    CWQModuleReqActivity* activity();

    // A box blocking the application, shown and returned from at once. With Cancel it asks:
    // OK runs `confirmed`, Cancel or closing runs `cancelled`; without, it tells, and
    // `confirmed` runs however it is closed. An answer runs only while `context` lives, and
    // the box goes with it.
    virtual void messageBox(const QString& title, const QString& text, bool withCancel,
        const QObject* context, std::function<void()> confirmed = {}, std::function<void()> cancelled = {},
        const QString& okText = QString());
    // Opens an activity's page of the service's web site in the browser.
    virtual void openActivityPage(quint64 uPlatId, const QString& recordDomain, int kind, qint64 id);
    // A person's mini card inside the parent (a pop-up menu), which owns it.
    virtual QWidget* createMicroCard(QWidget* parent, const CWQModelMicroCard& card);
    // The head-picture crop dialog, which emits photoEditted(QString path); null when this
    // program has none.
    virtual QWidget* createPhotoEditDialog();
    // The picture viewer, shown on the current one of those pictures.
    virtual QWidget* createPictureViewer(const QStringList& resIds, const QString& current);
    // The conversation list reads that conversation and opens it.
    virtual void requestChatItem(const QString& dialogId);
    // Resource module: prepares and queues an upload; false when the file cannot be read.
    virtual bool postResource(quint64 uPlatId, const QString& path, QString* resId);
    // Queues the stored upload again; false when nothing was queued.
    virtual bool retryPostResource(quint64 uPlatId, const QString& resId);
    // The controller's top-level window: the main window, else the sign-in window.
    virtual QWidget* topWindow();
};
