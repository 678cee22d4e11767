#include "platform/desktop/DisplayLossWatch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QX11Info>

#include <X11/Xlib.h>
#include <glib.h>
#include <xcb/xcb.h>

#include <dlfcn.h>
#include <utility>

namespace {
DisplayLossWatch* g_watch = nullptr;
// Qt's functions of its X events' source, and the same with the dispatch that looks first.
const GSourceFuncs* g_qtFuncs = nullptr;
GSourceFuncs g_watchedFuncs {};

// Whether the source is the X platform's: its functions are in Qt's xcb plugin.
bool isXcbSource(GSource* source)
{
    Dl_info info {};
    return source && source->source_funcs && source->source_funcs->dispatch
        && dladdr(reinterpret_cast<void*>(source->source_funcs->dispatch), &info) && info.dli_fname
        && QByteArray(info.dli_fname).contains("XcbQpa");
}

// Qt writes some requests (a window's title) through Xlib on the same connection, and Xlib
// ends the process when one of them finds the connection broken first: on the application's
// thread the loss is told there instead.
int tellIOError(Display*)
{
    if (g_watch && QThread::currentThread() == g_watch->thread())
        g_watch->tell();
    return 0;
}
} // namespace

DisplayLossWatch::DisplayLossWatch(QObject* parent)
    : QObject(parent)
{
    if (g_watch || !QX11Info::isPlatformX11() || !QAbstractEventDispatcher::instance()
        || !QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
        return;
    m_connection = QX11Info::connection();
    if (!m_connection)
        return;
    g_watch = this;
    XSetIOErrorHandler(&tellIOError);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DisplayLossWatch::~DisplayLossWatch()
{
    if (g_watch != this)
        return;
    if (m_source) {
        m_source->source_funcs = g_qtFuncs;
        g_source_unref(m_source);
    } else if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    g_watch = nullptr;
}

bool DisplayLossWatch::nativeEventFilter(const QByteArray&, void*, long*)
{
    // Qt reads the connection's error only in that source's dispatch (its processXcbEvents),
    // and exits there: the dispatch is wrapped so that the error is looked at, and told, first.
    GSource* source = g_main_current_source();
    if (m_source || !isXcbSource(source))
        return false;
    m_source = g_source_ref(source);
    g_qtFuncs = source->source_funcs;
    g_watchedFuncs = *g_qtFuncs;
    g_watchedFuncs.dispatch
        = reinterpret_cast<gboolean (*)(GSource*, GSourceFunc, gpointer)>(&dispatchUnlessLost);
    source->source_funcs = &g_watchedFuncs;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    return false;
}

int DisplayLossWatch::dispatchUnlessLost(GSource* source, int (*callback)(void*), void* data)
{
    if (g_watch && xcb_connection_has_error(g_watch->m_connection))
        g_watch->tell();
    return g_qtFuncs->dispatch(source, callback, data);
}

void DisplayLossWatch::tell()
{
    if (!std::exchange(m_told, true))
        emit lost();
}
