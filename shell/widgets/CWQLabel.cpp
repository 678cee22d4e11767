/*
 * Elides lazily: setText and resizeEvent only mark the text as due, and the next paint measures
 * it, stores the result as QLabel's text and asks for another paint. Every measurement starts from
 * m_fullText, so a label made wider can get its cut words back.
 */
#include "shell/widgets/CWQLabel.h"

#include "core/CWQGlobal.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QTextLayout>

CWQLabel::CWQLabel(QWidget* parent)
    : QLabel(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    // These labels show names and texts that others wrote, and the eliding measures plain
    // text: markup in them is shown as it stands, never drawn.
    setTextFormat(Qt::PlainText);
}

CWQLabel::~CWQLabel() = default;

void CWQLabel::showName(QLabel* label, const QString& name, const QString& standIn)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    const QString shown = CWQGlobal::displayName(name, standIn);
    // QLabel::setText is not virtual; called through the base pointer it would leave m_fullText
    // unchanged.
    if (auto* eliding = qobject_cast<CWQLabel*>(label))
        eliding->setText(shown);
    else
        label->setText(shown);
}

void CWQLabel::setText(const QString& text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    m_reElide = true;
    m_textChanged = true;
    QLabel::setText(text);
}

QSize CWQLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (m_elided && !m_multiLine) {
        const QFontMetrics metrics(font());
        // Swaps the shown width for the full one: a hint of 130 with 120 shown and 200 in full
        // becomes 210.
        hint.rwidth() += metrics.horizontalAdvance(m_fullText) - metrics.horizontalAdvance(text());
    }
    return hint;
}

void CWQLabel::paintEvent(QPaintEvent* event)
{
    if (m_fullText.isEmpty() || !m_reElide || m_elideMode == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    // Cleared before the update() below, which would otherwise start a new pass at every paint.
    m_reElide = false;
    m_lineCount = 0;
    const QFontMetrics metrics(font());
    const int spacing = metrics.lineSpacing();
    const int w = width();
    const int hMax = maximumHeight();
    m_multiLine = m_elideMode == Qt::ElideRight && m_wrapMode != 0 && m_lineLimit != 1;

    QTextLayout layout(m_fullText, font());
    layout.beginLayout();
    int y = 0;
    int consumed = 0;
    bool elided = false;
    QString result = m_fullText;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(w);
        ++m_lineCount;
        const int next = y + spacing;
        // A line is kept whole only if another fits below it. With a spacing of 20 and a maximum
        // height of 50, the first passes (40), the second does not (60) and takes the ellipsis.
        if (m_multiLine && m_lineCount < m_lineLimit && hMax >= next + spacing) {
            y = next;
            consumed += line.textLength();
            continue;
        }
        const QString rest = m_fullText.mid(line.textStart());
        const QString shortened = metrics.elidedText(rest, Qt::ElideRight, w);
        if (shortened != rest) {
            result = m_fullText.left(consumed) + shortened;
            elided = true;
        }
        break;
    }
    layout.endLayout();

    // The old m_elided counts as well, so that text which fits again replaces its shortened form.
    const bool apply = m_newTextOnly ? m_textChanged : (elided || m_elided);
    if (!apply) {
        QLabel::paintEvent(event);
        return;
    }
    m_textChanged = false;
    m_elided = elided;
    // A resize during the setText call must not mark the text as due again.
    m_internalUpdate = true;
    QLabel::setText(result);
    m_internalUpdate = false;
    update();
}

bool CWQLabel::wantsReElide(const QSize& oldSize, const QSize& newSize) const
{
    const int oldW = oldSize.width();
    const int oldH = oldSize.height();
    const int newW = newSize.width();
    const int newH = newSize.height();
    if (m_fullText.isEmpty() || m_elideMode == Qt::ElideNone || oldSize == newSize || m_internalUpdate
        || (oldW <= 0 && newW <= 0) || (oldH <= 0 && newH <= 0))
        return false;
    // More room changes nothing for text that already fits.
    const bool grewW = newW >= oldW && !m_elided;
    const bool grewH = newH >= oldH && !m_multiLine;
    if (grewW && grewH)
        return false;
    // Only the height changed, and the text is elided. More height helps just a multi-line label
    // off its line limit; less matters from two lines on.
    if (newW == oldW && !grewW) {
        if (newH > oldH)
            return m_multiLine && m_lineCount != m_lineLimit;
        if (m_lineCount < 2 && newH > 0)
            return false;
        if (m_elideMode != Qt::ElideRight && !(m_limitSet && m_elided))
            return false;
        return true;
    }
    return !(newH == oldH && grewW);
}

void CWQLabel::resizeEvent(QResizeEvent* event)
{
    if (wantsReElide(event->oldSize(), event->size()))
        m_reElide = true;
    QLabel::resizeEvent(event);
}
