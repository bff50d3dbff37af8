#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The product's web pages that the Help page opens: the issue tracker (the
// same page as the tray menu's "Report an Issue") and the source repository.
class SupportLinks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QUrl issueTracker READ issueTracker CONSTANT)
    Q_PROPERTY(QUrl sourceRepository READ sourceRepository CONSTANT)

public:
    using QObject::QObject;

    static QUrl issueTracker();
    // The repository the issue tracker belongs to: the tracker's address up
    // to its "/issues" part.
    static QUrl sourceRepository();
    static QUrl repositoryOf(const QUrl &issueTracker);
};
