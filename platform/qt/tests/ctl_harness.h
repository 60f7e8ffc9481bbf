// A parent window for control tests, driven through the layer's input path:
// Qt key and mouse events sent to the parent's Qt window become the queued
// messages a person's typing and clicking would. The parent records the
// notifications and scroll messages its controls send.
#pragma once

#include "windows.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct Heard {
    UINT msg;
    WPARAM wp;
    WORD code;   // HIWORD(lParam): the notification, or the scroll position's partner
    WORD low;    // LOWORD(lParam)
};

class CtlHarness : public ::testing::Test {
public:
    static std::vector<Heard> &heard()
    {
        static std::vector<Heard> h;
        return h;
    }
    static HBRUSH &ctl_brush()
    {
        static HBRUSH b = nullptr;
        return b;
    }
    static LRESULT parent_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
    {
        switch (m) {
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL: heard().push_back({m, wp, HIWORD(lp), LOWORD(lp)}); return 0;
        case WM_CTLCOLOR:
            heard().push_back({m, wp, HIWORD(lp), LOWORD(lp)});
            if (ctl_brush()) {
                SetTextColor((HDC)wp, RGB(128, 0, 0));
                SetBkColor((HDC)wp, RGB(255, 255, 192));
                return (LRESULT)ctl_brush();
            }
            break;
        default: break;
        }
        return DefWindowProc(h, m, wp, lp);
    }

protected:
    void SetUp() override
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = parent_proc;
            wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = "CtlParent";
            RegisterClass(&wc);
            registered = true;
        }
        heard().clear();
        ctl_brush() = nullptr;
        parent = CreateWindow("CtlParent", title(), WS_POPUP | WS_VISIBLE, 40, 40, width, height, nullptr, nullptr,
                              nullptr, nullptr);
        ASSERT_TRUE(parent);
        pump();
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && w->title() == QString::fromLatin1(title()))
                qwin = w;
        ASSERT_TRUE(qwin);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        pump();
    }
    virtual const char *title() const { return "ctl-parent"; }

    HWND child(const char *cls, const char *text, DWORD style, int x, int y, int cx, int cy, int id)
    {
        HWND h = CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent, (HMENU)(UINT_PTR)id,
                              nullptr, nullptr);
        pump();
        return h;
    }
    static void pump()
    {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // Mouse at a point of the parent's client area (the parent has no frame).
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QPointF local(x, y);
        QMouseEvent e(type, local, local, local + QPointF(40, 40), button, buttons, mods);
        QCoreApplication::sendEvent(qwin, &e);
    }
    void press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void release(int x, int y) { mouse(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }
    void move(int x, int y) { mouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
    void click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(x, y, mods);
        release(x, y);
        pump();
    }
    void double_click(int x, int y)
    {
        click(x, y);
        mouse(QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
        press(x, y);
        release(x, y);
        pump();
    }
    // A key pressed and let go, with the text it types.
    void key(int qtkey, const char *text = "", Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, qtkey, mods, QString::fromLatin1(text));
        QCoreApplication::sendEvent(qwin, &down);
        QKeyEvent up(QEvent::KeyRelease, qtkey, mods, QString::fromLatin1(text));
        QCoreApplication::sendEvent(qwin, &up);
        pump();
    }
    // A key with Shift and/or Ctrl held down around it, as a person presses them.
    void chord(int qtkey, Qt::KeyboardModifiers mods, const char *text = "")
    {
        auto send = [&](QEvent::Type t, int k, Qt::KeyboardModifiers m, const char *tx) {
            QKeyEvent e(t, k, m, QString::fromLatin1(tx));
            QCoreApplication::sendEvent(qwin, &e);
        };
        if (mods & Qt::ShiftModifier)
            send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "");
        if (mods & Qt::ControlModifier)
            send(QEvent::KeyPress, Qt::Key_Control, mods & Qt::ControlModifier, "");
        send(QEvent::KeyPress, qtkey, mods, text);
        send(QEvent::KeyRelease, qtkey, mods, text);
        if (mods & Qt::ControlModifier)
            send(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, "");
        if (mods & Qt::ShiftModifier)
            send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, "");
        pump();
    }
    void type(const char *s)
    {
        for (; *s; ++s) {
            char t[2] = {*s, 0};
            int k = (*s >= 'a' && *s <= 'z') ? Qt::Key_A + (*s - 'a')
                  : (*s >= 'A' && *s <= 'Z') ? Qt::Key_A + (*s - 'A')
                  : (*s == ' ')              ? Qt::Key_Space
                  : (*s >= '0' && *s <= '9') ? Qt::Key_0 + (*s - '0')
                                             : Qt::Key_unknown;
            key(k == Qt::Key_unknown ? int(*s) : k, t,
                (*s >= 'A' && *s <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
    // Notification codes the parent got from the control with this id.
    std::vector<WORD> codes_from(int id)
    {
        std::vector<WORD> out;
        for (const Heard &h : heard())
            if (h.msg == WM_COMMAND && LOWORD(h.wp) == id)
                out.push_back(h.code);
        return out;
    }
    static std::string text_of(HWND h)
    {
        char buf[4096];
        int n = GetWindowText(h, buf, sizeof buf);
        return std::string(buf, size_t(n > 0 ? n : 0));
    }
    void save(const char *name) { LayerSaveWindowPng(parent, test_png_path(name).c_str()); }

    int width = 400, height = 300;
    HWND parent = nullptr;
    QWindow *qwin = nullptr;
};
