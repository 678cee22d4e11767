#pragma once

#include "chat/MsgViewServices.h"

// The message views' services over the resource and user-message modules, the controller's
// player and the windows the shell hooks lead to; installed by the chat subsystem.
class MsgViewModuleServices : public MsgViewServices {
public:
    QMediaPlayer* mediaPlayer() override;
    bool resFileExists(quint64 uPlatId, const QString& resId, bool checkSize) override;
    QVariantMap decryptResFile(quint64 uPlatId, const QString& resId) override;
    QVariantMap measureVoiceClip(quint64 uPlatId, const QString& resId) override;
    void queryHtmlMicroCard(
        quint64 uPlatId, const QString& url, quint64 msgId, const QString& dialogId, int type) override;
    void showPictureViewer(const QString& resId, const QStringList& resIds) override;
    void showContactCard(const CWQModelMicroCard& card) override;
    void showMessageBox(const QString& text) override;
};
