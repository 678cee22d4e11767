// The sign-in window, its pages and the main window against the local server, on an X
// server of the test's own (offscreen when Xvfb is missing): the QR road, the password road
// with its failures, the network settings page, a forced sign-out, the remembered password
// on the next start and the close confirmation. Screenshots go to the test's output folder.
#include "FakeSystemTray.h"
#include "XvfbServer.h"
#include "support/ClientEnd.h"
#include "support/DismissingPrompter.h"
#include "support/LocalProxy.h"
#include "support/LocalServerFixture.h"
#include "support/LocalTestClient.h"
#include "support/NotifySpy.h"
#include "support/SecretServiceSession.h"
#include "support/StoredSecret.h"
#include "support/VkTest.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQProxySecrets.h"
#include "core/CWQSettingsGlobal.h"
#include "documents/CWQQRCodeSubsystem.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "platform/SecretStore.h"
#include "platform/desktop/NativeWindow.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQPtclTimings.h"
#include "protocol/CWQTcpShortConnect.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/packets/ResourcePackets.h"
#include "records/CWQModelResourceInfo.h"
#include "records/CWQModelUserMessage.h"
#include "shell/CWQCheckCode.h"
#include "shell/CWQCloseConfirmDlg.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQLoginForms.h"
#include "shell/CWQLoginPassword.h"
#include "shell/CWQLoginQrCode.h"
#include "shell/CWQLoginSetting.h"
#include "shell/CWQMainTabForms.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellWidgetServices.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQButtonBase.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQButtonText.h"
#include "shell/widgets/CWQComboBox.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "store/CWQBaseDB.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

const QString kMobileA = QStringLiteral("13800138000");
const QString kPasswordA = QStringLiteral("demo1234");
const QString kOrgName = QStringLiteral("Vokara 本地公司 Local Co.");
constexpr quint32 kLoginCommand = 3106;
constexpr quint32 kGetQRCodeCommand = 1002101;

XvfbServer* g_xvfb = nullptr;

// A proxy that answers every CONNECT with success: enough for the connection test.
class ConnectProxy : public QTcpServer {
public:
    ConnectProxy()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (socket->readAll().contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost);
    }
};

// Whether the main window was on screen when the watched window was hidden.
class HideWatch : public QObject {
public:
    bool hidden = false;
    bool mainShownThen = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !hidden) {
            hidden = true;
            CWQMainTabWindow* window = CWQDeamonWidget::instance()->mainWindow();
            mainShownThen = window && window->isVisible();
        }
        return false;
    }
};

// Runs fn on the modal dialog of type T once it is up (the caller then starts the exec).
template <class T> void whenModal(std::function<void(T*)> fn)
{
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, fn] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            fn(dialog);
        }
    });
    poll->start();
}

QString outputFolder()
{
    const QString folder = QDir::currentPath() + QStringLiteral("/tst_signin_output");
    QDir().mkpath(folder);
    return folder;
}

// Writes the window's picture and checks its size and a few places of it.
QImage screenshot(QWidget* window, const QString& name)
{
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.save(outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

bool near(QColor a, QColor b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Whether some pixel of the rectangle is dark (text or a drawn code).
bool hasDarkPixel(const QImage& image, const QRect& rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110)
                return true;
    return false;
}

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServerFixture> m_fixture;
    QList<QPair<quint32, QVariantMap>> m_requests;

public:
    bool m_secrets = false;
    // The run whose keyring was never created and whose prompt to make one is dismissed.
    DismissingPrompter* m_prompter = nullptr;

private:
    CWQDeamonWidget* deamon() { return CWQDeamonWidget::instance(); }
    CWQLogin* login() { return deamon()->loginWindow(); }
    int count(quint32 command) const
    {
        int n = 0;
        for (const auto& r : m_requests)
            n += r.first == command;
        return n;
    }

    // A start of the client: the controller shows the sign-in window of the stored type.
    void startClient()
    {
        QVERIFY(deamon()->startUp());
        QVERIFY(login());
        QVERIFY(QTest::qWaitForWindowExposed(login()));
    }
    // The end of a run, as the program's exit does it, keeping the settings files.
    void stopClient()
    {
        delete CWQDeamonWidget::existingInstance();
        VkTest::destroyBuilder();
        CWQServiceStartup::install();
        QCoreApplication::processEvents();
    }
    // A start and a password sign-in as the first demo user, up to the main window.
    bool signInA()
    {
        startClient();
        CWQLoginPassword* page = openPasswordPage();
        if (!typeMobile(page, kMobileA))
            return false;
        page->ui->edtPwdPwd->clear();
        QTest::keyClicks(page->ui->edtPwdPwd, kPasswordA);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        return VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000);
    }
    // A start on the password page with the remembered password filled in (the secret store
    // answers after the organisation list); null when it does not come.
    CWQLoginPassword* startRemembered()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        startClient();
        CWQLoginPassword* page = login()->passwordPage;
        const bool filled = VkTest::waitUntil(
            [page] { return page->ui->btnPwdLogin->isEnabled() && !page->ui->edtPwdPwd->text().isEmpty(); },
            15000);
        return filled ? page : nullptr;
    }
    CWQLoginPassword* openPasswordPage()
    {
        if (login()->qrCodeMode)
            QTest::mouseClick(login()->ui->btnSwitchLogin, Qt::LeftButton);
        return login()->passwordPage;
    }
    // The organisations of the number are listed and the login button is usable.
    bool typeMobile(CWQLoginPassword* page, const QString& mobile)
    {
        page->ui->edtPwdName->clear();
        QTest::keyClicks(page->ui->edtPwdName, mobile);
        return VkTest::waitUntil([page] { return page->ui->btnPwdLogin->isEnabled(); }, 15000);
    }

private slots:
    void initTestCase()
    {
        CWQStartup::initResources();
        CWQSettingsGlobal::instance()->load();
        QApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
        qApp->setStyleSheet(CWQStartup::styleSheet(1.0));
        CWQStartup::installTranslators(qApp);
        CWQStartup::loadSupplementMap();
        CWQServiceStartup::install();
        CWQShellWidgetServices::install();
        CWQQRCodeSubsystem::install(); // the QR code's widget
        CWQSettingsGlobal::instance()->setRsaPublicKey(LocalServerFixture::publicKeyPem());
        CWQTcpShortConnect::Timings once;
        once.connectWaitMs = 1000;
        once.connectAttempts = 2;
        once.retryPauseMs = 50;
        once.replyWaitMs = 3000;
        once.passes = 1;
        CWQTcpShortConnect::setTimings(once);

        m_fixture = std::make_unique<LocalServerFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->error()));
        connect(m_fixture->server(), &CWQLocalServer::requestReceived, this,
            [this](quint32 command, quint16, const QVariantMap& body) {
                m_requests.append({ command, body });
            });
        CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
        CWQSettingsGlobal::instance()->setServerPort(m_fixture->port(), false);
        if (!g_xvfb)
            qWarning("no X server: the windows are drawn offscreen");
    }
    void cleanup()
    {
        stopClient();
        CWQUniPlatManager::setConnectionTimings(CWQPtclTimings());
        CWQSettingsGlobal::instance()->setServerPort(m_fixture->port(), false);
    }
    void cleanupTestCase() { m_fixture.reset(); }

    // A first start shows the QR page with its code; the link leads to the password page.
    void qrPageAtFirstRun()
    {
        QCOMPARE(
            int(CWQSettingsGlobal::instance()->getLoginType()), int(CWQSettingsGlobal::LOGIN_TYPE_QRCODE));
        startClient();
        QVERIFY(login()->qrCodeMode);
        QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->qrCodePage);
        QCOMPARE(login()->ui->btnSwitchLogin->text(), QStringLiteral("输入账号登录>>"));
        CWQLoginQrCode* page = login()->qrCodePage;
        QVERIFY(VkTest::waitUntil([page] { return !page->qrCode.isEmpty(); }, 10000));
        QCOMPARE(page->statusText(), QStringLiteral("请用手机扫描二维码"));

        const QImage shot = screenshot(login(), QStringLiteral("signin-qrcode"));
        QCOMPARE(shot.size(), login()->size() * login()->devicePixelRatioF());
        QVERIFY(near(shot.pixelColor(20, 20), QColor(0x47, 0x62, 0x94), 30)); // the blue head band
        QWidget* codeWidget = page->findChild<QWidget*>(QStringLiteral("widgetQRCode"));
        QVERIFY(codeWidget->inherits("CWQQRCodeWidget"));
        const QRect code = codeWidget->geometry();
        const QPoint codeAt = page->mapTo(login(), code.topLeft());
        QVERIFY(hasDarkPixel(shot, QRect(codeAt, code.size()).adjusted(20, 20, -20, -20)));
        // White between the head band and the code's frame.
        for (int y = codeAt.y() - 8; y < codeAt.y(); ++y)
            QVERIFY2(near(shot.pixelColor(codeAt.x() + code.width() / 2, y), Qt::white),
                qPrintable(QString::number(y)));
        QVERIFY(near(shot.pixelColor(shot.width() / 2, shot.height() - 8), Qt::white));

        QTest::mouseClick(login()->ui->btnSwitchLogin, Qt::LeftButton);
        QVERIFY(!login()->qrCodeMode);
        QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->passwordPage);
        QCOMPARE(login()->ui->btnSwitchLogin->text(), QStringLiteral("扫描二维码登录>>"));
        QCOMPARE(
            int(CWQSettingsGlobal::instance()->getLoginType()), int(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD));
        // Escape leaves the window open.
        QTest::keyClick(login(), Qt::Key_Escape);
        QVERIFY(login()->isVisible());
    }

    // A confirmation counts only while the QR page is shown; shown, the scan signs in.
    void qrRoad()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_QRCODE);
        startClient();
        CWQLoginQrCode* page = login()->qrCodePage;
        QVERIFY(VkTest::waitUntil([page] { return !page->qrCode.isEmpty(); }, 10000));

        QTest::mouseClick(login()->ui->btnSwitchLogin, Qt::LeftButton);
        const quint64 before = CWQBuilder::instance()->getCurrentUPlatId();
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            12345, WQNR::NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE, 0, QString());
        QTest::qWait(50);
        QCOMPARE(CWQBuilder::instance()->getCurrentUPlatId(), before);
        QVERIFY(login()->ui->btnSwitchLogin->isEnabled());

        QTest::mouseClick(login()->ui->btnSwitchLogin, Qt::LeftButton);
        QVERIFY(m_fixture->server()->scanQRCode(page->qrCode, kMobileA));
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
        QVERIFY(VkTest::waitUntil([this] { return !login(); }));
        QCOMPARE(deamon()->mainWindow()->organisationName(), kOrgName);
    }

    // The QR page whose code request the server leaves unanswered (its writes pause, behind no
    // proxy or behind each proxy) says the server does not answer once the request fails, and
    // asks again at the request's pace: the server writing again shows a code without a click.
    void qrPageTellsAndAsksAgain_data()
    {
        QTest::addColumn<int>("kind"); // a LocalProxy kind, -1: none
        QTest::newRow("no proxy") << -1;
        LocalProxy::addKinds();
    }
    void qrPageTellsAndAsksAgain()
    {
        QFETCH(int, kind);
        CWQPtclTimings quick;
        quick.checkIntervalMs = 100;
        quick.requestTimeoutMs = 1500;
        CWQUniPlatManager::setConnectionTimings(quick);
        CWQLocalServer* server = m_fixture->server();
        struct Restore {
            CWQLocalServer* server;
            ~Restore()
            {
                server->setWriteRate({ 0, false });
                CWQNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
                CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
            }
        } restore { server };
        std::unique_ptr<LocalProxy> proxy;
        if (kind >= 0) {
            const QString name = LocalProxy::loopbackHostName();
            if (name.isEmpty())
                QSKIP("no name but localhost resolves to a loopback address here");
            proxy = std::make_unique<LocalProxy>(
                LocalProxy::Kind(kind), QStringLiteral("vokara"), QStringLiteral("secret"));
            QVERIFY2(proxy->start(), qPrintable(proxy->error()));
            CWQNetworkProxy::setApplicationProxy(
                proxy->proxy(QStringLiteral("vokara"), QStringLiteral("secret")));
            CWQSettingsGlobal::instance()->setServerIp(name, false);
        }
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_QRCODE);
        startClient();
        CWQLoginQrCode* page = login()->qrCodePage;
        QVERIFY(VkTest::waitUntil([page] { return !page->qrCode.isEmpty(); }, 15000));
        if (proxy)
            QVERIFY(proxy->connections() > 0);

        server->setWriteRate({ 0, true });
        const int asked = count(kGetQRCodeCommand);
        page->onQrcodeClicked();
        QCOMPARE(page->statusText(), QStringLiteral("获取二维码中..."));
        QVERIFY(VkTest::waitUntil([&] { return page->statusText() == CWQPtclBase::noAnswerText(); }, 15000));
        const QLabel* status = page->findChild<QLabel*>(QStringLiteral("lblQRCodeLoginStatus"));
        QVERIFY(status->height() >= status->heightForWidth(status->width()));
        screenshot(login(), QStringLiteral("signin-qrcode-no-answer"));
        QVERIFY(VkTest::waitUntil([&] { return count(kGetQRCodeCommand) >= asked + 2; }, 15000));
        QCOMPARE(page->statusText(), CWQPtclBase::noAnswerText());
        server->setWriteRate({ 0, false });
        QVERIFY(VkTest::waitUntil(
            [page] {
                return page->statusText() == QStringLiteral("请用手机扫描二维码") && !page->qrCode.isEmpty();
            },
            15000));
    }

    void passwordFailures_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<bool>("mobileBubble");
        QTest::newRow("wrong password") << kMobileA << QStringLiteral("nope") << false << false;
        QTest::newRow("unknown number") << QStringLiteral("13700000000") << QString() << false << true;
        QTest::newRow("unreachable server") << kMobileA << QString() << true << true;
    }
    // Each failure ends in a text next to its field, and the page is usable again.
    void passwordFailures()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, password);
        QFETCH(bool, unreachable);
        QFETCH(bool, mobileBubble);
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        CWQSettingsGlobal::instance()->setLoginMobile(QString());
        if (unreachable)
            CWQSettingsGlobal::instance()->setServerPort(VkTest::freePort(), false);
        startClient();
        CWQLoginPassword* page = login()->passwordPage;
        QVERIFY(page);
        QTest::keyClicks(page->ui->edtPwdName, mobile);
        if (mobileBubble) {
            QVERIFY(VkTest::waitUntil([page] { return !page->userNameStatus().isEmpty(); }, 20000));
            QVERIFY(!page->isLoading());
            QVERIFY(page->isEnabled());
            QVERIFY(!page->ui->btnPwdLogin->isEnabled() || unreachable);
            return;
        }
        QVERIFY(VkTest::waitUntil([page] { return page->ui->btnPwdLogin->isEnabled(); }, 15000));
        QTest::keyClicks(page->ui->edtPwdPwd, password);
        const int logins = count(kLoginCommand);
        // A double click and Return twice: one login goes out.
        QTest::mouseDClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QTest::keyClick(page->ui->edtPwdPwd, Qt::Key_Return);
        QTest::keyClick(page->ui->edtPwdPwd, Qt::Key_Return);
        QVERIFY(VkTest::waitUntil([page] { return !page->passwordStatus().isEmpty(); }, 15000));
        QCOMPARE(count(kLoginCommand), logins + 1);
        // The server's words as they come, in the window's language.
        QCOMPARE(page->passwordStatus(), QString::fromUtf8("手机号或密码错误"));
        QVERIFY(page->isEnabled());
        QVERIFY(page->ui->btnPwdLogin->isEnabled());
        QCOMPARE(page->ui->lblPwdPwdImg->property("status").toInt(), 1);
        // The bubble leaves the remember row and the login button free.
        const auto onPage
            = [page](const QWidget* widget) { return QRect(widget->mapTo(page, QPoint()), widget->size()); };
        const QRect bubble = page->btnPasswordStatus->geometry();
        for (const QWidget* free : std::initializer_list<const QWidget*> { page->ui->chkPwdRemember,
                 page->ui->btnPwdForget, page->ui->btnPwdLogin, page->ui->edtPwdPwd })
            QVERIFY2(!bubble.intersects(onPage(free)), qPrintable(free->objectName()));
        screenshot(login(), QStringLiteral("signin-wrong-password"));
    }

    // The right password opens the main window with the organisation's name; the sign-in
    // window goes only then. The next start offers the remembered password, which signs in.
    void rightPasswordAndRemembered()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        startClient();
        CWQLoginPassword* page = openPasswordPage();
        QVERIFY(typeMobile(page, kMobileA));
        QTest::keyClicks(page->ui->edtPwdPwd, kPasswordA);
        page->ui->chkPwdRemember->setChecked(true);
        screenshot(login(), QStringLiteral("signin-password"));
        HideWatch watch;
        login()->installEventFilter(&watch);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil([this] { return deamon()->mainWindow() != nullptr; }, 15000));
        CWQMainTabWindow* window = deamon()->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(VkTest::waitUntil([this] { return !login(); }));
        QVERIFY(watch.hidden);
        QVERIFY(watch.mainShownThen);
        QCOMPARE(window->organisationName(), kOrgName);
        QVERIFY(window->ui->tabbtnChat->isChecked());

        const QImage shot = screenshot(window, QStringLiteral("main-window"));
        QCOMPARE(shot.size(), window->size() * window->devicePixelRatioF());
        QVERIFY(near(shot.pixelColor(35, window->ui->tabbtnCreateGroup->y() - 40),
            QColor(0x47, 0x62, 0x94))); // the tab bar
        QVERIFY(near(shot.pixelColor(shot.width() - 40, shot.height() - 40), Qt::white));
        QVERIFY(hasDarkPixel(shot, QRect(12, 8, 200, 26))); // the organisation's name

        stopClient();
        startClient();
        page = login()->passwordPage;
        QVERIFY(page);
        QVERIFY(VkTest::waitUntil(
            [page] { return page->ui->btnPwdLogin->isEnabled() && !page->ui->edtPwdPwd->text().isEmpty(); },
            15000));
        // The remembered password as the secret store gives it, which answers after the list.
        QVERIFY(page->ui->chkPwdRemember->isChecked());
        QVERIFY(page->ui->edtPwdPwd->text() != kPasswordA); // the stored form, never the password
        // Its dots stay inside the field: the first at the field's start, the text's end before
        // the field's end (an echo too wide would be scrolled to its end, cut at the start).
        QLineEdit* field = page->ui->edtPwdPwd;
        screenshot(login(), QStringLiteral("signin-remembered"));
        const int middle = field->height() / 2;
        QCOMPARE(field->cursorPositionAt(QPoint(field->contentsRect().left() + 1, middle)), 0);
        QCOMPARE(
            field->cursorPositionAt(QPoint(field->contentsRect().right() - 1, middle)), field->text().size());
        // The login button has the focus: Return signs in.
        QCOMPARE(login()->focusWidget(), page->ui->btnPwdLogin);
        QTest::keyClick(page->ui->btnPwdLogin, Qt::Key_Return);
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
    }

    // The server's reason is shown as plain text, then the user is back on the sign-in window.
    void forcedLogout()
    {
        CWQLoginPassword* page = startRemembered();
        QVERIFY(page);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));

        const QString reason = QStringLiteral("<b>Signed in elsewhere</b>");
        QString shown;
        Qt::TextFormat format = Qt::RichText;
        whenModal<CWQMessageBoxDialog>([&](CWQMessageBoxDialog* box) {
            shown = box->messageLabel()->text();
            format = box->messageLabel()->textFormat();
            box->onBtnOKClicked();
        });
        QVERIFY(m_fixture->server()->forceLogout(kMobileA, reason) > 0);
        QVERIFY(VkTest::waitUntil([this] { return login() && login()->isVisible(); }, 15000));
        QCOMPARE(shown, reason);
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(VkTest::waitUntil([this] { return !deamon()->mainWindow(); }));
        QCOMPARE(login()->passwordPage->passwordStatus(), reason);
    }

    void mistypedPasswordKeepsTheRemembered_data()
    {
        QTest::addColumn<bool>("unticked");
        QTest::newRow("box ticked") << false;
        QTest::newRow("box unticked") << true;
    }
    // A mistyped password is refused and leaves the remembered one as it was, the box ticked or
    // not (unticked, it is forgotten only by a sign-in that succeeds): the next start signs in
    // with it.
    void mistypedPasswordKeepsTheRemembered()
    {
        QFETCH(bool, unticked);
        CWQLoginPassword* page = startRemembered();
        QVERIFY(page);
        page->ui->edtPwdPwd->clear();
        QTest::keyClicks(page->ui->edtPwdPwd, QStringLiteral("nope"));
        QVERIFY(page->ui->chkPwdRemember->isChecked());
        if (unticked)
            page->ui->chkPwdRemember->setChecked(false);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil([page] { return !page->passwordStatus().isEmpty(); }, 15000));
        QCOMPARE(page->passwordStatus(), QString::fromUtf8("手机号或密码错误"));

        stopClient();
        page = startRemembered();
        QVERIFY(page);
        QVERIFY(page->ui->chkPwdRemember->isChecked());
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
    }

    // A registration question that fails or goes unanswered says the network failed and leaves
    // the remembered password, the tick and the forgot link as the user had them.
    void failedRegistrationQueryKeepsTheForm()
    {
        CWQLoginPassword* page = startRemembered();
        QVERIFY(page);
        const QString remembered = page->ui->edtPwdPwd->text();
        m_fixture->server()->setSilent(1104, true);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil([page] { return !page->userNameStatus().isEmpty(); }, 60000));
        m_fixture->server()->setSilent(1104, false);
        QCOMPARE(page->userNameStatus(), QStringLiteral("网络错误，请重试"));
        QVERIFY(page->ui->chkPwdRemember->isChecked());
        QCOMPARE(page->ui->edtPwdPwd->text(), remembered);
        QVERIFY(page->ui->btnPwdForget->isVisible());
        QVERIFY(page->isEnabled());
        QVERIFY(page->ui->btnPwdLogin->isEnabled());
        // The bubble takes the logo's place instead of lying over it.
        QVERIFY(!page->ui->lblPwdLogoImg->isVisible());
        QVERIFY(
            page->btnUserNameStatus->geometry().bottom() < page->ui->edtPwdName->mapTo(page, QPoint()).y());
        screenshot(login(), QStringLiteral("signin-network-failed"));
        QTest::mouseClick(page->btnUserNameStatus, Qt::LeftButton);
        QVERIFY(page->ui->lblPwdLogoImg->isVisible());
    }

    // Credentials the proxy refused before the sign-in: typing the number says so at once, the
    // whole sentence in the bubble above the field, instead of a spin without a word.
    void refusingProxyIsToldAtTheSignIn_data() { LocalProxy::addKinds(); }
    void refusingProxyIsToldAtTheSignIn()
    {
        QFETCH(int, kind);
        VK_LOCAL_PROXY(proxy, kind, name);
        struct Restore {
            ~Restore()
            {
                CWQNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
                CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
            }
        } restore;
        CWQNetworkProxy::setApplicationProxy(proxy.proxy(QStringLiteral("vokara"), QStringLiteral("wrong")));
        CWQSettingsGlobal::instance()->setServerIp(name, false);
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        CWQSettingsGlobal::instance()->setLoginMobile(QString());
        NotifySpy statuses(&CWQNotifyCenter::notifyNetStatus);
        const QString refused = CWQPtclBase::proxyRefusedText();
        startClient();
        CWQLoginPassword* page = login()->passwordPage;
        // The page's connection met the refusal before a number was typed.
        QVERIFY(VkTest::waitUntil([&] {
            for (const QList<QVariant>& e : qAsConst(statuses)) {
                if (e.value(1).toInt() == WQ::WQNetUnconnect && e.value(2).toString() == refused)
                    return true;
            }
            return false;
        }));
        QTest::keyClicks(page->ui->edtPwdName, kMobileA);
        QVERIFY(VkTest::waitUntil([page] { return !page->userNameStatus().isEmpty(); }, 8000));
        QCOMPARE(page->userNameStatus(), refused);
        QVERIFY(!page->isLoading());
        QVERIFY(page->isEnabled());
        const QLabel* text = page->lblUserNameStatus;
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(page->btnUserNameStatus->geometry().top() >= 0);
        QVERIFY(
            page->btnUserNameStatus->geometry().bottom() < page->ui->edtPwdName->mapTo(page, QPoint()).y());
        screenshot(login(), QStringLiteral("signin-proxy-refused"));

        // The QR page says it whole too, within the page.
        QTest::mouseClick(login()->ui->btnSwitchLogin, Qt::LeftButton);
        CWQLoginQrCode* qrPage = login()->qrCodePage;
        QVERIFY(qrPage);
        QVERIFY(VkTest::waitUntil([qrPage, refused] { return qrPage->statusText() == refused; }, 15000));
        const QLabel* status = qrPage->findChild<QLabel*>(QStringLiteral("lblQRCodeLoginStatus"));
        const bool whole = status->wordWrap()
            ? status->height() >= status->heightForWidth(status->width())
            : status->fontMetrics().horizontalAdvance(refused) <= status->contentsRect().width();
        QVERIFY(whole);
        QVERIFY(qrPage->rect().contains(status->geometry()));
        QVERIFY(status->mapTo(login(), QPoint(0, status->height())).y()
            <= login()->ui->btnSwitchLogin->mapTo(login(), QPoint()).y());
        screenshot(login(), QStringLiteral("signin-qrcode-proxy-refused"));

        // The password typed meanwhile stays when the right proxy password is set and the
        // organisations of the number come: the sign-in may go on with it.
        QTest::mouseClick(login()->ui->btnSwitchLogin, Qt::LeftButton);
        QCOMPARE(login()->ui->stackedWidget->currentWidget(), page);
        QTest::keyClicks(page->ui->edtPwdPwd, kPasswordA);
        CWQNetworkProxy::setApplicationProxy(proxy.proxy(QStringLiteral("vokara"), QStringLiteral("secret")));
        QVERIFY(VkTest::waitUntil([page] { return page->ui->btnPwdLogin->isEnabled(); }, 15000));
        QCOMPARE(page->ui->edtPwdPwd->text(), kPasswordA);
        QVERIFY(page->userNameStatus().isEmpty());
    }

    void signInWithoutAnswer_data()
    {
        QTest::addColumn<quint32>("silent");
        QTest::addColumn<bool>("dropConnection");
        QTest::newRow("connection rebuilt under the login") << kLoginCommand << true;
        QTest::newRow("connection set-up unanswered") << quint32(7108) << false;
    }
    // A sign-in the server leaves without an answer ends with the module's outcome, the same
    // text whichever step went unanswered, and the page waits for it, however long it takes.
    void signInWithoutAnswer()
    {
        QFETCH(quint32, silent);
        QFETCH(bool, dropConnection);
        CWQLoginPassword* page = startRemembered();
        QVERIFY(page);
        m_fixture->server()->setSilent(silent, true);
        const int before = count(silent);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil([&] { return count(silent) > before; }, 20000));
        if (dropConnection)
            m_fixture->server()->dropConnections();
        const auto shown = [page] { return page->userNameStatus() + page->passwordStatus(); };
        QVERIFY(VkTest::waitUntil([&] { return !shown().isEmpty(); }, 90000));
        m_fixture->server()->setSilent(silent, false);
        QCOMPARE(shown(), QStringLiteral("服务器没有响应，请稍后重试"));
        QVERIFY(page->isEnabled());
        QVERIFY(page->ui->btnPwdLogin->isEnabled());
        QVERIFY(page->ui->chkPwdRemember->isChecked());
    }

    void slowLoginAnswer_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<bool>("signedIn");
        // The request's time-out is 3 s; the login is sent once more before the sign-in ends.
        QTest::newRow("answered after the first time-out") << 4500 << true;
        QTest::newRow("answered after the sign-in ended") << 12000 << false;
    }
    // A login the server answers late signs in while the sign-in still waits for it; once the
    // sign-in has ended as unanswered, the page says so and a late answer changes nothing.
    void slowLoginAnswer()
    {
        QFETCH(int, heldMs);
        QFETCH(bool, signedIn);
        CWQPtclTimings quick;
        quick.checkIntervalMs = 100;
        quick.requestTimeoutMs = 3000;
        CWQUniPlatManager::setConnectionTimings(quick);
        CWQLoginPassword* page = startRemembered();
        QVERIFY(page);
        CWQLocalServer* server = m_fixture->server();
        const auto sessions = [server] {
            int n = 0;
            server->anySession([&n](const QString&) { return ++n, false; });
            return n;
        };
        const int before = sessions();
        server->setHeld(kLoginCommand, heldMs);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        const auto shown = [page] { return page->userNameStatus() + page->passwordStatus(); };
        const auto mainShown
            = [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); };
        QVERIFY(VkTest::waitUntil([&] { return mainShown() || !shown().isEmpty(); }, 30000));
        server->setHeld(kLoginCommand, 0);
        if (signedIn) {
            QVERIFY2(VkTest::waitUntil(mainShown, 15000), qPrintable(shown()));
            return;
        }
        QCOMPARE(shown(), QStringLiteral("服务器没有响应，请稍后重试"));
        QVERIFY(page->isEnabled());
        QVERIFY(page->ui->btnPwdLogin->isEnabled());
        QVERIFY(!page->isLoading());
        // The late answer opened a session at the server; the client drops it with the
        // connection it came on, so a message sent to the user meanwhile reaches nothing of the
        // sign-in window; the client stays where it was, and the next sign-in takes its own answer.
        const int accepted = server->acceptedConnections();
        QVERIFY(VkTest::waitUntil([&] { return sessions() > before; }, 30000));
        const QString userA = server->data().accounts.first().userUniId;
        QVERIFY(VkTest::waitUntil([&] {
            return server->acceptedConnections() > accepted && server->connectionsOf(userA).isEmpty();
        }));
        std::unique_ptr<LocalTestClient> anna = LocalTestClient::demoUser(m_fixture->port(), 1);
        QVERIFY(anna);
        CKLPtclSendInstantMessage message;
        message.userMessage = CWQModelUserMessage::newOutgoingMessage(userA, WQ::WQDILAOG_TYPE_PERSONAL);
        message.userMessage->message = QStringLiteral("after the sign-in gave up");
        QVERIFY(anna->request(message));
        QCOMPARE(message.stateCode, 0);
        QVERIFY(server->connectionsOf(userA).isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(shown(), QStringLiteral("服务器没有响应，请稍后重试"));
        QVERIFY(!mainShown());
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil(mainShown, 15000));
    }

    // The server list unanswered: told once, and the number is left to the user, who may be
    // correcting it (a selected field would give every digit typed to the selection).
    void unansweredServerListLeavesTheNumberAlone()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        CWQSettingsGlobal::instance()->setLoginMobile(QString());
        // The connection's own intervals would spend most of a minute on the three asks.
        CWQPtclTimings quick;
        quick.checkIntervalMs = 100;
        quick.requestTimeoutMs = 3000;
        CWQUniPlatManager::setConnectionTimings(quick);
        startClient();
        CWQLoginPassword* page = login()->passwordPage;
        m_fixture->server()->setSilent(1001103, true);
        NotifySpy refresh(&CWQNotifyCenter::notifyRefresh);
        const int before = count(1001103);
        QTest::keyClicks(page->ui->edtPwdName, kMobileA);
        QVERIFY(VkTest::waitUntil([page] { return !page->userNameStatus().isEmpty(); }, 60000));
        QCOMPARE(page->userNameStatus(), QStringLiteral("服务器没有响应，请稍后重试"));
        QVERIFY(!page->ui->edtPwdName->hasSelectedText());
        // Asked again twice more, still told once.
        QVERIFY(VkTest::waitUntil([&] { return count(1001103) >= before + 3; }, 90000));
        QCoreApplication::sendPostedEvents();
        int told = 0;
        for (const QList<QVariant>& call : refresh)
            told += call.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_QUERY_REALSERVER;
        QCOMPARE(told, 1);
        m_fixture->server()->setSilent(1001103, false);
        QVERIFY(VkTest::waitUntil([page] { return page->ui->btnPwdLogin->isEnabled(); }, 60000));
    }

    // A locked keyring is waited for when the box is ticked: the page says so below the box,
    // inside the page, and the tick stays; once unlocked the notice goes.
    void lockedKeyringIsWaitedFor()
    {
        if (!m_secrets)
            QSKIP("no secret store in this run");
        CWQLoginPassword* page = startRemembered();
        QVERIFY(page);
        page->ui->chkPwdRemember->setChecked(false);
        QVERIFY(SecretServiceSession::lock());
        QTest::mouseClick(page->ui->chkPwdRemember, Qt::LeftButton);
        QVERIFY(page->ui->chkPwdRemember->isChecked());
        QVERIFY(VkTest::waitUntil([page] { return !page->keyringStatus().isEmpty(); }, 15000));
        QCOMPARE(page->keyringStatus(), QStringLiteral("正在等待解锁密钥环"));
        const QRect notice = page->lblKeyringStatus->geometry();
        const QRect box(page->ui->chkPwdRemember->mapTo(page, QPoint()), page->ui->chkPwdRemember->size());
        QVERIFY(!notice.intersects(box));
        QVERIFY(page->rect().contains(notice));
        QVERIFY(notice.height() >= page->lblKeyringStatus->heightForWidth(notice.width()));
        screenshot(login(), QStringLiteral("signin-keyring-waiting"));
        QVERIFY(SecretServiceSession::unlock());
        QVERIFY(VkTest::waitUntil([page] { return page->keyringStatus().isEmpty(); }, 15000));
        QVERIFY(page->ui->chkPwdRemember->isChecked());
    }

    // A keyring never created: its prompt to make one, dismissed at the tick, is not put up
    // again by the sign-in. The page tells that the password is not remembered and why, and
    // the next start why the password field is empty.
    void dismissedKeyringIsToldAtSignInAndNextStart()
    {
        if (!m_prompter)
            QSKIP("runs with a keyring that was never created (tst_signin_dismissed)");
        startClient();
        CWQLoginPassword* page = openPasswordPage();
        QVERIFY(typeMobile(page, kMobileA));
        page->ui->chkPwdRemember->setChecked(false);
        QTest::mouseClick(page->ui->chkPwdRemember, Qt::LeftButton);
        const QString declined = QStringLiteral("密钥环的创建已取消，密码不会被记住");
        QVERIFY(VkTest::waitUntil([page, &declined] { return page->keyringStatus() == declined; }, 15000));
        QVERIFY(page->ui->chkPwdRemember->isChecked());
        screenshot(login(), QStringLiteral("signin-keyring-declined"));
        page->ui->edtPwdPwd->clear();
        QTest::keyClicks(page->ui->edtPwdPwd, kPasswordA);
        const quint64 platId = page->ui->cmbPwdServer->currentData().toULongLong();
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
        QVERIFY(VkTest::waitUntil([platId] { return CWQRememberedAccounts::wasDeclined(kMobileA, platId); }));
        QCOMPARE(m_prompter->promptsShown(), 1);

        stopClient();
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        startClient();
        page = login()->passwordPage;
        QVERIFY(VkTest::waitUntil(
            [page, platId] {
                return page->ui->btnPwdLogin->isEnabled()
                    && !CWQBuilder::instance()->isRememberedPasswordAwaited(platId);
            },
            15000));
        QVERIFY(page->ui->edtPwdPwd->text().isEmpty());
        QCOMPARE(page->keyringStatus(), QStringLiteral("上次未能记住密码，因为密钥环没有创建"));
        screenshot(login(), QStringLiteral("signin-keyring-not-kept-last-time"));
    }

    // Return pressed while the remembered password is still being read (here a locked keyring
    // holds it back) signs in once it is there, instead of being dropped.
    void returnWhileTheRememberedPasswordIsReadSignsIn()
    {
        if (!m_secrets)
            QSKIP("no secret store in this run");
        QVERIFY(startRemembered());
        stopClient();
        QVERIFY(SecretServiceSession::lock());
        startClient();
        CWQLoginPassword* page = login()->passwordPage;
        QVERIFY(VkTest::waitUntil(
            [page] {
                return page->ui->btnPwdLogin->isEnabled()
                    && CWQBuilder::instance()->isRememberedPasswordAwaited(
                        page->ui->cmbPwdServer->currentData().toULongLong());
            },
            15000));
        QVERIFY(page->ui->edtPwdPwd->text().isEmpty());
        QTest::keyClick(page->ui->edtPwdPwd, Qt::Key_Return);
        QCOMPARE(page->keyringStatus(), QStringLiteral("正在等待解锁密钥环"));
        QVERIFY(SecretServiceSession::unlock());
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
    }

    void untickedRememberedPasswordIsForgotten_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("unlocked keyring") << false;
        QTest::newRow("keyring locked at the sign-in") << true;
    }
    // Unticking the box and signing in with the remembered password as it was filled in takes
    // it out of the keyring (a locked one at its unlock): the next start offers none. Ticked
    // again with the typed password, it is remembered for the tests that follow.
    void untickedRememberedPasswordIsForgotten()
    {
        QFETCH(bool, locked);
        if (!m_secrets)
            QSKIP("no secret store in this run");
        CWQLoginPassword* page = startRemembered();
        QVERIFY(page);
        page->ui->chkPwdRemember->setChecked(false);
        if (locked)
            QVERIFY(SecretServiceSession::lock());
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
        const quint64 platId = page->uPlatId;
        const QString key = kMobileA + QLatin1Char('/') + QString::number(platId);
        if (locked) {
            QVERIFY(SecretStore::watch()->isWaiting()
                || VkTest::waitUntil([] { return SecretStore::watch()->isWaiting(); }));
            QVERIFY(SecretServiceSession::unlock());
            QVERIFY(VkTest::waitUntil([] { return !SecretStore::watch()->isWaiting(); }));
        }
        QVERIFY(VkTest::waitUntil([&key] { return storedSecret(key).isEmpty(); }));

        stopClient();
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        startClient();
        page = login()->passwordPage;
        QVERIFY(VkTest::waitUntil([page] { return page->ui->btnPwdLogin->isEnabled(); }, 15000));
        QVERIFY(VkTest::waitUntil(
            [platId] { return !CWQBuilder::instance()->isRememberedPasswordAwaited(platId); }));
        QVERIFY(!page->ui->chkPwdRemember->isChecked());
        QVERIFY(page->ui->edtPwdPwd->text().isEmpty());
        page->ui->chkPwdRemember->setChecked(true);
        QTest::keyClicks(page->ui->edtPwdPwd, kPasswordA);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
        QVERIFY(VkTest::waitUntil([&key] { return !storedSecret(key).isEmpty(); }));
    }

    // A database the client cannot read is moved aside and a fresh one started: after sign-in
    // the user is told once what happened, where the old file is kept and that the
    // conversations come again from the server.
    void unreadableDatabaseIsExplained()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        QVERIFY(signInA());
        stopClient();
        const QDir data(CWQSettingsGlobal::instance()->getAppPath());
        const QStringList files = data.entryList({ QStringLiteral("*.vk") }, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QFile file(data.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("no database");
            QFile::remove(file.fileName() + QStringLiteral("-wal"));
            QFile::remove(file.fileName() + QStringLiteral("-shm"));
        }

        QVERIFY(signInA());
        const auto notice = [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("storeNotice") && widget->isVisible())
                    return qobject_cast<CWQMessageBoxDialog*>(widget);
            return static_cast<CWQMessageBoxDialog*>(nullptr);
        };
        QVERIFY(VkTest::waitUntil([&] { return notice() != nullptr; }));
        CWQMessageBoxDialog* box = notice();
        const QString text = box->messageLabel()->text();
        QVERIFY2(text.contains(QStringLiteral("会话数据库文件开头已损坏")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("正在从服务器重新同步您的会话。")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("原文件已保留为")), 1);
        const QStringList aside = data.entryList({ QStringLiteral("*.vk.*") }, QDir::Files);
        QVERIFY(!aside.isEmpty());
        bool named = false;
        for (const QString& name : aside)
            named |= text.contains(QDir::toNativeSeparators(data.filePath(name)));
        QVERIFY2(named, qPrintable(text));
        screenshot(box, QStringLiteral("store-notice"));
        box->onBtnOKClicked();
        QVERIFY(VkTest::waitUntil([&] { return notice() == nullptr; }));
        for (const QString& name : aside)
            QFile::remove(data.filePath(name));
    }

    // Received messages the store refuses (a full disk): the user is told once that nothing new
    // can be kept, however many of them arrive.
    void fullDiskIsToldOnce()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        QVERIFY(signInA());
        const quint64 uPlatId = CWQBuilder::instance()->getCurrentUPlatId();
        QVERIFY(CWQBaseDB::executeSql(uPlatId,
            QStringLiteral("create temp trigger full before insert on main.userMessage "
                           "begin select raise(abort, 'database or disk is full'); end"))
                    .toMap()
                    .value(QStringLiteral("success"))
                    .toBool());
        int refused = 0;
        QObject receiver;
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &receiver,
            [&](qulonglong, WQNR::NOTIFY_TYPE type, int code, const QString&, const QVariantMap&) {
                refused
                    += type == WQNR::NOTIFY_USERMESSAGE_RECV && code == CWQModuleReqUserMessage::kNotStored;
            });
        const QString peer = QStringLiteral("10002@local.vokara");
        for (int i = 0; i < 3; ++i) {
            CWQModelUserMessage message;
            message.serverId = 970001 + i;
            message.dialogId = peer;
            message.sender = peer;
            message.message = QStringLiteral("while full %1").arg(i);
            message.direction = WQ::MESSAGEDIRECTION_RECEIVE;
            message.sendTime = QDateTime::currentMSecsSinceEpoch();
            message.messageType = WQ::MESSAGE_TYPE_KELVOR;
            QVERIFY(m_fixture->server()->pushTo(CWQBuilder::instance()->getUserUniId(uPlatId),
                        PTCL_NOTIFY_INSTANT_MESSAGE,
                        { { QStringLiteral("stateCode"), 0 },
                            { QStringLiteral("userMessage"), message.toMap() } })
                > 0);
        }
        // The controller connected before this test did: it has seen each refusal when this has.
        QVERIFY(VkTest::waitUntil([&] { return refused == 3; }));
        QList<CWQMessageBoxDialog*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("storeNotice") && widget->isVisible())
                boxes << qobject_cast<CWQMessageBoxDialog*>(widget);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first()->messageLabel()->text().startsWith(QStringLiteral("磁盘已满或无法写入")),
            qPrintable(boxes.first()->messageLabel()->text()));
        boxes.first()->onBtnOKClicked();
    }

    // The user's own head picture, once downloaded, comes from the disk after a restart: the
    // main window shows it while the server's picture route refuses every request.
    void ownHeadPictureFromDiskAfterRestart()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        QVERIFY(signInA());
        const quint64 uPlatId = CWQBuilder::instance()->getCurrentUPlatId();
        const QColor colour(0x20, 0xa0, 0x40);
        QImage photo(240, 240, QImage::Format_RGB32);
        photo.fill(colour);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("me.png"));
        QVERIFY(photo.save(path, "PNG"));
        CWQModelResourceInfo info;
        QSet<QString> uploaded;
        QObject receiver;
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, &receiver,
            [&](qulonglong, const QString& resId, int status, const QVariantMap& map) {
                const bool final = map.contains(QStringLiteral("reqTask"))
                    ? !map.value(QStringLiteral("reqKeep")).toBool()
                    : !map.contains(QStringLiteral("currSize"));
                if (status == 0 && final)
                    uploaded.insert(resId);
            });
        CWQBuilder::instance()->module<CWQModuleReqResource>()->postResource(
            uPlatId, path, QString(), false, info);
        QVERIFY(VkTest::waitUntil([&] { return uploaded.contains(info.resourceId); }));
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->modifyCard(uPlatId, info.resourceId, QString());

        const QString shown = info.resourceId + QStringLiteral("_96");
        const auto showsPhoto = [&] {
            CWQMainTabWindow* window = deamon()->mainWindow();
            if (!window)
                return false;
            CWQButtonResImage* head = window->ui->btnMyHeader;
            head->update();
            const QImage image = head->m_pixmap.toImage();
            return head->resId() == shown && !image.isNull()
                && image.pixelColor(image.width() / 2, image.height() / 2) == colour;
        };
        QVERIFY(VkTest::waitUntil(showsPhoto));
        stopClient();

        CWQLocalResourceServer& resources = m_fixture->server()->resources();
        resources.dropOn(PTCL_QUERY_RESOURCE_INFO, 1000);
        resources.dropOn(PTCL_RESOURCE_GET_PART, 1000);
        const bool fromDisk = signInA() && VkTest::waitUntil(showsPhoto);
        resources.dropOn(PTCL_QUERY_RESOURCE_INFO, 0);
        resources.dropOn(PTCL_RESOURCE_GET_PART, 0);
        QVERIFY(fromDisk);
    }

    // The settings page tests a proxy (one that answers, one that is gone) and saves it.
    void networkSettings()
    {
        startClient();
        QTest::mouseClick(login()->btnLoginSetting, Qt::LeftButton);
        CWQLoginSetting* page = login()->settingPage;
        QVERIFY(page);
        QCOMPARE(login()->ui->stackedWidget->currentWidget(), page);
        QVERIFY(!login()->ui->btnSwitchLogin->isVisible());
        QVERIFY(!page->ui->btnTest->isEnabled());

        ConnectProxy proxy;
        QVERIFY(proxy.isListening());
        page->ui->cmbProxyType->setCurrentIndex(1);
        page->on_cmbProxyType_activated(1);
        page->ui->leAddress->setText(QStringLiteral("127.0.0.1"));
        page->ui->lePort->setText(QString::number(proxy.serverPort()));
        QVERIFY(page->ui->btnTest->isEnabled());
        screenshot(login(), QStringLiteral("signin-network-settings"));

        auto testResult = [page]() {
            QString text;
            whenModal<CWQMessageBoxDialog>([&text](CWQMessageBoxDialog* box) {
                text = box->messageLabel()->text();
                box->onBtnOKClicked();
            });
            QTest::mouseClick(page->ui->btnTest, Qt::LeftButton);
            VkTest::waitUntil([&text] { return !text.isEmpty(); }, 35000);
            return text;
        };
        QCOMPARE(testResult(), QStringLiteral("成功连接到代理服务器"));
        QVERIFY(page->ui->cmbProxyType->isEnabled());

        const quint16 gone = VkTest::freePort();
        page->ui->lePort->setText(QString::number(gone));
        const QString failed = testResult();
        QVERIFY2(failed.startsWith(QStringLiteral("无法连接到代理服务器\n")), qPrintable(failed));

        page->ui->lePort->setText(QString::number(proxy.serverPort()));
        QTest::mouseClick(page->ui->btnLoginSettingOk, Qt::LeftButton);
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        QCOMPARE(settings->getProxyType(), int(WQ::HttpProxy));
        QCOMPARE(settings->getProxyAddress(WQ::HttpProxy), QStringLiteral("127.0.0.1"));
        QCOMPARE(settings->getProxyPort(WQ::HttpProxy), QString::number(proxy.serverPort()));
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
        QVERIFY(login()->ui->btnSwitchLogin->isVisible());
        QVERIFY(login()->ui->stackedWidget->currentWidget() != page);

        // Back to no proxy for the tests that follow.
        QTest::mouseClick(login()->btnLoginSetting, Qt::LeftButton);
        QCOMPARE(page->ui->cmbProxyType->currentIndex(), 1);
        page->ui->cmbProxyType->setCurrentIndex(0);
        page->on_cmbProxyType_activated(0);
        QVERIFY(!page->ui->leAddress->isEnabled());
        QTest::mouseClick(page->ui->btnLoginSettingOk, Qt::LeftButton);
        QCOMPARE(settings->getProxyType(), int(WQ::NoProxy));
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    }

    // A start with the keyring locked: the settings page says that the saved proxy password
    // is still being read, and its OK with the field untouched leaves it saved; it comes and
    // is applied at the unlock.
    void networkSettingsWhileTheKeyringIsRead()
    {
        if (!m_secrets)
            QSKIP("no secret store in this run");
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        const QString file = settings->getAppPath() + QStringLiteral("/settings.ini");
        const auto keyringMark = [&file] {
            return QSettings(file, QSettings::IniFormat).value(QStringLiteral("Proxy/3/keyring"));
        };
        ConnectProxy proxy;
        settings->setProxyType(WQ::HttpProxy);
        settings->setProxyAddress(WQ::HttpProxy, QStringLiteral("127.0.0.1"));
        settings->setProxyPort(WQ::HttpProxy, QString::number(proxy.serverPort()));
        settings->setProxyPassword(WQ::HttpProxy, QStringLiteral("proxy-secret"));
        QVERIFY(VkTest::waitUntil([&] { return keyringMark().toString() == QLatin1String("1"); }));
        QVERIFY(SecretServiceSession::lock());
        settings->proxySecrets()->load(file, {}); // as the start reads it

        startClient();
        QTest::mouseClick(login()->btnLoginSetting, Qt::LeftButton);
        CWQLoginSetting* page = login()->settingPage;
        QVERIFY(page);
        QCOMPARE(page->ui->cmbProxyType->currentIndex(), 1);
        QVERIFY(page->ui->lePassword->text().isEmpty());
        QCOMPARE(page->passwordNotice(),
            QStringLiteral("正在等待密钥环给出已保存的密码；此栏不作修改则保留原密码"));
        screenshot(login(), QStringLiteral("signin-network-settings-keyring-read"));
        QTest::mouseClick(page->ui->btnLoginSettingOk, Qt::LeftButton);
        QCOMPARE(keyringMark().toString(), QStringLiteral("1"));

        QVERIFY(SecretServiceSession::unlock());
        QVERIFY(VkTest::waitUntil([settings] {
            return settings->getProxyPassword(WQ::HttpProxy) == QLatin1String("proxy-secret");
        }));
        QCOMPARE(QNetworkProxy::applicationProxy().password(), QStringLiteral("proxy-secret"));
        QCOMPARE(keyringMark().toString(), QStringLiteral("1"));
        QTest::mouseClick(login()->btnLoginSetting, Qt::LeftButton);
        QCOMPARE(page->ui->lePassword->text(), QStringLiteral("proxy-secret"));
        QVERIFY(page->passwordNotice().isEmpty());

        // Back to no proxy for the tests that follow.
        page->ui->cmbProxyType->setCurrentIndex(0);
        page->on_cmbProxyType_activated(0);
        QTest::mouseClick(page->ui->btnLoginSettingOk, Qt::LeftButton);
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    }

    // A start whose proxy password is in a locked keyring: the proxy refuses the connection that
    // could not wait for it, and the page says the keyring is to be unlocked, not that the proxy
    // refused the password; the unlock brings the password and the connection.
    void proxyPasswordInALockedKeyringIsNoRefusal()
    {
        if (!m_secrets)
            QSKIP("no secret store in this run");
        VK_LOCAL_PROXY(proxy, LocalProxy::Socks5, name);
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        struct Restore {
            ~Restore()
            {
                CWQSettingsGlobal::instance()->setProxyType(WQ::NoProxy);
                CWQNetworkProxy::applyFromSettings();
                CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
            }
        } restore;
        const QString file = settings->getAppPath() + QStringLiteral("/settings.ini");
        settings->setProxyType(WQ::Socks5Proxy);
        settings->setProxyAddress(WQ::Socks5Proxy, QStringLiteral("127.0.0.1"));
        settings->setProxyPort(WQ::Socks5Proxy, QString::number(proxy.proxy(QString(), QString()).port()));
        settings->setProxyUserName(WQ::Socks5Proxy, QStringLiteral("vokara"));
        settings->setProxyPassword(WQ::Socks5Proxy, QStringLiteral("secret"));
        QVERIFY(VkTest::waitUntil([&file] {
            return QSettings(file, QSettings::IniFormat).value(QStringLiteral("Proxy/2/keyring")).toString()
                == QLatin1String("1");
        }));
        settings->setServerIp(name, false);
        settings->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        settings->setLoginMobile(QString());
        QVERIFY(SecretServiceSession::lock());
        // As the start reads and applies them.
        settings->proxySecrets()->load(file, {});
        CWQNetworkProxy::applyFromSettings();
        NotifySpy statuses(&CWQNotifyCenter::notifyNetStatus);
        const QString awaited = CWQPtclBase::proxyPasswordAwaitedText();
        auto told = [&statuses](const QString& reason) {
            int n = 0;
            for (const QList<QVariant>& e : qAsConst(statuses))
                n += e.value(1).toInt() == WQ::WQNetUnconnect && e.value(2).toString() == reason;
            return n;
        };
        startClient();
        CWQLoginPassword* page = login()->passwordPage;
        QVERIFY(VkTest::waitUntil([&] { return told(awaited) >= 1; }, 20000));
        QCOMPARE(told(CWQPtclBase::proxyRefusedText()), 0);
        QTest::keyClicks(page->ui->edtPwdName, kMobileA);
        QVERIFY(VkTest::waitUntil([page] { return !page->userNameStatus().isEmpty(); }, 8000));
        QCOMPARE(page->userNameStatus(), awaited);
        QVERIFY(SecretServiceSession::unlock());
        // The number typed again, as the user would once the keyring is open.
        QVERIFY(VkTest::waitUntil(
            [settings] { return !settings->proxySecrets()->isBeingRead(WQ::Socks5Proxy); }));
        QVERIFY(typeMobile(page, kMobileA));
    }

    // A proxy password set while the keyring stays locked to the end of the run: the next
    // start says that it was not saved.
    void proxyPasswordTheKeyringNeverTookIsToldAtTheNextStart()
    {
        if (!m_secrets)
            QSKIP("no secret store in this run");
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        QVERIFY(SecretServiceSession::lock());
        settings->setProxyPassword(WQ::Socks5Proxy, QStringLiteral("never kept"));
        QVERIFY(VkTest::waitUntil([] { return SecretStore::watch()->isWaiting(); }));
        settings->proxySecrets()->load(settings->getAppPath() + QStringLiteral("/settings.ini"), {});
        QString shown;
        whenModal<CWQMessageBoxDialog>([&shown](CWQMessageBoxDialog* box) {
            shown = box->messageLabel()->text();
            box->onBtnOKClicked();
        });
        startClient();
        QVERIFY(VkTest::waitUntil([&shown] { return !shown.isEmpty(); }));
        QCOMPARE(shown,
            QStringLiteral("上次设置的代理密码没有保存：直到程序退出，密钥环一直处于锁定状态或没有响应。"
                           "请在网络设置中重新输入。"));
        QVERIFY(SecretServiceSession::unlock());
        QVERIFY(VkTest::waitUntil([] { return !SecretStore::watch()->isWaiting(); }));
    }

    // The organisation-switch window: password only, for its one platform, and its close ends nothing.
    void organisationSwitchMode()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        startClient();
        CWQLoginPassword* startPage = login()->passwordPage;
        QVERIFY(VkTest::waitUntil([startPage] { return startPage->ui->btnPwdLogin->isEnabled(); }, 15000));
        const quint64 platId = startPage->ui->cmbPwdServer->currentData().toULongLong();
        QVERIFY(platId != 0);

        auto* window = new CWQLogin(nullptr, platId);
        QPointer<CWQLogin> guard = window;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->quietClose = true;
        window->switchLoginPage(false);
        window->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        CWQLoginPassword* page = window->passwordPage;
        QVERIFY(!window->btnLoginSetting->isVisible());
        QVERIFY(!window->ui->btnSwitchLogin->isVisible());
        QVERIFY(page->ui->edtPwdName->isReadOnly());
        QVERIFY(!page->ui->cmbPwdServer->isEnabled());
        QCOMPARE(page->ui->cmbPwdServer->currentData().toULongLong(), platId);
        NotifySpy refresh(&CWQNotifyCenter::notifyRefresh);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        for (const QList<QVariant>& call : refresh)
            QVERIFY(call.at(1).value<WQNR::NOTIFY_TYPE>() != WQNR::NOTIFY_REFRESH_MENU_EXIT);
        QVERIFY(login()->isVisible());
    }

    // The check-code page: one code sent per number, the countdown, the empty code, the way back.
    void checkCodePage()
    {
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        startClient();
        const int sent = count(1001101);
        login()->showCheckCodePage(kMobileA);
        CWQCheckCode* page = login()->checkCodePage;
        QVERIFY(page);
        QCOMPARE(page->ui->lblTips->text(), QStringLiteral("验证码已发送到：") + kMobileA);
        QVERIFY(VkTest::waitUntil([page] { return page->resendTimer->isActive(); }, 10000));
        QCOMPARE(count(1001101), sent + 1);
        login()->showCheckCodePage(kMobileA);
        QCOMPARE(login()->checkCodePage, page);
        QTest::qWait(50);
        QCOMPARE(count(1001101), sent + 1);

        page->timeOutTriggered();
        QCOMPARE(page->ui->btnResend->text(), QStringLiteral("重新发送(119)"));
        QVERIFY(!page->ui->btnResend->isEnabled());
        page->on_btnCheckCodeOk_clicked();
        QCOMPARE(page->inputStatus(), QStringLiteral("验证码无效!"));
        screenshot(login(), QStringLiteral("signin-check-code"));

        // The QR side and back: the check-code page again, not the password page.
        QTest::mouseClick(login()->ui->btnSwitchLogin, Qt::LeftButton);
        QTest::mouseClick(login()->ui->btnSwitchLogin, Qt::LeftButton);
        QCOMPARE(login()->ui->stackedWidget->currentWidget(), page);
        QTest::mouseClick(page->ui->btnCheckCodePreview, Qt::LeftButton);
        QVERIFY(!login()->checkCodeMode);
        QCOMPARE(login()->ui->stackedWidget->currentWidget(), login()->passwordPage);

        QPointer<CWQCheckCode> old = page;
        login()->showCheckCodePage(QStringLiteral("13900139000"));
        QVERIFY(old.isNull());
        QVERIFY(VkTest::waitUntil([this, sent] { return count(1001101) == sent + 2; }, 10000));
    }

    // A tray that appears after the start (a panel started late) takes the icon, and only a
    // docked icon makes the close question offer the tray.
    void trayAppearingLaterTakesTheIcon()
    {
        if (!g_xvfb || QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("needs an X screen of the test's own, without a tray");
        startClient();
        QVERIFY(!CWQDeamonWidget::isTrayIconDocked());
        {
            CWQCloseConfirmDlg question;
            QVERIFY(!question.ui->radioButtonMin->isVisibleTo(&question));
        }
        FakeSystemTray tray(g_xvfb->display());
        QVERIFY(VkTest::waitUntil([&tray] { return tray.dockRequests() > 0; }));
        QVERIFY(CWQDeamonWidget::isTrayIconDocked());
        CWQCloseConfirmDlg question;
        QVERIFY(question.ui->radioButtonMin->isVisibleTo(&question));
    }

    // Tray without asking again, then exit: both choices saved as chosen.
    void closeConfirmation()
    {
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        settings->setAlertWhenClose(true);
        settings->setExitWhenClose(false);
        CWQLoginPassword* page = startRemembered();
        QVERIFY(page);
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil(
            [this] { return deamon()->mainWindow() && deamon()->mainWindow()->isVisible(); }, 15000));
        CWQMainTabWindow* window = deamon()->mainWindow();
        // The close button asks and returns; the question is answered once it is up.
        const auto answerClose = [window](const std::function<void(CWQCloseConfirmDlg*)>& answer) {
            window->onBtnCloseClicked();
            CWQCloseConfirmDlg* dialog = nullptr;
            QVERIFY(VkTest::waitUntil([&dialog] {
                return (dialog = qobject_cast<CWQCloseConfirmDlg*>(QApplication::activeModalWidget()));
            }));
            answer(dialog);
        };

        // Cancel: nothing changes.
        answerClose([](CWQCloseConfirmDlg* dialog) { dialog->onBtnCancelClicked(); });
        QVERIFY(window->isVisible());
        QVERIFY(settings->isAlertWhenClose());

        // The tray is offered only where the desktop has one; without it the window minimises,
        // so the task bar still brings it back, where there is a window manager to give it one.
        const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
        answerClose([tray](CWQCloseConfirmDlg* dialog) {
            screenshot(dialog, QStringLiteral("close-confirmation"));
            QCOMPARE(dialog->ui->radioButtonMin->isVisibleTo(dialog), tray);
            QCOMPARE(dialog->ui->radioButtonMin->isChecked(), tray);
            QCOMPARE(dialog->ui->radioButtonExit->isChecked(), !tray);
            dialog->m_chkNoPrompt->setChecked(true);
            if (tray)
                dialog->onBtnOKClicked();
            else
                dialog->onBtnCancelClicked();
        });
        if (!tray)
            settings->setAlertWhenClose(false);
        // Minimised only where a window manager can bring it back; else it stays.
        const bool minimises = NativeWindow::canBringBackMinimized();
        const auto putAway = [window, tray, minimises] {
            return tray ? !window->isVisible() : window->isVisible() && window->isMinimized() == minimises;
        };
        if (tray)
            QVERIFY(putAway());
        QVERIFY(!settings->isAlertWhenClose());
        QVERIFY(!settings->isExitWhenClose());
        window->showNormal();
        window->onBtnCloseClicked(); // puts it away without asking
        QVERIFY(putAway());

        settings->setAlertWhenClose(true);
        window->showNormal();
        answerClose([](CWQCloseConfirmDlg* dialog) {
            dialog->ui->radioButtonExit->setChecked(true);
            dialog->onBtnOKClicked();
        });
        QVERIFY(settings->isExitWhenClose());
        QVERIFY(settings->isAlertWhenClose());
        // The exit sequence runs once the dialog is gone and ends the windows.
        QVERIFY(VkTest::waitUntil([] {
            CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
            return !controller || !controller->mainWindow();
        }));
        QVERIFY(CWQBuilder::instance()->isQuitStatus());
    }
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    // The remembered password lives in the desktop's secret store.
    const bool dismissing = qEnvironmentVariableIsSet("VK_KEYRING_PROMPT_DISMISSED");
    const bool secrets
        = dismissing ? SecretServiceSession::startWithoutLogin() : SecretServiceSession::start();
    if (!secrets)
        qWarning("no secret store: the remembered password cannot be kept");
    XvfbServer xvfb;
    if (xvfb.start()) {
        g_xvfb = &xvfb;
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    VkTest::GuardedApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    app.setQuitOnLastWindowClosed(false);
    TestSignIn test;
    test.m_secrets = secrets && !dismissing;
    DismissingPrompter prompter;
    if (dismissing && secrets && prompter.registerOnSessionBus())
        test.m_prompter = &prompter;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signin.moc"
