#pragma once

#include "shell/widgets/CWQAbstractItemDelegate.h"
#include "shell/widgets/CWQWidget.h"

#include <QAbstractListModel>
#include <QVariantList>

class CWQButtonResImage;
class CWQPhotoWithClose;
class QPushButton;

// The photo strip of a personal card: one-column rows of photo item maps ("resId",
// "isAddBtn", "editMode"), each shown by a cell widget that the delegate makes.
class CWQCardPhotoModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    void insertItems(int row, const QVariantList& items);
    void clear();
    QVariantMap item(int row) const { return m_items.value(row).toMap(); }

private:
    QVariantList m_items;
};

// A photo of a card that is only viewed; a click asks for the picture viewer.
class CWQCardPhotoItemWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQCardPhotoItemWidget();
    ~CWQCardPhotoItemWidget() override;
    void setResId(const QString& resId, bool noImage);
    QString resId() const { return m_resId; }
    CWQButtonResImage* pictureButton() const { return m_picture; }

signals:
    void btnPictureClicked(QString resId);

public slots:
    void onBtnPictureClicked();

private:
    CWQButtonResImage* m_picture = nullptr;
    QString m_resId;
};

// The add cell of a card being edited.
class CWQCardPhotoAddItemWidget : public CWQWidget {
    Q_OBJECT
public:
    CWQCardPhotoAddItemWidget();
    ~CWQCardPhotoAddItemWidget() override;
    QPushButton* addButton() const { return m_add; }

signals:
    void photoAddClicked();

public slots:
    void onBtnPhotoAddClicked();

private:
    QPushButton* m_add = nullptr;
};

// Makes the cells and relays their signals to the card body.
class CWQOrgCardPhotoItemDelegate : public CWQAbstractItemDelegate {
    Q_OBJECT
public:
    explicit CWQOrgCardPhotoItemDelegate(QAbstractItemView* view);
    ~CWQOrgCardPhotoItemDelegate() override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createItemWidget(const QModelIndex& index) const override;

    // A row's map as the body writes it.
    static QVariantMap photoItem(const QString& resId, bool isAddBtn, bool editMode);
    static QVariantMap viewedPhoto(const QString& resId);

signals:
    void clickedCardPhoto(QString resId);
    void clickedAddPhoto();
    void clickedClosePhoto(CWQPhotoWithClose* cell);
    void clickedChangePhoto(QString resId, QString filePath, CWQPhotoWithClose* cell);

public slots:
    void onClickedCardPhoto(QString resId);
    void onClickedAddPhoto();
    void onPhotoClosed(CWQPhotoWithClose* cell);
    void onPhotoChange(QString resId, QString filePath, CWQPhotoWithClose* cell);
};
