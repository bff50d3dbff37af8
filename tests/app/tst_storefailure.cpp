// A history store that is not a database: Orvel does not start, says why and
// where in a window the keyboard reaches, ends with a failure status once
// that window goes, and leaves the file exactly as it was.

#include "App/OrvelApp.h"
#include "App/StoreFailureScreen.h"
#include "Views/Window/StoreFailureController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

// Bytes no database starts with, and a few that look like a header's start.
QByteArray garbage()
{
    QByteArray bytes("SQLite format 2\0not really", 26);
    for (int i = 0; i < 8000; ++i)
        bytes.append(char((i * 37 + 11) % 251));
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folderEntries(const QString &path)
{
    return QDir(QFileInfo(path).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Whether `item` is `ancestor` or lies inside it.
bool within(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

// The X11 window of a client whose title is exactly `title`, or 0.
quint64 findWindow(const QString &title)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QStringLiteral("^%1$").arg(title)});
    if (!search.waitForFinished(5000))
        return 0;
    return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0).toULongLong();
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(5000) && process.exitCode() == 0;
}

} // namespace

class TestStoreFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_path = OrvelApp::storePath();
        QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(garbage());
        file.close();
        m_entries = folderEntries(m_path);
    }

    void cleanup()
    {
        // Never changed, moved or joined by journal files.
        QCOMPARE(readAll(m_path), garbage());
        QCOMPARE(folderEntries(m_path), m_entries);
        QFile::remove(m_path);
    }

    // The window's state says why and where; its texts show exactly that,
    // as plain text one can select; Tab goes round the two texts and Quit,
    // and Return on Quit ends it.
    void theWindowSaysWhyAndWhere()
    {
        QString reason;
        {
            OrvelApp app;
            QVERIFY(!app.isReady());
            reason = app.storeError();
        }
        QVERIFY2(reason.contains(QStringLiteral("not a database")), qPrintable(reason));

        StoreFailureScreen screen(m_path, reason);
        QCOMPARE(screen.controller()->reason(), reason);
        QCOMPARE(screen.controller()->path(), m_path);
        QVERIFY(screen.show());
        QQuickWindow *window = screen.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        QTRY_VERIFY(window->isActive());

        QQuickItem *root = window->contentItem();
        QQuickItem *reasonField = findItem(root, QStringLiteral("storeFailureReason"));
        QQuickItem *pathField = findItem(root, QStringLiteral("storeFailurePath"));
        QQuickItem *quit = findItem(root, QStringLiteral("storeFailureQuit"));
        QVERIFY(reasonField && pathField && quit);
        QCOMPARE(reasonField->property("text").toString(), reason);
        QCOMPARE(pathField->property("text").toString(), m_path);
        for (QQuickItem *field : {reasonField, pathField}) {
            QQuickItem *edit = findItem(field, QStringLiteral("fieldText"));
            QVERIFY(edit);
            QCOMPARE(edit->property("textFormat").toInt(), int(Qt::PlainText));
            QVERIFY(edit->property("readOnly").toBool());
            QVERIFY(edit->property("selectByMouse").toBool());
        }

        // The keyboard starts on Quit and reaches the reason and the path.
        QTRY_VERIFY(within(window->activeFocusItem(), quit));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(within(window->activeFocusItem(), reasonField));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(within(window->activeFocusItem(), pathField));
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(within(window->activeFocusItem(), quit));

        QSignalSpy finished(&screen, &StoreFailureScreen::finished);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(finished.count(), 1);
    }

    // Closing the window is quitting too.
    void closingTheWindowQuits()
    {
        StoreFailureScreen screen(m_path, QStringLiteral("reason"));
        QVERIFY(screen.show());
        QVERIFY(QTest::qWaitForWindowExposed(screen.window()));
        QSignalSpy finished(&screen, &StoreFailureScreen::finished);
        screen.window()->close();
        QTRY_COMPARE(finished.count(), 1);
    }

    // The real binary shows the window on the display and, once the user
    // presses Quit, ends with a failure status.
    void theBinaryShowsTheWindowThenFails()
    {
        QProcess orvel;
        orvel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        orvel.start(QStringLiteral(ORVEL_BINARY_DIR "/orvel"));
        QVERIFY(orvel.waitForStarted());
        auto stop = qScopeGuard([&] {
            if (orvel.state() != QProcess::NotRunning) {
                orvel.kill();
                orvel.waitForFinished();
            }
        });
        quint64 window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = findWindow(QStringLiteral("Orvel"))) != 0, 20000);
        QCOMPARE(orvel.state(), QProcess::Running);
        // No window manager on the test display: the test gives the focus.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(orvel.waitForFinished(20000));
        QCOMPARE(orvel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(orvel.exitCode(), 1);
    }

private:
    QString m_path;
    QStringList m_entries;
};

int main(int argc, char **argv)
{
    QGuiApplication::setOrganizationName(QStringLiteral("Orvel"));
    QGuiApplication::setApplicationName(QStringLiteral("Orvel"));
    QApplication app(argc, argv);
    TestStoreFailure test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_storefailure.moc"
