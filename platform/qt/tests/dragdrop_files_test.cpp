// Files dropped from the desktop: a real drop on the Qt window reaches the
// window that accepts files (or the one inside it under the mouse) as
// WM_DROPFILES, and DragQueryFile/DragQueryPoint read the HDROP.
#include "windows.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

HWND g_dropped_on = nullptr;
std::vector<std::string> g_files;
POINT g_point{};
BOOL g_in_client = FALSE;

LRESULT drop_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_DROPFILES) {
        HDROP drop = (HDROP)wp;
        g_dropped_on = h;
        UINT n = DragQueryFile(drop, 0xFFFF, nullptr, 0);
        for (UINT i = 0; i < n; ++i) {
            std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
            DragQueryFile(drop, i, name.data(), UINT(name.size() + 1));
            g_files.push_back(name);
        }
        char cut[4];
        EXPECT_EQ(DragQueryFile(drop, 0, cut, sizeof cut), 3u); // cut to the buffer
        EXPECT_EQ(DragQueryFile(drop, n, cut, sizeof cut), 0u);
        g_in_client = DragQueryPoint(drop, &g_point);
        DragFinish(drop);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

QWindow *qt_window_titled(const char *title)
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->title() == QString::fromLatin1(title))
            return w;
    return nullptr;
}

void pump()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

// Drags the files to the point (client coordinates of the top-level window)
// and drops them; true when the window took the drop.
bool drop_files(HWND top, POINT client, const std::vector<std::string> &paths)
{
    QWindow *win = qt_window_titled("drop target");
    if (!win)
        return false;
    POINT screen = client;
    ClientToScreen(top, &screen);
    QPoint local = win->mapFromGlobal(QPoint(screen.x, screen.y));
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string &p : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    data.setUrls(urls);
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win, &enter);
    QDropEvent drop(QPointF(local), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win, &drop);
    pump();
    return enter.isAccepted() && drop.isAccepted();
}

TEST(DropFiles, TheAcceptingWindowGetsTheNames)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = drop_proc;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "DropTarget";
    RegisterClass(&wc);
    HWND top = CreateWindow("DropTarget", "drop target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200,
                            nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindow("DropTarget", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 60, top, (HMENU)5, nullptr,
                              nullptr);
    ASSERT_TRUE(top && child);
    pump();
    const std::vector<std::string> files = {"/tmp/one file.txt", "/home/user/caf\xC3\xA9.zip"};

    // Nobody accepts files yet: the drop is refused.
    EXPECT_FALSE(drop_files(top, POINT{50, 30}, files));
    EXPECT_EQ(g_dropped_on, nullptr);

    // The top-level window accepts: a drop on its child goes to it.
    DragAcceptFiles(top, TRUE);
    EXPECT_TRUE(GetWindowLong(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_TRUE(drop_files(top, POINT{50, 30}, files));
    EXPECT_EQ(g_dropped_on, top);
    EXPECT_EQ(g_files, files);
    EXPECT_TRUE(g_in_client);
    EXPECT_EQ(g_point.x, 50);
    EXPECT_EQ(g_point.y, 30);

    // The child accepts too: it is the deeper one.
    g_files.clear();
    DragAcceptFiles(child, TRUE);
    EXPECT_TRUE(drop_files(top, POINT{50, 30}, {files[0]}));
    EXPECT_EQ(g_dropped_on, child);
    EXPECT_EQ(g_point.x, 40);
    EXPECT_EQ(g_point.y, 20);

    DragAcceptFiles(top, FALSE);
    DragAcceptFiles(child, FALSE);
    g_dropped_on = nullptr;
    EXPECT_FALSE(drop_files(top, POINT{50, 30}, files));
    EXPECT_EQ(g_dropped_on, nullptr);
    DestroyWindow(top);
}

TEST(DropFiles, QueriesOfABadHandleFail)
{
    EXPECT_EQ(DragQueryFile(nullptr, 0xFFFF, nullptr, 0), 0u);
    POINT p;
    EXPECT_FALSE(DragQueryPoint(nullptr, &p));
    DragFinish(nullptr);
}

} // namespace
