// The CLIPBOARD selection of another program, read on a connection of the
// calling thread's own.
//
// Qt reads another program's clipboard with the time of the last event Qt has
// seen, and an owner refuses a request older than its copy: right after a
// copy Qt has not yet heard of, Qt reads nothing of what the owner holds.
// These requests carry no time of ours, so the owner hands over what it holds.
#include "Platform/Clipboard.h"
#include "Platform/x11/X11Selection.h"

#include <QDeadlineTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>

namespace {

using Result = X11Selection::Converted::Result;

// Targets that are the selection protocol's own requests, or that ask for
// text Qt offers again from "text/plain" (so does it with its private name
// for an image, whose MIME types the owner lists as well).
bool isProtocolTarget(const QByteArray &name)
{
    static const QList<QByteArray> protocol = {
        "TARGETS", "MULTIPLE",      "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY",
        "TEXT",    "COMPOUND_TEXT", "application/x-qt-image",
    };
    return protocol.contains(name);
}

QList<QByteArray> atomNames(const XcbConnection &x, const QList<xcb_atom_t> &atoms)
{
    xcb_connection_t *c = x.get();
    QList<xcb_get_atom_name_cookie_t> cookies;
    for (xcb_atom_t atom : atoms)
        cookies.append(xcb_get_atom_name(c, atom));
    QList<QByteArray> names;
    for (const auto &cookie : cookies) {
        const XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
        names.append(reply ? QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()))
                           : QByteArray());
    }
    return names;
}

// Whether the window belongs to this program's own display connection (Qt's).
bool ownedHere(xcb_window_t owner, quint32 mask)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    return X11Selection::clientOf(owner, mask) ==
           X11Selection::clientOf(xcb_get_setup(x11->connection())->resource_id_base, mask);
}

} // namespace

namespace ClipboardSelection {

bool isContentFormat(const QString &format) { return !isProtocolTarget(format.toLatin1()); }

std::optional<Contents> read(std::chrono::milliseconds within)
{
    const QDeadlineTimer deadline(within);
    XcbConnection x;
    if (!x.isValid())
        return std::nullopt;
    xcb_connection_t *c = x.get();
    const xcb_atom_t clipboard = X11Selection::internAtom(x, "CLIPBOARD");
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    if (!owner)
        return std::nullopt;
    if (owner->owner == XCB_WINDOW_NONE)
        return Contents{};
    if (ownedHere(owner->owner, xcb_get_setup(c)->resource_id_mask))
        return Contents{true, {}};

    const xcb_window_t requestor = X11Selection::createRequestor(x);
    const xcb_atom_t property = X11Selection::internAtom(x, "ORVEL_CLIPBOARD");
    const auto convert = [&](xcb_atom_t target) {
        return X11Selection::convert(x, requestor, clipboard, target, property, deadline,
                                     X11Selection::Increments::gather);
    };
    std::optional<Contents> contents;
    const X11Selection::Converted targets = convert(X11Selection::internAtom(x, "TARGETS"));
    if (targets.result == Result::received && targets.format == 32) {
        QList<xcb_atom_t> atoms(targets.bytes.size() / qsizetype(sizeof(xcb_atom_t)));
        std::memcpy(atoms.data(), targets.bytes.constData(), size_t(atoms.size()) * sizeof(xcb_atom_t));
        const QList<QByteArray> names = atomNames(x, atoms);
        // Text goes by its MIME type, from UTF-8 when the owner has it.
        const bool hasUtf8 = names.contains("UTF8_STRING");
        QList<PasteboardEntry> item;
        int asked = 0;
        int refused = 0;
        bool complete = true;
        for (qsizetype i = 0; i < atoms.size() && complete; ++i) {
            const QByteArray &name = names.at(i);
            QString type = QString::fromLatin1(name);
            if (name == "UTF8_STRING" || (name == "STRING" && !hasUtf8))
                type = QStringLiteral("text/plain");
            else if (name.isEmpty() || name == "STRING" || isProtocolTarget(name) ||
                     (name == "text/plain" && (hasUtf8 || names.contains("STRING"))))
                continue;
            if (std::any_of(item.cbegin(), item.cend(), [&](const PasteboardEntry &e) { return e.type == type; }))
                continue;
            ++asked;
            const X11Selection::Converted converted = convert(atoms.at(i));
            if (converted.result == Result::timedOut) {
                complete = false;
            } else if (converted.result == Result::refused) {
                ++refused;
            } else if (converted.format == 8 && !converted.bytes.isEmpty()) {
                item.append({type, name == "STRING" ? QString::fromLatin1(converted.bytes).toUtf8() : converted.bytes});
            }
        }
        if (complete && (asked == 0 || refused < asked)) {
            contents = Contents{};
            if (!item.isEmpty())
                contents->snapshot.append(item);
        }
    }
    xcb_destroy_window(c, requestor);
    xcb_flush(c);
    return contents;
}

} // namespace ClipboardSelection
