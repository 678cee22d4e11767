/*
 * Builds a fixed panel once and refills it for each account. dingyue() replaces picture, text and
 * button state together and remembers the login name; a click on the button later sends that name
 * from makeSubcripation(). The panel therefore has to be filled before its button means anything.
 */
#include "contacts/CWQContactShowCardInfo.h"

#include "contacts/CWQCardStyle.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQPublicAccounts.h"
#include "shell/widgets/CWQButtonResImage.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

CWQContactShowCardInfo::CWQContactShowCardInfo(QWidget* parent)
    : QWidget(parent)
{
    auto* main = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->setRowMinimumHeight(0, scaledPixels(100));
    top->setRowMinimumHeight(1, scaledPixels(40));
    top->setRowMinimumHeight(2, scaledPixels(15));
    auto* headRow = new QHBoxLayout;
    m_head = new CWQButtonResImage(this);
    m_head->setFixedSize(scaledPixels(40), scaledPixels(40));
    headRow->addWidget(m_head);
    top->addLayout(headRow, 1, 0);
    main->addLayout(top);

    auto* middle = new QVBoxLayout;
    auto* textRow = new QHBoxLayout;
    m_text = new QTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setAcceptRichText(false);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFixedWidth(scaledPixels(400));
    m_text->setFont(CWQCardStyle::font(10.5));
    m_text->setAlignment(Qt::AlignLeft);
    m_text->setStyleSheet(QStringLiteral("QTextEdit{color:rgb(51,51,51);}"));
    middle->addLayout(new QHBoxLayout);
    textRow->addWidget(m_text);
    middle->addLayout(textRow);
    middle->addLayout(new QHBoxLayout);
    main->addLayout(middle);

    auto* bottom = new QGridLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->setRowMinimumHeight(0, scaledPixels(50));
    bottom->setRowMinimumHeight(1, scaledPixels(100));
    m_subscribe = new QPushButton(tr("subcri"), this);
    m_subscribe->setFixedSize(scaledPixels(100), scaledPixels(30));
    m_subscribe->setFont(CWQCardStyle::font(10.5));
    m_subscribe->setStyleSheet(QStringLiteral("QPushButton{color:rgb(255,255,255);border-image: url(")
        + ":/images/update_btn_confirm_nor.png"
        + ");}QPushButton:hover{color:rgb(255,255,255);border-image: url("
        + ":/images/update_btn_confirm_pre.png"
        + ");}QPushButton:pressed{color:rgb(255,255,255);border-image: url("
        + ":/images/update_btn_confirm_pre.png" + ");}");
    bottom->addWidget(m_subscribe, 0, 0);
    main->addLayout(bottom);
    connect(m_subscribe, &QPushButton::clicked, this, &CWQContactShowCardInfo::makeSubcripation);
}

// Every call overwrites everything the previous account left, so the panel can be reused without a
// reset.
void CWQContactShowCardInfo::dingyue(QString res, QString txt, bool bSubcri, QString loginname)
{
    m_loginName = loginname;
    // Cleared first so that the former account's picture cannot remain if the fallback image fails
    // to load.
    m_head->clearImage();
    if (res.isEmpty()) {
        const QPixmap fallback
            = CWQUtil::getPixmap(QStringLiteral(":/images/head_gbh.png"), false, 0, 0, false);
        if (!fallback.isNull())
            m_head->setImage(fallback);
    } else {
        m_head->setResId(res, QStringLiteral("_96"));
    }
    m_head->repaint();
    // Set as plain text, so markup in a description appears literally. An empty description is
    // replaced by a translated placeholder instead of leaving a blank area.
    m_text->setPlainText(txt.isEmpty() ? tr("no txt") : txt);
    // bSubcri decides whether the button is offered: true shows it and false hides it.
    m_subscribe->setVisible(bSubcri);
}

// Uses the login name from the latest dingyue() call, so the request follows the account currently
// shown. The button is not changed here; it stays visible until dingyue() is called with bSubcri
// false.
void CWQContactShowCardInfo::makeSubcripation()
{
    // Operation 0 asks to subscribe.
    CWQPublicAccounts::modifySubscriptionRelation(
        CWQBuilder::instance()->getCurrentUPlatId(), m_loginName, 0);
}
