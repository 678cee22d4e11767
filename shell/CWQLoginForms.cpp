/*
 * Builds the widgets of the sign-in window and its four pages in code. Each setupUi() creates its
 * widgets as children of the window or page it is given, names them, lays them out and ends with
 * retranslateUi(), which fills in the fixed texts. The forms keep plain pointers, and Qt's
 * parent-child ownership frees the widgets. Lengths mostly go through scaledPixels(), while fonts
 * are given in points. Object names are part of the contract, since style rules and slots
 * connected by name find widgets through them.
 */
#include "shell/CWQLoginForms.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQButtonText.h"
#include "shell/widgets/CWQComboBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>

namespace {

QFont pointFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

// Returns the widget with its own type, so calls can be nested inside one assignment, as in
// fixedWidget(named(new QLabel(page), "lblTips"), 240, 20). Sizes are passed unscaled.
template <class W> W* fixedWidget(W* widget, int width, int height)
{
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    widget->setFixedSize(scaledPixels(width), scaledPixels(height));
    return widget;
}

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Height comes first, unlike in QSpacerItem. The gap keeps its height, and its width acts as a
// minimum for the column it stands in.
QSpacerItem* fixedGap(int height, int width = 20)
{
    return new QSpacerItem(
        scaledPixels(width), scaledPixels(height), QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// Typed text #33333d; the hint of an empty field lighter. Set in the palette: a style-sheet
// colour would paint the hint in the text's colour too.
void lightPlaceholder(QLineEdit* edit)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, QColor(0x33, 0x33, 0x3d));
    palette.setColor(QPalette::PlaceholderText, QColor(0xb7, 0xbd, 0xc7));
    edit->setPalette(palette);
}

// Takes up spare width only; with no size of its own it vanishes when the row is full.
QSpacerItem* wideSpring()
{
    return new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The context is passed by hand and must match the class name in the translations. The text is the
// lookup key, odd spelling included, so changing it here loses the translation.
QString tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// A row of an expanding spring, the column and a spring: how each page centres its column.
void centreColumn(QWidget* page, QHBoxLayout*& row, QVBoxLayout* column)
{
    // The row becomes the page's own layout and is handed back through the reference so the caller
    // can name it. The column must not have a parent yet, as addLayout() takes it over.
    row = new QHBoxLayout(page);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addItem(wideSpring());
    row->addLayout(column);
    row->addItem(wideSpring());
}

} // namespace

void Ui_CWQLogin::setupUi(QDialog* window)
{
    window->setObjectName(QStringLiteral("CWQLogin"));
    vlMain = named(new QVBoxLayout(window), "vlMain");
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    vlMain->addItem(fixedGap(100));

    horizontalLayout_3 = named(new QHBoxLayout, "horizontalLayout_3");
    horizontalLayout_3->setSpacing(0);
    stackedWidget = named(new QStackedWidget(window), "stackedWidget");
    stackedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Equal minimum and maximum heights give the stack one height for all pages, so the link below
    // does not move when the page changes.
    stackedWidget->setMinimumHeight(scaledPixels(340));
    stackedWidget->setMaximumHeight(scaledPixels(340));
    horizontalLayout_3->addWidget(stackedWidget);
    vlMain->addLayout(horizontalLayout_3);

    horizontalLayout = named(new QHBoxLayout, "horizontalLayout");
    horizontalLayout->setSpacing(0);
    btnSwitchLogin = named(new CWQButtonText(window), "btnSwitchLogin");
    btnSwitchLogin->setFont(pointFont(9.75));
    btnSwitchLogin->setCursor(Qt::PointingHandCursor);
    btnSwitchLogin->setFocusPolicy(Qt::NoFocus);
    // A spring on each side centres the link whatever the length of its text, which changes with
    // the page shown.
    horizontalLayout->addItem(wideSpring());
    horizontalLayout->addWidget(btnSwitchLogin);
    horizontalLayout->addItem(wideSpring());
    vlMain->addLayout(horizontalLayout);
    vlMain->addItem(fixedGap(45));
    // Comes last because it writes to widgets that must already exist; the page forms below end
    // the same way.
    retranslateUi(window);
}

void Ui_CWQLogin::retranslateUi(QDialog*)
{
    // The same text and context as CWQLogin::setSwitchText() uses, so one translation serves both.
    btnSwitchLogin->setText(tr("CWQLogin", "Swith to password login>>"));
}

void Ui_CWQLoginPassword::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CWQLoginPassword"));
    page->setStyleSheet(QString());
    verticalLayout = named(new QVBoxLayout, "verticalLayout");
    verticalLayout->setSpacing(scaledPixels(8));
    // The bottom margin keeps the login button a little above the page's lower edge.
    verticalLayout->setContentsMargins(0, 0, 0, scaledPixels(8));
    centreColumn(page, horizontalLayout_4, verticalLayout);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));

    lblPwdLogoImg = fixedWidget(named(new QLabel(page), "lblPwdLogoImg"), 75, 75);
    verticalLayout->addWidget(lblPwdLogoImg, 0, Qt::AlignHCenter);

    // Makes one icon-and-field row and stores both widgets through the references to the form's
    // members. Icon and field are 50 + 190 = 240 wide, the width of the server list and the login
    // button, so the edges line up.
    auto inputRow = [page, this](const char* rowName, QLabel*& icon, const char* iconName, QLineEdit*& edit,
                        const char* editName) {
        auto* row = named(new QHBoxLayout, rowName);
        row->setSpacing(0);
        icon = fixedWidget(named(new QLabel(page), iconName), 50, 50);
        // A dynamic property that style-sheet rules can select on. Qt does not restyle a widget
        // when such a property changes, so code that changes it must have the style applied again.
        icon->setProperty("status", 0);
        edit = fixedWidget(named(new QLineEdit(page), editName), 190, 50);
        edit->setFont(pointFont(13.5));
        edit->setFrame(false);
        lightPlaceholder(edit);
        row->addWidget(icon);
        row->addWidget(edit);
        verticalLayout->addLayout(row);
    };
    inputRow("horizontalLayout", lblPwdNameImg, "lblPwdNameImg", edtPwdName, "edtPwdName");
    inputRow("horizontalLayout_2", lblPwdPwdImg, "lblPwdPwdImg", edtPwdPwd, "edtPwdPwd");
    edtPwdPwd->setEchoMode(QLineEdit::Password);
    // A remembered password is shown in its stored form, 24 characters: small bullets keep its
    // dots inside the field. The edit reads its password character when its style changes, so
    // the rule is its own (a rule by name in the skin comes after the edit was made).
    edtPwdPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));

    auto* optionsRow = named(new QHBoxLayout, "horizontalLayout_3");
    optionsRow->setSpacing(0);
    // The check box and the link take 80 each of the 240-wide column, and the spring between them
    // gets the remaining 80 and pushes them to the edges.
    chkPwdRemember = fixedWidget(named(new QCheckBox(page), "chkPwdRemember"), 80, 20);
    chkPwdRemember->setFont(pointFont(9));
    chkPwdRemember->setIconSize(QSize(16, 16));
    chkPwdRemember->setTristate(false);
    btnPwdForget = fixedWidget(named(new QPushButton(page), "btnPwdForget"), 80, 20);
    btnPwdForget->setFont(pointFont(9));
    btnPwdForget->setCursor(Qt::PointingHandCursor);
    btnPwdForget->setFocusPolicy(Qt::NoFocus);
    optionsRow->addWidget(chkPwdRemember);
    optionsRow->addItem(wideSpring());
    optionsRow->addWidget(btnPwdForget);
    verticalLayout->addLayout(optionsRow);

    cmbPwdServer = fixedWidget(named(new CWQComboBox(page), "cmbPwdServer"), 240, 25);
    verticalLayout->addWidget(cmbPwdServer);
    // Takes the height left over, which holds the login button at the bottom of the page.
    verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    btnPwdLogin = fixedWidget(named(new QPushButton(page), "btnPwdLogin"), 240, 50);
    btnPwdLogin->setFont(pointFont(15));
    // Return on the focused button signs in, as Space does (the remembered sign-in's focus).
    btnPwdLogin->setAutoDefault(true);
    // The caption is two labels over the button, so the two characters stand apart.
    auto* caption = new QHBoxLayout(btnPwdLogin);
    caption->setContentsMargins(0, 0, 0, 0);
    caption->setSpacing(scaledPixels(10));
    lblLoginLeft = named(new QLabel(btnPwdLogin), "lblLoginLeft");
    lblLoginRight = named(new QLabel(btnPwdLogin), "lblLoginRight");
    caption->addStretch();
    for (QLabel* label : { lblLoginLeft, lblLoginRight }) {
        // Copied from the button, so the button's font has to be set before this loop. The labels
        // do not follow later changes to it.
        label->setFont(btnPwdLogin->font());
        label->setStyleSheet(QStringLiteral("color:#ffffff"));
        // Lets clicks on the caption through to the button; otherwise the labels would take them
        // and the middle of the button would not respond.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption->addWidget(label);
    }
    caption->addStretch();
    verticalLayout->addWidget(btnPwdLogin);
    retranslateUi(page);
}

void Ui_CWQLoginPassword::retranslateUi(QWidget*)
{
    edtPwdName->setPlaceholderText(tr("CWQLoginPassword", "Login name"));
    edtPwdPwd->setPlaceholderText(tr("CWQLoginPassword", "Password"));
    chkPwdRemember->setText(tr("CWQLoginPassword", "Remember password"));
    btnPwdForget->setText(tr("CWQLoginPassword", "Forgot password?"));
    // The two halves of the caption are translated separately, so a translation has to supply a
    // piece for each label.
    lblLoginLeft->setText(tr("CWQLoginPassword", "log"));
    lblLoginRight->setText(tr("CWQLoginPassword", "in"));
}

void Ui_CWQLoginQrCode::setupUi(QWidget* page, std::function<void()> codeClicked)
{
    page->setObjectName(QStringLiteral("CWQLoginQrCode"));
    page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // This layout sits directly on the page, without centreColumn(): the code is centred by
    // springs in its own row, and the status text below can use the whole width.
    verticalLayout = named(new QVBoxLayout(page), "verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // Below the head band of the window's picture (150 of its 498 rows, stretched with the
    // window) with room to spare: 42 put the code's frame against the band.
    verticalLayout->addItem(fixedGap(54));
    auto* row = named(new QHBoxLayout, "horizontalLayout_2");
    row->setSpacing(0);
    // The callback is moved into the hook and must not be used afterwards. If the hook returns
    // null, the plain widget that takes the code's place does not react to clicks.
    widgetQRCode = CWQShellHooks::instance().createQRCodeWidget(page, std::move(codeClicked));
    if (!widgetQRCode) // without the viewers' widget the page keeps the code's place
        widgetQRCode = new QWidget(page);
    // The size and name are applied to either widget, so layout and style rules work the same with
    // or without the real code. The gaps and the code take 54 + 230 + 10 = 294 units above the
    // status text.
    fixedWidget(named(widgetQRCode, "widgetQRCode"), 230, 230);
    row->addItem(wideSpring());
    row->addWidget(widgetQRCode);
    row->addItem(wideSpring());
    verticalLayout->addLayout(row);
    verticalLayout->addItem(fixedGap(10));
    lblQRCodeLoginStatus = named(new QLabel(page), "lblQRCodeLoginStatus");
    lblQRCodeLoginStatus->setFont(pointFont(10.5));
    lblQRCodeLoginStatus->setFrameShape(QFrame::NoFrame);
    lblQRCodeLoginStatus->setAlignment(Qt::AlignCenter);
    // Status texts can come from outside the program, so any markup in them is shown as characters
    // and not interpreted.
    lblQRCodeLoginStatus->setTextFormat(Qt::PlainText);
    // A connection's reason (a proxy's refusal) is a sentence longer than the page is wide.
    lblQRCodeLoginStatus->setWordWrap(true);
    verticalLayout->addWidget(lblQRCodeLoginStatus);
    verticalLayout->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    retranslateUi(page);
}

void Ui_CWQLoginQrCode::retranslateUi(QWidget*)
{
    lblQRCodeLoginStatus->setText(tr("CWQLoginQrCode", "Get QRCode..."));
}

void Ui_CWQLoginSetting::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CWQLoginSetting"));
    page->setFont(pointFont(9.75));
    auto* column = named(new QVBoxLayout, "verticalLayout");
    column->setSpacing(0);
    // The form has no member for this row; it is needed only to give the row its name.
    QHBoxLayout* pageRow = nullptr;
    centreColumn(page, pageRow, column);
    pageRow->setObjectName(QStringLiteral("horizontalLayout_2"));

    auto* titleRow = named(new QHBoxLayout, "horizontalLayout");
    titleRow->setSpacing(0);
    // Captions share one width and are right-aligned, so they end at the same line beside the
    // fields. With the spacing, a row is 80 + 5 + 166 = 251 wide, close to the 249 of the buttons
    // below.
    auto label = [page](const char* name) {
        auto* l = named(new QLabel(page), name);
        l->setFixedWidth(scaledPixels(80));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    lblNetSetting = label("lblNetSetting");
    titleRow->addWidget(lblNetSetting);
    titleRow->addItem(wideSpring());
    column->addLayout(titleRow);
    column->addItem(fixedGap(8));

    // The column fits the 340 px the sign-in window gives its pages, the notice under the
    // fields included.
    gridLayout = named(new QGridLayout, "gridLayout");
    // Five rows of 25 with four gaps of 8 make 157. Together with the other gaps and the three
    // buttons, 287 units are taken before the title and the notice, so a further row needs room
    // found elsewhere.
    gridLayout->setHorizontalSpacing(scaledPixels(5));
    gridLayout->setVerticalSpacing(scaledPixels(8));
    cmbProxyType = fixedWidget(named(new QComboBox(page), "cmbProxyType"), 166, 25);
    cmbProxyType->setEditable(false);
    auto edit = [page](const char* name) { return fixedWidget(named(new QLineEdit(page), name), 166, 25); };
    lblProxyType = label("lblProxyType");
    lblAddress = label("lblAddress");
    leAddress = edit("leAddress");
    lblPort = label("lblPort");
    lePort = edit("lePort");
    lblUsername = label("lblUsername");
    leUsername = edit("leUsername");
    lblPassword = label("lblPassword");
    lePassword = edit("lePassword");
    lePassword->setEchoMode(QLineEdit::Password);
    // The position in the list is the grid row, so fields are reordered or added here. The order
    // is independent of that in which the widgets were made, which sets the tab order.
    const QList<QPair<QLabel*, QWidget*>> rows { { lblProxyType, cmbProxyType }, { lblAddress, leAddress },
        { lblPort, lePort }, { lblUsername, leUsername }, { lblPassword, lePassword } };
    for (int i = 0; i < rows.size(); ++i) {
        gridLayout->addWidget(rows[i].first, i, 0);
        gridLayout->addWidget(rows[i].second, i, 1);
    }
    column->addLayout(gridLayout);

    // Under the fields, as wide as the buttons, two lines high, shown only while the keyring
    // is read for the password or where no secret store keeps it (the page sets its text).
    column->addItem(fixedGap(4));
    lblPasswordForThisRun = named(new QLabel(page), "lblPasswordForThisRun");
    lblPasswordForThisRun->setWordWrap(true);
    lblPasswordForThisRun->setFont(pointFont(9));
    lblPasswordForThisRun->setFixedWidth(scaledPixels(249));
    // Measured from the label's font, so setFont() has to come first. Reserving two lines keeps
    // the label's height the same for a one-line and a two-line notice.
    lblPasswordForThisRun->setMinimumHeight(2 * QFontMetrics(lblPasswordForThisRun->font()).lineSpacing());
    lblPasswordForThisRun->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Hidden explicitly, as it would otherwise appear with the page. A hidden widget takes no
    // space in the layout.
    lblPasswordForThisRun->hide();
    column->addWidget(lblPasswordForThisRun);

    auto button = [page](const char* name) {
        auto* b = fixedWidget(named(new QPushButton(page), name), 249, 30);
        // Push buttons inside a dialog are auto-default unless told otherwise, and Return in one
        // of the fields could then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    column->addItem(fixedGap(12));
    btnTest = button("btnTest");
    column->addWidget(btnTest);
    column->addItem(fixedGap(8));
    btnLoginSettingOk = button("btnLoginSettingOk");
    column->addWidget(btnLoginSettingOk);
    column->addItem(fixedGap(8));
    btnLoginSettingCancel = button("btnLoginSettingCancel");
    column->addWidget(btnLoginSettingCancel);
    retranslateUi(page);
}

void Ui_CWQLoginSetting::retranslateUi(QWidget*)
{
    const char* context = "CWQLoginSetting";
    lblNetSetting->setText(tr(context, "Network setting"));
    lblProxyType->setText(tr(context, "Type:"));
    lblAddress->setText(tr(context, "Address:"));
    lblPort->setText(tr(context, "Port:"));
    lblUsername->setText(tr(context, "Username:"));
    lblPassword->setText(tr(context, "Password:"));
    btnTest->setText(tr(context, "Test"));
    btnLoginSettingOk->setText(tr(context, "OK"));
    btnLoginSettingCancel->setText(tr(context, "Cancel"));
}

void Ui_CWQCheckCode::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CWQCheckCode"));
    verticalLayout = named(new QVBoxLayout, "verticalLayout");
    verticalLayout->setSpacing(scaledPixels(10));
    // setContentsMargins() sets all four sides at once, so the other three are read first and
    // passed back unchanged while only the bottom one is replaced.
    const QMargins defaults = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(defaults.left(), defaults.top(), defaults.right(), scaledPixels(8));
    QHBoxLayout* pageRow = nullptr;
    centreColumn(page, pageRow, verticalLayout);
    pageRow->setObjectName(QStringLiteral("horizontalLayout_2"));

    lblPwdLogoImg = fixedWidget(named(new QLabel(page), "lblPwdLogoImg"), 75, 75);
    verticalLayout->addWidget(lblPwdLogoImg, 0, Qt::AlignHCenter);
    // Narrower than the 240-wide label and field below, so it does not widen the column. The
    // layout's spacing of 10 is added above and below the gap.
    verticalLayout->addItem(fixedGap(17, 237));
    lblTips = fixedWidget(named(new QLabel(page), "lblTips"), 240, 20);
    lblTips->setFont(pointFont(9));
    lblTips->setTextFormat(Qt::PlainText);
    verticalLayout->addWidget(lblTips);
    edtCheckCode = fixedWidget(named(new QLineEdit(page), "edtCheckCode"), 240, 50);
    edtCheckCode->setFont(pointFont(13.5));
    edtCheckCode->setFrame(false);
    lightPlaceholder(edtCheckCode);
    verticalLayout->addWidget(edtCheckCode);

    auto* resendRow = named(new QHBoxLayout, "horizontalLayout_3");
    resendRow->setSpacing(0);
    btnResend = named(new QPushButton(page), "btnResend");
    btnResend->setFont(pointFont(9));
    btnResend->setAutoDefault(false);
    // The spring stands only on the left, which pushes the button to the right edge.
    resendRow->addItem(wideSpring());
    resendRow->addWidget(btnResend);
    verticalLayout->addLayout(resendRow);
    // Absorbs the spare height, so the two buttons stay at the bottom of the page.
    verticalLayout->addItem(
        new QSpacerItem(20, scaledPixels(13), QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttons = named(new QHBoxLayout, "horizontalLayout");
    buttons->setSpacing(0);
    // Two buttons of 115 in a 240-wide column leave 240 - 230 = 10 for the spring between them.
    // Widening them beyond 120 each would widen the whole column.
    btnCheckCodePreview = fixedWidget(named(new QPushButton(page), "btnCheckCodePreview"), 115, 50);
    btnCheckCodeOk = fixedWidget(named(new QPushButton(page), "btnCheckCodeOk"), 115, 50);
    for (QPushButton* b : { btnCheckCodePreview, btnCheckCodeOk }) {
        b->setFont(pointFont(10.5));
        b->setAutoDefault(false);
    }
    buttons->addWidget(btnCheckCodePreview);
    buttons->addItem(wideSpring());
    buttons->addWidget(btnCheckCodeOk);
    verticalLayout->addLayout(buttons);
    retranslateUi(page);
}

void Ui_CWQCheckCode::retranslateUi(QWidget*)
{
    edtCheckCode->setPlaceholderText(tr("CWQCheckCode", "Check Code"));
    btnResend->setText(tr("CWQCheckCode", "Resend"));
    btnCheckCodePreview->setText(tr("CWQCheckCode", "Preview"));
    btnCheckCodeOk->setText(tr("CWQCheckCode", "OK"));
}
