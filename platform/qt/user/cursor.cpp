// The mouse cursor: the standard cursors as Qt shapes, one current cursor
// for the windows of this process, and the ShowCursor count.
#include "qtapp.h"
#include "qtuser.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

struct StandardCursor {
    WORD id;
    Qt::CursorShape shape;
};

const StandardCursor CURSORS[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32640, Qt::SizeAllCursor},
    {32641, Qt::ArrowCursor},     {32642, Qt::SizeFDiagCursor}, {32643, Qt::SizeBDiagCursor},
    {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
};

struct CursorState {
    HCURSOR current = nullptr;
    int show_count = 0;
};

CursorState &cursor_state()
{
    static CursorState s;
    return s;
}

const StandardCursor *record_of(HCURSOR c)
{
    for (const StandardCursor &s : CURSORS)
        if ((HCURSOR)&s == c)
            return &s;
    return nullptr;
}

void apply_cursor()
{
    CursorState &s = cursor_state();
    const StandardCursor *rec = record_of(s.current);
    Qt::CursorShape shape = s.show_count < 0 ? Qt::BlankCursor : rec ? rec->shape : Qt::ArrowCursor;
    for (HWND t : user().tops)
        if (Window *w = win_get(t))
            if (LayerWindow *q = backend_of(w)->qwindow)
                q->setCursor(QCursor(shape));
}

} // namespace

// Cursors of a program's own resources are not drawn here: they show as the
// arrow, so a program that loads one still gets a usable cursor.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    WORD id = IS_INTRESOURCE(name) ? LOWORD(name) : 0;
    if (!instance || id)
        for (const StandardCursor &s : CURSORS)
            if (s.id == id)
                return (HCURSOR)&s;
    return instance ? (HCURSOR)&CURSORS[0] : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    CursorState &s = cursor_state();
    HCURSOR old = s.current;
    if (cursor != old) {
        s.current = cursor;
        apply_cursor();
    }
    return old;
}

HCURSOR GetCursor(void) { return cursor_state().current; }

int ShowCursor(BOOL show)
{
    CursorState &s = cursor_state();
    int before = s.show_count;
    s.show_count += show ? 1 : -1;
    if ((before < 0) != (s.show_count < 0))
        apply_cursor();
    return s.show_count;
}

void backend_cursor_pos(POINT *pt)
{
    qt_app();
    QPoint p = QCursor::pos();
    *pt = {p.x(), p.y()};
}

void GetCursorPos(POINT *pt)
{
    if (pt)
        backend_cursor_pos(pt);
}

void SetCursorPos(int x, int y)
{
    qt_app();
    QCursor::setPos(x, y);
}

void ClipCursor(const RECT *) {}
