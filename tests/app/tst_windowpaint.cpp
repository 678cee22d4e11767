// Every window and dialog the program shows, opened as the program's own installation opens it
// with a demo user signed in on the local server, drawn on an X server of the test's own with no
// compositor, and judged from a grab of the screen: its body is painted inside its frame (no
// black, which is what unblended transparent pixels show) and no label elides a text that fits
// its width. The pictures go to tst_windowpaint_output for a look.
#include "app/CWQProgramWiring.h"

#include "../shell/XvfbServer.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatEdit.h"
#include "chat/CWQChatListServices.h"
#include "chat/CWQChatlistTab.h"
#include "chat/CWQFacePicker.h"
#include "chat/CWQForwardMsgDialog.h"
#include "contacts/CWQAddNewContactDialog.h"
#include "contacts/CWQContactMicroDetailInfoViewEx.h"
#include "contacts/CWQNewContactReplyDialog.h"
#include "contacts/CWQPersonalInfoDialog.h"
#include "contacts/CWQSendInviteDialog.h"
#include "core/CWQProxySecrets.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUnopenedFileNotice.h"
#include "documents/CWQDocListDialogEx.h"
#include "documents/CWQPhotoSettingDialog.h"
#include "documents/CWQPicturePicker.h"
#include "documents/CWQPictureShowDialog.h"
#include "groups/CWQAudioConManagerWidget.h"
#include "groups/CWQConvGroupCreateDialog.h"
#include "groups/CWQGroupChat.h"
#include "groups/CWQGroupDocumentDialog.h"
#include "groups/CWQGroupImageDialog.h"
#include "groups/CWQGroupManagementDialog.h"
#include "groups/CWQGroupMemberDialog.h"
#include "groups/CWQGroupNoticeDialog.h"
#include "groups/CWQGroupWindows.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqOrg.h"
#include "notices/CWQNoticeEditorWidget.h"
#include "notices/CWQNoticeMember.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "shell/CWQAboutDialog.h"
#include "shell/CWQCloseConfirmDlg.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQFeedBackWidget.h"
#include "shell/CWQLogin.h"
#include "shell/CWQLoginForms.h"
#include "shell/CWQLoginPassword.h"
#include "shell/CWQLoginSetting.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQStartup.h"
#include "shell/CWQSysSettingsDialog.h"
#include "shell/CWQUpdateInfoWidget.h"
#include "shell/CWQWorkBenchTab.h"
#include "shell/widgets/CWQButtonRoundClose.h"
#include "shell/widgets/CWQButtonText.h"
#include "shell/widgets/CWQImageWithClose.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQTableModel.h"
#include "store/CKLConvGroupDB.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <xcb/xcb.h>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<QWidget*()>)

namespace {

const QString kMobile = QStringLiteral("13800138000");
const QString kPassword = QStringLiteral("demo1234");
const QString kPeer = QStringLiteral("10002@local.vokara");
const QString kGroup = QStringLiteral("Qun-101@local.vokara");

XvfbServer* g_xvfb = nullptr;

QString outputFolder()
{
    const QString folder = QDir::currentPath() + QStringLiteral("/tst_windowpaint_output");
    QDir().mkpath(folder);
    return folder;
}

// The window among the shown top-level ones that the road opened.
template <class T> T* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget))
            if (window->isVisible())
                return window;
    return nullptr;
}

template <class T> T* opened(T* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 12 && qGreen(pixel) < 12 && qBlue(pixel) < 12;
}

// One side of an image: the line of its outermost pixels, and the way to a line just inside.
struct Side {
    const char* name;
    QPoint from;
    QPoint step;
    QPoint inward;
    int count;
};

std::array<Side, 4> sidesOf(const QRect& all)
{
    return { { { "top", all.topLeft(), { 1, 0 }, { 0, 3 }, all.width() },
        { "bottom", all.bottomLeft(), { 1, 0 }, { 0, -3 }, all.width() },
        { "left", all.topLeft(), { 0, 1 }, { 3, 0 }, all.height() },
        { "right", all.topRight(), { 0, 1 }, { -3, 0 }, all.height() } } };
}

// A place where nothing painted the window: a block of black (an unblended transparent
// pixel shows black without a compositor), or a frame drawn black along an edge.
QString unpaintedArea(const QImage& image)
{
    constexpr int block = 5;
    for (int y = 0; y + block <= image.height(); y += 2)
        for (int x = 0; x + block <= image.width(); x += 2) {
            bool black = true;
            for (int dy = 0; dy < block && black; ++dy)
                for (int dx = 0; dx < block && black; ++dx)
                    black = isBlack(image.pixel(x + dx, y + dy));
            if (black)
                return QStringLiteral("black block at %1,%2").arg(x).arg(y);
        }
    for (const Side& edge : sidesOf(image.rect())) {
        int black = 0;
        for (int i = 0; i < edge.count; ++i)
            black += isBlack(image.pixel(edge.from + edge.step * i));
        if (black * 4 > edge.count)
            return QStringLiteral("black %1 edge").arg(QLatin1String(edge.name));
    }
    return QString();
}

int lightness(QRgb pixel)
{
    return qGray(pixel);
}

// The sides of a window without a title bar of the system along which no border line tells
// it from what lies under it: its outermost line is not darker than the line just inside.
QStringList unframedSides(const QImage& image)
{
    QStringList found;
    for (const Side& side : sidesOf(image.rect())) {
        int darker = 0;
        for (int i = 0; i < side.count; ++i) {
            const QPoint edge = side.from + side.step * i;
            darker += lightness(image.pixel(edge)) + 8 <= lightness(image.pixel(edge + side.inward)) ? 1 : 0;
        }
        // The corners and what crosses the border (a title bar's line) may match.
        if (darker * 10 < side.count * 8)
            found << QLatin1String(side.name);
    }
    return found;
}

// Labels of the window that show a shortened text although the whole one fits their width.
QStringList needlesslyElided(QWidget* window)
{
    QStringList found;
    for (CWQLabel* label : window->findChildren<CWQLabel*>()) {
        if (!label->isVisible() || !label->isElided())
            continue;
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        const bool fits = label->m_wrapMode == 0 || !label->wordWrap()
            ? metrics.horizontalAdvance(label->fullText()) <= room.width()
            : metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label->fullText())
                    .height()
                <= room.height();
        if (fits)
            found << QStringLiteral("%1 \"%2\" shown as \"%3\" in %4 px")
                         .arg(label->objectName(), label->fullText(), label->text())
                         .arg(room.width());
    }
    return found;
}

// Wrapping labels given less height than their lines need, so the last ones are cut off.
QStringList wrappedTextsCut(QWidget* window)
{
    QStringList found;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()
            || Qt::mightBeRichText(label->text()) || qobject_cast<CWQLabel*>(label))
            continue;
        const QRect room = label->contentsRect();
        const int needed
            = label->fontMetrics()
                  .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label->text())
                  .height();
        if (needed > room.height())
            found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                         .arg(label->objectName(), label->text())
                         .arg(needed)
                         .arg(room.height());
    }
    return found;
}

// Where a label's text is drawn, in the window's coordinates.
QRect drawnText(const QLabel* label, QWidget* window)
{
    QString text = label->text();
    if (Qt::mightBeRichText(text)) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
    }
    const QRect room = label->contentsRect().adjusted(
        label->margin(), label->margin(), -label->margin(), -label->margin());
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect drawn = label->style()->itemTextRect(label->fontMetrics(), room, flags, true, text);
    return drawn.translated(label->mapTo(window, QPoint()));
}

// Buttons that stick out over the window's border, and texts that run into it: a text needs
// ten pixels of room from the edge.
QStringList partsOverTheBorder(QWidget* window)
{
    QStringList found;
    const QRect inside = window->rect().adjusted(1, 1, -1, -1);
    const QRect textRoom = window->rect().adjusted(10, 1, -10, -1);
    auto report = [&found](const QWidget* part, const QRect& place) {
        found << QStringLiteral("%1 at %2,%3 %4x%5")
                     .arg(part->objectName())
                     .arg(place.x())
                     .arg(place.y())
                     .arg(place.width())
                     .arg(place.height());
    };
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        const QRect place(button->mapTo(window, QPoint()), button->size());
        if (button->isVisible() && !inside.contains(place))
            report(button, place);
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect drawn = drawnText(label, window);
        if (drawn.left() < textRoom.left() || drawn.right() > textRoom.right())
            report(label, drawn);
    }
    return found;
}

// Status texts (bubbles and notices, named "...Status") laid over what they must leave in
// sight: a logo, or a check box they speak of.
QStringList statusOverOthers(QWidget* window)
{
    QStringList found;
    const auto place
        = [window](QWidget* widget) { return QRect(widget->mapTo(window, QPoint()), widget->size()); };
    for (QWidget* status : window->findChildren<QWidget*>()) {
        if (!status->isVisible() || !status->objectName().endsWith(QLatin1String("Status")))
            continue;
        for (QWidget* other : window->findChildren<QWidget*>()) {
            const bool kept
                = other->objectName().contains(QLatin1String("LogoImg")) || qobject_cast<QCheckBox*>(other);
            if (other->isVisible() && kept && place(status).intersects(place(other)))
                found << QStringLiteral("%1 over %2").arg(status->objectName(), other->objectName());
        }
    }
    return found;
}

// Pictures that the style sheets of the window and its parts name but the program does not
// hold: a button drawn by a missing picture shows its text on nothing.
QStringList missingStylePictures(QWidget* window)
{
    static const QRegularExpression url(QStringLiteral("url\\((:/[^)\"']+)\\)"));
    QStringList found;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        QRegularExpressionMatchIterator it = url.globalMatch(widget->styleSheet());
        while (it.hasNext()) {
            const QString picture = it.next().captured(1);
            if (!QFile::exists(picture) && !found.contains(picture))
                found << picture;
        }
    }
    return found;
}

// The screen under the window, once two grabs in a row agree (the window has settled).
QImage settledGrab(QWidget* window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage last;
    QImage shot;
    VkTest::waitUntil(
        [&] {
            QTest::qWait(60);
            const QRect frame = window->isWindow() ? window->frameGeometry()
                                                   : QRect(window->mapToGlobal(QPoint()), window->size());
            shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
            const bool same = !last.isNull() && shot == last;
            last = shot;
            return same;
        },
        10000);
    return shot.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestWindowPaint : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalServerFixture> m_fixture;
    QTemporaryDir m_files;

    static CWQDeamonWidget* deamon() { return CWQDeamonWidget::instance(); }
    static CWQMainTabWindow* mainWindow() { return deamon()->mainWindow(); }
    static quint64 plat() { return CWQBuilder::instance()->getCurrentUPlatId(); }

    // Asks for the other user's card and lets the answers come in until it is here: the
    // answers to what was asked before it have then been handled, in the order asked.
    static void answerWhatWasAsked()
    {
        NotifySpy notified(&CWQNotifyCenter::notifyRefresh);
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->getTarnCardDetail(plat(), kPeer);
        VkTest::waitUntil([&notified] {
            return std::any_of(notified.begin(), notified.end(), [](const QList<QVariant>& notice) {
                return notice.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_QUERY_TARNCARDDETAIL
                    && notice.at(4).toMap().value(QStringLiteral("userUniId")).toString() == kPeer;
            });
        });
    }

    QString photoFile()
    {
        const QString path = m_files.filePath(QStringLiteral("photo.png"));
        if (!QFile::exists(path)) {
            QImage image(400, 300, QImage::Format_RGB32);
            QLinearGradient gradient(0, 0, 400, 300);
            gradient.setColorAt(0, QColor(90, 140, 200));
            gradient.setColorAt(1, QColor(240, 200, 120));
            QPainter(&image).fillRect(image.rect(), gradient);
            image.save(path);
        }
        return path;
    }

    // The contrast ratio of two colours as the web's accessibility rules reckon it (1 to 21).
    static double contrast(const QColor& a, const QColor& b)
    {
        auto luminance = [](const QColor& colour) {
            auto channel
                = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
                + 0.0722 * channel(colour.blueF());
        };
        const double la = luminance(a);
        const double lb = luminance(b);
        return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
    }

    // Whether the X window carries an icon for the desktop to show.
    static bool hasWindowIcon(QWidget* window)
    {
        xcb_connection_t* connection = xcb_connect(g_xvfb->display().toLatin1().constData(), nullptr);
        const char name[] = "_NET_WM_ICON";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
        bool found = false;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(connection,
                xcb_get_property(connection, 0, xcb_window_t(window->window()->winId()), atom->atom,
                    XCB_ATOM_CARDINAL, 0, 2),
                nullptr);
            found = property && xcb_get_property_value_length(property) > 0;
            std::free(property);
        }
        std::free(atom);
        xcb_disconnect(connection);
        return found;
    }

private slots:
    void initTestCase()
    {
        if (!g_xvfb)
            QSKIP("Xvfb is not available: the windows are judged on an X screen");
        QVERIFY(m_files.isValid());
        // As the program starts: its resources, faces, style sheet, catalogues and wiring.
        CWQStartup::initResources();
        CWQSettingsGlobal::instance()->load();
        LocalServerFixture::prepareClientSettings();
        const QString cjkFace = QStringLiteral("WenQuanYi Micro Hei");
        for (const char* family : { "Microsoft YaHei", "微软雅黑", "Simsun", "SimSun", "宋体" })
            QFont::insertSubstitution(QString::fromUtf8(family), cjkFace);
        QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei"), 9));
        qApp->setStyleSheet(CWQStartup::styleSheet(1.0));
        CWQStartup::installTranslators(qApp);
        CWQStartup::applyWindowIcon();
        CWQStartup::loadSupplementMap();
        CWQSettingsGlobal::instance()->setMajorVersion(QString::fromLatin1(CWQStartup::kMajorVersion));
        CWQSettingsGlobal::instance()->setMinVersion(CWQStartup::kMinVersion);
        CWQProgramWiring::install();

        m_fixture = std::make_unique<LocalServerFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->error()));
        CWQSettingsGlobal::instance()->setRsaPublicKey(LocalServerFixture::publicKeyPem());
        CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
        CWQSettingsGlobal::instance()->setServerPort(m_fixture->port(), false);
        CWQSettingsGlobal::instance()->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        QVERIFY(deamon()->startUp());
        QVERIFY(deamon()->loginWindow());
        QVERIFY(QTest::qWaitForWindowExposed(deamon()->loginWindow()));
    }

    void cleanupTestCase()
    {
        delete CWQDeamonWidget::existingInstance();
        VkTest::destroyBuilder();
        m_fixture.reset();
    }

    // The password page filled in, then the sign-in up to the main window with its data.
    void signIn()
    {
        CWQLogin* login = deamon()->loginWindow();
        QVERIFY(login);
        // The network settings the "≡" button opens: their title stands on the blue band.
        QTest::mouseClick(login->btnLoginSetting, Qt::LeftButton);
        QVERIFY(login->settingPage);
        checkWindow(QStringLiteral("sign-in-network-settings"), login);
        QLabel* title = login->settingPage->ui->lblNetSetting;
        const QImage shot = settledGrab(login);
        const QRect place(title->mapTo(login, QPoint(0, 0)), title->size());
        const double ratio
            = contrast(title->palette().color(title->foregroundRole()), shot.pixelColor(place.topLeft()));
        QVERIFY2(ratio >= 3, qPrintable(QStringLiteral("network settings title: contrast %1").arg(ratio)));
        QTest::mouseClick(login->settingPage->ui->btnLoginSettingCancel, Qt::LeftButton);
        if (login->qrCodeMode)
            QTest::mouseClick(login->ui->btnSwitchLogin, Qt::LeftButton);
        CWQLoginPassword* page = login->passwordPage;
        // A number without an organisation: the bubble in the logo's place.
        page->ui->edtPwdName->clear();
        QTest::keyClicks(page->ui->edtPwdName, QStringLiteral("13700000000"));
        QVERIFY(VkTest::waitUntil([page] { return !page->userNameStatus().isEmpty(); }, 20000));
        checkWindow(QStringLiteral("sign-in-unknown-number"), login);
        page->ui->edtPwdName->clear();
        QTest::keyClicks(page->ui->edtPwdName, kMobile);
        QVERIFY(VkTest::waitUntil([page] { return page->ui->btnPwdLogin->isEnabled(); }, 20000));
        // No secret store runs here: ticking the box says so, under the box.
        QTest::mouseClick(page->ui->chkPwdRemember, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil([page] { return !page->keyringStatus().isEmpty(); }, 20000));
        QVERIFY(!page->ui->chkPwdRemember->isChecked());
        QVERIFY(page->rect().contains(page->lblKeyringStatus->geometry()));
        checkWindow(QStringLiteral("sign-in-no-keyring"), login);
        // The proxy password, too, is kept for this run only, and the network settings say so.
        QTest::mouseClick(login->btnLoginSetting, Qt::LeftButton);
        CWQLoginSetting* settingsPage = login->settingPage;
        settingsPage->ui->cmbProxyType->setCurrentIndex(1);
        settingsPage->on_cmbProxyType_activated(1);
        settingsPage->ui->leAddress->setText(QStringLiteral("127.0.0.1"));
        settingsPage->ui->lePort->setText(QStringLiteral("3128"));
        settingsPage->ui->lePassword->setText(QStringLiteral("proxy secret"));
        QTest::mouseClick(settingsPage->ui->btnLoginSettingOk, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil(
            [] { return CWQSettingsGlobal::instance()->proxySecrets()->isForThisRunOnly(WQ::HttpProxy); }));
        QTest::mouseClick(login->btnLoginSetting, Qt::LeftButton);
        QVERIFY(settingsPage->ui->lblPasswordForThisRun->isVisible());
        QCOMPARE(settingsPage->ui->lePassword->text(), QStringLiteral("proxy secret"));
        checkWindow(QStringLiteral("sign-in-network-settings-no-keyring"), login);
        settingsPage->ui->cmbProxyType->setCurrentIndex(0);
        settingsPage->on_cmbProxyType_activated(0);
        QVERIFY(!settingsPage->ui->lblPasswordForThisRun->isVisible());
        QTest::mouseClick(settingsPage->ui->btnLoginSettingOk, Qt::LeftButton);
        QTest::keyClicks(page->ui->edtPwdPwd, kPassword);
        checkWindow(QStringLiteral("sign-in"), login);
        // The program's conversation list page takes its time to build: the server answers what
        // the sign-in asked, the user's own card among it, while the main window is being made.
        CWQHook<QWidget*()>& chatTab = CWQShellHooks::instance().createChatTab;
        const CWQHook<QWidget*()> makeChatTab = chatTab;
        chatTab = [makeChatTab] {
            answerWhatWasAsked();
            return makeChatTab();
        };
        QTest::mouseClick(page->ui->btnPwdLogin, Qt::LeftButton);
        QVERIFY(VkTest::waitUntil([] { return mainWindow() && mainWindow()->isVisible(); }, 30000));
        chatTab = makeChatTab;
        // A first sign-in: the card the account page shows came while the window was made.
        QTRY_COMPARE_WITH_TIMEOUT(mainWindow()->ownCard().name, QStringLiteral("王伟"), 30000);
        // The group the group windows show, with its members, is in the store.
        QVERIFY(VkTest::waitUntil(
            [] {
                std::unique_ptr<CKLModelConvGroupMember> member(
                    CKLConvGroupDB::getMemberByUserUniId(plat(), kPeer, kGroup));
                return member != nullptr;
            },
            30000));
    }

    void windowIsPainted_data()
    {
        QTest::addColumn<std::function<QWidget*()>>("open");
        // Texts of the demo data the window shows whole in a label, where it has the room.
        QTest::addColumn<QStringList>("wholeTexts");
        // Drawn with a border of its own (a frameless dialog over a white page shows none otherwise).
        QTest::addColumn<bool>("framed");
        auto row = [](const char* name, std::function<QWidget*()> open, const QStringList& whole = {},
                       bool framed = false) { QTest::newRow(name) << open << whole << framed; };
        row("main-window", [] { return mainWindow(); });
        row("organisation", [] {
            mainWindow()->on_tabbtnOrg_clicked();
            return mainWindow();
        });
        row("work-bench", [] {
            mainWindow()->on_tabbtnWork_clicked();
            return mainWindow();
        });
        row("work-bench-application", [] {
            auto* bench = qobject_cast<CWQWorkBenchTab*>(mainWindow()->workBenchTab());
            bench->on_listWorkBench_clicked(bench->model->index(5, 0));
            return mainWindow();
        });
        row("settings", [] { return CWQSysSettingsDialog::showShared(); }, { QStringLiteral("王伟") });
        row("settings-normal", [] {
            CWQSysSettingsDialog* settings = CWQSysSettingsDialog::showShared();
            settings->on_btnNormalSetting_clicked();
            return settings;
        });
        row("about", [] {
            CWQSysSettingsDialog* settings = CWQSysSettingsDialog::showShared();
            settings->on_btnAboutVokara_clicked();
            return settings;
        });
        row("feedback", [] {
            CWQChatListServices::instance()->openFeedback();
            return shownWindow<CWQFeedBackWidget>();
        });
        row("update", [] {
            auto* dialog = opened(new CWQUpdateInfoDlg);
            dialog->setVersionMajor(QStringLiteral("3.9.8"));
            dialog->setDesc(QStringLiteral("修复了若干问题。\nFixes and improvements."));
            // As the about box fills it.
            dialog->updateInfoWidget->updateInfoText();
            return dialog;
        });
        row("update-panel", [] {
            // The notice the main window shows in its corner when the sign-in finds an update.
            auto* panel = new CWQUpdateInfoWidget(mainWindow());
            panel->setAttribute(Qt::WA_DeleteOnClose);
            panel->versionMajor = QStringLiteral("3.9.8");
            panel->desc = QStringLiteral("修复了若干问题。");
            panel->updateInfoText();
            panel->move(
                mainWindow()->width() - 30 - panel->width(), mainWindow()->height() - 30 - panel->height());
            panel->show();
            return panel;
        });
        row("close-question", [] { return opened(new CWQCloseConfirmDlg); });
        row("unshown-folder", [] {
            CWQUnopenedFileNotice::instance()->noFileManagerFor(
                QDir::homePath() + QStringLiteral("/.local/share/Vokara/下载/季度报告"));
            return QApplication::activeModalWidget();
        });
        row("message-box", [] {
            auto* box = opened(new CWQMessageBoxDialog);
            box->setMessage(QStringLiteral("确定要删除该联系人吗？"));
            return box;
        });
        row("card",
            [] {
                CWQShellHooks::instance().showPersonalCard(kPeer);
                return CWQPersonalInfoDialog::instance();
            },
            { QStringLiteral("Anna Becker"), QStringLiteral("Vokara 本地公司 Local Co."),
                QStringLiteral("Sales 销售部") });
        row("mini-card",
            [] {
                std::unique_ptr<CKLModelConvGroupMember> member(
                    CKLConvGroupDB::getMemberByUserUniId(plat(), kPeer, kGroup));
                CWQModelMicroCard card;
                card.fillFromGroupMember(*member);
                CWQShellHooks::instance().showContactHoverCard(card);
                return CWQContactMicroDetailInfoViewEx::instance();
            },
            { QStringLiteral("Anna Becker"), QStringLiteral("Product Manager") });
        row("add-contact", [] { return opened(new CWQAddNewContactDialog); });
        row("invitation-sent", [] { return opened(new CWQSendInviteDialog); });
        row("invitation-reply", [] { return opened(new CWQNewContactReplyDialog); });
        row("group-page", [] {
            mainWindow()->on_tabbtnChat_clicked();
            auto* tab = qobject_cast<CWQChatlistTab*>(mainWindow()->chatlistTab());
            if (!tab->selectChatItem(kGroup)) {
                int at = -1;
                tab->addNewChatItem(kGroup, 0, QStringLiteral("研发群 R&D team"), QString(), &at);
                tab->openChatRow(at, false);
            }
            return mainWindow();
        });
        row("member-grid", [] {
            // The group page's member grid, dropped from its header.
            auto* page = mainWindow()->findChild<CWQGroupChat*>();
            if (!page)
                return static_cast<QWidget*>(nullptr);
            page->onShowOrHideGridMember(true);
            VkTest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; });
            return QApplication::activePopupWidget();
        });
        row("notice-recipients",
            [] {
                CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickNotice, {}, QString(), {}, 0);
                return CWQGroupWindows::memberPicker();
            },
            { QStringLiteral("接收人") });
        row("member-picker", [] {
            CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickCreateGroup, {}, QString(), {}, 0);
            return CWQGroupWindows::memberPicker();
        });
        row("group-settings", [] { return opened(new CWQGroupManagementDialog(kGroup)); });
        row("group-members", [] { return opened(new CWQGroupMemberDialog(kGroup)); });
        row("group-activities", [] { return opened(new CWQGroupNoticeDialog(kGroup)); });
        row("group-files", [] { return opened(new CWQGroupDocumentDialog(kGroup)); });
        row("group-pictures", [] { return opened(new CWQGroupImageDialog(kGroup)); });
        row("conference", [] {
            CWQAudioConManagerWidget* window = CWQGroupWindows::openAudioConManagerDialog(kGroup);
            window->show();
            return window;
        });
        row("notice-composer", [] { return opened(new CWQNoticeEditorWidget); });
        row("notice-members", [] {
            auto* page = opened(new CWQNoticeMember);
            page->resize(scaledPixels(600), scaledPixels(500));
            return page;
        });
        row("picture-viewer", [this] {
            auto* viewer = static_cast<CWQPictureShowDialog*>(deamon()->getPictureShowDialog());
            viewer->setResIDList(QString(), {}); // places the window as every opening does
            viewer->show();
            viewer->onImgLoaded(QImage(photoFile()), photoFile());
            return viewer;
        });
        row("avatar-crop", [this] {
            auto* dialog = opened(new CWQPhotoSettingDialog);
            dialog->loadPhoto(photoFile());
            return dialog;
        });
        row("document-picker", [] { return opened(new CWQDocListDialogEx); });
        row(
            "forward", [] { return opened(new CWQForwardMsgDialog(kPeer, 0, 0, QString())); }, {}, true);
        row("emoticons", [] {
            CWQFacePicker* picker = CWQFacePicker::shared(true, mainWindow());
            auto* menu = qobject_cast<QMenu*>(picker->parentWidget());
            menu->popup(mainWindow()->geometry().center());
            return menu;
        });
        row("mention", [] {
            // A group pane with "@" typed: the member pop-up. The group windows above have
            // brought the members into the store.
            static CWQModelChatItem group;
            group.dialogId = kGroup;
            group.dialogType = 0;
            group.name = QStringLiteral("Group");
            auto* pane = new CWQChatDetailView(mainWindow());
            pane->setWindowFlags(Qt::Window);
            pane->resize(560, 520);
            pane->show();
            pane->setChatItem(&group);
            VkTest::waitUntil(
                [] { return !CKLConvGroupDB::searchMemberByGroupID(plat(), kGroup, QString()).isEmpty(); });
            QTest::keyClicks(pane->inputBox(), QStringLiteral("@"));
            VkTest::waitUntil([] { return QApplication::activePopupWidget() != nullptr; });
            QWidget* popup = QApplication::activePopupWidget();
            if (popup)
                QObject::connect(popup, &QObject::destroyed, pane, &QObject::deleteLater);
            else
                pane->deleteLater();
            return popup;
        });
        row("capture", [] {
            QWidget* capture = CWQShellHooks::instance().createScreenCaptureWidget();
            capture->setAttribute(Qt::WA_DeleteOnClose);
            CWQShellHooks::instance().startCapture(capture, mainWindow(), mainWindow()->windowState());
            return capture;
        });
    }
    void windowIsPainted()
    {
        QFETCH(std::function<QWidget*()>, open);
        QFETCH(QStringList, wholeTexts);
        QFETCH(bool, framed);
        QPointer<QWidget> window = open();
        QVERIFY(window);
        const QImage shot = checkWindow(QString::fromLatin1(QTest::currentDataTag()), window);
        if (QTest::currentTestFailed())
            return;
        if (framed) {
            const QStringList open = unframedSides(shot);
            QVERIFY2(
                open.isEmpty(), qPrintable(QStringLiteral("no border: ") + open.join(QStringLiteral(", "))));
        }
        QStringList shown;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible())
                shown << label->text();
        for (const QString& text : wholeTexts)
            QVERIFY2(shown.contains(text),
                qPrintable(
                    text + QStringLiteral(" is not shown whole: ") + shown.join(QStringLiteral(" | "))));
        if (window && window != mainWindow()) {
            window->close();
            QTRY_VERIFY(!window || !window->isVisible());
        }
    }

    // The picture strip over the chat pane in the main window: with a picture it is drawn whole;
    // a first click on Send sends with the strip open; the strip emptied by its last remove
    // button goes, with no empty pop-up left over the input.
    void pictureStrip()
    {
        mainWindow()->on_tabbtnChat_clicked();
        CWQChatlistTab* tab = CWQChatlistTab::ofMainWindow();
        QVERIFY(tab);
        CWQChatListItem* record = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(tab->findChatRow(kPeer, &record) >= 0, 20000);
        tab->openChatRow(tab->findChatRow(kPeer, &record), false);
        QVERIFY(tab->currentChatPage());
        const QPointer<CWQChatDetailView> pane = tab->currentChatPage()->findChild<CWQChatDetailView*>();
        QVERIFY(pane);
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));

        pane->addPendingAttachments({ qMakePair(photoFile(), 0) });
        const QPointer<CWQPicturePicker> strip = CWQChatDetailView::picturePicker();
        QVERIFY(strip && strip->isVisible());
        checkWindow(QStringLiteral("picture-strip"), strip);
        if (QTest::currentTestFailed())
            return;

        QTest::keyClicks(pane->inputBox(), QStringLiteral("with the strip open"));
        auto* send = pane->findChild<QPushButton*>(QStringLiteral("btnSend"));
        QVERIFY(send && send->isEnabled());
        const int shown = pane->messages().size();
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE(pane->messages().size(), shown + 1);
        QCOMPARE(pane->messages().last()->message, QStringLiteral("with the strip open"));
        QVERIFY(strip && !strip->isVisible());

        pane->addPendingAttachments({ qMakePair(photoFile(), 0) });
        QVERIFY(strip && strip->isVisible() && strip->thumbnails().size() == 1);
        QTest::mouseClick(strip->thumbnails().first()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!strip || !strip->isVisible());
        QVERIFY(pane->getPendingAttachments().isEmpty());
        QVERIFY(!send->isEnabled());
        settledGrab(mainWindow()).save(outputFolder() + QStringLiteral("/picture-strip-emptied.png"));
    }

private:
    // The settled grab it judged (null when a check failed).
    QImage checkWindow(const QString& name, QWidget* window)
    {
        QImage judged;
        judgeWindow(name, window, &judged);
        return judged;
    }
    void judgeWindow(const QString& name, QWidget* window, QImage* judged)
    {
        window->raise();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QImage shot = settledGrab(window);
        // The capture covers the screen with a dimmed copy of it; the bare X root around the
        // main window is black on this screen with no desktop, so only the window is judged.
        if (window->isFullScreen() || window->frameGeometry() == window->screen()->geometry())
            shot = shot.copy(mainWindow()->frameGeometry());
        QVERIFY(!shot.isNull());
        shot.save(outputFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QString unpainted = unpaintedArea(shot);
        QVERIFY2(unpainted.isEmpty(), qPrintable(name + QStringLiteral(": ") + unpainted));
        const QStringList over = partsOverTheBorder(window);
        QVERIFY2(over.isEmpty(), qPrintable(name + QStringLiteral(": ") + over.join(QStringLiteral("; "))));
        const QStringList elided = needlesslyElided(window);
        QVERIFY2(
            elided.isEmpty(), qPrintable(name + QStringLiteral(": ") + elided.join(QStringLiteral("; "))));
        const QStringList cut = wrappedTextsCut(window);
        QVERIFY2(cut.isEmpty(), qPrintable(name + QStringLiteral(": ") + cut.join(QStringLiteral("; "))));
        const QStringList covering = statusOverOthers(window);
        QVERIFY2(covering.isEmpty(),
            qPrintable(name + QStringLiteral(": ") + covering.join(QStringLiteral("; "))));
        // Task bars and switchers show the window's own icon, not a generic one.
        QVERIFY2(hasWindowIcon(window), qPrintable(name + QStringLiteral(": no _NET_WM_ICON")));
        const QStringList missing = missingStylePictures(window);
        QVERIFY2(missing.isEmpty(),
            qPrintable(name + QStringLiteral(": no ") + missing.join(QStringLiteral(", "))));
        *judged = shot;
    }
};

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    XvfbServer xvfb;
    if (xvfb.startForThisProcess(QStringLiteral("1280x900x24")))
        g_xvfb = &xvfb;
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VkTest::GuardedApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    app.setQuitOnLastWindowClosed(false);
    TestWindowPaint test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowpaint.moc"
