// Under the Chinese catalogues the main window, the chat pane with its bubbles and the chat
// dialogs show no text of the code untranslated: every visible text that is a source text
// of a tr() call (or of the translate helpers) of any client library fails the test, and so
// does a status text the client makes of a failure code.
#include "ChatListTestSupport.h"
#include "PaneTestSupport.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatItemDelegate.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatSubsystem.h"
#include "chat/CWQChatlistTab.h"
#include "chat/CWQForwardMsgDialog.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "support/VkTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

namespace {

// Every literal the code hands to tr(), QT_TR_NOOP, QT_TRANSLATE_NOOP, translate() or a translate
// helper.
QSet<QString> sourceTexts()
{
    // A plain literal: moc reads no raw strings.
    static const QRegularExpression literal(QStringLiteral(
        "(?:\\btr|\\btrRow|\\btrView|\\btrWebkit|QT_TR_NOOP|QT_TRANSLATE_NOOP\\(\\s*\"[^\"]*\",\\s*|"
        "translate\\(\"[^\"]*\",\\s*)\\(?\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
    QSet<QString> texts;
    for (const char* folder :
        { "core", "protocol", "modules", "shell", "chat", "contacts", "groups", "notices", "documents" }) {
        QDirIterator it(VkTest::sourcePath(QString::fromLatin1(folder)), { QStringLiteral("*.cpp") },
            QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString code = QString::fromUtf8(file.readAll());
            for (auto match = literal.globalMatch(code); match.hasNext();) {
                QString text = match.next().captured(1);
                text.replace(QLatin1String("\\\""), QLatin1String("\""))
                    .replace(QLatin1String("\\n"), QLatin1String("\n"));
                // Texts made only of key names and signs read the same in every language.
                if (text.trimmed().size() > 1
                    && text.contains(QRegularExpression(QStringLiteral("[a-z]{2}"))))
                    texts.insert(text.trimmed());
            }
        }
    }
    return texts;
}

QString plain(const QString& text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The texts a user sees in a window: labels, buttons, edit hints and tool tips of shown widgets.
QStringList shownTexts(QWidget* root)
{
    QStringList texts { root->windowTitle() };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << plain(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            texts << line->placeholderText();
        else if (auto* edit = qobject_cast<QTextEdit*>(widget))
            texts << edit->placeholderText();
    }
    return texts;
}

// The visible texts that are a source text without translation.
QStringList untranslated(const QStringList& texts, const QSet<QString>& sources)
{
    QStringList found;
    for (const QString& text : texts) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty() && sources.contains(trimmed))
            found << trimmed;
    }
    found.removeDuplicates();
    return found;
}

// The page's text, cut into the pieces between its elements.
QStringList pageTexts(const WebkitWidget& view)
{
    const QString all = ChatTest::js(view,
        QStringLiteral("(function(){var out=[];var w=document.createTreeWalker(document.body,"
                       "NodeFilter.SHOW_TEXT,null,false);var n;while((n=w.nextNode()))out.push(n.nodeValue);"
                       "return out.join('\\n');})()"))
                            .toString();
    return all.split(QLatin1Char('\n'));
}

} // namespace

class TestChineseTexts : public QObject {
    Q_OBJECT

    QSet<QString> m_sources;

private slots:
    void initTestCase()
    {
        CWQStartup::initResources();
        ChatTest::loadSettings();
        CWQStartup::installTranslators(qApp);
        m_sources = sourceTexts();
        QVERIFY(m_sources.contains(QStringLiteral("Search")));
        QVERIFY(m_sources.contains(QStringLiteral("openDir")));
    }

    void mainWindowChatPaneAndDialogs()
    {
        // The program's hooks first; the services the fakes stand in for are installed after.
        CWQChatSubsystem::install();
        ChatTest::InstalledServices views;
        ChatListTest::FakeServices list;
        CWQModelChatItem bob = ChatListTest::row(QStringLiteral("bob@a.vk"), QStringLiteral("李明"), 300);
        bob.unReadCount = 2;
        bob.shouldShowDraft = 1;
        list.rows.insert(bob.dialogId, bob);
        list.rows.insert(QStringLiteral("Qun-1"),
            ChatListTest::row(QStringLiteral("Qun-1"), QStringLiteral("项目组"), 200, 0));
        CWQChatListServices::install(&list);
        ChatTest::FakePaneServices pane;
        CWQChatPaneServices::install(&pane);

        CWQMainTabWindow window;
        list.window = &window;
        window.resize(900, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* tab = static_cast<CWQChatlistTab*>(window.chatlistTab());
        tab->openChatRow(1, false);
        auto* detail = qobject_cast<CWQChatDetailView*>(tab->currentChatPage()->chatPane());
        QVERIFY(detail);
        MsgShowWidget* page = detail->view();
        QTRY_VERIFY_WITH_TIMEOUT(
            ChatTest::js(*page, QStringLiteral("document.getElementById('id_body')!==null")).toBool(), 30000);

        // One bubble of each kind in the pane.
        const CWQModelChatItem group = ChatTest::chat(0);
        std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
        auto add = [&](int id, int direction, int contentType, auto&& fill) {
            messages.push_back(ChatTest::message(id, direction, contentType, QStringLiteral("你好")));
            fill(*messages.back());
            MsgShowItem it;
            it.message = messages.back().get();
            it.showSendTime = true;
            page->parseMsgResource(0, it, messages.back().get());
            page->insertMsgBefore(0, it, &group, false);
        };
        add(1, 1, 0, [](CWQModelUserMessage&) {});
        add(2, 2, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, [](CWQModelUserMessage& m) {
            m.mimeType = QStringLiteral("application/pdf");
            m.attachmentResId = QStringLiteral("doc_1");
            m.attachmentName = QStringLiteral("计划.pdf, 2.00 MB");
        });
        add(3, 1, WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA, [](CWQModelUserMessage& m) {
            m.mimeType = QStringLiteral("application/zip");
            m.attachmentResId = QStringLiteral("doc_2");
            m.attachmentName = QStringLiteral("资料.zip, 1 KB");
            m.sendingState = -2;
        });
        add(4, 2, 0, [](CWQModelUserMessage& m) {
            m.mimeType = QStringLiteral("voice");
            m.attachmentResId = QStringLiteral("clip_1");
        });
        add(5, 2, 0, [](CWQModelUserMessage& m) {
            m.mimeType = QStringLiteral("image/png");
            m.attachmentResId = QStringLiteral("pic_1");
        });
        add(6, 2, WQ::MESSAGE_CONTENTTYPE_GROUPCARD, [](CWQModelUserMessage& m) {
            m.extraContent = QStringLiteral("{\"qunName\":\"项目组\",\"photoResId\":\"p_1\"}");
        });
        add(7, 2, WQ::MESSAGE_CONTENTTYPE_TARNCARD, [](CWQModelUserMessage& m) {
            m.extraContent
                = QStringLiteral("{\"name\":\"王伟\",\"orgName\":\"本地公司\",\"userUniId\":\"u@a.vk\"}");
        });
        QCOMPARE(untranslated(pageTexts(*page), m_sources), QStringList());
        QCOMPARE(untranslated(shownTexts(&window), m_sources), QStringList());
        // The picture waits for the page's layout.
        ChatTest::js(*page, QStringLiteral("document.body.offsetHeight"));
        page->scrollToEnd(true);
        QCoreApplication::processEvents();
        QVERIFY(window.grab().save(ChatTest::outputFolder() + QStringLiteral("/chinese_chat_pane.png")));

        // The row of the conversation with a draft and unread messages.
        CWQChatListItem* row = tab->model()->item(0);
        QCOMPARE(
            untranslated({ CWQChatItemDelegate::markerText(row), CWQChatItemDelegate::mutedCountText(row) },
                m_sources),
            QStringList());

        // The send-file question and the forward dialog.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.txt"));
        QFile(file).open(QIODevice::WriteOnly);
        CWQChatPaneServices::install(nullptr);
        detail->sendFiles({ file });
        CWQChatPaneServices::install(&pane);
        QPointer<CWQMessageBoxDialog> box;
        QTRY_VERIFY(box = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget()));
        const QStringList boxTexts = shownTexts(box);
        box->reject();
        QTRY_VERIFY(!box);
        QVERIFY(!boxTexts.isEmpty());
        QCOMPARE(untranslated(boxTexts, m_sources), QStringList());

        CWQForwardMsgDialog forward(QStringLiteral("bob@a.vk"), 42, 0, QString());
        forward.show();
        QVERIFY(QTest::qWaitForWindowExposed(&forward));
        QCOMPARE(untranslated(shownTexts(&forward), m_sources), QStringList());

        CWQChatListServices::install(nullptr);
        CWQChatPaneServices::install(nullptr);
    }

    // The texts the client puts in place of a failed request's status (the codec's failures,
    // a request that got no answer) reach users as statDesc: each has its Chinese words.
    void statusTextsTheClientMakes()
    {
        CWQStartup::loadSupplementMap();
        QStringList texts { CWQPtclBase::offlineText() };
        for (int code = PTCL_RESEND_LIMIT; code <= PTCL_BODY_MISSING; ++code)
            texts << CWQFrameCodec::statusText(code);
        texts << CWQFrameCodec::statusText(PTCL_REPLY_TOO_SLOW);
        QCOMPARE(texts.size(), 11);
        static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        for (const QString& text : texts)
            QVERIFY2(text.contains(chinese), qPrintable(text));
        QCOMPARE(untranslated(texts, m_sources), QStringList());
    }
};

VK_TEST_MAIN(TestChineseTexts)
#include "tst_chinesetexts.moc"
