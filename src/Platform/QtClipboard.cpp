#include "Platform/Clipboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <atomic>

namespace {

// Qt's clipboard lives on the main thread.
template <typename F> auto onMainThread(F work)
{
    if (QThread::currentThread() == qApp->thread())
        return work();
    decltype(work()) result{};
    QMetaObject::invokeMethod(qApp, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

// The text Orvel puts on the clipboard, counting the reads of it: Qt hands
// its bytes to another program through retrieveData().
class CountedText final : public QMimeData
{
public:
    explicit CountedText(std::atomic<quint64> *reads) : m_reads(reads) {}

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        ++*m_reads;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::atomic<quint64> *m_reads;
};

class QtClipboard final : public Clipboard
{
public:
    std::optional<Snapshot> snapshot(std::chrono::milliseconds within) override
    {
        return onMainThread([within]() -> std::optional<Snapshot> {
            QElapsedTimer clock;
            clock.start();
            if (QGuiApplication::platformName() == QLatin1String("xcb")) {
                // Another program's clipboard is read from its owner, format
                // by format; one that answers slowly (or not at all) leaves
                // an incomplete copy.
                std::optional<ClipboardSelection::Contents> contents = ClipboardSelection::read(within);
                if (!contents)
                    return std::nullopt;
                if (!contents->ownedHere)
                    return std::move(contents->snapshot);
            }
            // Orvel's own clipboard is at hand (as any is where the clipboard
            // is the platform's, not a program's).
            Snapshot snapshot;
            const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            if (clock.elapsed() > within.count())
                return std::nullopt;
            if (!data)
                return snapshot;
            QList<PasteboardEntry> item;
            for (const QString &format : data->formats()) {
                if (!ClipboardSelection::isContentFormat(format))
                    continue;
                const QByteArray bytes = data->data(format);
                if (clock.elapsed() > within.count())
                    return std::nullopt;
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
        onMainThread([this, &text] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear(QClipboard::Clipboard);
            auto *data = new CountedText(&m_textReads);
            data->setText(text);
            clipboard->setMimeData(data, QClipboard::Clipboard);
            return true;
        });
    }

    quint64 textReads() override { return m_textReads.load(); }

    bool holdsOwnText(const QString &text) override
    {
        return onMainThread([&text] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            // On X11 another program's copy takes the ownership away, even
            // when it copied the same text.
            const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
            return (!x11 || clipboard->ownsClipboard()) && clipboard->text(QClipboard::Clipboard) == text;
        });
    }

    std::optional<QString> selectedText(std::chrono::milliseconds timeout) override
    {
        return PrimarySelection::focusedText(timeout);
    }

private:
    std::atomic<quint64> m_textReads{0};
};

} // namespace

Clipboard &Clipboard::shared()
{
    static QtClipboard clipboard;
    return clipboard;
}
