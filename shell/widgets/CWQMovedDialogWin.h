#pragma once

#include "shell/widgets/CWQMovedDialogBase.h"

class CWQWidget;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;

// The frameless, translucent frame of the client's dialogs: its own title bar (title,
// minimise, maximise, close), an optional bottom bar (OK, Cancel, "Don't prompt"),
// and the size handling a frameless window needs. Subclasses put their form into the
// frame widget and change what a button does by overriding its virtual slot.
class CWQMovedDialogWin : public CWQMovedDialogBase {
    Q_OBJECT

public:
    explicit CWQMovedDialogWin(QWidget* parent = nullptr);
    ~CWQMovedDialogWin() override;

    // Builds the bottom bar once (appended to the frame widget's layout when it has
    // one) and shows it.
    void initButtonBar();

    // Sets up a designer form on this dialog and moves the form's main layout onto
    // the frame widget, with the title label at its top (and the bottom bar at its
    // end when it exists); the frame widget is named after the form with "Bg"
    // appended. Returns that layout.
    template <class Form> QBoxLayout* setupFrameForm(Form* form)
    {
        releaseOuterLayout();
        form->setupUi(this);
        return adoptFormLayout();
    }

    QPushButton* m_btnClose = nullptr;
    QPushButton* m_btnMax = nullptr;
    QPushButton* m_btnMin = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QCheckBox* m_chkNoPrompt = nullptr;
    QWidget* m_buttonBar = nullptr;
    CWQWidget* m_frameWidget = nullptr;
    QLabel* m_lblTitle = nullptr;
    QWidget* m_titleButtons = nullptr;
    // Escape closes the dialog; when clear it only hides it.
    bool m_escapeCloses = true;

public slots:
    virtual void onBtnCloseClicked();
    virtual void onBtnMaxClicked();
    virtual void onBtnMinClicked();
    virtual void onBtnOKClicked();
    virtual void onBtnCancelClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool isUserResizable() const override;

    // What Escape does when it does not close the window: hides it.
    virtual void putAway();

    // A change of the window's size state: 0 restored, 1 minimised, 2 maximised;
    // width is the window's width after it.
    void handleSizeType(int type, int width);

private:
    void placeTitleButtons(int width);
    void releaseOuterLayout();
    QBoxLayout* adoptFormLayout();
    void buildOuterLayout();
};
