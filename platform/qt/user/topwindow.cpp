// Top-level windows as Qt windows showing their backing image, and the Qt
// input that becomes window messages.
#include "keys.h"
#include "qtapp.h"
#include "qtuser.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The window we last asked the window system to activate, until it confirms.
HWND g_requested_activation = nullptr;

WPARAM mouse_keys(QMouseEvent *e)
{
    WPARAM k = 0;
    Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (b & Qt::RightButton)
        k |= MK_RBUTTON;
    if (b & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

UINT button_message(Qt::MouseButton b, bool down)
{
    switch (b) {
    case Qt::LeftButton: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case Qt::RightButton: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case Qt::MiddleButton: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

void key_event(QKeyEvent *e)
{
    KeyInput in;
    in.key = e->key();
    in.modifiers = e->modifiers();
    in.native_scan = e->nativeScanCode();
    in.text = e->text();
    in.autorepeat = e->isAutoRepeat();
    in.press = e->type() == QEvent::KeyPress;
    KeyMessage m = translate_key(in, keys_toggled(VK_NUMLOCK), keys_toggled(VK_CAPITAL));
    if (m.msg)
        key_input(m.msg, m.vk, m.lparam, m.chars, m.nchars);
}

} // namespace

LayerWindow::LayerWindow(HWND hwnd) : hwnd_(hwnd) {}

void LayerWindow::paintEvent(QPaintEvent *e)
{
    ::Window *w = win_get(hwnd_);
    if (!w)
        return;
    QPainter p(this);
    const QImage &img = backend_of(w)->image;
    for (const QRect &r : e->region())
        p.drawImage(r.topLeft(), img, r);
}

void LayerWindow::keyPressEvent(QKeyEvent *e) { key_event(e); }
void LayerWindow::keyReleaseEvent(QKeyEvent *e) { key_event(e); }

void LayerWindow::mouse(QMouseEvent *e, UINT msg)
{
    ::Window *w = win_get(hwnd_);
    if (!w || !msg)
        return;
    QPointF pos = e->position();
    POINT screen = {w->rect.left + w->frame.left + int(pos.x()), w->rect.top + w->frame.top + int(pos.y())};
    mouse_input(hwnd_, screen, msg, mouse_keys(e));
}

void LayerWindow::mousePressEvent(QMouseEvent *e) { mouse(e, button_message(e->button(), true)); }
void LayerWindow::mouseReleaseEvent(QMouseEvent *e) { mouse(e, button_message(e->button(), false)); }
// The layer tells double clicks itself (CS_DBLCLKS, time and distance).
void LayerWindow::mouseDoubleClickEvent(QMouseEvent *) {}
void LayerWindow::mouseMoveEvent(QMouseEvent *e) { mouse(e, WM_MOUSEMOVE); }

void LayerWindow::geometry_from_system()
{
    ::Window *w = win_get(hwnd_);
    if (!w || syncing)
        return;
    QMargins m = frameMargins();
    w->frame = {m.left(), m.top(), m.right(), m.bottom()};
    QRect g = geometry();
    RECT r = {g.left() - m.left(), g.top() - m.top(), g.right() + 1 + m.right(), g.bottom() + 1 + m.bottom()};
    if (r.left == w->rect.left && r.top == w->rect.top && r.right == w->rect.right && r.bottom == w->rect.bottom)
        return;
    winpos_set(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE, true);
}

void LayerWindow::resizeEvent(QResizeEvent *) { geometry_from_system(); }
void LayerWindow::moveEvent(QMoveEvent *) { geometry_from_system(); }

void LayerWindow::focusInEvent(QFocusEvent *)
{
    if (!backend_has_display())
        return; // offscreen activation follows the layer only
    if (g_requested_activation) {
        if (g_requested_activation == hwnd_)
            g_requested_activation = nullptr;
        return; // an answer to an older request of ours
    }
    if (user().active != hwnd_)
        activate_window(hwnd_, WA_ACTIVE, true);
}

void LayerWindow::focusOutEvent(QFocusEvent *)
{
    if (!backend_has_display() || g_requested_activation)
        return;
    // Another program took the focus: nothing of this one is active.
    if (!QGuiApplication::focusWindow() && user().active == hwnd_)
        activate_window(nullptr, WA_INACTIVE, true);
}

bool dragdrop_qt_event(QWindow *win, HWND top, QEvent *e);

bool LayerWindow::event(QEvent *e)
{
    if (dragdrop_qt_event(this, hwnd_, e))
        return true;
    switch (e->type()) {
    case QEvent::Close:
        // The desktop's close box is the system menu's Close.
        e->ignore();
        if (win_get(hwnd_))
            win_send(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    case QEvent::WindowStateChange: {
        ::Window *w = win_get(hwnd_);
        if (!w || syncing)
            break;
        Qt::WindowStates s = windowStates();
        if ((s & Qt::WindowMinimized) && !w->iconic)
            show_window_internal(hwnd_, SW_SHOWMINNOACTIVE);
        else if ((s & Qt::WindowMaximized) && !w->zoomed)
            show_window_internal(hwnd_, SW_SHOWMAXIMIZED);
        else if (!(s & (Qt::WindowMinimized | Qt::WindowMaximized)) && (w->iconic || w->zoomed))
            show_window_internal(hwnd_, SW_RESTORE);
        break;
    }
    default: break;
    }
    return QRasterWindow::event(e);
}

// ---- what the core asks ---------------------------------------------------

void backend_top_created(Window *w)
{
    qt_app();
    WindowBackend *b = backend_of(w);
    b->qwindow = new LayerWindow(w->hwnd);
    // Only a window the desktop frames gets the window system's decoration;
    // the others draw their own frame (offscreen too, where Qt would otherwise
    // add margins of its own around the window's rectangle).
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (nc_desktop_framed(w)) {
        // The desktop offers only the caption buttons the style asks for, so
        // a dialog or message box is not given minimise and maximise.
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (w->exstyle & WS_EX_DLGMODALFRAME)
            flags |= Qt::Dialog; // a dialog frame is a dialog to the window manager too
        if (w->style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (w->style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (w->style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (w->exstyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    b->qwindow->setFlags(flags);
    // An owned window stays above its owner and is placed by the desktop as its dialog.
    if (Window *owner = w->owner ? win_get(w->owner) : nullptr)
        if (WindowBackend *ob = backend_of(owner); ob->qwindow)
            b->qwindow->setTransientParent(ob->qwindow);
    // Until the window manager says, its frame is taken to be Windows' own.
    if (nc_desktop_framed(w)) {
        RECT in;
        nc_frame_insets(w->style, w->exstyle, &in);
        w->frame = in;
    }
}

void backend_top_destroyed(Window *w)
{
    WindowBackend *b = backend_of(w);
    if (g_requested_activation == w->hwnd)
        g_requested_activation = nullptr;
    if (b->qwindow) {
        b->qwindow->hide();
        b->qwindow->setTitle(QString());
        b->qwindow->deleteLater(); // its own event handler may be what destroyed it
        b->qwindow = nullptr;
    }
}

void backend_top_sync(Window *w)
{
    WindowBackend *b = backend_of(w);
    LayerWindow *q = b->qwindow;
    if (!q)
        return;
    q->syncing = true;
    QRect g(w->rect.left + w->frame.left, w->rect.top + w->frame.top,
            std::max(1, int(w->rect.right - w->rect.left - w->frame.left - w->frame.right)),
            std::max(1, int(w->rect.bottom - w->rect.top - w->frame.top - w->frame.bottom)));
    // Without a sizing frame the size is the program's alone: a window
    // manager offers no resizing or maximising for a fixed size.
    if (nc_desktop_framed(w) && !(w->style & WS_THICKFRAME) && q->minimumSize() != g.size()) {
        q->setMaximumSize(QSize((1 << 24) - 1, (1 << 24) - 1));
        q->setMinimumSize(g.size());
        q->setMaximumSize(g.size());
    }
    if (q->geometry() != g)
        q->setGeometry(g);
    // Window texts are ANSI (Windows-1252) bytes.
    QString title;
    for (unsigned char c : w->text) {
        char32_t cp = LayerCharToUnicode(ANSI_CHARSET, c);
        title += QString::fromUcs4(&cp, 1);
    }
    if (q->title() != title)
        q->setTitle(title);
    bool visible = (w->style & WS_VISIBLE) != 0;
    Qt::WindowStates want = w->iconic ? Qt::WindowMinimized : w->zoomed ? Qt::WindowMaximized : Qt::WindowNoState;
    if (visible && !q->isVisible())
        q->show();
    else if (!visible && q->isVisible())
        q->hide();
    if (visible && backend_has_display() && q->windowStates() != want)
        q->setWindowStates(want);
    q->syncing = false;
}

void backend_top_raise(Window *w)
{
    // Offscreen there is no stacking to change (and Qt says so on every call).
    if (LayerWindow *q = backend_of(w)->qwindow; q && q->isVisible() && backend_has_display())
        q->raise();
}

void backend_top_activate(Window *w)
{
    LayerWindow *q = backend_of(w)->qwindow;
    if (!q || !q->isVisible() || !backend_has_display())
        return;
    if (QGuiApplication::focusWindow() == q)
        return;
    g_requested_activation = w->hwnd;
    q->requestActivate();
}

void backend_top_flash(Window *w, bool on)
{
    if (LayerWindow *q = backend_of(w)->qwindow; q && on)
        q->alert(0);
}
