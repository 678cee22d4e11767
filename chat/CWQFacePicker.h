#pragma once

#include "shell/widgets/CWQWidget.h"

#include <QPointer>
#include <QToolButton>

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
struct CKLFaceItem;
class CWQChatDetailView;

// One face of the picker; the emoticon table owns its record.
class QFaceButton : public QToolButton {
    Q_OBJECT

public:
    explicit QFaceButton(QWidget* parent = nullptr);
    const CKLFaceItem* faceItem = nullptr;

signals:
    void onclickface(QString sFaceText);

public slots:
    void onSelfClick();
};

// The emoticon pop-up: one page of faces per group with the group tabs below. One picker
// serves every chat pane in turn; the pane that opens it binds itself.
class CWQFacePicker : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQFacePicker(QWidget* parent = nullptr);
    ~CWQFacePicker() override;

    // The shared picker inside its shadowless menu, made on first use when create is set.
    static CWQFacePicker* shared(bool create, QWidget* menuParent);

    void bindPane(CWQChatDetailView* pane) { m_pane = pane; }
    CWQChatDetailView* boundPane() const { return m_pane; }
    QStackedWidget* pages() const { return stackedWidget; }

public slots:
    void OnBtnFaceClick(const QString& factText);
    void onGroupBtnClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initFaces();

    QVBoxLayout* verticalLayout;
    QStackedWidget* stackedWidget;
    QWidget* faceTabBg;
    QHBoxLayout* horizontalLayout;
    QPointer<CWQChatDetailView> m_pane;
};
