// The system clipboard's text through Qt.
#include "clipboard_backend.h"
#include "qtapp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

bool clip_system_set_text(const std::string &utf8)
{
    qt_app();
    QClipboard *c = QGuiApplication::clipboard();
    if (!c)
        return false;
    c->setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    return true;
}

bool clip_system_get_text(std::string *utf8)
{
    qt_app();
    QClipboard *c = QGuiApplication::clipboard();
    const QMimeData *data = c ? c->mimeData() : nullptr;
    if (!data || !data->hasText())
        return false;
    QByteArray bytes = data->text().toUtf8();
    utf8->assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

bool clip_system_has_text()
{
    qt_app();
    QClipboard *c = QGuiApplication::clipboard();
    const QMimeData *data = c ? c->mimeData() : nullptr;
    return data && data->hasText();
}
