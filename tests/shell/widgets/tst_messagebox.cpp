// The client's message box: what it shows, what exec() returns, links, plain server texts.
#include "WidgetShots.h"
#include "support/VkTest.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQWidget.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

namespace {

// Catches the URLs the box hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler(), so it has to stay a slot
    // taking a QUrl.
    void open(const QUrl& url) { urls << url; }
};

// Runs the box modally and does something once it is on screen.
int runWith(CWQMessageBoxDialog& box, const std::function<void()>& action)
{
    // exec() blocks, so the action is queued first and runs inside the event loop that exec()
    // starts.
    QTimer::singleShot(0, &box, [&box, action] {
        QVERIFY(VkTest::waitUntil([&box] { return box.isVisible(); }));
        action();
    });
    // Returns once something has closed the box, so the action has to end in a click, a key or a
    // link that closes it; otherwise the test hangs here.
    return box.exec();
}

} // namespace

// The translator, the UI scale and the URL handler are shared by the whole process, so the tests
// that change them also put them back.
class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WidgetShots::applyStyle(); }

    void plainBoxShowsOkOnly()
    {
        CWQMessageBoxDialog box;
        QCOMPARE(box.objectName(), QStringLiteral("CWQMessageBoxDialog"));
        QCOMPARE(box.m_frameWidget->objectName(), QStringLiteral("CWQMessageBoxDialogBg"));
        QCOMPARE(box.m_lblTitle->text(), QStringLiteral("Vokara"));
        QCOMPARE(box.windowTitle(), QStringLiteral("Tips"));
        QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!box.parentWidget());
        QVERIFY(box.m_escapeCloses);
        QCOMPARE(box.maximumSize(), QSize(300, 200));
        box.setMessage(QStringLiteral("Network is unavailable."));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // isVisible() is false for every child of a hidden window, so these checks mean something
        // only after the box is on screen.
        QVERIFY(box.m_btnOK->isVisible());
        QVERIFY(!box.m_btnCancel->isVisible());
        QVERIFY(!box.m_btnMax->isVisible() && !box.m_btnMin->isVisible());
        QVERIFY(box.m_btnClose->isVisible());
        QVERIFY(!box.m_chkNoPrompt->isVisible());
        QVERIFY(box.messageLabel()->wordWrap());
        // Title at the top, message, then the bar.
        QVERIFY(box.m_lblTitle->geometry().bottom() <= box.messageLabel()->geometry().top());
        QVERIFY(box.messageLabel()->geometry().bottom() <= box.m_buttonBar->geometry().top());
        QVERIFY(WidgetShots::save(&box, QStringLiteral("messagebox_plain")));
        // Hidden again so that exec() in runWith() starts from a box that is not yet on screen.
        box.hide();

        // 1 is QDialog::Accepted. The check box was left alone, so no wish to skip the prompt may
        // be recorded.
        QCOMPARE(runWith(box, [&box] { box.m_btnOK->click(); }), 1);
        QVERIFY(!box.dontPromptChecked());
    }

    void everyWayOutButOkGivesZero_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("cancel") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close button") << 2;
    }

    void everyWayOutButOkGivesZero()
    {
        QFETCH(int, way);
        CWQMessageBoxDialog box;
        box.setTitle(QStringLiteral("Hint"));
        box.setMessage(QStringLiteral("Remove this member?"));
        box.setCancelVisible(true);
        box.setOkText(QStringLiteral("Remove"));
        // The three rows press Cancel, Escape and the title's close button, and each has to end
        // exec() by itself.
        const int result = runWith(box, [&box, way] {
            if (way == 0)
                box.m_btnCancel->click();
            else if (way == 1)
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                box.m_btnClose->click();
        });
        // 0 is QDialog::Rejected, so a caller that tests for 1 treats closing the box like a
        // refusal.
        QCOMPARE(result, 0);
    }

    void confirmationLooksRight()
    {
        CWQMessageBoxDialog box;
        box.setTitle(QStringLiteral("Hint"));
        box.setMessage(QStringLiteral("Failed to upload, if you want to try again?"));
        box.setCancelVisible(true);
        box.setOkText(QStringLiteral("retry"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.m_btnCancel->isVisible());
        QVERIFY(WidgetShots::save(&box, QStringLiteral("messagebox_confirm")));
    }

    void dontPromptIsRecordedOnOk()
    {
        CWQMessageBoxDialog box;
        // The box hides this check box by default, as plainBoxShowsOkOnly() checks, so a caller
        // that wants it has to show it.
        box.m_chkNoPrompt->show();
        box.m_chkNoPrompt->setChecked(true);
        QCOMPARE(runWith(box, [&box] { box.m_btnOK->click(); }), 1);
        // Read after exec() has returned: the answer has to outlive the closing of the box.
        QVERIFY(box.dontPromptChecked());
    }

    void doubleClickDoesNotMaximise()
    {
        CWQMessageBoxDialog box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // The point lies on the left of the title, away from the title buttons. The box hides its
        // maximise button, and the frame maximises on a double click only where that button is
        // available.
        QTest::mouseDClick(box.m_lblTitle, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
        QVERIFY(!box.isMaximized());
    }

    void longMessageWrapsWithinTheBox()
    {
        CWQMessageBoxDialog box;
        box.setMessage(QStringLiteral("The file could not be sent: the organisation does not accept files "
                                      "above 100 MB. Split it and try again."));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.width() <= 300);
        QVERIFY(box.height() <= 200);
        // 157 is the height with a short message (314 at scale 2 in sizesFollowTheUiScale()), so a
        // larger value shows that the box grew for the text while staying within 200.
        QVERIFY(box.height() > 157);
        QLabel* label = box.messageLabel();
        // Makes sure the message really needs more than two lines; otherwise the height check
        // below would show little.
        QVERIFY(label->heightForWidth(label->width()) > label->fontMetrics().lineSpacing() * 2);
        // The whole message fits: nothing is cut off at the bottom.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(WidgetShots::save(&box, QStringLiteral("messagebox_long")));
    }

    void serverTextIsNeverMarkup_data()
    {
        QTest::addColumn<bool>("throughLabel");
        // The second row goes round setMessage() and writes to the label itself, so the label has
        // to be plain text from the start and not only once setMessage() has run.
        QTest::newRow("setMessage") << false;
        QTest::newRow("label setText") << true;
    }

    void serverTextIsNeverMarkup()
    {
        QFETCH(bool, throughLabel);
        const QString serverText = QStringLiteral(
            "<img src=\"http://10.0.0.1/x.png\"><a href=\"http://evil\">Click</a> <b>now</b>");
        CWQMessageBoxDialog box;
        if (throughLabel)
            box.messageLabel()->setText(serverText);
        else
            box.setMessage(serverText);
        QCOMPARE(box.messageLabel()->textFormat(), Qt::PlainText);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLabel* label = box.messageLabel();
        // As plain text the tags are shown too and take up room, so the box must be tall enough
        // for the text with its tags.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        // Both rows look the same, so one picture is enough.
        if (!throughLabel)
            QVERIFY(WidgetShots::save(&box, QStringLiteral("messagebox_servertext")));
    }

    void showsTheChineseTexts()
    {
        QTranslator chinese;
        QVERIFY(chinese.load(QStringLiteral(VK_WIDGETS_QM)));
        // Has to be installed before the box is built, because the box fetches its texts then.
        QCoreApplication::installTranslator(&chinese);
        CWQMessageBoxDialog box;
        box.setCancelVisible(true);
        box.setMessage(QStringLiteral("网络不可用，请检查网络设置。"));
        // The checks below run without the translator: the box keeps the texts it was built with.
        QCoreApplication::removeTranslator(&chinese);
        QCOMPARE(box.m_lblTitle->text(), QStringLiteral("沃卡"));
        // In English the title label and the window title differ; the translation gives both the
        // same text.
        QCOMPARE(box.windowTitle(), QStringLiteral("沃卡"));
        QCOMPARE(box.m_btnOK->text(), QStringLiteral("确定"));
        QCOMPARE(box.m_btnCancel->text(), QStringLiteral("取消"));
        QCOMPARE(box.m_btnClose->toolTip(), QStringLiteral("关闭"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(WidgetShots::save(&box, QStringLiteral("messagebox_chinese")));
    }

    void sizesFollowTheUiScale()
    {
        const double saved = g_uiScale;
        // Set before the box is built, since the sizes are worked out from it. The inner block
        // destroys the box before the old scale returns.
        g_uiScale = 2.0;
        {
            CWQMessageBoxDialog box;
            box.setMessage(QStringLiteral("Network is unavailable."));
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            // Every number is twice its value at scale 1: 300 by 157 for the box, 30 for the
            // title, 80 by 25 for OK and 13 by 13 for the close button.
            QCOMPARE(box.size(), QSize(600, 314));
            QCOMPARE(box.m_lblTitle->height(), 60);
            QCOMPARE(box.m_btnOK->size(), QSize(160, 50));
            QCOMPARE(box.m_btnClose->size(), QSize(26, 26));
            // The buttons keep a scaled gap of 10 to the right edge: 600 - 200 - 20 = 380.
            QCOMPARE(box.m_titleButtons->geometry(), QRect(380, 0, 200, 60));
            QVERIFY(WidgetShots::save(&box, QStringLiteral("messagebox_scale2")));
        }
        g_uiScale = saved;
    }

    void linksOpenOnlyWhenAllowed()
    {
        UrlCatcher catcher;
        // Takes over https for the whole process, so no browser starts and the URL can be
        // inspected.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        // The space is deliberate: the link is no strict URL and has to be parsed tolerantly, as
        // the comparison below does.
        const QString link = QStringLiteral("https://example.org/sibling download");

        CWQMessageBoxDialog quiet;
        quiet.setRichMessage(QStringLiteral("<a href=\"%1\">Download</a>").arg(link));
        QCOMPARE(quiet.messageLabel()->textFormat(), Qt::RichText);
        quiet.show();
        // Emitted by hand, which spares the test from finding the link's position in the rich
        // text.
        emit quiet.messageLabel()->linkActivated(link);
        QVERIFY(catcher.urls.isEmpty());
        QVERIFY(quiet.isVisible());

        CWQMessageBoxDialog box;
        box.setRichMessage(QStringLiteral("<a href=\"%1\">Download</a>").arg(link));
        box.setOpenLinks(true);
        // The action only activates the link, so exec() returning at all shows that opening a link
        // closes the box, with 0 as for any way out but OK.
        const int result = runWith(box, [&box, link] { emit box.messageLabel()->linkActivated(link); });
        QCOMPARE(result, 0);
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first(), QUrl(link, QUrl::TolerantMode));
        // The handler points at the catcher on this stack, so it must not stay registered after
        // the test.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
};

VK_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
