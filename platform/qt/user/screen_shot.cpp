#include "qtapp.h"
#include "windows.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

// What the display shows, not what the layer drew: under X this is the real
// screen with the window manager's frames, so a person can check both agree.
BOOL LayerSaveScreenPng(LPCSTR path)
{
    if (!path || !*path)
        return FALSE;
    qt_app();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return FALSE;
    QPixmap shot = screen->grabWindow(0);
    if (shot.isNull())
        return FALSE;
    return shot.save(QString::fromLocal8Bit(path), "PNG") ? TRUE : FALSE;
}
