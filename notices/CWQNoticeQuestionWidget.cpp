/*
 * Builds the block of one essay question under the header that the base class supplies. Callers
 * read the text and reach the input field through the base class's virtual methods, so they need
 * not know this type. Each change of the text is passed through the shared length limit.
 */
#include "notices/CWQNoticeQuestionWidget.h"

#include "notices/CWQNoticeBox.h"

#include "core/CWQSettingsGlobal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const int kQuestionLimit = 2000;
}

CWQNoticeQuestionWidget::CWQNoticeQuestionWidget(int index)
    : CWQNoticeBlock(0, index, tr(".essayQuestion"))
{
    setObjectName(QStringLiteral("CWQNoticeQuestionWidget"));
    QFont font;
    font.setPointSizeF(10.5);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(buildHeader());
    // This stretch and the one after the row are equal, so the row sits in the middle of the space
    // below the header.
    verticalLayout->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(scaledPixels(20), 0, 0, 0);
    lblQuestion = new QLabel(tr("Question"), this);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    lblQuestion->setMinimumWidth(qMax(scaledPixels(55), lblQuestion->sizeHint().width()));
    lblQuestion->setFixedHeight(scaledPixels(26));
    lblQuestion->setFont(font);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_lineEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_lineEdit->setMinimumWidth(scaledPixels(320));
    m_lineEdit->setFont(font);
    row->addWidget(lblQuestion);
    row->addSpacing(scaledPixels(20));
    row->addWidget(m_lineEdit);
    // Takes the spare width: unscaled, 20 + 55 + 20 + 320 = 415 of the 528 pixels are used, and
    // the rest stays empty on the right.
    row->addStretch(1);
    verticalLayout->addLayout(row);
    verticalLayout->addStretch(1);
    setFixedSize(scaledPixels(528), scaledPixels(100));
    connect(m_lineEdit, &QLineEdit::textChanged, this, &CWQNoticeQuestionWidget::on_lineEdit_textChanged);
    // Lets the user type in a newly added question at once. Qt keeps the request if the block is
    // not visible yet.
    m_lineEdit->setFocus();
}

CWQNoticeQuestionWidget::~CWQNoticeQuestionWidget() = default;

// Returns the text as typed, spaces included; an untouched field gives an empty string.
QString CWQNoticeQuestionWidget::getQuestionText() const
{
    return m_lineEdit->text();
}

QWidget* CWQNoticeQuestionWidget::questionEdit() const
{
    return m_lineEdit;
}

void CWQNoticeQuestionWidget::on_lineEdit_textChanged(const QString& arg1)
{
    CWQNoticeBox::limitLineEdit(m_lineEdit, arg1, kQuestionLimit);
}
