/*
 * Builds the fixed-size rows of the contacts picker: departments, members and chosen entries. For
 * each kind a Ui class creates and lays out the child widgets; the row class then fixes the size,
 * takes data through its set method and turns clicks into signals. Slots are joined to the
 * children by object name alone, so the name strings and slot names have to change together.
 * Whoever creates a row also sets its public index or ids; until then its check box or remove
 * button emits nothing.
 */
#include "contacts/CWQSelecterRowWidgets.h"
#include "contacts/CWQContactsResources.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQButtonResImage.h"
#include "shell/widgets/CWQLabel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Changes only the size of a copy of the row's font, so family and weight follow the row.
QFont nameFont(QWidget* row)
{
    QFont font = row->font();
    font.setPointSizeF(10.5);
    return font;
}

// Eliding shows only when the label is narrower than its text, so each user of this helper limits
// the width: at most 270 for a department, exactly 240 for a member and at most 180 for a chosen
// entry, before UI scaling.
CWQLabel* elidingLabel(QWidget* row, const char* name)
{
    auto* label = new CWQLabel(row);
    label->setObjectName(QLatin1String(name));
    label->setFont(nameFont(row));
    label->m_elideMode = Qt::ElideRight;
    return label;
}

CWQButtonResImage* headButton(QWidget* row, int radius)
{
    auto* head = new CWQButtonResImage(row);
    head->setObjectName(QStringLiteral("btnSelecterMemberHead"));
    head->setFixedSize(scaledPixels(26), scaledPixels(26));
    head->m_defaultPicture = QStringLiteral(":/images/mycard_icon_head.png");
    head->setOption(CWQButtonImage::OptDirectDefault, true);
    head->setOption(CWQButtonImage::OptPassive, true);
    head->m_radius = quint8(radius);
    return head;
}

// The separator line under a row, in a row of its own.
QFrame* bottomLine(QWidget* row, QVBoxLayout* main)
{
    auto* line = new QFrame(row);
    line->setObjectName(QStringLiteral("hlineBottom"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    auto* lineRow = new QHBoxLayout;
    lineRow->setObjectName(QStringLiteral("horizontalLayout"));
    lineRow->addWidget(line);
    // The expanding spacer takes the height left over and so presses the line against the row's
    // bottom edge.
    main->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    main->addLayout(lineRow);
    return line;
}

// Passing the row to the constructor installs this as the row's layout. Zero margins and spacing
// leave all distances to the inner layouts.
QVBoxLayout* mainColumn(QWidget* row)
{
    auto* main = new QVBoxLayout(row);
    main->setObjectName(QStringLiteral("vlMain"));
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);
    return main;
}

} // namespace

void Ui::CWQSelecterOrgItemWidget::setupUi(QWidget* row)
{
    row->setObjectName(QStringLiteral("CWQSelecterOrgItemWidget"));
    vlMain = mainColumn(row);
    auto* top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_3"));
    top->setSpacing(scaledPixels(10));
    top->setContentsMargins(scaledPixels(20), scaledPixels(10), scaledPixels(16), 0);
    btnSelecterReturn = new QPushButton(row);
    btnSelecterReturn->setObjectName(QStringLiteral("btnSelecterReturn"));
    btnSelecterReturn->setFixedSize(scaledPixels(9), scaledPixels(16));
    top->addWidget(btnSelecterReturn);
    auto* inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout_2"));
    inner->setSpacing(0);
    chkSelecterMember = new QCheckBox(row);
    chkSelecterMember->setObjectName(QStringLiteral("chkSelecterMember"));
    inner->addWidget(chkSelecterMember);
    lblSelecterStructName = elidingLabel(row, "lblSelecterStructName");
    inner->addWidget(lblSelecterStructName);
    inner->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnSelecterEnter = new QLabel(row);
    btnSelecterEnter->setObjectName(QStringLiteral("btnSelecterEnter"));
    btnSelecterEnter->setFixedSize(scaledPixels(9), scaledPixels(16));
    inner->addWidget(btnSelecterEnter);
    top->addLayout(inner);
    vlMain->addLayout(top);
    hlineBottom = bottomLine(row, vlMain);
    // Has to come last: it looks through the row's existing children by object name and connects
    // each match, such as the clicked signal of btnSelecterReturn to on_btnSelecterReturn_clicked.
    // A child created or named after this call would stay unconnected.
    QMetaObject::connectSlotsByName(row);
}

void Ui::CWQSelecterMemberItemWidget::setupUi(QWidget* row)
{
    row->setObjectName(QStringLiteral("CWQSelecterMemberItemWidget"));
    vlMain = mainColumn(row);
    auto* content = new QHBoxLayout;
    content->setObjectName(QStringLiteral("horizontalLayout2"));
    content->setSpacing(0);
    content->setContentsMargins(scaledPixels(20), scaledPixels(5), scaledPixels(16), scaledPixels(5));
    chkSelecterMember = new QCheckBox(row);
    chkSelecterMember->setObjectName(QStringLiteral("chkSelecterMember"));
    content->addWidget(chkSelecterMember);
    btnSelecterMemberHead = headButton(row, 1);
    content->addWidget(btnSelecterMemberHead);
    content->addSpacing(scaledPixels(10));
    lblSelecterMemberName = elidingLabel(row, "lblSelecterMemberName");
    // In unscaled units the margins take 36, the head 26, the gap 10 and the name 240, together
    // 312 of the row's 340, which leaves 28 for the check box.
    lblSelecterMemberName->setFixedWidth(scaledPixels(240));
    content->addWidget(lblSelecterMemberName);
    content->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vlMain->addLayout(content);
    hlineBottom = bottomLine(row, vlMain);
    QMetaObject::connectSlotsByName(row);
}

void Ui::CWQSelecterResultItemWidget::setupUi(QWidget* row)
{
    row->setObjectName(QStringLiteral("CWQSelecterResultItemWidget"));
    hlMain = new QHBoxLayout(row);
    hlMain->setObjectName(QStringLiteral("hlMain"));
    hlMain->setSpacing(scaledPixels(8));
    hlMain->setContentsMargins(scaledPixels(10), 0, scaledPixels(16), 0);
    btnSelecterMemberHead = headButton(row, 3);
    hlMain->addWidget(btnSelecterMemberHead);
    lblSelecterOrgImg = new QLabel(row);
    lblSelecterOrgImg->setObjectName(QStringLiteral("lblSelecterOrgImg"));
    hlMain->addWidget(lblSelecterOrgImg);
    lblSelecterMemberName = elidingLabel(row, "lblSelecterMemberName");
    lblSelecterMemberName->setMaximumWidth(scaledPixels(180));
    hlMain->addWidget(lblSelecterMemberName);
    hlMain->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnSelecterMemberCancel = new QPushButton(row);
    btnSelecterMemberCancel->setObjectName(QStringLiteral("btnSelecterMemberCancel"));
    btnSelecterMemberCancel->setFixedSize(scaledPixels(10), scaledPixels(10));
    hlMain->addWidget(btnSelecterMemberCancel);
    QMetaObject::connectSlotsByName(row);
}

CWQSelecterOrgItemWidget::CWQSelecterOrgItemWidget(QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQSelecterOrgItemWidget)
{
    ui->setupUi(this);
    setFixedSize(scaledPixels(340), scaledPixels(40));
    ui->btnSelecterReturn->setText(QString());
    ui->btnSelecterEnter->setText(QString());
    ui->lblSelecterStructName->setMaximumWidth(scaledPixels(270));
}

CWQSelecterOrgItemWidget::~CWQSelecterOrgItemWidget()
{
    // Frees only the struct of pointers; the widgets it points to are children of the row and go
    // with it.
    delete ui;
}

// Hides the return button and check box but never shows them again, so it expects a fresh widget.
// With parent 5, row 0 has the return button and check box but no arrow, and row 2 has check box
// and arrow. With parent 0, row 0 keeps just its name and line.
void CWQSelecterOrgItemWidget::setStructInfo(qint64 row, quint64 parentId)
{
    parentID = parentId;
    if (parentId == 0) {
        ui->btnSelecterReturn->hide();
        ui->chkSelecterMember->hide();
    }
    if (row == 0) {
        ui->btnSelecterEnter->hide();
    } else {
        ui->btnSelecterEnter->show();
        ui->btnSelecterReturn->hide();
    }
}

void CWQSelecterOrgItemWidget::on_btnSelecterReturn_clicked()
{
    // Returning means entering the parent; 0 stands for no parent, as at a root.
    if (parentID != 0)
        emit enterSpecialStruct(parentID);
}

// Bound to clicked, which a check box emits for the user's clicks but not for setChecked, so
// setting the state from code sends nothing back.
void CWQSelecterOrgItemWidget::on_chkSelecterMember_clicked(bool)
{
    if (index.isValid())
        emit structCheckedChange(index);
}

CWQSelecterMemberItemWidget::CWQSelecterMemberItemWidget(QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQSelecterMemberItemWidget)
{
    ui->setupUi(this);
    setFixedSize(scaledPixels(340), scaledPixels(40));
    ui->hlineBottom->hide();
}

CWQSelecterMemberItemWidget::~CWQSelecterMemberItemWidget()
{
    delete ui;
}

void CWQSelecterMemberItemWidget::setMemberInfo(
    const QString& photoResId, qint64 registered, const QString& name)
{
    ui->btnSelecterMemberHead->setResId(photoResId, QStringLiteral("_96"));
    // Only a registered value of 0 sets the mark to 1.
    ui->btnSelecterMemberHead->m_statusMark = registered == 0 ? 1 : 0;
    CWQLabel::showName(ui->lblSelecterMemberName, name);
}

void CWQSelecterMemberItemWidget::on_chkSelecterMember_clicked(bool)
{
    if (index.isValid())
        emit memberCheckedChange(index);
}

CWQSelecterResultItemWidget::CWQSelecterResultItemWidget(QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQSelecterResultItemWidget)
{
    ui->setupUi(this);
    setFixedSize(scaledPixels(260), scaledPixels(36));
    CWQContactsResources::init();
    ui->btnSelecterMemberCancel->setText(QString());
    ui->lblSelecterOrgImg->setText(QString());
    ui->lblSelecterOrgImg->setPixmap(
        CWQUtil::getPixmap(QStringLiteral(":/images/icon_org_struct_normal.png"), true, 0, 0, false));
}

CWQSelecterResultItemWidget::~CWQSelecterResultItemWidget()
{
    delete ui;
}

// Hides whichever picture does not fit the type and never shows it again, so a row is meant to be
// filled once. For a department the photo id and the registered value are ignored.
void CWQSelecterResultItemWidget::setResultInfo(
    qint64 type, const QString& photoResId, qint64 registered, const QString& name)
{
    if (type == 1) {
        ui->btnSelecterMemberHead->hide();
    } else {
        ui->lblSelecterOrgImg->hide();
        ui->btnSelecterMemberHead->setResId(photoResId, QStringLiteral("_96"));
        // Any value but 1 sets the mark, so 0 and 2 both give 1.
        ui->btnSelecterMemberHead->m_statusMark = registered != 1 ? 1 : 0;
    }
    CWQLabel::showName(ui->lblSelecterMemberName, name);
}

void CWQSelecterResultItemWidget::on_btnSelecterMemberCancel_clicked()
{
    // One id is enough: structId 12 with an empty userUniId is still sent, while 0 with an empty
    // one names no entry and is dropped.
    if (structId != 0 || !userUniId.isEmpty())
        emit removeCurrentSelecter(structId, userUniId);
}
