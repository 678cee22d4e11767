// Under the Chinese catalogues the composer with both kinds of question, the attachment slot
// and the member page show no English text of theirs, and no character drawn as a box.
#include "NoticeComposerTestSupport.h"

#include "notices/CWQMicroUploaderWidget.h"
#include "notices/CWQNoticeChoiceWidget.h"
#include "notices/CWQNoticeEditorWidget.h"
#include "notices/CWQNoticeMember.h"

#include "support/VkTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QXmlStreamReader>

namespace {

// Every English source text of the composer's catalogue.
QStringList sources()
{
    QFile file(VkTest::sourcePath(QStringLiteral("resources/lang/noticecompose_cn.ts")));
    QStringList texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("source"))
            texts << xml.readElementText().trimmed();
    }
    return texts;
}

// The visible texts of labels and buttons under the widget that are one of the sources.
QStringList untranslated(QWidget* root, const QStringList& english)
{
    QStringList found;
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(root))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        for (const QString& source : english) {
            if (source.size() > 2 && text.contains(source))
                found << text;
        }
    }
    return found;
}

} // namespace

class TestNoticeComposerChinese : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(NoticeTest::dressAsInstalled());
        m_english = sources();
        QVERIFY(m_english.contains(QStringLiteral("Add WenDaTi")));
    }

    void composerBlocksAndMemberPage()
    {
        CWQNoticeEditorWidget editor;
        editor.show();
        editor.choiceButton()->click();
        editor.essayButton()->click();
        QCOMPARE(editor.questionBlock(1)->headerLabel()->text(), QStringLiteral("1. 选择题"));
        QCOMPARE(static_cast<CWQNoticeChoiceWidget*>(editor.questionBlock(1))->comboBox()->itemText(0),
            QStringLiteral("最多选1项"));
        QCOMPARE(editor.sendButton()->text(), QStringLiteral("发送"));
        QCOMPARE(untranslated(&editor, m_english), QStringList());
        editor.fileUploader()->startUpload(QString());
        QVERIFY(editor.fileUploader()->addButton()->text() == QStringLiteral("添加附件"));
        editor.setChosenCount(3);
        // The blocks are laid out below the content before the picture is taken.
        QTRY_VERIFY_WITH_TIMEOUT(editor.questionBlock(1)->isVisible()
                && editor.questionBlock(1)->geometry().top() > editor.contentEdit()->geometry().bottom()
                && editor.questionBlock(2)->geometry().top() > editor.questionBlock(1)->geometry().bottom(),
            60000);
        NoticeTest::screenshot(&editor, QStringLiteral("notice_composer_cn"));

        CWQNoticeMember members;
        members.resize(700, 400);
        members.show();
        QCOMPARE(members.remindButton()->text(), QStringLiteral("电话追一下"));
        QCOMPARE(untranslated(&members, m_english), QStringList());
        NoticeTest::screenshot(&members, QStringLiteral("notice_members_cn"));
    }

private:
    QStringList m_english;
};

VK_TEST_MAIN(TestNoticeComposerChinese)
#include "tst_noticecomposer_cn.moc"
