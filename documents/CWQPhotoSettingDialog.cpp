/*
 * Lets the user choose a picture, crop it, see the result in a small preview and store it as a PNG
 * file. The chosen path goes through loadPhoto() into widgetPhoto, whose changedPixmap signal
 * brings each crop back to be kept in m_croppedPixmap. OK writes that pixmap to the resource
 * folder and announces the file name with photoEditted. The slots are connected by name at the end
 * of setupUi(), so widget names and slot names have to agree.
 */
#include "documents/CWQPhotoSettingDialog.h"

#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "documents/CWQPhotoViewWidget.h"
#include "documents/DocumentsLog.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/widgets/CWQButtonResImage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The width is given unscaled and scaled here. The name becomes the object name, by which the
// button's clicked slot is found.
QPushButton* smallButton(QWidget* parent, const char* name, int width, const QString& text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(scaledPixels(width), scaledPixels(25));
    QFont font = button->font();
    font.setPointSize(9);
    button->setFont(font);
    button->setText(text);
    return button;
}

} // namespace

void Ui::CWQPhotoSettingDialog::setupUi(QDialog* dialog)
{
    // The texts are looked up under this context string; changing it would lose their
    // translations.
    auto tr = [](const char* text) { return QCoreApplication::translate("CWQPhotoSettingDialog", text); };
    dialog->setObjectName(QStringLiteral("CWQPhotoSettingDialog"));
    dialog->resize(scaledPixels(605), scaledPixels(494));
    vlMain = new QVBoxLayout(dialog);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);

    horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(scaledPixels(14), scaledPixels(14), 0, scaledPixels(14));
    btnSelectedPhoto = smallButton(dialog, "btnSelectedPhoto", 100, tr("Select Photo"));
    horizontalLayout_3->addWidget(btnSelectedPhoto);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vlMain->addLayout(horizontalLayout_3);

    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setSpacing(scaledPixels(20));
    horizontalLayout_2->setContentsMargins(scaledPixels(14), 0, 0, 0);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    widgetPhoto = new CWQPhotoViewWidget(dialog);
    widgetPhoto->setObjectName(QStringLiteral("widgetPhoto"));
    widgetPhoto->setFixedSize(scaledPixels(380), scaledPixels(290));
    verticalLayout->addWidget(widgetPhoto);
    verticalLayout->addItem(new QSpacerItem(20, scaledPixels(75), QSizePolicy::Minimum, QSizePolicy::Fixed));
    horizontalLayout_2->addLayout(verticalLayout);

    verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setSpacing(scaledPixels(10));
    verticalLayout_2->setContentsMargins(0, 0, scaledPixels(10), scaledPixels(10));
    label = new QLabel(tr("Preview"), dialog);
    label->setObjectName(QStringLiteral("label"));
    verticalLayout_2->addWidget(label);
    btnPhoto80 = new CWQButtonResImage(dialog);
    btnPhoto80->setObjectName(QStringLiteral("btnPhoto80"));
    btnPhoto80->setFixedSize(scaledPixels(110), scaledPixels(110));
    verticalLayout_2->addWidget(btnPhoto80);
    label_3 = new QLabel(tr("110 x 110"), dialog);
    label_3->setObjectName(QStringLiteral("label_3"));
    verticalLayout_2->addWidget(label_3);
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_5 = new QHBoxLayout;
    horizontalLayout_5->setSpacing(scaledPixels(10));
    btnPhotoSettingCancel = smallButton(dialog, "btnPhotoSettingCancel", 60, tr("Cancel"));
    btnPhotoSettingOk = smallButton(dialog, "btnPhotoSettingOk", 60, tr("OK"));
    horizontalLayout_5->addWidget(btnPhotoSettingCancel);
    horizontalLayout_5->addWidget(btnPhotoSettingOk);
    verticalLayout_2->addLayout(horizontalLayout_5);
    horizontalLayout_2->addLayout(verticalLayout_2);
    vlMain->addLayout(horizontalLayout_2);

    // Has to stay last: it searches the children that exist by now for their object names. For
    // example, on_widgetPhoto_changedPixmap is tied to the signal changedPixmap of the child named
    // widgetPhoto. A renamed widget or slot still compiles but is no longer connected.
    QMetaObject::connectSlotsByName(dialog);
}

CWQPhotoSettingDialog::CWQPhotoSettingDialog()
    : CWQMovedDialog(nullptr)
    , m_ui(new Ui::CWQPhotoSettingDialog)
{
    // The m_ui pointers used below are filled in by setupUi(), so nothing may touch them before
    // this call.
    setupFrameForm(m_ui);
    setFixedSize(scaledPixels(550), scaledPixels(450));
    m_btnMax->hide();
    m_btnMin->hide();
    m_lblTitle->setText(tr("Set your photo"));
    m_ui->btnPhoto80->m_defaultPicture = QStringLiteral(":/images/mycard_icon_big_head.png");
    // There is nothing to crop yet; loadPhoto() enables the widget once a picture has been read.
    m_ui->widgetPhoto->setEnabled(false);
}

CWQPhotoSettingDialog::~CWQPhotoSettingDialog()
{
    // Frees only the structure of pointers; the widgets are children of the dialog and go with it.
    delete m_ui;
}

bool CWQPhotoSettingDialog::loadPhoto(const QString& path)
{
    const QUrl url(path);
    const QString local = url.isLocalFile() ? url.toLocalFile() : path;
    const QPixmap pixmap = CWQUtil::getPixmap(local, false, 0, 0, false);
    // Returns before the widget is touched, so a file that cannot be read leaves the earlier photo
    // and its crop in place.
    if (pixmap.isNull())
        return false;
    m_ui->widgetPhoto->setPixmap(pixmap);
    m_ui->widgetPhoto->setEnabled(true);
    return true;
}

void CWQPhotoSettingDialog::on_btnSelectedPhoto_clicked()
{
    // The choice arrives in the callback, not as a return value; an empty path means no file was
    // chosen and keeps the current photo.
    CWQDeamonWidget::instance()->getOpenFilePath(this, 1, this, [this](const QString& chosen) {
        if (!chosen.isEmpty())
            loadPhoto(chosen);
    });
}

void CWQPhotoSettingDialog::on_widgetPhoto_changedPixmap(QPixmap pixmap)
{
    qCDebug(lcDocuments) << "photo:" << pixmap.width();
    if (!pixmap.isNull()) {
        m_ui->btnPhoto80->m_pixmap = pixmap;
        m_ui->btnPhoto80->update();
    }
    // A null pixmap is stored as well, and OK then acts as if no photo had been chosen.
    m_croppedPixmap = pixmap;
}

void CWQPhotoSettingDialog::on_btnPhotoSettingOk_clicked()
{
    // Without a crop the dialog is accepted with no file written and no photoEditted sent, so the
    // opener gets no new picture.
    if (m_croppedPixmap.isNull()) {
        accept();
        return;
    }
    const QString fileName = CWQUtil::getUniqueFileName(
        CWQSettingsGlobal::instance()->getResPath() + QStringLiteral("/capturedPhoto.png"));
    // A picture that did not reach the disk must not become the head picture: the opener
    // would upload a file that is not there.
    if (!m_croppedPixmap.save(fileName, "PNG")) {
        qCWarning(lcDocuments) << "photo save failed:" << fileName;
        // The dialog stays open and the crop is kept, so OK can be pressed again; the message
        // takes the place of the size text under the preview.
        m_ui->label_3->setText(tr("The photo could not be saved."));
        return;
    }
    // Done before the signal, so a handler that uses the file at once finds it already made
    // private.
    CWQPrivateFolder::makePrivate(fileName);
    emit photoEditted(fileName);
    close();
    accept();
}

void CWQPhotoSettingDialog::on_btnPhotoSettingCancel_clicked()
{
    // Nothing has to be undone here, since the crop is only in memory until OK.
    reject();
}
