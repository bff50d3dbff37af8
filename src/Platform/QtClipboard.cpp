#include "Platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace {

// Names Qt lists among the formats that are the X11 selection protocol's own
// requests, or Qt's private name for an image that the image's MIME types
// already carry: not contents to save.
bool isContentFormat(const QString &format)
{
    static const QStringList protocol = {
        QStringLiteral("TARGETS"),          QStringLiteral("MULTIPLE"),        QStringLiteral("TIMESTAMP"),
        QStringLiteral("SAVE_TARGETS"),     QStringLiteral("DELETE"),          QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),  QStringLiteral("application/x-qt-image"),
    };
    return !protocol.contains(format);
}

// Qt's clipboard lives on the main thread.
template <typename F> auto onMainThread(F work)
{
    if (QThread::currentThread() == qApp->thread())
        return work();
    decltype(work()) result{};
    QMetaObject::invokeMethod(qApp, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

class QtClipboard final : public Clipboard
{
public:
    Snapshot snapshot() override
    {
        return onMainThread([] {
            Snapshot snapshot;
            const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            if (!data)
                return snapshot;
            QList<PasteboardEntry> item;
            for (const QString &format : data->formats()) {
                if (!isContentFormat(format))
                    continue;
                const QByteArray bytes = data->data(format);
                if (!bytes.isEmpty())
                    item.append({format, bytes});
            }
            if (!item.isEmpty())
                snapshot.append(item);
            return snapshot;
        });
    }

    void restore(const Snapshot &snapshot) override
    {
        onMainThread([&snapshot] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear(QClipboard::Clipboard);
            // The X11 clipboard holds one item: the representations of all
            // saved items go back into it, the first item's winning.
            auto *data = new QMimeData;
            for (const auto &item : snapshot) {
                for (const PasteboardEntry &entry : item) {
                    if (!data->hasFormat(entry.type))
                        data->setData(entry.type, entry.data);
                }
            }
            if (data->formats().isEmpty()) {
                delete data;
                return true;
            }
            clipboard->setMimeData(data, QClipboard::Clipboard);
            return true;
        });
    }

    void setText(const QString &text) override
    {
        onMainThread([&text] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear(QClipboard::Clipboard);
            clipboard->setText(text, QClipboard::Clipboard);
            return true;
        });
    }

    std::optional<QString> selectedText() override
    {
        return onMainThread([]() -> std::optional<QString> {
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (!clipboard->supportsSelection())
                return std::nullopt;
            const QString text = clipboard->text(QClipboard::Selection);
            if (text.isEmpty())
                return std::nullopt;
            return text;
        });
    }
};

} // namespace

Clipboard &Clipboard::shared()
{
    static QtClipboard clipboard;
    return clipboard;
}
