/*
 * Builds the widgets of the main window and of the close question in code. Each setupUi creates
 * the widgets, names them, places them in nested layouts and calls its retranslateUi last, since
 * that sets texts on widgets that must already exist. The members keep plain pointers, while the
 * widgets belong to their Qt parents and go with them. Most sizes pass through scaledPixels; the
 * small layout margins and the spacer widths do not.
 */
#include "shell/CWQMainTabForms.h"

#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQButtonBase.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQWidget.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>

namespace {
// A vertical gap that neither grows nor shrinks. The layout it is added to takes ownership, so
// each call needs a new item.
QSpacerItem* fixedGap(int height)
{
    return new QSpacerItem(20, scaledPixels(height), QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// Starts from the application's default font and changes only the size; the floating-point setter
// is needed for sizes such as 10.5.
QFont pointFont(double points)
{
    QFont font;
    font.setPointSizeF(points);
    return font;
}

// Gives a bar button its common set-up and returns it in its own type, so tabbtnChat stays a
// CWQButtonBase without a cast.
template <class B> B* tabButton(B* button, const char* name, int minHeight, bool checkable)
{
    button->setObjectName(QLatin1String(name));
    button->setMinimumHeight(scaledPixels(minHeight));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(checkable);
    // Checkable buttons with the same parent exclude one another, so checking one tab releases the
    // other; the action buttons pass false and stay out of that group.
    button->setAutoExclusive(checkable);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and the Enter key
    // could then press one of them.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

void Ui_CWQMainTabWindow::setupUi(QDialog* window)
{
    window->setObjectName(QStringLiteral("CWQMainTabWindow"));
    window->resize(scaledPixels(850), scaledPixels(590));
    window->setSizeGripEnabled(true);
    vlMain = new QVBoxLayout(window);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; addLayout below hands it to vlMain.
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    vlMain->addLayout(horizontalLayout);

    mainTabBar = new CWQWidget(window);
    mainTabBar->setObjectName(QStringLiteral("mainTabBar"));
    // The bar keeps its width, so extra window width goes to the stacked widget beside it.
    mainTabBar->setFixedWidth(scaledPixels(70));
    auto* bar = new QVBoxLayout(mainTabBar);
    bar->setObjectName(QStringLiteral("verticalLayout"));
    bar->setSpacing(0);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addItem(fixedGap(32));

    rectMyHeader = new CWQWidget(mainTabBar);
    rectMyHeader->setObjectName(QStringLiteral("rectMyHeader"));
    rectMyHeader->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rectMyHeader->setMinimumSize(scaledPixels(52), scaledPixels(52));
    auto* header = new QVBoxLayout(rectMyHeader);
    header->setObjectName(QStringLiteral("verticalLayout_2"));
    header->setSpacing(0);
    // These margins leave a one-pixel frame around the picture button: at a scale of 1, a 52 by 52
    // box leaves it 50 by 50.
    header->setContentsMargins(1, 1, 1, 1);
    btnMyHeader = new CWQButtonResImage(rectMyHeader);
    btnMyHeader->setObjectName(QStringLiteral("btnMyHeader"));
    btnMyHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    btnMyHeader->setFocusPolicy(Qt::NoFocus);
    header->addWidget(btnMyHeader);
    bar->addWidget(rectMyHeader, 0, Qt::AlignHCenter);
    bar->addItem(fixedGap(50));

    tabbtnChat = tabButton(new CWQButtonBase(mainTabBar), "tabbtnChat", 50, true);
    // Gives the group its first checked tab; from then on a click can move the check to another
    // tab but not remove it.
    tabbtnChat->setChecked(true);
    tabbtnOrg = tabButton(new QPushButton(mainTabBar), "tabbtnOrg", 50, true);
    tabbtnDoc = tabButton(new QPushButton(mainTabBar), "tabbtnDoc", 50, true);
    tabbtnWork = tabButton(new QPushButton(mainTabBar), "tabbtnWork", 50, true);
    // The cast gives the list a single element type, as tabbtnChat has a different pointer type
    // from the others. The order here is the order from top to bottom.
    for (QPushButton* button : { static_cast<QPushButton*>(tabbtnChat), tabbtnOrg, tabbtnDoc, tabbtnWork })
        bar->addWidget(button);
    // Takes all spare height, which pushes the group and settings buttons to the bottom; it can
    // shrink to nothing in a low window.
    bar->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    tabbtnCreateGroup = tabButton(new QPushButton(mainTabBar), "tabbtnCreateGroup", 40, false);
    bar->addWidget(tabbtnCreateGroup);
    bar->addItem(fixedGap(10));
    tabbtnSettings = tabButton(new QPushButton(mainTabBar), "tabbtnSettings", 40, false);
    bar->addWidget(tabbtnSettings);
    bar->addItem(fixedGap(10));
    horizontalLayout->addWidget(mainTabBar);

    // Starts without pages; this set-up only reserves their place.
    stackedWidget = new QStackedWidget(window);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout->addWidget(stackedWidget);
    retranslateUi(window);
}

// Sets texts only and creates nothing, so it can run again after a language change without
// rebuilding the window.
void Ui_CWQMainTabWindow::retranslateUi(QDialog* window)
{
    // The first argument is the translation context and must match the one in the translation
    // files; a text with no translation comes back unchanged.
    auto tr = [](const char* text) { return QCoreApplication::translate("CWQMainTabWindow", text); };
    window->setWindowTitle(tr("Vokara"));
    tabbtnChat->setToolTip(tr("Chat"));
    tabbtnOrg->setToolTip(tr("Org"));
    tabbtnDoc->setToolTip(tr("Document"));
    tabbtnWork->setToolTip(tr("Work"));
    tabbtnCreateGroup->setToolTip(tr("Create Group"));
    tabbtnSettings->setToolTip(tr("Settings"));
}

void Ui_CWQCloseConfirmDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("CWQCloseConfirmDlg"));
    vlMain = new QVBoxLayout(dialog);
    vlMain->setObjectName(QStringLiteral("vlMain"));
    vlMain->setSpacing(0);
    vlMain->setContentsMargins(0, 0, 0, 0);
    hLayout = new QHBoxLayout;
    hLayout->setObjectName(QStringLiteral("hLayout"));
    hLayout->setSpacing(0);

    auto* imageColumn = new QVBoxLayout;
    imageColumn->setObjectName(QStringLiteral("verticalLayout"));
    imageColumn->setSpacing(0);
    lblImgConfirm = new QLabel(dialog);
    lblImgConfirm->setObjectName(QStringLiteral("lblImgConfirm"));
    lblImgConfirm->setFixedSize(scaledPixels(38), scaledPixels(38));
    imageColumn->addWidget(lblImgConfirm);
    // The stretch holds the image at the top when the text column beside it is taller.
    imageColumn->addStretch();
    hLayout->addLayout(imageColumn);

    vLayoutRadio = new QVBoxLayout;
    vLayoutRadio->setObjectName(QStringLiteral("vLayoutRadio"));
    vLayoutRadio->setSpacing(0);
    lblUp = new QLabel(dialog);
    lblUp->setObjectName(QStringLiteral("lblUp"));
    lblUp->setFont(pointFont(12));
    // Both radio buttons have the dialog as parent, which makes them exclude each other without a
    // button group. Neither is checked here.
    radioButtonMin = new QRadioButton(dialog);
    radioButtonMin->setObjectName(QStringLiteral("radioButtonMin"));
    radioButtonExit = new QRadioButton(dialog);
    radioButtonExit->setObjectName(QStringLiteral("radioButtonExit"));
    for (QRadioButton* radio : { radioButtonMin, radioButtonExit }) {
        radio->setFont(pointFont(10.5));
        radio->setMinimumHeight(scaledPixels(28));
    }
    vLayoutRadio->addWidget(lblUp);
    vLayoutRadio->addWidget(radioButtonMin);
    vLayoutRadio->addWidget(radioButtonExit);
    hLayout->addLayout(vLayoutRadio);
    // Spare width collects at the right, keeping image and choices together on the left.
    hLayout->addStretch();
    vlMain->addLayout(hLayout);
    // Unlike fixedGap, this space prefers 40 scaled pixels but grows with the dialog, which keeps
    // the question at the top.
    vlMain->addItem(new QSpacerItem(20, scaledPixels(40), QSizePolicy::Minimum, QSizePolicy::Expanding));
    retranslateUi(dialog);
}

// The dialog argument stays unused because no window title is set here.
void Ui_CWQCloseConfirmDlg::retranslateUi(QDialog*)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("CWQCloseConfirmDlg", text); };
    lblUp->setText(tr("You click close button, you want to:"));
    radioButtonMin->setText(tr("Minimized to system tray without exiting"));
    radioButtonExit->setText(tr("Exit program"));
}
