#pragma once

#include <QList>
#include <QRect>
#include <QSslError>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QNetworkReply;
class QWebElement;
class QWebFrame;
class QWebView;

namespace Ui {
// The host's form: a web view filling the widget.
class WebkitWidget {
public:
    void setupUi(QWidget* host);

    QHBoxLayout* horizontalLayout = nullptr;
    QWebView* webView = nullptr;
};
} // namespace Ui

// The widget that hosts the web view of a message-like list: the compiled-in index page,
// the script edits of its content and the translation of mouse and wheel actions on the
// page into signals. Concrete views name their page through getIndexUrl.
class WebkitWidget : public QWidget, protected Ui::WebkitWidget {
    Q_OBJECT

public:
    explicit WebkitWidget(QWidget* parent = nullptr);
    ~WebkitWidget() override;

    virtual QUrl getIndexUrl() = 0;

    QWebView* view() const { return webView; }
    QWebFrame* mainFrame() const;
    // Starts loading the page of getIndexUrl and returns; signalWebkitInitFinished tells when
    // it has loaded. Content goes in only after that.
    void loadIndex();
    bool indexLoaded() const { return m_indexLoaded; }
    // Runs `fill` now when the index has loaded, else once it has, after the fills asked
    // before it.
    void whenIndexLoaded(std::function<void()> fill);

    // Page content.
    void clearBody();
    // A single insertion takes the first element of the html, a list every element.
    void appendHtml(const QString& html, bool scrollIfAtEnd);
    void appendHtmlList(const QString& html);
    void prependHtml(const QString& html, bool keepPosition);
    void prependHtmlList(const QString& html, bool keepPosition);
    void scrollToEnd(bool force);
    void setElementHtml(const QString& elementId, const QString& html, const QString& className);
    void showHistoryLoading(bool loading, bool moreAvailable);
    bool hasBodyText() const;
    int scrollValue() const;
    bool atEnd() const;
    // At the end, or where the end was before the page grew and the view has not yet followed.
    bool standsAtEnd() const;
    int insertions() const { return insertCount; }

    // Element states.
    static QString getSendingStateHtml(int sendingState);
    void updateMsgElement(const QVariant& state);
    // Marks a sent bubble as still waiting for the server's answer (reason as its tooltip); the
    // next state of the message replaces the mark.
    void showSendWaiting(quint64 msgId, const QString& reason);
    void updateImageSrc(const QString& resId, const QString& path, const QVariantMap& result);
    void updateResourceElement(const QVariant& result);
    void updateFileElement(const QVariantMap& state);

signals:
    void signalContextMenuForMsgId(QString msgId, QVariant selectedVal);
    void signalContextMenuPosForSelected(QPoint pos);
    void signalWheelEventTop();
    void signalWheelEventBottom();
    void signalSingleClickedForImage(QString strResId, QVariant resList, QVariant urlList);
    void signalSingleClickedForHeadIcon(QString strClassName, QString msgId, QVariantMap mapData);
    void signalSingleClickedForHeadIcon1(QString externId, void* unused);
    void signalWebkitInitFinished(bool bOk);

public slots:
    void slotScrollRequested(int dx, int dy, const QRect& rectToScroll);
    void slotSelectionChanged();
    void handleSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void recoverResponseWheelEventForMoreHistoryMsg();
    void onLoadFinished(bool _isFinished);
    void onLoadProgress(int _pVal);
    void onWebViewCopy();
    void onWebViewSelectAll();

protected:
    // The file icon in the picture's place, and why: too large, or its data cannot be decoded; a
    // head element shows the default head instead.
    void showPictureAsFile(const QString& resId, bool tooLarge);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QVariant runScript(const QString& script) const;
    // The height of the laid out page, in the frame's scroll units.
    int pageHeight() const;
    // div#id_body, the list of messages.
    QWebElement listElement() const;
    // The elements of the html, parsed in a hidden element of the page, ready to move.
    QWebElement stageHtml(const QString& html) const;

    QRect pressedImageRect;
    int insertCount = 0;
    quint16 wheelTopCount = 1;
    quint16 wheelBottomCount = 1;
    // Whether the page was at its end when it was hidden: messages that arrive while it
    // is hidden cannot follow the end, so it goes there when shown again.
    bool endWhenShown = false;
    bool m_indexLoaded = false;
    std::vector<std::function<void()>> m_whenLoaded;
    // Whether the view keeps a reader who stood at the end there as the page grows: a list that
    // grows at its end. A page read from its top turns this off.
    bool followsEnd = true;
    // Where the view stood when it was last at the end (-1: the reader has scrolled away since).
    // While it stands there, what grows the page or shrinks the view keeps the end in sight.
    int endValue = -1;

private:
    // The source (and, when given, the title) of the picture elements of a resource.
    void setPictureSource(
        const QString& resId, const QString& url, const QString& title, const QString& headUrl = QString());
    // The script that runs body, a function of e, for each picture element of a resource.
    static QString forPictureElements(const QString& resId, const QString& body);
    void countInsertion();
    void goToEnd();
    void keepAtEnd();
    void prepend(const QString& html, bool keepPosition, bool list);
    bool handlePress(QMouseEvent* event);
    void handleRelease(QMouseEvent* event);
    bool handleWheel(QWheelEvent* event);
    void emitImageClick(const class QWebElement& element, const QString& imageUrl);
    void emitHeadIconClick(const class QWebElement& element);
};
