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

// Changes this process makes itself, told apart from another program's copy.
struct Watch {
    bool connected = false;
    bool ours = false;
};

Watch &watch()
{
    static Watch w;
    return w;
}

QClipboard *board()
{
    qt_app();
    QClipboard *c = QGuiApplication::clipboard();
    if (c && !watch().connected) {
        watch().connected = true;
        QObject::connect(c, &QClipboard::changed, [](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard && !watch().ours)
                clip_system_taken();
        });
    }
    return c;
}

// Sets what this process puts on the system clipboard.
void set_ours(QClipboard *c, QMimeData *data)
{
    watch().ours = true;
    c->setMimeData(data);
    watch().ours = false;
}

} // namespace

void clip_system_set_lazy_text()
{
    if (QClipboard *c = board())
        set_ours(c, new LazyText);
}

bool clip_system_holds_lazy_text()
{
    QClipboard *c = board();
    return c && dynamic_cast<const LazyText *>(c->mimeData()) != nullptr;
}

bool clip_system_set_text(const std::string &utf8)
{
    QClipboard *c = board();
    if (!c)
        return false;
    auto *data = new QMimeData;
    data->setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    set_ours(c, data);
    return true;
}

bool clip_system_get_text(std::string *utf8)
{
    QClipboard *c = board();
    const QMimeData *data = c ? c->mimeData() : nullptr;
    if (!data || !data->hasText())
        return false;
    QByteArray bytes = data->text().toUtf8();
    utf8->assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

bool clip_system_has_text()
{
    QClipboard *c = board();
    const QMimeData *data = c ? c->mimeData() : nullptr;
    return data && data->hasText();
}
