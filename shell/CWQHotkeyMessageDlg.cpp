/*
 * Lets the user pick the chat send key and two system-wide hot keys. A button on the page opens
 * the single capture dialog and gives it an index; key presses become text through keyText(), and
 * OK hands back text that passes isUsableHotkey(), along with the index. The page then stores the
 * text in CWQSettingsGlobal and has CWQDeamonWidget register it, showing a notice beside the
 * button when that fails. The settings object is the shared state, so it is written before
 * registering or notifying. The dialog deletes itself on close, and the page learns of this
 * through destroyed() and drops its pointer.
 */
#include "shell/CWQHotkeyMessageDlg.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQSettingsStyle.h"
#include "shell/widgets/CWQWidget.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// These travel through the dialog's _index and come back in msgBoxButtonClicked to say which hot
// key was edited. They start at 1, so _index's default of 0 matches neither and changes nothing.
constexpr int kCaptureKey = 1;
constexpr int kOpenKey = 2;

QFont pointFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

// The name a key adds, or empty for a key without one.
QString keyName(int key)
{
    switch (key) {
    case Qt::Key_Home:
        return QStringLiteral("Home");
    case Qt::Key_End:
        return QStringLiteral("End");
    case Qt::Key_Insert:
        return QStringLiteral("Ins");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_PageUp:
        return QStringLiteral("PageUp");
    case Qt::Key_PageDown:
        return QStringLiteral("PageDown");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    // Qt reports the shifted sign as a key of its own, so both signs of a key share one name: on a
    // US layout Shift and the minus key arrive as Key_Underscore and still give "-".
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return QStringLiteral("-");
    case Qt::Key_Equal:
    // The plus sign is named "=", so "+" is never a key name and can serve as the separator that
    // isUsableHotkey() splits on.
    case Qt::Key_Plus:
        return QStringLiteral("=");
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return QStringLiteral("[");
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return QStringLiteral("]");
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return QStringLiteral("\\");
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return QStringLiteral(";");
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return QStringLiteral("'");
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return QStringLiteral(".");
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return QStringLiteral(",");
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return QStringLiteral("/");
    default:
        break;
    }
    // Qt's codes for letters and digits equal their character codes, with letters as capitals, so
    // "A" results whether or not Shift is held.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key));
    // The function keys are numbered consecutively: Key_F5 - Key_F1 + 1 = 5 gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(key));
    // The modifier keys themselves end up here too, so pressing Ctrl alone adds no name.
    return QString();
}

// The digit of a shifted digit sign, or -1.
int shiftedDigit(int key)
{
    // The position in the table is the digit, following the US layout: Key_ParenRight is at 0 and
    // Key_At at 2. Reordering the entries would change the digits returned.
    static const int signs[]
        = { Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign, Qt::Key_Dollar,
              Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft };
    for (int digit = 0; digit < 10; ++digit) {
        if (signs[digit] == key)
            return digit;
    }
    return -1;
}

} // namespace

CWQSetHotkeyDlg::CWQSetHotkeyDlg()
    : CWQMovedDialog(nullptr)
{
    setObjectName(QStringLiteral("CWQSetHotkeyDlg"));
    CWQSettingsStyle::apply(this);
    setFixedSize(scaledPixels(290), scaledPixels(170));
    auto* vlMain = new QVBoxLayout(m_frameWidget);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->insertWidget(0, m_lblTitle);
    m_lblTitle->hide();
    m_frameWidget->setObjectName(QStringLiteral("CWQSetHotkeyDlgBg"));
    vlMain->addSpacing(scaledPixels(18));
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->addSpacing(scaledPixels(20));
    lblInterputHotKey = new QLabel(tr("Please interput zhe hotkey"), m_frameWidget);
    lblInterputHotKey->setObjectName(QStringLiteral("lblInterputHotKey"));
    lblInterputHotKey->setFont(pointFont(9));
    lblInterputHotKey->setWordWrap(true);
    horizontalLayout->addWidget(lblInterputHotKey, 1);
    horizontalLayout->addSpacing(scaledPixels(20));
    vlMain->addLayout(horizontalLayout);
    vlMain->addStretch();
    auto* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setContentsMargins(scaledPixels(20), 0, scaledPixels(20), 0);
    lnlEditHotkey = new QLineEdit(m_frameWidget);
    lnlEditHotkey->setObjectName(QStringLiteral("lnlEditHotkey"));
    lnlEditHotkey->setFont(pointFont(12));
    lnlEditHotkey->setReadOnly(true);
    lnlEditHotkey->setAlignment(Qt::AlignHCenter);
    // The keys belong to the dialog, not to the line edit.
    lnlEditHotkey->setFocusPolicy(Qt::NoFocus);
    horizontalLayout_2->addWidget(lnlEditHotkey);
    vlMain->addLayout(horizontalLayout_2);
    vlMain->addStretch();
    auto* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->addStretch();
    auto makeButton = [this](const char* name, const QString& text) {
        auto* button = new QPushButton(text, m_frameWidget);
        button->setObjectName(QLatin1String(name));
        button->setFont(pointFont(9));
        button->setMinimumSize(scaledPixels(60), scaledPixels(26));
        // Without auto-default and focus the buttons cannot take Return or Space, so key presses
        // reach the dialog's keyPressEvent().
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    btnOk = makeButton("btnOk", tr("Ok"));
    btnCancel = makeButton("btnCancel", tr("Cancel"));
    horizontalLayout_3->addWidget(btnOk);
    horizontalLayout_3->addSpacing(scaledPixels(10));
    horizontalLayout_3->addWidget(btnCancel);
    horizontalLayout_3->addSpacing(scaledPixels(20));
    vlMain->addLayout(horizontalLayout_3);
    vlMain->addStretch();
    m_frameWidget->raise();
    // Lets the dialog itself hold the keyboard focus, which openCaptureDialog() gives it with
    // setFocus().
    setFocusPolicy(Qt::StrongFocus);
    // Ties on_btnOk_clicked and on_btnCancel_clicked to the children with those object names, so
    // it has to run after the buttons are made and named.
    QMetaObject::connectSlotsByName(this);
}

CWQSetHotkeyDlg::~CWQSetHotkeyDlg() = default;

// Joins the held modifiers in a fixed order and then adds the key: Ctrl and Shift with Key_A give
// "Ctrl+Shift" and then "Ctrl+Shift+A". The fixed order means one combination has one spelling,
// whichever modifier went down first.
QString CWQSetHotkeyDlg::keyText(int key, Qt::KeyboardModifiers modifiers)
{
    QString text;
    if (modifiers & Qt::ControlModifier)
        text = QStringLiteral("Ctrl");
    if (modifiers & Qt::ShiftModifier)
        text += text.isEmpty() ? QStringLiteral("Shift") : QStringLiteral("+Shift");
    if (modifiers & Qt::AltModifier)
        text += text.isEmpty() ? QStringLiteral("Alt") : QStringLiteral("+Alt");
    const QString name = keyName(key);
    if (!name.isEmpty())
        return text.isEmpty() ? name : text + QLatin1Char('+') + name;
    // With Shift held, a digit key may arrive as its sign: on a US layout Ctrl+Shift+2 comes as
    // Key_At, which keyName() does not know, and becomes "Ctrl+Shift+2" here.
    const int digit = shiftedDigit(key);
    if (digit >= 0)
        return text.isEmpty() ? QString() : text + QLatin1Char('+') + QString::number(digit);
    // The held modifiers are dropped, so while a combination is being built the field reads "None"
    // until a named key goes down.
    return tr("None");
}

bool CWQSetHotkeyDlg::isUsableHotkey(const QString& text)
{
    // Everything before the last "+" must be modifiers. In "Ctrl+Shift+A" it is at position 10,
    // leaving "A" as the key and "Ctrl+Shift" to check; a bare "A" gives -1 and "+A" gives 0, and
    // both are refused.
    const int last = text.lastIndexOf(QLatin1Char('+'));
    if (last <= 0)
        return false;
    const QString key = text.mid(last + 1);
    // keyText() returns "None" translated, so the comparison uses the same translation.
    if (key.isEmpty() || key == tr("None"))
        return false;
    const QStringList modifiers = text.left(last).split(QLatin1Char('+'));
    for (const QString& modifier : modifiers) {
        if (modifier != QLatin1String("Ctrl") && modifier != QLatin1String("Shift")
            && modifier != QLatin1String("Alt"))
            return false;
    }
    return true;
}

void CWQSetHotkeyDlg::keyPressEvent(QKeyEvent* event)
{
    // Both keys close the dialog without emitting anything, so the current hot key stays and
    // neither can be captured, even with modifiers held.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return) {
        close();
        return;
    }
    lnlEditHotkey->setText(keyText(event->key(), event->modifiers()));
}

void CWQSetHotkeyDlg::on_btnOk_clicked()
{
    const QString text = lnlEditHotkey->text();
    // An empty text passes this check and is emitted, but onMsgBoxBtnClicked() ignores it. A
    // refused text stays in the field, the label explains why, and the next key press replaces it.
    if (!text.isEmpty() && !isUsableHotkey(text)) {
        lblInterputHotKey->setText(
            tr("A hot key needs Ctrl, Shift or Alt with another key; please try again"));
        return;
    }
    // Emitted before close(), because the dialog is delete-on-close and the page has to receive
    // the index and text first.
    emit msgBoxButtonClicked(_index, QMessageBox::Ok, text);
    close();
}

void CWQSetHotkeyDlg::on_btnCancel_clicked()
{
    close();
}

CWQHotkeyMessageDlg::CWQHotkeyMessageDlg()
    : CWQWidget(nullptr)
{
    setObjectName(QStringLiteral("CWQHotkeyMessageDlg"));
    const QFont font = pointFont(9);
    auto* layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(scaledPixels(12), scaledPixels(12), scaledPixels(571), scaledPixels(196));
    auto* gridLayout = new QGridLayout(layoutWidget);
    gridLayout->setHorizontalSpacing(scaledPixels(60));
    gridLayout->setVerticalSpacing(scaledPixels(30));
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const char* name, const QString& text, int row) {
        auto* widget = new QLabel(text, layoutWidget);
        widget->setObjectName(QLatin1String(name));
        widget->setFont(font);
        gridLayout->addWidget(widget, row, 0);
    };
    auto sized = [&](QWidget* widget, const char* name, int row) {
        widget->setObjectName(QLatin1String(name));
        widget->setFont(font);
        widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        widget->setMinimumSize(scaledPixels(160), scaledPixels(26));
        gridLayout->addWidget(widget, row, 1);
    };
    label("label", tr("Send Message"), 0);
    label("label_2", tr("Intercept Screen"), 1);
    label("label_3", tr("Open Vokara"), 2);
    comboBoxIsEnter = new QComboBox(layoutWidget);
    sized(comboBoxIsEnter, "comboBoxIsEnter", 0);
    // Fills the third column in the first row; the two rows below use that column for their
    // failure notices.
    gridLayout->addItem(
        new QSpacerItem(0, scaledPixels(20), QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    btnInterceptScreen = new QPushButton(layoutWidget);
    sized(btnInterceptScreen, "btnInterceptScreen", 1);
    btnOpenVokara = new QPushButton(layoutWidget);
    sized(btnOpenVokara, "btnOpenVokara", 2);
    btnRestoreDefault = new QPushButton(tr("Restore default settings"), layoutWidget);
    sized(btnRestoreDefault, "btnRestoreDefault", 3);
    // Makes a notice in the row of the hot-key button it belongs to. It starts hidden and is shown
    // or hidden by the result of each later registration.
    auto failure = [&](const char* name, int row) {
        auto* widget = new QLabel(tr("Not registered: the key is in use"), layoutWidget);
        widget->setObjectName(QLatin1String(name));
        widget->setFont(font);
        widget->setWordWrap(true);
        widget->setStyleSheet(QStringLiteral("color:#e5484d;"));
        widget->hide();
        gridLayout->addWidget(widget, row, 2);
        return widget;
    };
    lblInterceptScreenFailed = failure("lblInterceptScreenFailed", 1);
    lblOpenVokaraFailed = failure("lblOpenVokaraFailed", 2);
    for (QPushButton* button : { btnInterceptScreen, btnOpenVokara, btnRestoreDefault })
        button->setAutoDefault(false);
    QMetaObject::connectSlotsByName(this);

    // A combo box has a line edit only while it is editable. Making it editable and the edit
    // read-only allows centred text without letting the user type, and lineEdit() would be null
    // before this call.
    comboBoxIsEnter->setEditable(true);
    comboBoxIsEnter->lineEdit()->setReadOnly(true);
    comboBoxIsEnter->lineEdit()->setAlignment(Qt::AlignCenter);
    comboBoxIsEnter->lineEdit()->setFont(font);
    // The order of the items carries meaning: index 0 is Enter (isEnterSend() true) and index 1 is
    // Ctrl+Enter. The code that sets or reads the index relies on it.
    comboBoxIsEnter->addItem(QStringLiteral("Enter"));
    comboBoxIsEnter->addItem(QStringLiteral("Ctrl+Enter"));
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    // The slot listens to activated, which is emitted for a user's choice and not for
    // setCurrentIndex(), so loading the value does not write it back.
    comboBoxIsEnter->setCurrentIndex(settings->isEnterSend() ? 0 : 1);
    btnInterceptScreen->setText(settings->getInterceptScreenShortcut());
    btnOpenVokara->setText(settings->getOpenVokaraShortcut());
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQHotkeyMessageDlg::onNotifyRefresh);
}

CWQHotkeyMessageDlg::~CWQHotkeyMessageDlg()
{
    // The dialog has no parent, so a page that goes first must delete it. The pointer is cleared
    // and the connections cut beforehand, so destroyed() cannot call into a page that is itself
    // being destroyed.
    if (_setHotkeyDlg) {
        CWQSetHotkeyDlg* dialog = _setHotkeyDlg;
        _setHotkeyDlg = nullptr;
        dialog->disconnect(this);
        dialog->close();
        delete dialog;
    }
}

void CWQHotkeyMessageDlg::openCaptureDialog(int index, const QString& text)
{
    // One dialog serves both hot keys. Clicking the other button while it is open reuses it, and
    // the index and text set below point it at that key.
    if (!_setHotkeyDlg) {
        _setHotkeyDlg = new CWQSetHotkeyDlg;
        _setHotkeyDlg->setAttribute(Qt::WA_DeleteOnClose);
        // Without this the pointer would outlive the self-deleting dialog, and the next click
        // would use freed memory.
        connect(_setHotkeyDlg, &QObject::destroyed, this, &CWQHotkeyMessageDlg::closeSetHotkeyDlg);
        connect(_setHotkeyDlg, &CWQSetHotkeyDlg::msgBoxButtonClicked, this,
            &CWQHotkeyMessageDlg::onMsgBoxBtnClicked);
    }
    _setHotkeyDlg->showNormal();
    _setHotkeyDlg->raise();
    _setHotkeyDlg->activateWindow();
    _setHotkeyDlg->setFocus();
    _setHotkeyDlg->_index = index;
    _setHotkeyDlg->lnlEditHotkey->setText(text);
}

void CWQHotkeyMessageDlg::on_btnInterceptScreen_clicked()
{
    openCaptureDialog(kCaptureKey, CWQSettingsGlobal::instance()->getInterceptScreenShortcut());
}

void CWQHotkeyMessageDlg::on_btnOpenVokara_clicked()
{
    openCaptureDialog(kOpenKey, CWQSettingsGlobal::instance()->getOpenVokaraShortcut());
}

void CWQHotkeyMessageDlg::closeSetHotkeyDlg()
{
    // Only the pointer is dropped: destroyed() comes from within the dialog's destruction, so the
    // dialog must not be touched here.
    _setHotkeyDlg = nullptr;
}

void CWQHotkeyMessageDlg::notify(WQNR::NOTIFY_TYPE type, const QString& statDesc)
{
    // Sent for the current platform with status 0, the two values onNotifyRefresh() filters on, so
    // the page accepts its own notices.
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        CWQBuilder::instance()->getCurrentUPlatId(), type, 0, statDesc, QVariantMap());
}

void CWQHotkeyMessageDlg::onMsgBoxBtnClicked(int index, int btnType, const QString& hotkey)
{
    if (btnType != QMessageBox::Ok || hotkey.isEmpty())
        return;
    // A key without a modifier would take that key from every program; "None" names no key.
    // Either keeps the hot key that works now.
    if (!CWQSetHotkeyDlg::isUsableHotkey(hotkey))
        return;
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    if (index == kCaptureKey) {
        // The setting is written before setScreenShotcut(), which is given no key. A refused key
        // stays on the button and in the settings, and only the label tells the user.
        btnInterceptScreen->setText(hotkey);
        settings->setInterceptScreenShortcut(hotkey);
        lblInterceptScreenFailed->setVisible(!CWQDeamonWidget::instance()->setScreenShotcut());
        notify(WQNR::NOTIFY_REFRESH_SCREENCAPTURE, hotkey);
    } else if (index == kOpenKey) {
        btnOpenVokara->setText(hotkey);
        settings->setOpenVokaraShortcut(hotkey);
        lblOpenVokaraFailed->setVisible(!CWQDeamonWidget::instance()->setOpenShotcut());
    }
}

void CWQHotkeyMessageDlg::on_btnRestoreDefault_clicked()
{
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    // The default send key is Ctrl+Enter. The combo box is not set here; it follows through the
    // NOTIFY_REFRESH_ENTER_ITEM notice below and onNotifyRefresh().
    settings->setIsEnterSend(false);
    btnInterceptScreen->setText(QStringLiteral("Ctrl+Shift+A"));
    btnOpenVokara->setText(QStringLiteral("Ctrl+Shift+W"));
    settings->setInterceptScreenShortcut(btnInterceptScreen->text());
    settings->setOpenVokaraShortcut(btnOpenVokara->text());
    lblInterceptScreenFailed->setVisible(!CWQDeamonWidget::instance()->setScreenShotcut());
    lblOpenVokaraFailed->setVisible(!CWQDeamonWidget::instance()->setOpenShotcut());
    notify(WQNR::NOTIFY_REFRESH_ENTER_ITEM, QString());
    notify(WQNR::NOTIFY_REFRESH_SCREENCAPTURE, btnInterceptScreen->text());
}

void CWQHotkeyMessageDlg::on_comboBoxIsEnter_activated(int index)
{
    CWQSettingsGlobal::instance()->setIsEnterSend(index == 0);
    notify(WQNR::NOTIFY_REFRESH_ENTER_ITEM, QString());
}

void CWQHotkeyMessageDlg::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap&)
{
    // Other platforms, non-zero status codes and other kinds of notice are ignored. The value is
    // read from the settings, not from the notice, so the sender must store it first.
    if (uPlatId != CWQBuilder::instance()->getCurrentUPlatId() || statCode != 0
        || type != WQNR::NOTIFY_REFRESH_ENTER_ITEM)
        return;
    comboBoxIsEnter->setCurrentIndex(CWQSettingsGlobal::instance()->isEnterSend() ? 0 : 1);
}
