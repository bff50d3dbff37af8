#pragma once

// Finding a view's items by object name, for tests that drive a QML page.

#include <QQuickItem>
#include <QString>

// The first item of the tree under `item` named `name`.
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}
