// The picture widgets built on the resource button: grid cell, update banner,
// picked picture and card photo with its upload.
#include "FakeServices.h"
#include "WidgetShots.h"
#include "support/VkTest.h"

#include "core/CWQNotifyCenter.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQButtonRoundClose.h"
#include "shell/widgets/CWQImagePictureWidget.h"
#include "shell/widgets/CWQImageRectDlg.h"
#include "shell/widgets/CWQImageWithClose.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQPhotoWithClose.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Answers the next message box with OK (true) or Cancel and records its texts.
struct BoxAnswer {
    QString title;
    QString message;
    QString okText;
    bool cancelShown = false;
    bool seen = false;
};

void answerNextBox(BoxAnswer* answer, bool ok)
{
    QTimer::singleShot(0, [answer, ok] {
        CWQMessageBoxDialog* box = nullptr;
        VkTest::waitUntil([&box] {
            box = qobject_cast<CWQMessageBoxDialog*>(QApplication::activeModalWidget());
            return box != nullptr;
        });
        if (!box)
            return;
        answer->seen = true;
        answer->title = box->m_lblTitle->text();
        answer->message = box->messageLabel()->text();
        answer->okText = box->m_btnOK->text();
        answer->cancelShown = box->m_btnCancel->isVisible();
        (ok ? box->m_btnOK : box->m_btnCancel)->click();
    });
}

} // namespace

class TestPictureWidgets : public QObject {
    Q_OBJECT

    FakeServices m_services;
    FakeDirectory m_directory;
    QTemporaryDir m_files;

private slots:
    void initTestCase()
    {
        WidgetShots::applyStyle();
        installFakes(&m_services, &m_directory);
    }

    void cleanupTestCase() { removeFakes(); }

    void gridCellShowsTheLargeVariant()
    {
        CWQImagePictureWidget cell;
        QCOMPARE(cell.size(), QSize(93, 93));
        CWQButtonResImage* image = cell.imageButton();
        QCOMPARE(image->size(), QSize(78, 78));
        QCOMPARE(image->m_scaleMode, quint8(CWQButtonImage::ScaleFill));
        QVERIFY(image->hasOption(CWQButtonImage::OptPassive));
        QVERIFY(!image->hasOption(CWQButtonImage::OptCache));
        cell.setResId(QStringLiteral("pic9_96"));
        QCOMPARE(image->resId(), QStringLiteral("pic9_200"));
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        QCOMPARE(image->geometry().topLeft(), QPoint(7, 7));
    }

    void updateBannerShowsItsPicture()
    {
        CWQImageRectDlg banner;
        QCOMPARE(banner.size(), QSize(375, 100));
        auto* picture = banner.findChild<QLabel*>(QStringLiteral("lblImg"));
        QVERIFY(picture && !picture->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(picture->size(), QSize(140, 50));
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        QCOMPARE(picture->geometry().center(), QPoint(187, 49));
        QVERIFY(WidgetShots::save(&banner, QStringLiteral("update_banner")));
    }

    void pickedPictureKeepsItsPreviewOverTheCloseButton()
    {
        CWQImageWithClose picked;
        QCOMPARE(picked.size(), QSize(70, 70));
        CWQButtonResImage* image = picked.getImageButton();
        QCOMPARE(image->objectName(), QStringLiteral("img"));
        QCOMPARE(image->geometry(), QRect(0, 6, 64, 64));
        QCOMPARE(image->m_overlayMode, quint8(CWQButtonImage::OverlayPreview));
        QCOMPARE(picked.closeButton()->geometry().topLeft(), QPoint(58, 0));

        QSignalSpy closed(&picked, &CWQImageWithClose::btnClosePressed);
        picked.closeButton()->click();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().value<CWQImageWithClose*>(), &picked);

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(picked.closeButton(), &enter);
        QVERIFY(image->hasOption(CWQButtonImage::OptOverlayAlways));
        picked.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picked));
        QVERIFY(WidgetShots::save(&picked, QStringLiteral("image_with_close_hover")));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(picked.closeButton(), &leave);
        QVERIFY(!image->hasOption(CWQButtonImage::OptOverlayAlways));
    }

    void photoUploadShowsTheNewPicture()
    {
        const QString file = m_files.filePath(QStringLiteral("me.png"));
        QPixmap pixmap(50, 50);
        pixmap.fill(QColor(40, 120, 200));
        QVERIFY(pixmap.save(file));
        m_services.fileToOpen = file;
        m_services.uploadId = QStringLiteral("up1");

        CWQPhotoWithClose photo;
        QCOMPARE(photo.size(), QSize(56, 56));
        CWQButtonResImage* image = photo.getImageButton();
        QCOMPARE(image->geometry(), QRect(0, 6, 50, 50));
        QCOMPARE(image->m_overlayMode, quint8(CWQButtonImage::OverlayReplace));
        photo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&photo));

        QSignalSpy changed(&photo, &CWQPhotoWithClose::btnChangePhoto);
        QTest::mousePress(image, Qt::LeftButton);
        QTest::mouseRelease(image, Qt::LeftButton);
        QCOMPARE(m_services.uploads, QStringList(file));
        QVERIFY(!image->isEnabled());
        QVERIFY(photo.loadingAnimation() && photo.loadingAnimation()->isVisible());
        QCOMPARE(photo.resId(), QStringLiteral("up1"));

        // Others' notifications change nothing.
        CWQNotifyCenter::instance()->wqNotifyResource(8, QStringLiteral("up1"), 0);
        CWQNotifyCenter::instance()->wqNotifyResource(FakeDirectory::kPlat, QStringLiteral("other"), 0);
        QVERIFY(!image->isEnabled());

        CWQNotifyCenter::instance()->wqNotifyResource(FakeDirectory::kPlat, QStringLiteral("up1"), 0);
        QVERIFY(image->isEnabled());
        QVERIFY(!photo.loadingAnimation()->isVisible());
        QCOMPARE(image->localPath(), file);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toString(), QStringLiteral("up1"));
        QCOMPARE(changed.first().at(1).toString(), file);
        // The file loads at the button's size behind the button's own animation.
        QVERIFY(VkTest::waitUntil(
            [image] { return !image->loadingAnimation() && image->m_pixmap.width() == 50; }, 10000));
        QCOMPARE(image->m_pixmap.toImage().pixelColor(25, 25), QColor(40, 120, 200));
        QVERIFY(WidgetShots::save(&photo, QStringLiteral("photo_with_close")));
        m_services.uploads.clear();
    }

    void failedUploadOffersARetry_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("retry") << true;
        QTest::newRow("give up") << false;
    }

    void failedUploadOffersARetry()
    {
        QFETCH(bool, retry);
        m_services.fileToOpen = m_files.filePath(QStringLiteral("any.png"));
        m_services.uploadId = QStringLiteral("up2");
        m_services.retries.clear();
        CWQPhotoWithClose photo;
        photo.show();
        QMetaObject::invokeMethod(&photo, "onBtnPhotoClicked");
        BoxAnswer answer;
        answerNextBox(&answer, retry);
        CWQNotifyCenter::instance()->wqNotifyResource(FakeDirectory::kPlat, QStringLiteral("up2"), -3);
        QTRY_VERIFY(answer.seen);
        QCOMPARE(answer.title, QStringLiteral("Hint"));
        QCOMPARE(answer.message, QStringLiteral("Failed to upload, if you want to try again?"));
        QCOMPARE(answer.okText, QStringLiteral("retry"));
        QVERIFY(answer.cancelShown);
        if (retry) {
            QCOMPARE(m_services.retries, QStringList(QStringLiteral("up2")));
            QVERIFY(!photo.getImageButton()->isEnabled());
            QVERIFY(photo.loadingAnimation()->isVisible());
        } else {
            QVERIFY(m_services.retries.isEmpty());
            QVERIFY(photo.getImageButton()->isEnabled());
        }
    }

    void nothingPostedLeavesThePhotoUsable()
    {
        m_services.uploads.clear();
        CWQPhotoWithClose photo;
        m_services.fileToOpen.clear(); // cancelled
        QMetaObject::invokeMethod(&photo, "onBtnPhotoClicked");
        QVERIFY(m_services.uploads.isEmpty());
        m_services.fileToOpen = m_files.filePath(QStringLiteral("broken.png"));
        m_services.uploadId.clear(); // no resource record could be made
        QMetaObject::invokeMethod(&photo, "onBtnPhotoClicked");
        QCOMPARE(m_services.uploads.size(), 1);
        QVERIFY(photo.getImageButton()->isEnabled());
        QVERIFY(!photo.loadingAnimation());

        m_services.retryKnown = false;
        photo.uploadPhoto(QStringLiteral("gone"));
        QVERIFY(photo.getImageButton()->isEnabled());
        m_services.retryKnown = true;
    }

    void photoCloseButtonNamesThePhoto()
    {
        CWQPhotoWithClose photo;
        QSignalSpy closed(&photo, &CWQPhotoWithClose::btnClosePressed);
        photo.closeButton()->click();
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().value<CWQPhotoWithClose*>(), &photo);
    }
};

VK_TEST_MAIN(TestPictureWidgets)
#include "tst_picturewidgets.moc"
