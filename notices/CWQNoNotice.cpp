/*
 * Builds the page of an empty notice list: a single label whose square size is fixed in scaled
 * pixels.
 */
#include "notices/CWQNoNotice.h"

#include "core/CWQSettingsGlobal.h"

#include <QHBoxLayout>
#include <QLabel>

void Ui::CWQNoNotice::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CWQNoNotice"));
    page->setWindowTitle(QStringLiteral("Form"));
    page->resize(400, 300);
    horizontalLayout = new QHBoxLayout(page);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    imgNoNotice = new QLabel(page);
    imgNoNotice->setObjectName(QStringLiteral("imgNoNotice"));
    imgNoNotice->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    horizontalLayout->addWidget(imgNoNotice);
}

CWQNoNotice::CWQNoNotice(QWidget* parent)
    : CWQWidget(parent)
    , ui(new Ui::CWQNoNotice)
{
    ui->setupUi(this);
    // The form must be set up first, since setupUi creates this label.
    ui->imgNoNotice->setFixedSize(scaledPixels(120), scaledPixels(120));
    QMetaObject::connectSlotsByName(this);
}

CWQNoNotice::~CWQNoNotice()
{
    // The form struct is no QObject, so it is freed by hand; the label and layout belong to the
    // page.
    delete ui;
}

QLabel* CWQNoNotice::picture() const
{
    return ui->imgNoNotice;
}
