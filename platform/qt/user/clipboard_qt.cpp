// The system clipboard's text through Qt.
#include "clipboard_backend.h"
#include "qtapp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Text promised by a clipboard owner: rendered when a reader asks for it.
class LazyText : public QMimeData {
public:
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &mime) const override { return mime == QLatin1String("text/plain"); }

protected:
    QVariant retrieveData(const QString &mime, QMetaType type) const override
    {
        (void)type;
        std::string utf8;
        if (mime != QLatin1String("text/plain") || !clip_render_text(&utf8))
            return QVariant();
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
};

} // namespace

void clip_system_set_lazy_text()
{
    qt_app();
    if (QClipboard *c = QGuiApplication::clipboard())
        c->setMimeData(new LazyText);
}

bool clip_system_holds_lazy_text()
{
    qt_app();
    QClipboard *c = QGuiApplication::clipboard();
    return c && dynamic_cast<const LazyText *>(c->mimeData()) != nullptr;
}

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
