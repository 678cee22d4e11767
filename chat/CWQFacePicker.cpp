#include "chat/CWQFacePicker.h"

#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatEdit.h"
#include "core/CKLFaceData.h"
#include "core/CWQSettingsGlobal.h"
#include "shell/widgets/CWQMenuNoShadow.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {
QPointer<CWQFacePicker> sharedPicker;

QIcon resourceIcon(const QString& url)
{
    // "qrc:///images/x.png" -> ":/images/x.png"
    return CWQWidgetStyle::scaledIcon(QStringLiteral(":") + url.mid(6));
}
} // namespace

QFaceButton::QFaceButton(QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("QFaceButton"));
    connect(this, &QToolButton::clicked, this, &QFaceButton::onSelfClick);
}

void QFaceButton::onSelfClick()
{
    if (faceItem)
        emit onclickface(faceItem->textFace);
}

CWQFacePicker::CWQFacePicker(QWidget* parent)
    : CWQWidget(parent)
{
    setObjectName(QStringLiteral("CWQFacePicker"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(scaledPixels(4));
    verticalLayout->setContentsMargins(
        scaledPixels(17), scaledPixels(18), scaledPixels(11), scaledPixels(27));
    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    verticalLayout->addWidget(stackedWidget);
    faceTabBg = new QWidget(this);
    faceTabBg->setObjectName(QStringLiteral("faceTabBg"));
    faceTabBg->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    faceTabBg->setMinimumHeight(scaledPixels(25));
    horizontalLayout = new QHBoxLayout(faceTabBg);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(faceTabBg);
    setFixedSize(scaledPixels(274), scaledPixels(234));
    initFaces();
}

CWQFacePicker::~CWQFacePicker() = default;

CWQFacePicker* CWQFacePicker::shared(bool create, QWidget* menuParent)
{
    if (!sharedPicker && create) {
        auto* menu = new CWQMenuNoShadow(menuParent);
        auto* picker = new CWQFacePicker(menu);
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(picker);
        menu->addAction(action);
        sharedPicker = picker;
    }
    return sharedPicker;
}

void CWQFacePicker::initFaces()
{
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    connect(group, QOverload<int>::of(&QButtonGroup::buttonClicked), this, &CWQFacePicker::onGroupBtnClicked);
    CKLFaceData* faces = CKLFaceData::instance();
    for (int g = 0; g < faces->getFaceGroupCount(); ++g) {
        auto* area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setLineWidth(0);
        area->setContentsMargins(0, 0, 0, 0);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidgetResizable(true);
        // Eight faces fill the page's width; a thin bar in the right margin keeps the last column whole.
        area->setStyleSheet(
            QStringLiteral("QScrollBar:vertical{width:%1px;margin:0px;}").arg(scaledPixels(6)));
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("facePageWidget"));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setSpacing(0);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto* grid = new QGridLayout;
        grid->setSpacing(0);
        grid->setContentsMargins(0, 0, 0, 0);
        pageLayout->addLayout(grid);
        pageLayout->addStretch();
        area->setWidget(page);
        stackedWidget->addWidget(area);
        int row = 0;
        for (int i = 0; i < faces->getFaceCount(g); ++i) {
            const CKLFaceItem* face = faces->getFaceItemByIndex(g, i);
            if (!face)
                continue;
            auto* button = new QFaceButton(page);
            button->faceItem = face;
            button->setToolTip(face->textFace.mid(1, face->textFace.size() - 2));
            connect(button, &QFaceButton::onclickface, this, &CWQFacePicker::OnBtnFaceClick);
            button->setAutoRaise(true);
            button->setFixedSize(scaledPixels(30), scaledPixels(30));
            button->setIconSize(QSize(scaledPixels(22), scaledPixels(22)));
            button->setIcon(resourceIcon(face->fileUrl));
            if (i > 0 && i % 8 == 0)
                ++row;
            grid->addWidget(button, row, i % 8, Qt::AlignLeft | Qt::AlignTop);
        }
        auto* tab = new QPushButton(faceTabBg);
        tab->setObjectName(QStringLiteral("faceGroupButton"));
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setFixedSize(scaledPixels(40), scaledPixels(25));
        tab->setIconSize(QSize(scaledPixels(22), scaledPixels(22)));
        tab->setIcon(resourceIcon(faces->getFaceGroupIconFilePath(g)));
        horizontalLayout->addWidget(tab);
        group->addButton(tab, g);
    }
    stackedWidget->setStyleSheet(QStringLiteral("margin-top:1px;"));
    horizontalLayout->addStretch();
    stackedWidget->setCurrentIndex(0);
    if (QAbstractButton* first = group->button(0))
        first->setChecked(true);
}

void CWQFacePicker::OnBtnFaceClick(const QString& factText)
{
    if (m_pane)
        m_pane->insertFaceText(factText);
}

void CWQFacePicker::onGroupBtnClicked(int index)
{
    stackedWidget->setCurrentIndex(index);
}

bool CWQFacePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Leave)
        if (auto* button = qobject_cast<QWidget*>(watched)) {
            button->setAttribute(Qt::WA_UnderMouse, false);
            button->update();
        }
    return false;
}

void CWQFacePicker::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_pane)
        m_pane->inputBox()->handleKey(event);
    CWQWidget::keyPressEvent(event);
}

void CWQFacePicker::hideEvent(QHideEvent* event)
{
    if (m_pane) {
        m_pane->faceButton()->removeEventFilter(this);
        m_pane = nullptr;
    }
    CWQWidget::hideEvent(event);
}
