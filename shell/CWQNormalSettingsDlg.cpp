/*
 * Builds a settings page in code and ties its controls straight to the shared CWQSettingsGlobal
 * object. The constructor makes the widgets, lays them out in rows, connects the slots by name and
 * then loads the stored values. After that the click slots write their value back, so the page
 * keeps no copy besides its controls. On a resize the controls are aligned again with the path
 * field, whose position depends on the label before it.
 */
#include "shell/CWQNormalSettingsDlg.h"

#include "core/CWQSettingsGlobal.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

CWQNormalSettingsDlg::CWQNormalSettingsDlg()
    : CWQWidget(nullptr)
{
    setObjectName(QStringLiteral("CWQNormalSettingsDlg"));
    QFont font;
    font.setPointSize(9);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // `wide`: the second widget takes what the row leaves, up to the page's right margin.
    auto row = [&](const char* name, int gap, QWidget* first, int secondGap, QWidget* second, bool wide) {
        // Builds one row from left to right: the indent, the first widget, the second gap and the
        // second widget; a zero indent or a null widget is skipped. Gaps come in unscaled and are
        // scaled here. The rows with an indent of 210 have no label of their own.
        auto* layout = new QHBoxLayout;
        layout->setObjectName(QLatin1String(name));
        if (gap)
            layout->addSpacing(scaledPixels(gap));
        if (first) {
            first->setFont(font);
            layout->addWidget(first);
        }
        if (second) {
            layout->addSpacing(scaledPixels(secondGap));
            second->setFont(font);
            layout->addWidget(second, wide ? 1 : 0);
        }
        // This stretch takes the spare width, so the widgets stay together on the left; a wide row
        // gives that width to its second widget through the stretch factor 1 instead.
        if (!wide)
            layout->addStretch();
        verticalLayout->addLayout(layout);
    };
    auto label = [this](const char* name, const QString& text) {
        auto* widget = new QLabel(text, this);
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    lineEdit = new QLineEdit(this);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    lineEdit->setReadOnly(true);
    lineEdit->setMinimumSize(scaledPixels(180), scaledPixels(26));
    // The download folder's path whole where the page has the room for it.
    row("horizontalLayout", 0, label("label", tr("File Management")), 60, lineEdit, true);
    verticalLayout->addSpacing(scaledPixels(4));
    lblDefaultDocPath = label("lblDefaultDocPath", tr("The default storage location Vokara file"));
    row("horizontalLayout_2", 210, lblDefaultDocPath, 0, nullptr, false);
    verticalLayout->addSpacing(scaledPixels(30));
    autoRunChkBox = new QCheckBox(tr("Automatically run Vokchat when restarting my computer"), this);
    autoRunChkBox->setObjectName(QStringLiteral("autoRunChkBox"));
    autoRunChkBox->setIconSize(QSize(scaledPixels(20), scaledPixels(18)));
    row("horizontalLayout_3", 0, label("label_3", tr("Normal setting")), 70, autoRunChkBox, false);
    verticalLayout->addSpacing(scaledPixels(30));
    // Both radio buttons have this page as their parent, which makes them exclusive in Qt:
    // checking one clears the other, so loading the stored choice below can replace the default
    // set on exitRadioBtn.
    minimizedRadioBtn = new QRadioButton(tr("Minimized to system tray without exiting"), this);
    minimizedRadioBtn->setObjectName(QStringLiteral("minimizedRadioBtn"));
    minimizedRadioBtn->setIconSize(QSize(scaledPixels(20), scaledPixels(18)));
    row("horizontalLayout_4", 0, label("label_4", tr("Closing setting")), 50, minimizedRadioBtn, false);
    verticalLayout->addSpacing(scaledPixels(10));
    exitRadioBtn = new QRadioButton(tr("Exit program"), this);
    exitRadioBtn->setObjectName(QStringLiteral("exitRadioBtn"));
    exitRadioBtn->setIconSize(QSize(scaledPixels(20), scaledPixels(18)));
    exitRadioBtn->setChecked(true);
    row("horizontalLayout_5", 210, exitRadioBtn, 0, nullptr, false);
    verticalLayout->addStretch();
    // Links the on_..._clicked slots to the children whose object names stand in the middle, so
    // the children must exist and be named by now. Changing such an object name without its slot
    // breaks the link.
    QMetaObject::connectSlotsByName(this);

    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    // A path longer than the field shows from its start, whole in the tool tip.
    lineEdit->setText(settings->getDocPath());
    lineEdit->setCursorPosition(0);
    lineEdit->setToolTip(settings->getDocPath());
    // setChecked does not emit clicked, so loading the stored values writes nothing back.
    if (settings->isExitWhenClose())
        exitRadioBtn->setChecked(true);
    else
        minimizedRadioBtn->setChecked(true);
    autoRunChkBox->setChecked(settings->isAutoStartup());
}

CWQNormalSettingsDlg::~CWQNormalSettingsDlg() = default;

void CWQNormalSettingsDlg::on_exitRadioBtn_clicked()
{
    CWQSettingsGlobal::instance()->setExitWhenClose(true);
}

void CWQNormalSettingsDlg::on_minimizedRadioBtn_clicked()
{
    CWQSettingsGlobal::instance()->setExitWhenClose(false);
}

void CWQNormalSettingsDlg::on_autoRunChkBox_clicked()
{
    // clicked comes after the box has toggled, so isChecked already gives the new state.
    CWQSettingsGlobal::instance()->setAutoStartup(autoRunChkBox->isChecked());
}

void CWQNormalSettingsDlg::resizeEvent(QResizeEvent* event)
{
    CWQWidget::resizeEvent(event);
    // The description and the three controls start in one column under the path field.
    const int left = lineEdit->geometry().left();
    // Only x is overridden; y stays as the layout set it. The layout alone would start these rows
    // at different places, as the labels differ in width.
    for (QWidget* widget : { static_cast<QWidget*>(lblDefaultDocPath), static_cast<QWidget*>(autoRunChkBox),
             static_cast<QWidget*>(minimizedRadioBtn), static_cast<QWidget*>(exitRadioBtn) })
        widget->move(left, widget->y());
}
