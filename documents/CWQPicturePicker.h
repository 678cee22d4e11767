#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QVector>

class QGridLayout;
class QPushButton;
class QVBoxLayout;
class CWQImageWithClose;

// What the picture strip needs of the chat pane whose picked pictures it shows: the list
// (source text; non-zero flag for a server resource id), setting it (which keeps the send
// button in step) and the pane's picture chooser.
class CWQPicturePickerHost {
public:
    using Picture = QPair<QString, int>;
    virtual ~CWQPicturePickerHost() = default;
    virtual QList<Picture> pickedPictures() const = 0;
    virtual void setPickedPictures(const QList<Picture>& pictures) = 0;
    virtual void selectPicture() = 0;
    // The pane itself: the strip watches it and forgets it when it goes.
    virtual QObject* hostObject() = 0;
};

// The floating strip above a chat pane's picture button: up to nine thumbnails three to a
// row, each with its remove button, an add button after the last, and a close button that
// drops them all; a thumbnail opens the picture viewer over all of them. Owner: the main
// window's page area (its parent); the pane it shows is only watched: when that pane goes,
// the strip empties and hides.
class CWQPicturePicker : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQPicturePicker(QWidget* parent = nullptr);
    ~CWQPicturePicker() override;

    void updateLayout(CWQPicturePickerHost* owner);

    CWQPicturePickerHost* owner() const { return m_ownerObject ? m_owner : nullptr; }
    int shownCount() const { return m_shownCount; }
    QPushButton* addButton() const { return m_addButton; }
    QGridLayout* grid() const { return m_grid; }
    QVector<CWQImageWithClose*> thumbnails() const { return m_thumbnails; }

public slots:
    void onBtnAdd_clicked();
    void onBtnClose_clicked();
    void onImage_closed(CWQImageWithClose* image);
    void onImage_review();

private:
    CWQImageWithClose* buildThumbnail(int index, const CWQPicturePickerHost::Picture& picture);
    void resetLayout();
    void clearImages();
    void setOwner(CWQPicturePickerHost* owner);
    void ownerDestroyed();

    QVBoxLayout* m_panelLayout = nullptr;
    QGridLayout* m_grid = nullptr;
    CWQPicturePickerHost* m_owner = nullptr; // valid while m_ownerObject lives
    QPointer<QObject> m_ownerObject;
    QPushButton* m_addButton = nullptr;
    QVector<CWQImageWithClose*> m_thumbnails;
    qint16 m_shownCount = 0;
};
