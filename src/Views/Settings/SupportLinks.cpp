/*
 * Derives the repository page from the issue tracker's address, which ORVEL_ISSUE_URL fixes at
 * build time.
 */
#include "Views/Settings/SupportLinks.h"

QUrl SupportLinks::issueTracker() { return QUrl(QStringLiteral(ORVEL_ISSUE_URL)); }

QUrl SupportLinks::sourceRepository() { return repositoryOf(issueTracker()); }

QUrl SupportLinks::repositoryOf(const QUrl &issueTracker)
{
    QUrl url = issueTracker;
    const QString path = url.path();
    const qsizetype issues = path.indexOf(QLatin1String("/issues"));
    // "/a/b/issues/new" becomes "/a/b"; without "/issues" the path stays whole.
    url.setPath(issues >= 0 ? path.left(issues) : path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}
