// The input's text rules and the clipboard reader: the length cut keeps whole characters and
// emoticon codes, mentions keep their place, pasted html cannot pick local files to upload.
#include "PaneTestSupport.h"

#include "chat/CWQChatEdit.h"
#include "chat/CWQChatInputRules.h"
#include "chat/CWQClipBoardInfo.h"
#include "chat/CWQFacePicker.h"
#include "core/CKLFaceData.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"

#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace ChatTest;
namespace Rules = CWQChatInputRules;

// The clipboard is shared by the whole program and keeps its data between tests, so each test that
// reads it fills it first. setMimeData() takes ownership, which is why each step makes a new
// QMimeData and none is deleted.
class TestChatInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { loadSettings(); }

    void cutKeepsWholeCharacters_data()
    {
        // expected is the length left after the cut, counted in QString units, where a character
        // outside the basic plane takes two. The limit these rows test is 2000.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        const QString face = CKLFaceData::instance()->getFaceItemByIndex(0, 0)->textFace;
        const QString pair = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("plain") << QString(2100, QLatin1Char('a')) << 2000;
        QTest::newRow("short") << QString(10, QLatin1Char('a')) << 10;
        // The pair takes indexes 1999 and 2000, so a cut at 2000 would keep only its first half;
        // the whole pair goes and 1999 units stay.
        QTest::newRow("surrogate across the cut")
            << QString(1999, QLatin1Char('a')) + pair + QStringLiteral("bb") << 1999;
        // Here the pair takes 1998 and 1999 and just fits, so nothing before the limit is given
        // up.
        QTest::newRow("surrogate before the cut")
            << QString(1998, QLatin1Char('a')) + pair + QStringLiteral("bb") << 2000;
        // The emoticon code starts at 1998 and runs past 2000, so it is dropped whole. This holds
        // for a code longer than two units; a shorter one would fit.
        QTest::newRow("emoticon across the cut")
            << QString(1998, QLatin1Char('a')) + face + QStringLiteral("bb") << 1998;
        // Brackets alone do not protect the text: no emoticon has this code, so the cut falls
        // inside it and leaves "[n".
        QTest::newRow("unknown bracket text is cut")
            << QString(1998, QLatin1Char('a')) + QStringLiteral("[nope]") << 2000;
    }
    void cutKeepsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const QString cut = Rules::cutToLimit(text);
        QCOMPARE(cut.size(), expected);
        // A high surrogate at the end would be half a character. The check for empty text comes
        // first because at() needs a valid index.
        QVERIFY(cut.isEmpty() || !cut.at(cut.size() - 1).isHighSurrogate());
        // The cut may only take from the end, so the result has to be a prefix of the input.
        QCOMPARE(text.left(cut.size()), cut);
    }

    void mentionKeepsItsPlaceWithLeadingBlanks()
    {
        // "   hi @al|x": the key and the insertion use the box's own positions.
        const QString text = QStringLiteral("   hi @alx");
        // Three blanks, "hi" and another blank put the @ at index 6 and "al" at 7 and 8, so 9 lies
        // between the l and the x. The x after the cursor is not part of the key.
        const int cursor = 9;
        const Rules::MentionKey key = Rules::mentionKeyAt(text, cursor);
        QCOMPARE(key.at, 6);
        QCOMPARE(key.key, QStringLiteral("al"));
        // The "al" typed so far gives way to the name and one blank. Five letters and the blank
        // after index 7 put the cursor at 13, just before the x.
        const Rules::MentionInsert done = Rules::insertMention(text, cursor, QStringLiteral("Alice"));
        QCOMPARE(done.text, QStringLiteral("   hi @Alice x"));
        QCOMPARE(done.cursor, 13);
        // at is -1 when there is no mention, as with the cursor at the very start.
        QCOMPARE(Rules::mentionKeyAt(QStringLiteral("abc"), 0).at, -1);
        // With no @ before the cursor there is nothing to replace, and the text comes back
        // unchanged.
        QCOMPARE(Rules::insertMention(QStringLiteral("no at"), 3, QStringLiteral("A")).text,
            QStringLiteral("no at"));
    }

    void pastedHtmlNeverPicksALocalFile()
    {
        QTemporaryDir dir;
        const QString secret = dir.filePath(QStringLiteral("secret.png"));
        QImage(4, 4, QImage::Format_RGB32).save(secret);
        // Three sources: a local file that really exists, a bare number and a web address. Only
        // the last may be taken.
        const QString html = QStringLiteral("<html><body><img src=\"file://%1\"><img src=\"12345678\">"
                                            "<img src=\"https://example.invalid/a.png\"></body></html>")
                                 .arg(secret);
        auto* data = new QMimeData;
        data->setHtml(html);
        QApplication::clipboard()->setMimeData(data);
        QList<QPair<QString, int>> found;
        CWQClipBoardInfo::instance()->getImagePath(found);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().first, QStringLiteral("https://example.invalid/a.png"));

        // The same html with the file itself on the clipboard: the user pasted that file.
        data = new QMimeData;
        data->setHtml(html);
        data->setUrls({ QUrl::fromLocalFile(secret) });
        QApplication::clipboard()->setMimeData(data);
        found.clear();
        CWQClipBoardInfo::instance()->getImagePath(found);
        // The file from the url list and the web picture make two; the html's own mention of the
        // file adds no third entry.
        QCOMPARE(found.size(), 2);
        // The file comes first. The number beside it is 0 for a path or an address, and 1 for a
        // picture named by WQRESID, as in the tests below.
        QCOMPARE(found.first(), qMakePair(QStringLiteral("file://") + secret, 0));
    }

    // Another program's picture arrives encoded: its header is judged and its bytes kept as
    // they are, never decoded and encoded again on the window thread.
    void pastedPictureBytesAreJudgedNotDecoded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("taken");
        // 144 million pixels are refused, while the 36 million of the next row are taken.
        QTest::newRow("12000 x 12000 PNG") << PictureBombs::png(12000, 12000) << "image/png" << false;
        QTest::newRow("6000 x 6000 PNG") << PictureBombs::png(6000, 6000) << "image/png" << true;
        // The size counts as the header states it, so a picture can be refused before any pixel is
        // read.
        QTest::newRow("JPEG naming 60000 x 60000")
            << PictureBombs::jpeg(60000, 60000) << "image/jpeg" << false;
        QTest::newRow("GIF of 400 x 300") << PictureBombs::gif(400, 300, 2) << "image/gif" << true;
        // The clipboard calls these bytes a PNG, but the content decides, and text that is no
        // picture is dropped.
        QTest::newRow("no picture") << QByteArray("<svg/>") << "image/png" << false;
    }
    void pastedPictureBytesAreJudgedNotDecoded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        QFETCH(bool, taken);
        auto* data = new QMimeData;
        data->setData(format, bytes);
        QApplication::clipboard()->setMimeData(data);
        QList<QPair<QString, int>> found;
        CWQClipBoardInfo::instance()->getImagePath(found);
        // One entry for a picture taken, none for one refused.
        QCOMPARE(found.size(), int(taken));
        if (!taken)
            return;
        // The entry is the url of a file written from the clipboard. Comparing it byte for byte
        // rules out a decode and a new encode, which would seldom give the same bytes back.
        QFile pasted(QUrl(found.first().first).toLocalFile());
        QVERIFY(pasted.open(QIODevice::ReadOnly));
        QVERIFY(pasted.readAll() == bytes);
        QVERIFY(pasted.fileName().startsWith(CWQSettingsGlobal::instance()->getCopypastePath()));
    }

    // Ctrl+Alt+K lists what the clipboard holds for a support case, never what it says.
    void clipboardReportLeavesTheContentOut()
    {
        // All three formats carry the word "secret", so one search of the log finds a leak from
        // any of them.
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<b>secret-html</b>"));
        data->setText(QStringLiteral("secret-text"));
        data->setUrls({ QUrl(QStringLiteral("https://secret-url.test/")) });
        QApplication::clipboard()->setMimeData(data);
        // The message handler is a plain function pointer, so its lambda cannot capture a local; a
        // static is reachable without capture. Being static it outlives the call, hence the
        // clear().
        static QStringList lines;
        lines.clear();
        // Without this rule the category's debug lines could stay off. An empty log would hold no
        // secret either, so the test also demands at least one line.
        QLoggingCategory::setFilterRules(QStringLiteral("vokara.chat.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
        CWQChatEdit edit;
        QTest::keyClick(&edit, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // The handler and the rules are put back before the checks, because a failed check returns
        // at once and would leave them in place for later tests.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!lines.isEmpty());
        QVERIFY2(
            !lines.join(QLatin1Char('\n')).contains(QLatin1String("secret")), qPrintable(lines.join('\n')));
    }

    void pastedHtmlGivesAtMostNineServerPictures()
    {
        QString html;
        // Gives r0 to r11 in document order. The first nine are kept, so index 8 has to be r8 and
        // the last three are dropped.
        for (int i = 0; i < 12; ++i)
            html += QStringLiteral("<img WQRESID=\"r%1\" src=\"x\">").arg(i);
        auto* data = new QMimeData;
        data->setHtml(html);
        QApplication::clipboard()->setMimeData(data);
        QList<QPair<QString, int>> found;
        CWQClipBoardInfo::instance()->getImagePath(found);
        QCOMPARE(found.size(), 9);
        QCOMPARE(found.at(8), qMakePair(QStringLiteral("r8"), 1));
        data = new QMimeData;
        // U+FFFC is the object replacement character, which stands in a text document where a
        // picture sits. It has to vanish from plain text, leaving its neighbours joined.
        data->setText(QStringLiteral("a") + QChar(0xFFFC) + QStringLiteral("b"));
        QApplication::clipboard()->setMimeData(data);
        QCOMPARE(CWQClipBoardInfo::instance()->getPlainText(), QStringLiteral("ab"));
        QVERIFY(CWQClipBoardInfo::instance()->canPaste());
    }

    void pasteOfTextHtmlAndAFile()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        auto* data = new QMimeData;
        data->setText(QStringLiteral("pasted text"));
        QApplication::clipboard()->setMimeData(data);
        pane->onpasteData();
        QCOMPARE(pane->getInputText(), QStringLiteral("pasted text"));

        data = new QMimeData;
        // Html and plain text arrive together here. The picture exists only in the html, so it has
        // to be read from there even though plain text is present.
        data->setHtml(QStringLiteral("<b>x</b><img WQRESID=\"pic_1\">"));
        data->setText(QStringLiteral(" and more"));
        QApplication::clipboard()->setMimeData(data);
        pane->onpasteData();
        QCOMPARE(pane->getPendingAttachments().size(), 1);
        QCOMPARE(pane->getPendingAttachments().first(), qMakePair(QStringLiteral("pic_1"), 1));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("report.zip"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("zip");
        // Closed before the paste, so the three bytes are on disk when the pane looks at the file.
        out.close();
        data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(file) });
        // The file's url is offered as text too; the pane still has to treat the paste as a file
        // and ask about sending it.
        data->setText(QUrl::fromLocalFile(file).toString());
        QApplication::clipboard()->setMimeData(data);
        // Clears pic_1 left by the step before, so the file is pasted into a pane without
        // attachments.
        pane->setPendingAttachments({});
        pane->onpasteData();
        // boxAnswer is 1 by default, so the fake confirms inside onpasteData() and the file is
        // queued by the next line.
        QCOMPARE(fx.services.boxes.last(), QStringLiteral("Do you want to send 1 file?"));
        QCOMPARE(pane->queuedFiles(), 1);
    }

    // Html alone on the clipboard pastes its text; a picture in it that cannot be fetched leaves
    // the strip with a word, so nothing empty goes out.
    void pastedHtmlAloneAndAPictureThatCannotBeFetched()
    {
        PaneFixture fx;
        CWQChatDetailView* pane = fx.pane.get();
        const QString address = QStringLiteral("http://pictures.invalid/a.png");
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<p>only <b>html</b></p><img src=\"%1\">").arg(address));
        QApplication::clipboard()->setMimeData(data);
        pane->onpasteData();
        QCOMPARE(pane->getInputText().trimmed(), QStringLiteral("only html"));
        // The picture stands in the strip under its address before any result of the fetch has
        // come in.
        QCOMPARE(pane->getPendingAttachments(), (QList<CWQChatDetailView::Attachment> { { address, 0 } }));
        // Plays the failed fetch: 7 is the platform that FakePaneServices reports, the address
        // serves as the resource id, and -1 is the result.
        emit CWQNotifyCenter::instance()->notifyResource(
            7, address, -1, { { QStringLiteral("isURLImg"), true } });
        // Gives any queued handling of the notification its turn before the strip is checked.
        QCoreApplication::processEvents();
        QVERIFY(pane->getPendingAttachments().isEmpty());
        QCOMPARE(pane->view()->tipLabel()->text(), QStringLiteral("The picture could not be fetched."));
    }

    void ctrlVAndEnterFollowTheSetting()
    {
        CWQChatEdit edit;
        QSignalSpy send(&edit, &CWQChatEdit::sendKeyPress);
        QSignalSpy paste(&edit, &CWQChatEdit::pasteKeyPress);
        CWQSettingsGlobal::instance()->setIsEnterSend(true);
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ShiftModifier);
        // With Enter set to send, Shift does not turn it into a line break; both presses count.
        QCOMPARE(send.size(), 2);
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
        // In this mode Ctrl+Enter makes the line break. The text is exactly one newline, so the
        // two sending presses left nothing behind.
        QCOMPARE(edit.toPlainText(), QStringLiteral("\n"));
        CWQSettingsGlobal::instance()->setIsEnterSend(false);
        QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
        // With the setting off Ctrl+Enter sends, which makes this the third signal on the same
        // spy.
        QCOMPARE(send.size(), 3);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        // The edit passes Ctrl+V on as a signal, and whoever owns it performs the paste, as
        // onpasteData() does for the pane.
        QCOMPARE(paste.size(), 1);
        // The settings object is shared by the whole program, so the later tests find Enter set to
        // send again.
        CWQSettingsGlobal::instance()->setIsEnterSend(true);
    }

    // At the program's own scale the faces and their group tabs are drawn as large as their
    // buttons ask, not at the pictures' own size.
    void facesFollowTheScale()
    {
        // The scale is a global. It is raised just while the picker is built, so the sizes have to
        // be fixed in its constructor, and restored before any check can return early.
        const double scale = g_uiScale;
        g_uiScale = 2.0;
        CWQFacePicker picker(nullptr);
        g_uiScale = scale;
        const QList<QAbstractButton*> buttons = picker.findChildren<QAbstractButton*>();
        // More buttons than groups means that faces are among those checked below, and not the
        // tabs alone.
        QVERIFY(buttons.size() > CKLFaceData::instance()->getFaceGroupCount());
        for (QAbstractButton* button : buttons) {
            QCOMPARE(button->iconSize(), QSize(44, 44));
            // An icon's actualSize() can be smaller than the size asked for but not larger, so
            // equality shows that each icon holds a picture at the full size.
            QCOMPARE(button->icon().actualSize(button->iconSize()), button->iconSize());
        }
    }

    void facePickerPagesAndClicks()
    {
        PaneFixture fx;
        CWQFacePicker* picker = CWQFacePicker::shared(true, fx.pane.get());
        QVERIFY(picker);
        QCOMPARE(picker->pages()->count(), CKLFaceData::instance()->getFaceGroupCount());
        auto* area = qobject_cast<QScrollArea*>(picker->pages()->widget(0));
        auto* grid = area->widget()->findChild<QGridLayout*>();
        const int faces = CKLFaceData::instance()->getFaceCount(0);
        // Eight faces to a row, rounded up: 20 faces would give (20 + 7) / 8 = 3 rows.
        QCOMPARE(grid->rowCount(), (faces + 7) / 8);
        const QList<QFaceButton*> buttons = area->widget()->findChildren<QFaceButton*>();
        QCOMPARE(buttons.size(), faces);
        buttons.first()->click(); // nobody bound: nothing happens
        QVERIFY(fx.pane->getInputText().isEmpty());
        // Binding decides which pane a click writes to; the same click before it left the input
        // empty.
        picker->bindPane(fx.pane.get());
        buttons.first()->click();
        QCOMPARE(fx.pane->getInputText(), CKLFaceData::instance()->getFaceItemByIndex(0, 0)->textFace);
        // The picker sits inside this parent and shows only with it, so the parent is the one to
        // open and close.
        QWidget* menu = picker->parentWidget();
        menu->show();
        QVERIFY(picker->isVisible());
        picker->grab().save(outputFolder() + QStringLiteral("/face_picker.png"));
        // Hiding the parent has to release the pane, because the fixture destroys that pane at the
        // end of the test and the picker may outlive it.
        menu->hide();
        QVERIFY(!picker->boundPane());
    }
};

VK_TEST_MAIN(TestChatInput)
#include "tst_chatinput.moc"
