/*
 * Declares a widget that combines two text edits, an embedded CWQOrgCardResumeWidget and a list
 * view of photos backed by its own model and delegate. A card and the choice of view or edit mode
 * go in through setCardInfo. Edited values come back through const getters, as strings for the two
 * texts and as a variant list for the photos. Callers reach the child widgets through raw pointers
 * that start as null.
 */
#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>

class CWQCardPhotoModel;
class CWQLabel;
class CWQModelCard;
class CWQOrgCardPhotoItemDelegate;
class CWQOrgCardResumeWidget;
class CWQPhotoWithClose;
class QFrame;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QTextEdit;

// The lower half of a person's card: signature, career and education, summary and the
// photo strip, filled once in view or edit mode. It sends nothing but photo uploads: the
// contact card reads the edited values back and saves them itself.
class CWQOrgCardResumeSummaryWidget : public CWQWidget {
    Q_OBJECT
public:
    static constexpr int kSignLimit = 140;
    static constexpr int kSummaryLimit = 800;
    static constexpr int kShownPhotos = 6;
    // Larger than kShownPhotos, so a full strip does not fit in view at once: with 8 photos and 6
    // shown, 2 are out of sight.
    static constexpr int kMaxPhotos = 8;

    CWQOrgCardResumeSummaryWidget();
    ~CWQOrgCardResumeSummaryWidget() override;

    void setCardInfo(const CWQModelCard* card, bool editMode);
    void updateSign(const QString& sign);
    QString checkResumeInput() const;
    QString getSign() const;
    QString getSummary() const;
    // The strip's rows in order, without the add cell.
    QVariantList getCardPhotoList() const;
    // The career and education entries have no getter in this class. They are read through this
    // pointer with getResumeData, which appends to the lists it is given.
    CWQOrgCardResumeWidget* getResumeWidget() const { return orgCardResumeWidget; }

    // The open picture viewer's window, or null.
    QWidget* pictureViewer() const { return m_viewer; }
    QListView* photoView() const { return listViewOrgCardPhoto; }
    CWQCardPhotoModel* photoModel() const { return m_model; }
    QPushButton* prevButton() const { return btnPrevPhoto; }
    QPushButton* nextButton() const { return btnNextPhoto; }
    QTextEdit* signEdit() const { return teTxtSign; }
    QTextEdit* summaryEdit() const { return teSummary; }
    CWQLabel* summaryLabel() const { return lblSummary; }
    QString pendingUploadId() const { return m_pendingUploadId; }

public slots:
    // The name has the on_object_signal form that Qt's connectSlotsByName matches against object
    // names. Where that binding is active, a manual connect as well would run the slot twice per
    // click.
    void on_btnPrevPhoto_clicked();
    void on_btnNextPhoto_clicked();
    void onClickedCardPhoto(QString resId);
    void closePictureShowDialog();
    void onClickedAddPhoto();
    void onClickedClosePhoto(CWQPhotoWithClose* cell);
    void onClickedChangePhoto(QString resId, QString filePath, CWQPhotoWithClose* cell);
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData);
    void on_teTxtSign_textChanged();
    void on_teSummary_textChanged();

private:
    void buildForm();
    int setCardData(const QString& summaryText);
    int setCardEditData(const QString& summaryText);
    void updatePhotoNavButtons();
    void adjustPhotoStripHeight();
    int rowOfCell(QWidget* cell) const;
    void showNoSummary();
    int fitToDocument(QTextEdit* edit, int minimum);
    void limitText(QTextEdit* edit, int limit);

    QTextEdit* teTxtSign = nullptr;
    QLabel* lblStrTxtSign = nullptr;
    QLabel* lblStrResume = nullptr;
    QPushButton* btnOrgCradShowDetail = nullptr;
    CWQOrgCardResumeWidget* orgCardResumeWidget = nullptr;
    QLabel* lblStrSummary = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* btnPrevPhoto = nullptr;
    QPushButton* btnNextPhoto = nullptr;
    QListView* listViewOrgCardPhoto = nullptr;
    CWQLabel* lblSummary = nullptr;
    QTextEdit* teSummary = nullptr;
    CWQCardPhotoModel* m_model = nullptr;
    CWQOrgCardPhotoItemDelegate* m_delegate = nullptr;

    QString m_career;
    QString m_education;
    QString m_summary;
    QString m_sign;
    QStringList m_photoIds;
    int m_firstShown = 0;
    // QPointer turns null by itself when the window is destroyed, so pictureViewer() cannot return
    // a dangling pointer.
    QPointer<QWidget> m_viewer;
    QString m_pendingUploadId;
    // QTextEdit emits textChanged for changes made by code too, so a slot that shortens the text
    // is entered again before its first call ends.
    bool m_limiting = false;
};
