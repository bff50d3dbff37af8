#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The display font of the welcome's wordmark (Audiowide, under the SIL Open
// Font Licence, bundled as :/onboarding/Audiowide-Regular.woff). When it
// cannot be loaded the rounded design font stands in.
class WordmarkFont : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit WordmarkFont(QObject *parent = nullptr);

    // The family to draw the wordmark with; empty when the bundled font is
    // missing (the caller's own fallback then applies).
    static QString family();
};
