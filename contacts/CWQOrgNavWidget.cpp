/*
 * Draws a department's path as a row of text labels with arrows between them, and turns a click on
 * a text into a department id. Each text label carries its id as its object name, which is the
 * link between setDepartment and mouseReleaseEvent. Every new department rebuilds the labels from
 * scratch.
 */
#include "contacts/CWQOrgNavWidget.h"

#include "contacts/CWQContactsResources.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

CWQOrgNavWidget::CWQOrgNavWidget(QWidget* parent)
    : CWQWidget(parent)
{
    CWQContactsResources::init();
    setFixedHeight(scaledPixels(58));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(scaledPixels(6));
    row->setAlignment(Qt::AlignVCenter);
    // The stretch is added first, so in the owner's right to left layout it fills the right side
    // and a short path sits at the left. It is no widget and survives the label cleanup in
    // setDepartment.
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    setLayout(row);
}

CWQOrgNavWidget::~CWQOrgNavWidget() = default;

void CWQOrgNavWidget::setDepartment(CKLModelOrgStruct department)
{
    // Arrows and texts are both QLabels, and deleting them also takes them out of the layout.
    qDeleteAll(findChildren<QLabel*>());
    names = department.path.split(QLatin1Char('-'));
    ids = department.code.split(QLatin1Char('-'));
    QFont font = this->font();
    font.setPointSizeF(10.5);
    auto addText = [&](const QString& text, const QString& id, const char* style) {
        auto* label = new QLabel(this);
        label->setObjectName(id);
        label->setStyleSheet(QLatin1String(style));
        label->setFont(font);
        CWQLabel::showName(label, text); // names come from the server
        layout()->addWidget(label);
        label->show(); // at once, not at the layout's next pass
    };
    addText(department.name, QString::number(department.id), "color:#333333;");
    const QString arrowPath = CWQSettingsGlobal::instance()->pixelRatio() > 1
        ? QStringLiteral(":/images/ic_arrow@2x.png")
        : QStringLiteral(":/images/ic_arrow.png");
    const QPixmap arrow = CWQUtil::getPixmap(arrowPath, true, 0, 0, false);
    // Names lag one place behind ids, and ids[0] is not shown. With path "A-B" and code "1-5-9",
    // the loop adds "B" with id 9, then "A" with id 5. An empty code splits into a single empty
    // entry, so just the department itself appears.
    for (int i = ids.size() - 1; i >= 1; --i) {
        // An ancestry with fewer names than ids shows only the ancestors that have a name; a
        // code that ends in the department itself does not name it twice.
        if (i - 1 >= names.size() || names.at(i - 1).isEmpty() || ids.at(i).toLongLong() == department.id)
            continue;
        auto* arrowLabel = new QLabel(this);
        arrowLabel->setFixedSize(scaledPixels(12), scaledPixels(8));
        arrowLabel->setScaledContents(true);
        arrowLabel->setPixmap(arrow);
        layout()->addWidget(arrowLabel);
        arrowLabel->show();
        addText(names.at(i - 1), ids.at(i), "color:#5873b3;");
    }
}

void CWQOrgNavWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        event->accept();
    else
        event->ignore();
}

void CWQOrgNavWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->pos())) {
        event->ignore();
        return;
    }
    if (QWidget* child = childAt(event->pos())) {
        // Arrows have no object name, which converts to 0 and is ignored. The id is taken before
        // the signal, because a receiver that calls setDepartment deletes the label that was
        // clicked.
        const qulonglong id = child->objectName().toULongLong();
        if (id != 0)
            emit deptClicked(id);
    }
    event->accept();
}
