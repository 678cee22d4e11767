#pragma once

#include "shell/widgets/CWQMovedDialog.h"

#include <QPixmap>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class CWQButtonResImage;
class CWQPhotoViewWidget;

namespace Ui {
// The avatar dialog's form: the chooser button above the crop view and the preview column.
class CWQPhotoSettingDialog {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* vlMain = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* btnSelectedPhoto = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    CWQPhotoViewWidget* widgetPhoto = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* label = nullptr;
    CWQButtonResImage* btnPhoto80 = nullptr;
    QLabel* label_3 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* btnPhotoSettingCancel = nullptr;
    QPushButton* btnPhotoSettingOk = nullptr;
};
} // namespace Ui

// Picks a picture file and cuts a square out of it as a new head picture; OK saves the
// square as a PNG in the "res" folder and reports its path by photoEditted.
// Owner: itself (deleted on close); its opener holds it by QPointer or is told by destroyed().
class CWQPhotoSettingDialog : public CWQMovedDialog {
    Q_OBJECT

public:
    CWQPhotoSettingDialog();
    ~CWQPhotoSettingDialog() override;

    // Starts cropping the picture at path (a local path or a file URL); false, changing
    // nothing, when it cannot be read.
    bool loadPhoto(const QString& path);

    Ui::CWQPhotoSettingDialog* form() const { return m_ui; }
    QPixmap croppedPixmap() const { return m_croppedPixmap; }

signals:
    void photoEditted(QString photoPath);

public slots:
    void on_widgetPhoto_changedPixmap(QPixmap pixmap);
    void on_btnSelectedPhoto_clicked();
    void on_btnPhotoSettingOk_clicked();
    void on_btnPhotoSettingCancel_clicked();

private:
    Ui::CWQPhotoSettingDialog* m_ui;
    QPixmap m_croppedPixmap;
};
