#include "support/GuardedApplication.h"

#include <QThread>
#include <QWidget>

#include <utility>

#include <vector>

// Qt's hooks for debugging tools (qhooks_p.h): an array of callbacks, of which the fifth is
// called at the start of every QObject's destruction. Public in the library's symbols, with a
// version at its head that says which entries it has.
extern quintptr qtHookData[];

namespace VkTest {

namespace {

constexpr int kHookDataVersion = 0;
constexpr int kRemoveQObject = 4;
using RemoveQObjectHook = void (*)(QObject*);

// A delivery under way: the receiver, what it is, and the loop level it came at. Names are
// taken at the delivery: at the hook the object is a bare QObject already.
struct Delivery {
    QObject* receiver;
    QEvent::Type type;
    int loopLevel;
    const char* className;
    const char* windowClassName;
};

std::vector<Delivery> g_deliveries;
QThread* g_windowThread = nullptr;
RemoveQObjectHook g_previousHook = nullptr;
GuardedApplication::Report g_report;

// What a delivery records of its receiver. Every receiver is asked, objects of libraries built
// without type information among them (WebKit's), which the undefined-behaviour check cannot
// tell from a bad pointer: the calls are made here, unchecked, and through Qt's own functions.
#if defined(__clang__)
[[clang::no_sanitize("vptr")]]
#endif
Delivery
deliveryTo(QObject* receiver, QEvent::Type type)
{
    QObject* widget = QWidget::staticMetaObject.cast(receiver);
    const QObject* window = widget ? static_cast<QWidget*>(widget)->window() : receiver;
    return { receiver, type, QThread::currentThread()->loopLevel(), receiver->metaObject()->className(),
        window->metaObject()->className() };
}

void defaultReport(const QString& what)
{
    qFatal("%s", qPrintable(what));
}

void onDestroyed(QObject* object)
{
    if (g_previousHook)
        g_previousHook(object);
    if (QThread::currentThread() != g_windowThread || g_deliveries.empty())
        return;
    const int level = QThread::currentThread()->loopLevel();
    for (const Delivery& delivery : g_deliveries) {
        // Its own deferred delete is how an object leaves.
        if (delivery.receiver != object || delivery.type == QEvent::DeferredDelete
            || level <= delivery.loopLevel)
            continue;
        const QString what
            = QStringLiteral("a %1 of a %2 is freed while a loop runs from inside a delivery to "
                             "it (event %3 at loop level %4, now %5): it must go by CWQRetire")
                  .arg(QLatin1String(delivery.className), QLatin1String(delivery.windowClassName))
                  .arg(int(delivery.type))
                  .arg(delivery.loopLevel)
                  .arg(level);
        (g_report ? g_report : defaultReport)(what);
        return;
    }
}

}

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    g_windowThread = thread();
    if (qtHookData[kHookDataVersion] >= 1) {
        g_previousHook = reinterpret_cast<RemoveQObjectHook>(qtHookData[kRemoveQObject]);
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&onDestroyed);
    }
}

GuardedApplication::~GuardedApplication()
{
    if (qtHookData[kRemoveQObject] == reinterpret_cast<quintptr>(&onDestroyed))
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(g_previousHook);
    g_deliveries.clear();
    g_windowThread = nullptr;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // A parent is told of its children while it is still being made or destroyed, when nothing
    // may be asked of it; no such event starts a loop.
    const QEvent::Type type = event->type();
    const bool aboutChildren
        = type == QEvent::ChildAdded || type == QEvent::ChildRemoved || type == QEvent::ChildPolished;
    if (QThread::currentThread() != g_windowThread || !receiver || aboutChildren)
        return QApplication::notify(receiver, event);
    g_deliveries.push_back(deliveryTo(receiver, type));
    const bool handled = QApplication::notify(receiver, event);
    g_deliveries.pop_back();
    return handled;
}

GuardedApplication::Report GuardedApplication::setReport(Report report)
{
    return std::exchange(g_report, std::move(report));
}

}
