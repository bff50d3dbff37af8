#pragma once

#include "Platform/x11/XcbConnection.h"

#include <QByteArray>
#include <QDeadlineTimer>

// Asking a selection's owner for its contents, on a connection of the
// caller's own. The requests carry no timestamp of the caller's (the owner
// answers for what it holds now): a timestamp older than the owner's copy,
// as a program that has not yet heard of the copy would send, is refused.
namespace X11Selection {

// The X client a resource id was made by: the server gives every client its
// own range of ids.
inline quint32 clientOf(xcb_window_t window, quint32 resourceMask) { return window & ~resourceMask; }

struct Converted {
    enum class Result { received, refused, timedOut } result = Result::refused;
    xcb_atom_t type = XCB_ATOM_NONE;
    int format = 0; // bits per unit: 8, 16 or 32
    QByteArray bytes;
};

// A window of the connection's own to receive answers in; it watches its own
// properties, as contents sent in increments need.
xcb_window_t createRequestor(const XcbConnection &x);

// The atom of that name, made when the server has none yet.
xcb_atom_t internAtom(const XcbConnection &x, const char *name);

enum class Increments { gather, refuse };

// The owner's contents of `selection` as `target`, through `property` of the
// requestor window. Large contents come in increments (INCR), gathered or
// counted as refused.
Converted convert(const XcbConnection &x, xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target,
                  xcb_atom_t property, const QDeadlineTimer &deadline, Increments increments);

} // namespace X11Selection
