#pragma once

#include <QLabel>

#include <climits>

// A label that cuts its text at the right edge with an ellipsis, on one line or over
// several up to a line limit, and cuts it again when resized. The label's own text is
// the shown (possibly shortened) form; fullText() is the text as set. The text is plain:
// mark-up in it is shown as typed.
class CWQLabel : public QLabel {
    Q_OBJECT

public:
    explicit CWQLabel(QWidget* parent = nullptr);
    ~CWQLabel() override;

    // Shows a name from the server or another user on any label: in its one display form
    // (CWQGlobal::displayName), as plain text, through CWQLabel::setText where it is one.
    static void showName(QLabel* label, const QString& name, const QString& standIn = QString());

    QString fullText() const { return m_fullText; }
    bool isElided() const { return m_elided; }
    int lineCount() const { return m_lineCount; }
    // The room of the whole text on one line, not of the shortened form shown: a layout
    // that sized the label by what a narrower first paint left would keep it shortened.
    QSize sizeHint() const override;

    // Settings the owner sets directly. Qt::ElideNone (the default) turns eliding
    // off; Qt::ElideRight is the only mode that allows several lines.
    int m_elideMode = Qt::ElideNone;
    // 0 one line; other values (3, with the label's word wrap) several lines.
    int m_wrapMode = 0;
    int m_lineLimit = INT_MAX;
    // Set together with the line limit.
    bool m_limitSet = false;
    // A pass applies its result only to a newly set text, not after resizes.
    bool m_newTextOnly = false;

public slots:
    // Keeps the text and shows it unshortened until the next paint; the same text
    // again changes nothing.
    void setText(const QString& text);
    // QLabel's own clear() would leave the kept text, which the next paint shows again.
    void clear() { setText(QString()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool wantsReElide(const QSize& oldSize, const QSize& newSize) const;

    QString m_fullText;
    int m_lineCount = 1;
    bool m_reElide = true;
    bool m_elided = false;
    bool m_multiLine = false;
    bool m_internalUpdate = false;
    bool m_textChanged = false;
};
