/*
 * Draws and runs a dialog's own window frame: title strip, window buttons, optional bottom bar.
 * The constructor builds the frame widget and title; setupFrameForm then clears the outer layout,
 * lets the form install its own, and moves that into the frame. Button clicks go to virtual slots,
 * which subclasses override. Resizes and window-state changes both end in placeTitleButtons, as no
 * layout ties the buttons to the window's width. The base class does the dragging, guided by
 * m_titleHeight, m_movable and isUserResizable.
 */
#include "shell/widgets/CWQMovedDialogWin.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQWidget.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr Qt::WindowFlags kFrameFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
    | Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint;

enum SizeType { SizeRestored = 0, SizeMinimized = 1, SizeMaximized = 2 };

} // namespace

CWQMovedDialogWin::CWQMovedDialogWin(QWidget* parent)
    : CWQMovedDialogBase(parent)
{
    CWQWidgetStyle::initResources();
    // Replaces the whole flag set, so a subclass adds its own flags afterwards, one by one.
    setWindowFlags(kFrameFlags);
    // Translucent only where the display blends it: elsewhere the unpainted pixels of a
    // translucent window show black.
    CWQWidgetStyle::setTranslucentWhenComposited(this);
    // The base's isMoveArea uses this same height, so the strip that drags the window matches the
    // title label.
    m_titleHeight = static_cast<quint16>(scaledPixels(30));

    // Created without a parent; adding it to the outer layout makes it the dialog's child.
    m_frameWidget = new CWQWidget;
    m_frameWidget->setContentsMargins(1, 1, 1, 1);
    buildOuterLayout();

    m_lblTitle = new QLabel(m_frameWidget);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lblTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont;
    titleFont.setBold(true);
    titleFont.setPointSize(10);
    m_lblTitle->setFont(titleFont);
    m_lblTitle->setFixedHeight(m_titleHeight);

    // The slots are virtual, so a click reaches a subclass's override although the base's method
    // is named here.
    auto makeButton = [this](const char* name, const QString& tip, void (CWQMovedDialogWin::*slot)()) {
        auto* button = new QPushButton;
        button->setObjectName(QLatin1String(name));
        button->setToolTip(tip);
        button->setAutoDefault(false);
        button->setFixedSize(scaledPixels(13), scaledPixels(13));
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    m_btnMin = makeButton("btnMin", tr("Minimize"), &CWQMovedDialogWin::onBtnMinClicked);
    m_btnMax = makeButton("btnMax", tr("Maximize"), &CWQMovedDialogWin::onBtnMaxClicked);
    m_btnClose = makeButton("btnClose", tr("Close"), &CWQMovedDialogWin::onBtnCloseClicked);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    // Three buttons of 13 and two gaps of 16 take 71 unscaled pixels, which fits the strip of 100
    // set in placeTitleButtons.
    buttons->setSpacing(scaledPixels(16));
    buttons->addStretch();
    for (QPushButton* button : { m_btnMin, m_btnMax, m_btnClose })
        buttons->addWidget(button, 0, Qt::AlignVCenter);
    // A child of the title label, so hiding the title hides the buttons too.
    m_titleButtons = new QWidget(m_lblTitle);
    m_titleButtons->setFixedHeight(m_titleHeight);
    m_titleButtons->setLayout(buttons);

    m_movable = true;
}

CWQMovedDialogWin::~CWQMovedDialogWin() = default;

void CWQMovedDialogWin::buildOuterLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_frameWidget);
}

// Deleting a layout leaves its widgets alive, so the frame widget stays a child of the dialog. Qt
// refuses a second layout on a widget, so setupUi needs the place empty.
void CWQMovedDialogWin::releaseOuterLayout()
{
    // A form installs its own layout on the dialog; the frame's goes first.
    delete layout();
}

// Must run after setupUi. Giving the form's layout to the frame widget moves the form's widgets
// there as well and leaves the dialog free for a new outer layout. A layout that is not a box
// layout is deleted, and the caller gets null.
QBoxLayout* CWQMovedDialogWin::adoptFormLayout()
{
    auto* formLayout = qobject_cast<QBoxLayout*>(layout());
    if (formLayout) {
        m_frameWidget->setLayout(formLayout); // takes it from the dialog
        formLayout->insertWidget(0, m_lblTitle);
        if (m_buttonBar)
            formLayout->addWidget(m_buttonBar);
    } else {
        delete layout();
    }
    buildOuterLayout();
    // The style sheet finds a form dialog's body by the form's name with "Bg" appended.
    m_frameWidget->setObjectName(objectName() + QStringLiteral("Bg"));
    // Children the form left directly on the dialog are newer than the frame and would otherwise
    // be stacked above it.
    m_frameWidget->raise();
    return formLayout;
}

// Works before or after setupFrameForm: with no frame layout yet, adoptFormLayout appends the bar
// later. Until this has run, the OK and Cancel buttons and the checkbox are null.
void CWQMovedDialogWin::initButtonBar()
{
    if (!m_buttonBar) {
        m_buttonBar = new QWidget(m_frameWidget);
        auto* bar = new QHBoxLayout(m_buttonBar);
        const int gap = scaledPixels(10);
        bar->setContentsMargins(gap, gap, gap, gap);
        bar->setSpacing(gap);

        auto makeButton = [this](const char* name, const QString& text, void (CWQMovedDialogWin::*slot)()) {
            auto* button = new QPushButton(text);
            button->setObjectName(QLatin1String(name));
            button->setFixedSize(scaledPixels(80), scaledPixels(25));
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this, slot);
            return button;
        };
        m_btnOK = makeButton("btnOKBase", tr("OK"), &CWQMovedDialogWin::onBtnOKClicked);
        m_btnCancel = makeButton("btnCancelBase", tr("Cancel"), &CWQMovedDialogWin::onBtnCancelClicked);
        m_chkNoPrompt = new QCheckBox(tr("Don't prompt"));
        m_chkNoPrompt->setChecked(false);
        m_chkNoPrompt->hide();

        bar->addWidget(m_chkNoPrompt);
        bar->addStretch();
        bar->addWidget(m_btnOK);
        bar->addWidget(m_btnCancel);
        if (m_frameWidget->layout())
            m_frameWidget->layout()->addWidget(m_buttonBar);
    }
    m_buttonBar->show();
}

void CWQMovedDialogWin::onBtnCloseClicked()
{
    close();
}

void CWQMovedDialogWin::onBtnMaxClicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void CWQMovedDialogWin::onBtnMinClicked()
{
    showMinimized();
}

// Only closes, as Cancel does; a dialog that must tell the two apart overrides them.
void CWQMovedDialogWin::onBtnOKClicked()
{
    close();
}

void CWQMovedDialogWin::onBtnCancelClicked()
{
    close();
}

void CWQMovedDialogWin::paintEvent(QPaintEvent*)
{
    // A translucent window paints its own body, so a frame whose style rule draws none (or
    // only a border) shows the window's colour, not what lies behind the window. An opaque
    // window has the system background for that.
    if (!testAttribute(Qt::WA_TranslucentBackground))
        return;
    QPainter painter(this);
    painter.fillRect(m_frameWidget->geometry(), palette().window());
}

// Hiding the maximise button therefore also turns off resizing at the edges, as does a fixed size,
// where minimum and maximum are equal.
bool CWQMovedDialogWin::isUserResizable() const
{
    return !m_btnMax->isHidden() && minimumSize() != maximumSize();
}

void CWQMovedDialogWin::mouseDoubleClickEvent(QMouseEvent*)
{
    // Hidden with the title label too (a card hides its title, the buttons with it).
    if (m_btnMax->isVisibleTo(this))
        onBtnMaxClicked();
}

// Only a bare Escape counts; with a modifier held it is ignored like other keys.
void CWQMovedDialogWin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_escapeCloses)
            close();
        else
            putAway();
        return;
    }
    // Return and Enter included: the frame never presses a default button.
    event->ignore();
}

void CWQMovedDialogWin::putAway()
{
    hide();
}

void CWQMovedDialogWin::placeTitleButtons(int width)
{
    // At scale 1 and width 600 the strip spans x = 490 to 590, leaving 10 pixels free at the
    // right.
    m_titleButtons->setGeometry(
        static_cast<int>(width - 110 * g_uiScale), 0, static_cast<int>(100 * g_uiScale), m_titleHeight);
}

void CWQMovedDialogWin::resizeEvent(QResizeEvent* event)
{
    // The size of a state change arrives here on X11, maximised windows included.
    if (!isMinimized())
        placeTitleButtons(event->size().width());
    CWQMovedDialogBase::resizeEvent(event);
}

void CWQMovedDialogWin::handleSizeType(int type, int width)
{
    if (type != SizeMinimized)
        placeTitleButtons(width);
    if (type == SizeMaximized || type == SizeRestored) {
        m_btnMax->setProperty("status", type == SizeMaximized ? 2 : 0);
        // A style sheet rule that tests a property is not evaluated again when the property
        // changes; unpolish and polish force it.
        m_btnMax->style()->unpolish(m_btnMax);
        m_btnMax->style()->polish(m_btnMax);
        m_btnMax->setToolTip(type == SizeMaximized ? tr("Restore") : tr("Maximize"));
    }
    // The field has four bits, hence the mask.
    m_lastSizeType = static_cast<quint8>(type & 0xF);
}

bool CWQMovedDialogWin::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    // X11 sends no size-type message; window-state changes arrive through changeEvent.
    return QWidget::nativeEvent(eventType, message, result);
}

void CWQMovedDialogWin::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates states = windowState();
        // Tested first, because a window minimised while maximised carries both states; the
        // maximise button then keeps its look.
        if (states & Qt::WindowMinimized)
            handleSizeType(SizeMinimized, width());
        else
            handleSizeType(states & Qt::WindowMaximized ? SizeMaximized : SizeRestored, width());
    }
    QWidget::changeEvent(event);
}
