/*
 * Holds what question blocks have in common: the header strip with number and delete button, and
 * the signal by which a block asks to be removed. A derived class passes its kind, number and
 * suffix to the constructor, then calls buildHeader and places the returned strip in its own
 * layout. Later renumbering goes through setQuestionIndex, so the header and the index sent with a
 * delete request stay the same.
 */
#include "notices/CWQNoticeBlock.h"

#include "core/CWQSettingsGlobal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

CWQNoticeBlock::CWQNoticeBlock(int type, int index, const QString& headerSuffix)
    : questionType(type)
    , questionIndex(index)
    , m_suffix(headerSuffix)
{
}

QWidget* CWQNoticeBlock::buildHeader()
{
    QFont font;
    font.setPointSizeF(10.5);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("noticeQuestionWidget"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setFixedHeight(scaledPixels(28));
    auto* outer = new QHBoxLayout(header);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(scaledPixels(10), 0, scaledPixels(10), 0);
    outer->addLayout(row);
    m_header = new QLabel(header);
    m_header->setObjectName(QStringLiteral("lblEssayQuestion"));
    m_header->setFont(font);
    m_delete = new QPushButton(tr("Delete"), header);
    m_delete->setObjectName(QStringLiteral("btnQuestionDelete"));
    m_delete->setFont(font);
    m_delete->setFlat(true);
    m_delete->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_header);
    row->addStretch(1);
    row->addWidget(m_delete);
    connect(m_delete, &QPushButton::clicked, this, &CWQNoticeBlock::on_btnQuestionDelete_clicked);
    // Gives the new label its first text: number 3 with the suffix .ChoiceQuestion reads
    // 3.ChoiceQuestion.
    setQuestionIndex(questionIndex);
    return header;
}

void CWQNoticeBlock::setQuestionIndex(int index)
{
    questionIndex = index;
    // Before buildHeader there is no label; the number is just kept.
    if (m_header)
        m_header->setText(QString::number(index) + m_suffix);
}

void CWQNoticeBlock::on_btnQuestionDelete_clicked()
{
    emit removeItem(questionType, questionIndex, this);
}
