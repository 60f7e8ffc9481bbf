// The wait of every message loop: Qt events (input, exposure, the caret's
// blink, watched descriptors) run here and nowhere else, so they always come
// in through GetMessage/PeekMessage, nested loops included.
#include "qtapp.h"
#include "qtuser.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <climits>
#include <cstdint>
#include <dlfcn.h>
#include <map>
#include <memory>

void user_surface_register();

namespace {

struct FdWatch {
    unsigned events = 0;
    LAYER_FD_CALLBACK callback = nullptr;
    void *context = nullptr;
    uint64_t serial = 0;
    QSocketNotifier *notifiers[3] = {};
};

struct LoopState {
    std::map<int, FdWatch> watches;
    uint64_t next_serial = 1;
    QTimer *caret = nullptr;
};

LoopState &loop()
{
    static LoopState s;
    return s;
}

void drop_notifiers(FdWatch &w)
{
    for (QSocketNotifier *&n : w.notifiers) {
        if (!n)
            continue;
        n->setEnabled(false);
        n->deleteLater(); // it may be the one whose signal is running
        n = nullptr;
    }
}

void fd_ready(int fd, uint64_t serial, unsigned event)
{
    auto &watches = loop().watches;
    auto it = watches.find(fd);
    if (it == watches.end() || it->second.serial != serial)
        return; // unwatched or replaced meanwhile
    it->second.callback(fd, event, it->second.context);
}

} // namespace

void backend_start()
{
    qt_app();
    user_surface_register();
}

bool backend_has_display()
{
    qt_app();
    QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
}

void backend_pump(int wait_ms)
{
    qt_app();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (wait_ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // Wakes the wait at the next timer's deadline.
    std::unique_ptr<QTimer> wake;
    if (wait_ms != INT_MAX) {
        wake = std::make_unique<QTimer>();
        wake->setSingleShot(true);
        wake->start(wait_ms);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

BOOL LayerWatchFd(int fd, unsigned events, LAYER_FD_CALLBACK callback, void *context)
{
    if (fd < 0 || !callback || !(events & (LAYER_FD_READ | LAYER_FD_WRITE | LAYER_FD_ERROR)))
        return FALSE;
    qt_app();
    LayerUnwatchFd(fd);
    LoopState &s = loop();
    FdWatch w;
    w.events = events;
    w.callback = callback;
    w.context = context;
    w.serial = s.next_serial++;
    const struct {
        unsigned event;
        QSocketNotifier::Type type;
    } kinds[3] = {{LAYER_FD_READ, QSocketNotifier::Read},
                  {LAYER_FD_WRITE, QSocketNotifier::Write},
                  {LAYER_FD_ERROR, QSocketNotifier::Exception}};
    for (int i = 0; i < 3; ++i) {
        if (!(events & kinds[i].event))
            continue;
        auto *n = new QSocketNotifier(qintptr(fd), kinds[i].type);
        uint64_t serial = w.serial;
        unsigned event = kinds[i].event;
        QObject::connect(n, &QSocketNotifier::activated, [fd, serial, event] { fd_ready(fd, serial, event); });
        w.notifiers[i] = n;
    }
    s.watches[fd] = w;
    return TRUE;
}

void LayerUnwatchFd(int fd)
{
    auto &watches = loop().watches;
    auto it = watches.find(fd);
    if (it == watches.end())
        return;
    drop_notifiers(it->second);
    watches.erase(it);
}

void backend_caret_timer(UINT period_ms)
{
    LoopState &s = loop();
    if (!s.caret) {
        if (!period_ms)
            return;
        qt_app();
        s.caret = new QTimer;
        QObject::connect(s.caret, &QTimer::timeout, [] { caret_blink(); });
    }
    if (period_ms)
        s.caret->start(int(period_ms));
    else
        s.caret->stop();
}

void backend_screen_size(int *cx, int *cy)
{
    qt_app();
    QScreen *screen = QGuiApplication::primaryScreen();
    QRect g = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    *cx = g.width();
    *cy = g.height();
}

// The X bell when the display is X. Qt's xcb plugin has libxcb loaded
// already, so it is looked up rather than linked. Offscreen (and on displays
// that are not X) there is no bell: the beep is silent.
void backend_beep()
{
    qt_app();
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *conn = x11 ? x11->connection() : nullptr;
    if (!conn)
        return;
    static void *xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!xcb)
        return;
    struct VoidCookie {
        unsigned int sequence;
    };
    using Bell = VoidCookie (*)(xcb_connection_t *, int8_t);
    using Flush = int (*)(xcb_connection_t *);
    auto bell = (Bell)dlsym(xcb, "xcb_bell");
    auto flush = (Flush)dlsym(xcb, "xcb_flush");
    if (!bell || !flush)
        return;
    bell(conn, 0); // the user's own bell volume
    flush(conn);
}
