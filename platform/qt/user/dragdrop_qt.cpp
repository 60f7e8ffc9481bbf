// Files dragged from the desktop onto a top-level window: accepted where a
// window takes them, delivered as WM_DROPFILES.
#include "dragdrop_internal.h"
#include "qtuser.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace {

std::vector<std::string> local_files(const QMimeData *data)
{
    std::vector<std::string> out;
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl &u : data->urls())
        if (u.isLocalFile()) {
            QByteArray name = QFile::encodeName(u.toLocalFile());
            out.emplace_back(name.constData(), size_t(name.size()));
        }
    return out;
}

POINT screen_point(QWindow *win, const QPointF &local)
{
    QPoint g = win->mapToGlobal(local.toPoint());
    return POINT{g.x(), g.y()};
}

} // namespace

bool dragdrop_qt_event(QWindow *win, HWND top, QEvent *e)
{
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *d = static_cast<QDropEvent *>(e);
        bool takes = !local_files(d->mimeData()).empty() &&
                     dragdrop_target(top, screen_point(win, d->position())) != nullptr;
        if (takes)
            d->acceptProposedAction();
        else
            d->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *d = static_cast<QDropEvent *>(e);
        POINT at = screen_point(win, d->position());
        HWND target = dragdrop_target(top, at);
        std::vector<std::string> files = local_files(d->mimeData());
        if (target && !files.empty() && dragdrop_deliver(target, at, files))
            d->acceptProposedAction();
        else
            d->ignore();
        return true;
    }
    case QEvent::DragLeave: return true;
    default: return false;
    }
}
