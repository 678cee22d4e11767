/*
 * Lets the user cut an area out of a picture of the desktop. A popup shows that picture dimmed,
 * and the mouse handlers take m_state from NoSelection through Selecting to Selected, then through
 * Moving to Moved or Resizing to Resized. The handlers record points; paintEvent turns these into
 * m_selectionRect and cuts m_selectionPixmap, which saving and completing write, so a paint must
 * come between a change and its use. Quitting, or a successful save or completion, ends in finish,
 * which closes the popup, brings back the caller's window and emits captureFinished.
 */
#include "documents/CWQScreenCaptureWidget.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "documents/CWQViewerStyle.h"
#include "documents/DocumentsLog.h"
#include "modules/CWQBuilder.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopWidget>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

#include <cstdlib>

namespace {

QPushButton* captureButton(QWidget* parent, const char* name, int w, int h, const QString& tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(scaledPixels(w), scaledPixels(h));
    button->setToolTip(tip);
    return button;
}

Qt::CursorShape handleCursor(CWQScreenCaptureWidget::Handle handle)
{
    switch (handle) {
    case CWQScreenCaptureWidget::TopLeft:
    case CWQScreenCaptureWidget::BottomRight:
        return Qt::SizeFDiagCursor;
    case CWQScreenCaptureWidget::TopRight:
    case CWQScreenCaptureWidget::BottomLeft:
        return Qt::SizeBDiagCursor;
    case CWQScreenCaptureWidget::Top:
    case CWQScreenCaptureWidget::Bottom:
        return Qt::SizeVerCursor;
    case CWQScreenCaptureWidget::Left:
    case CWQScreenCaptureWidget::Right:
        return Qt::SizeHorCursor;
    case CWQScreenCaptureWidget::None:
        break;
    }
    return Qt::ArrowCursor;
}

} // namespace

CWQScreenCaptureWidget::CWQScreenCaptureWidget()
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_helpBoxWidth(scaledPixels(300))
    , m_helpBoxHeight(scaledPixels(100))
    , m_tipWidth(scaledPixels(100))
    , m_tipHeight(scaledPixels(50))
{
    CWQViewerStyle::apply(this);
    m_toolbar = new CWQWidget(this);
    m_toolbar->setObjectName(QStringLiteral("toolbarScreenCapture"));
    m_toolbar->setFixedSize(scaledPixels(84), scaledPixels(26));
    auto* bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    // The buttons take 15 + 13 + 16 = 44 of the 84 unscaled pixels and the stretch factors add up
    // to 40, so each factor is also its gap in pixels.
    bar->addStretch(8);
    QPushButton* save = captureButton(m_toolbar, "saveCapture", 15, 15, tr("Save"));
    bar->addWidget(save);
    bar->addStretch(12);
    QPushButton* quit = captureButton(m_toolbar, "quitCapture", 13, 13, tr("Quit capture"));
    bar->addWidget(quit);
    bar->addStretch(12);
    QPushButton* complete = captureButton(m_toolbar, "completeCapture", 16, 13, tr("Complete capture"));
    bar->addWidget(complete);
    bar->addStretch(8);
    connect(save, &QPushButton::clicked, this, &CWQScreenCaptureWidget::savePixmap);
    connect(quit, &QPushButton::clicked, this, &CWQScreenCaptureWidget::quitCapture);
    connect(complete, &QPushButton::clicked, this, &CWQScreenCaptureWidget::completeCapture);
    m_toolbar->hide();
    m_toolbar->installEventFilter(this);
    reset();
    // Moves must arrive without a button held, or the cursor would not change over the handles.
    setMouseTracking(true);
}

CWQScreenCaptureWidget::~CWQScreenCaptureWidget() = default;

// Returns to the state before the first press. m_selectionRect and m_selectionPixmap keep their
// last values, which is why drawSizeTip and completeCapture look at m_state as well.
void CWQScreenCaptureWidget::reset()
{
    m_toolbar->hide();
    m_handleRects.fill(QRect());
    m_beginPoint = m_endPoint = m_moveBeginPoint = m_moveEndPoint = QPoint();
    m_state = NoSelection;
    m_heldHandle = None;
    m_failureText.clear();
    setCursor(Qt::CrossCursor);
}

void CWQScreenCaptureWidget::cancelSelectedRect()
{
    reset();
    update();
}

void CWQScreenCaptureWidget::startCapture(QWidget* restoreWindow, int restoreState)
{
    m_restoreWindow = restoreWindow;
    m_restoreState = restoreState;
    m_toolbar->hide();
    // The grab comes before this window is opened over the desktop; the other way round it would
    // appear in its own picture.
    grabScreen();
    openOver(QRect(m_desktopX, m_desktopY, m_desktopWidth, m_desktopHeight));
}

void CWQScreenCaptureWidget::startCaptureOn(const QPixmap& desktop, QWidget* restoreWindow, int restoreState)
{
    m_restoreWindow = restoreWindow;
    m_restoreState = restoreState;
    reset();
    m_screenPixmap = desktop;
    m_desktopX = m_desktopY = 0;
    // The window takes the picture's logical size: 3000 pixels across at ratio 1.5 give a window
    // 2000 wide.
    m_desktopWidth = int(desktop.width() / desktop.devicePixelRatio());
    m_desktopHeight = int(desktop.height() / desktop.devicePixelRatio());
    openOver(QRect(0, 0, m_desktopWidth, m_desktopHeight));
}

void CWQScreenCaptureWidget::openOver(const QRect& desktop)
{
    setGeometry(desktop);
    showNormal();
}

void CWQScreenCaptureWidget::grabScreen()
{
    reset();
    // The origin can be negative, with a screen to the left of or above the primary one. Mouse
    // positions are relative to the window, so the origin is kept for converting screen geometry
    // in drawHelpBox and for reopening the window.
    const QRect desktop = QApplication::desktop()->geometry();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m_screenPixmap = screen->grabWindow(0, desktop.x(), desktop.y(), desktop.width(), desktop.height());
        m_screenPixmap.setDevicePixelRatio(screen->devicePixelRatio());
    }
    m_desktopWidth = desktop.width();
    m_desktopHeight = desktop.height();
    m_desktopX = desktop.x();
    m_desktopY = desktop.y();
}

// Not const, because movedRect corrects m_moveEndPoint. Outside Moving and Resizing the two corner
// points suffice, since paintEvent has written a finished move or resize back into them.
QRect CWQScreenCaptureWidget::currentRect()
{
    if (m_state == Moving)
        return movedRect();
    if (m_state == Resizing)
        return resizedRect();
    return QRect(m_beginPoint, m_endPoint).normalized();
}

// Shifts the rect by the pointer's path since the press, and corrects m_moveEndPoint when the left
// or top edge would go below 0 or the right or bottom one above the desktop size. With the left
// edge at 100, a press at x 150 and the pointer at 20, the shift of -130 would give -30; the end
// becomes |100 - 150| = 50, the shift -100 and the left edge 0. This needs a press inside the
// rect, which mousePressEvent ensures.
QRect CWQScreenCaptureWidget::movedRect()
{
    const QRect r = QRect(m_beginPoint, m_endPoint).normalized();
    const QPoint d = m_moveEndPoint - m_moveBeginPoint;
    if (r.left() + d.x() < 0)
        m_moveEndPoint.setX(std::abs(r.left() - m_moveBeginPoint.x()));
    if (r.top() + d.y() < 0)
        m_moveEndPoint.setY(std::abs(r.top() - m_moveBeginPoint.y()));
    if (r.right() + d.x() > m_desktopWidth)
        m_moveEndPoint.setX(m_desktopWidth - r.right() + m_moveBeginPoint.x());
    if (r.bottom() + d.y() > m_desktopHeight)
        m_moveEndPoint.setY(m_desktopHeight - r.bottom() + m_moveBeginPoint.y());
    const QPoint offset = m_moveEndPoint - m_moveBeginPoint;
    return QRect(m_beginPoint + offset, m_endPoint + offset).normalized();
}

// The corner or edge opposite the held handle is the anchor and the pointer gives the other side,
// so dragging past the anchor flips the rect: with the bottom handle, the top at 100 and the
// pointer at 60, the result starts at 60 and is 40 high. With no handle held, as after a finished
// resize, the stored rect comes back.
QRect CWQScreenCaptureWidget::resizedRect() const
{
    const QRect r = QRect(m_beginPoint, m_endPoint).normalized();
    const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    const int mx = m_moveEndPoint.x(), my = m_moveEndPoint.y();
    switch (m_heldHandle) {
    case TopLeft:
        return QRect(QPoint(rr, b), m_moveEndPoint).normalized();
    case TopRight:
        return QRect(QPoint(l, b), m_moveEndPoint).normalized();
    case BottomRight:
        return QRect(QPoint(l, t), m_moveEndPoint).normalized();
    case BottomLeft:
        return QRect(m_moveEndPoint, QPoint(rr, t)).normalized();
    case Top:
        return QRect(l, qMin(my, b), r.width(), std::abs(my - b));
    case Bottom:
        return QRect(l, qMin(t, my), r.width(), std::abs(my - t));
    case Right:
        return QRect(qMin(l, mx), t, std::abs(mx - l), r.height());
    case Left:
        return QRect(qMin(mx, rr), t, std::abs(rr - mx), r.height());
    case None:
        break;
    }
    return r;
}

// The handle rects are already filled while a selection is being drawn, so the state decides
// whether they count. On a tiny selection they overlap and the first in Handle order wins.
CWQScreenCaptureWidget::Handle CWQScreenCaptureWidget::handleAt(const QPoint& pos) const
{
    if (m_state == NoSelection || m_state == Selecting)
        return None;
    for (int h = TopLeft; h <= Left; ++h) {
        if (m_handleRects[size_t(h)].contains(pos))
            return Handle(h);
    }
    return None;
}

// Decides what a drag will do. The first press starts a selection; later ones move it from inside
// or resize it from a handle. A press elsewhere leaves the selection alone, so a new one can be
// drawn only after a right click has dropped the old.
void CWQScreenCaptureWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->pos();
    if (!m_failureText.isEmpty()) {
        m_failureText.clear();
        update();
    }
    if (m_state == NoSelection) {
        m_state = Selecting;
        m_beginPoint = m_endPoint = pos;
        m_toolbar->hide();
    }
    // Handles reach a few pixels into the rect, so a press on one is kept out of moving here and
    // taken as a resize below.
    if (m_state != NoSelection && m_state != Selecting && currentRect().contains(pos)
        && handleAt(pos) == None) {
        m_state = Moving;
        m_moveBeginPoint = m_moveEndPoint = pos;
        m_toolbar->hide();
    }
    const Handle handle = handleAt(pos);
    if (handle != None) {
        m_state = Resizing;
        m_heldHandle = handle;
        m_moveBeginPoint = m_moveEndPoint = pos;
        m_toolbar->hide();
    }
}

void CWQScreenCaptureWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    if (m_state == Selecting) {
        m_endPoint = pos;
        update();
    } else if (m_state == Moving || m_state == Resizing) {
        m_moveEndPoint = pos;
        update();
    }
    updateCursor(pos);
}

void CWQScreenCaptureWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    if (event->button() == Qt::LeftButton) {
        State next = m_state;
        if (m_state == Selecting) {
            next = Selected;
            m_endPoint = pos;
        } else if (m_state == Moving) {
            next = Moved;
            m_moveEndPoint = pos;
        } else if (m_state == Resizing) {
            next = Resized;
            m_moveEndPoint = pos;
        }
        if (next != m_state) {
            m_state = next;
            // This is repaint, not update, because paintEvent must run now: showToolbar goes by
            // m_selectionRect and the next press reads the corner points, and both are set there.
            repaint();
            showToolbar();
        }
    } else if (event->button() == Qt::RightButton) {
        if (m_state == NoSelection)
            finish();
        else
            cancelSelectedRect();
    }
}

void CWQScreenCaptureWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // On a selection, the first click of the pair has already run as a move of no distance, so the
    // state is Moved, which completeCapture accepts.
    if (event->button() == Qt::LeftButton)
        completeCapture();
}

void CWQScreenCaptureWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        finish();
    else
        event->ignore();
}

bool CWQScreenCaptureWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A child without a cursor of its own shows its parent's, so the arrow is set on this window.
    // The next move outside the toolbar makes updateCursor choose again.
    if (watched == m_toolbar && event->type() == QEvent::Enter) {
        setCursor(Qt::ArrowCursor);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Paints in layers: desktop picture, dark veil, the selection at full brightness, then the size
// tip and the failure message. Drawing the selection also refreshes the cut-out picture and the
// handle rects.
void CWQScreenCaptureWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(0, 0, 255), 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter.drawPixmap(QRect(0, 0, m_desktopWidth, m_desktopHeight), m_screenPixmap);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
    switch (m_state) {
    case NoSelection:
        drawHelpBox(painter);
        break;
    case Selecting:
    case Selected:
        m_selectionRect = QRect(m_beginPoint, m_endPoint).normalized();
        drawSelection(painter);
        break;
    case Moving:
    case Moved:
        m_selectionRect = movedRect();
        drawSelection(painter);
        break;
    case Resizing:
    case Resized:
        m_selectionRect = resizedRect();
        drawSelection(painter);
        break;
    }
    drawSizeTip(painter);
    drawFailure(painter);
    // A finished drag is written into the corner points and its path cleared. Without the
    // clearing, a move by 30 from 100 would be stored as 130 and drawn at 160 on the next paint.
    // During the drag nothing is stored, since the path is counted from the press.
    if (m_state == Moved || m_state == Resized) {
        m_beginPoint = m_selectionRect.topLeft();
        m_endPoint = m_selectionRect.bottomRight();
        m_moveBeginPoint = m_moveEndPoint = QPoint();
        m_heldHandle = None;
    }
}

void CWQScreenCaptureWidget::drawSelection(QPainter& painter)
{
    const QRect& r = m_selectionRect;
    if (!r.isValid())
        return;
    painter.drawRect(r);
    QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    // copy counts the picture's own pixels, while r is in logical ones. At ratio 1.5 a selection
    // at x 100, 200 wide, is cut from 150, 300 wide; giving the cut the same ratio draws it back
    // at 200.
    if (qFuzzyCompare(ratio, 1.0))
        m_selectionPixmap = m_screenPixmap.copy(r);
    else
        m_selectionPixmap = m_screenPixmap.copy(
            int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio), int(r.height() * ratio));
    m_selectionPixmap.setDevicePixelRatio(ratio);
    painter.drawPixmap(r.topLeft(), m_selectionPixmap);
    const int midX = (r.left() + r.right()) / 2;
    const int midY = (r.top() + r.bottom()) / 2;
    // The order has to match the Handle values, since handleAt turns the index back into a Handle.
    // Each anchor gets a square of 6 pixels, from 2 before it to 3 after it.
    const std::array<QPoint, 8> anchors = { QPoint(r.left(), r.top()), QPoint(midX, r.top()),
        QPoint(r.right(), r.top()), QPoint(r.right(), midY), QPoint(r.right(), r.bottom()),
        QPoint(midX, r.bottom()), QPoint(r.left(), r.bottom()), QPoint(r.left(), midY) };
    for (size_t i = 0; i < anchors.size(); ++i) {
        m_handleRects[i] = QRect(anchors[i] - QPoint(2, 2), anchors[i] + QPoint(3, 3));
        painter.fillRect(m_handleRects[i], QColor(0, 0, 255));
    }
}

void CWQScreenCaptureWidget::drawHelpBox(QPainter& painter)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : rect();
    // Centred on the screen under the pointer, in window coordinates. With the desktop starting at
    // -1920, a screen 1920 wide at 0 and a box 300 wide, the left edge is 810 + 1920 + 0 = 2730.
    const QRect box((area.width() - m_helpBoxWidth) / 2 - m_desktopX + area.left(),
        (area.height() - m_helpBoxHeight) / 2 - m_desktopY + area.top(), m_helpBoxWidth, m_helpBoxHeight);
    painter.fillRect(box, QColor(100, 100, 100, 200));
    const QString text
        = tr("Drag the mouse cursor to select an area\nDouble click on the area to complete\nRight "
             "click or Press Esc to quit");
    const int textWidth = painter.fontMetrics().boundingRect(box, Qt::AlignLeft, text).width();
    painter.setPen(Qt::white);
    painter.drawText(
        box.adjusted((m_helpBoxWidth - textWidth) / 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void CWQScreenCaptureWidget::drawSizeTip(QPainter& painter)
{
    const QRect& r = m_selectionRect;
    if (!r.isValid() || m_state == NoSelection)
        return;
    const QString text = QStringLiteral(" x:%1 y:%2\n w:%3 h:%4")
                             .arg(r.left(), 4)
                             .arg(r.top(), 4)
                             .arg(r.width(), 4)
                             .arg(r.height(), 4);
    // Wide enough for its text in the painter's font, which may be larger than the box.
    const QSize needed = painter.fontMetrics().size(0, text) + QSize(6, 4);
    const int width = qMax(m_tipWidth, needed.width());
    const int height = qMax(m_tipHeight, needed.height());
    // Above the selection if it fits, otherwise inside its top: with a height of 50, a selection
    // at 80 has its tip at 30, one at 40 has it at 40.
    const int top = r.top() > height ? r.top() - height : r.top();
    const QRect tip(r.left() + 5, top, width, height);
    painter.fillRect(tip, QColor(100, 100, 100, 200));
    painter.setPen(Qt::white);
    painter.drawText(tip, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void CWQScreenCaptureWidget::drawFailure(QPainter& painter)
{
    if (m_failureText.isEmpty())
        return;
    // Over the selection, whose picture it is about, and inside the window.
    const QSize needed = painter.fontMetrics().size(0, m_failureText) + QSize(24, 16);
    QRect box(QPoint(0, 0), needed);
    box.moveCenter(m_selectionRect.isValid() ? m_selectionRect.center() : rect().center());
    // The inner qMax keeps the upper bound from falling below 0 when the message is wider than the
    // window; the box then starts at the left edge.
    box.moveLeft(qBound(0, box.left(), qMax(0, width() - box.width())));
    box.moveTop(qBound(0, box.top(), qMax(0, height() - box.height())));
    painter.fillRect(box, failureColor());
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, m_failureText);
}

// The state stays as it is, so the same selection can be saved again. The next left press or a
// reset clears the message.
void CWQScreenCaptureWidget::showSaveFailure(const QString& path)
{
    qCWarning(lcDocuments) << "capture save failed:" << path;
    m_failureText = tr("The picture could not be saved to\n%1").arg(QDir::toNativeSeparators(path));
    update();
}

// Puts the toolbar below the selection, else above it, else inside its lower edge. Take a screen
// 1080 high, a gap of 10 and a toolbar 26 high: a selection ending at 1060 would need 1096, so
// with its top at 200 the toolbar goes to 164, and with its top at 20 to 1024.
void CWQScreenCaptureWidget::showToolbar()
{
    const QRect& r = m_selectionRect;
    int left = r.right() - m_toolbar->width();
    QScreen* screen = QGuiApplication::screenAt(QPoint(r.right(), r.bottom()));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : rect();
    if (left < area.left())
        left = area.left();
    const double gap = 10 * g_uiScale;
    int top = int(r.bottom() + gap);
    if (top + m_toolbar->height() > area.height()) {
        if (m_toolbar->height() + gap < r.top())
            top = int(r.top() - gap - m_toolbar->height());
        else
            top = int(r.bottom() - gap - m_toolbar->height());
    }
    m_toolbar->move(left, top);
    m_toolbar->show();
    m_toolbar->raise();
}

void CWQScreenCaptureWidget::updateCursor(const QPoint& pos)
{
    switch (m_state) {
    case NoSelection:
    case Selecting:
        setCursor(Qt::CrossCursor);
        break;
    case Selected:
    case Moved:
    case Resized:
        setCursor(currentRect().contains(pos) ? Qt::OpenHandCursor : handleCursor(handleAt(pos)));
        break;
    case Moving:
        setCursor(Qt::OpenHandCursor);
        break;
    case Resizing:
        setCursor(handleCursor(m_heldHandle));
        break;
    }
}

void CWQScreenCaptureWidget::closeAndRestore()
{
    close();
    if (!m_restoreWindow)
        return;
    // Exactly these two states are restored; other values, combinations included, give a normal
    // window. The state is set before show so that the window does not first appear in another
    // one.
    if (m_restoreState == Qt::WindowMaximized)
        m_restoreWindow->setWindowState(Qt::WindowMaximized);
    else if (m_restoreState == Qt::WindowFullScreen)
        m_restoreWindow->setWindowState(Qt::WindowFullScreen);
    else
        m_restoreWindow->setWindowState(Qt::WindowNoState);
    m_restoreWindow->show();
    m_restoreWindow->activateWindow();
    m_restoreWindow->raise();
}

// The common end of saving, completing and giving up, so captureFinished alone does not tell
// whether a picture was made.
void CWQScreenCaptureWidget::finish()
{
    closeAndRestore();
    emit captureFinished();
}

void CWQScreenCaptureWidget::savePixmap()
{
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
        + QStringLiteral("/vk_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral(".png");
    CWQAsk::saveFile(
        nullptr, tr("Save As"), proposed, tr("PNG (*.png)"), this, [this](const QString& target) {
            // A picture that could not be written stays on screen with the reason, for another try;
            // the modal dialog closed the capture (a popup), so it opens again as it was.
            if (!m_selectionPixmap.save(target, "PNG")) {
                // The message is set before the window reopens, and openOver does not reset, so
                // the selection comes back with the reason over it.
                showSaveFailure(target);
                if (!isVisible())
                    openOver(QRect(m_desktopX, m_desktopY, m_desktopWidth, m_desktopHeight));
                return;
            }
            finish();
        });
}

void CWQScreenCaptureWidget::quitCapture()
{
    finish();
}

void CWQScreenCaptureWidget::completeCapture()
{
    const bool finished = m_state == Selected || m_state == Moving || m_state == Moved || m_state == Resized;
    // m_selectionPixmap can still hold the cut of an earlier capture, so a pixmap that is not null
    // is no proof of a selection; the state is tested too.
    if (!finished || m_selectionPixmap.isNull())
        return;
    const QString path = CWQSettingsGlobal::instance()->getScreencapturePath() + QStringLiteral("/sc_")
        + CWQUtil::createUuid() + QStringLiteral(".png");
    // A picture that is not on disk must not be announced: the conversation would attach a
    // file that is not there.
    if (!m_selectionPixmap.save(path, "PNG")) {
        m_lastPath.clear();
        showSaveFailure(path);
        return;
    }
    // The order matters: the file is written and passed to makePrivate before its path is
    // announced, and the notification is sent before finish emits captureFinished.
    CWQPrivateFolder::makePrivate(path);
    m_lastPath = path;
    CWQNotifyCenter::instance()->wqNotifyRefresh(CWQBuilder::instance()->getCurrentUPlatId(),
        WQNR::NOTIFY_SCREEN_CAPTURED, 0, QString(), { { QStringLiteral("capturedFilePath"), path } });
    QApplication::clipboard()->setPixmap(m_selectionPixmap, QClipboard::Clipboard);
    finish();
}

void CWQScreenCaptureWidget::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
}

// The right button gets its meaning in mouseReleaseEvent, so the menu event is taken here without
// any action.
void CWQScreenCaptureWidget::contextMenuEvent(QContextMenuEvent*) { }
