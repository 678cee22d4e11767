#pragma once

#include "chat/MsgShowItem.h"
#include "chat/MsgShowWidget.h"
#include "chat/MsgViewServices.h"

#include "core/CWQResUIThread.h"
#include "core/CWQSettingsGlobal.h"

#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "support/VkTest.h"

#include <QAtomicInt>
#include <QDir>
#include <QJsonDocument>
#include <QMediaPlayer>
#include <QStringList>
#include <QVariant>
#include <QWebFrame>
#include <QWebView>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace ChatTest {

// The settings with their data folders, as start-up loads them.
inline void loadSettings()
{
    CWQSettingsGlobal::instance()->load();
    CWQModelUserMessage::installTextConverters();
}

// Loads the view's index page and waits until it has loaded.
inline bool waitForIndex(WebkitWidget& view)
{
    view.loadIndex();
    return view.indexLoaded() || VkTest::waitUntil([&view] { return view.indexLoaded(); });
}

// A view of the given mode with its index page loaded, shown at a fixed size.
inline std::unique_ptr<MsgShowWidget> loadedView(int mode = 0, QSize size = QSize(640, 480))
{
    auto view = std::make_unique<MsgShowWidget>(nullptr, mode);
    view->resize(size);
    view->show();
    waitForIndex(*view);
    return view;
}

inline QVariant js(const WebkitWidget& view, const QString& script)
{
    return view.mainFrame()->evaluateJavaScript(script);
}

inline QString text(const WebkitWidget& view, const QString& selector)
{
    return js(view,
        QStringLiteral("(function(){var e=document.querySelector('%1');return e?e.textContent:null;})()")
            .arg(selector))
        .toString();
}

inline int count(const WebkitWidget& view, const QString& selector)
{
    return js(view, QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt();
}

// One notch of the wheel over the message view, towards its top or its bottom.
inline void wheelNotch(const WebkitWidget& view, bool up)
{
    QWheelEvent event(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.view(), &event);
}

inline QString attr(const WebkitWidget& view, const QString& selector, const QString& name)
{
    return js(view,
        QStringLiteral(
            "(function(){var e=document.querySelector('%1');return e?e.getAttribute('%2'):null;})()")
            .arg(selector, name))
        .toString();
}

inline std::unique_ptr<CWQModelUserMessage> message(
    qint64 id, int direction, int contentType, const QString& text)
{
    auto msg = std::make_unique<CWQModelUserMessage>();
    msg->id = id;
    msg->direction = direction;
    msg->contentType = contentType;
    msg->message = text;
    msg->sender = QStringLiteral("alice@vokara.test");
    msg->dialogId = QStringLiteral("Qun-1");
    msg->sendTime = 1700000000000;
    msg->sendingState = 0;
    return msg;
}

inline CWQModelChatItem chat(int dialogType)
{
    CWQModelChatItem item;
    item.dialogType = static_cast<qint8>(dialogType);
    return item;
}

// Records what the views ask of the layers above them.
class FakeServices : public MsgViewServices {
public:
    struct Opened {
        int flag;
        QString url;
    };
    QList<Opened> opened;
    QStringList activities;
    QStringList messageBoxes;
    QStringList viewerCalls;
    QStringList cards;
    QStringList microCardQueries;
    QStringList downloads;
    QSet<QString> existing;

    // One player of the test's own, as the controller keeps one for the program.
    QMediaPlayer* mediaPlayer() override
    {
        static QMediaPlayer* player = new QMediaPlayer();
        return player;
    }
    void openWebPage(quint64, int flag, const QString& url) override { opened.append({ flag, url }); }
    void openActivityPage(quint64, const QString& domain, int category, quint64 refId) override
    {
        activities << QStringLiteral("%1|%2|%3").arg(domain).arg(category).arg(refId);
    }
    void showMessageBox(const QString& text) override { messageBoxes << text; }
    void showPictureViewer(const QString& resId, const QStringList& ids) override
    {
        viewerCalls << resId + QLatin1Char('|') + ids.join(QLatin1Char(','));
    }
    void showContactCard(const CWQModelMicroCard& card) override;
    void queryHtmlMicroCard(quint64, const QString& url, quint64 msgId, const QString&, int) override
    {
        microCardQueries << QStringLiteral("%1|%2").arg(url).arg(msgId);
    }
    bool resFileExists(quint64, const QString& resId, bool) override { return existing.contains(resId); }
    // Clips decoded, asked on a worker thread.
    QAtomicInt decodes;
    QVariantMap decryptResFile(quint64, const QString& resId) override
    {
        decodes.ref();
        return { { QStringLiteral("wavFile"), QStringLiteral("/tmp/") + resId + QStringLiteral(".wav") },
            { QStringLiteral("duration"), QStringLiteral("7''") } };
    }
    QVariantMap measureVoiceClip(quint64, const QString&) override
    {
        return { { QStringLiteral("duration"), QStringLiteral("7''") } };
    }
    void getResource(quint64, const QString& resId, const QString&, bool, const QVariantMap&,
        const QVariantMap&, bool) override
    {
        downloads << resId;
    }
};

// Settings loaded and fake services installed for the life of a test object.
class InstalledServices : public FakeServices {
public:
    InstalledServices()
    {
        loadSettings();
        MsgViewServices::install(this);
    }
    // The picture loader the views start stops before the application object goes.
    ~InstalledServices() override
    {
        MsgViewServices::install(nullptr);
        if (CWQResUIThread* loader = CWQResUIThread::instance()) {
            loader->clearData();
            loader->stop();
            loader->wait();
        }
    }
};

// Where a test writes its screenshots.
inline QString outputFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

} // namespace ChatTest
