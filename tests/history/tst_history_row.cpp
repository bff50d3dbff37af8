// Text from a model, a script, its output or the user shows as it is in the
// history rows, and no view reaches the network: markup in such text is
// neither rendered nor followed to the address it names.

#include "Design/OfflineNetwork.h"
#include "LogCapture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

// The QML module is linked in statically, so its plugin has to be imported by name here, or
// "import Orvel" in the QML snippets below would not resolve.
Q_IMPORT_QML_PLUGIN(OrvelPlugin)

class TestHistoryRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void tagLikeTextShowsAsText();
    void markupNamingARemoteImageFetchesNothing();

private:
    // A view with the app's network guard showing `qml` with `properties`.
    std::unique_ptr<QQuickView> show(const QByteArray &qml, const QVariantMap &properties);
    QString imageTag() const;

    std::unique_ptr<QTcpServer> m_server;
    // Connections accepted since init(). It rises as soon as a socket connects, before any request
    // is read, so a fetch given up halfway would still show.
    int m_connections = 0;
};

void TestHistoryRow::init()
{
    // Replacing the server drops the one of the test before, along with its connection to the
    // counting lambda. No port is given to listen(), so the system picks a free one, and the tests
    // ask serverPort() for it.
    m_server = std::make_unique<QTcpServer>();
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
    m_connections = 0;
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        // Several connections may be waiting when the signal arrives, so the queue is drained. The
        // sockets are deleted later because this runs inside the server's own signal.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connections;
            socket->deleteLater();
        }
    });
}

QString TestHistoryRow::imageTag() const
{
    return QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\">").arg(m_server->serverPort());
}

std::unique_ptr<QQuickView> TestHistoryRow::show(const QByteArray &qml, const QVariantMap &properties)
{
    auto view = std::make_unique<QQuickView>();
    // Installed before any QML is loaded, so everything the snippet creates already runs under the
    // guard.
    OfflineNetwork::install(view->engine());
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->setResizeMode(QQuickView::SizeViewToRootObject);
    QQmlComponent component(view->engine());
    component.setData("import QtQuick\nimport Orvel\n" + qml, QUrl(QStringLiteral("qrc:/history-row-test.qml")));
    if (component.isError())
        qWarning().noquote() << component.errorString();
    // The properties are set while the object is being created, before its bindings first run. A
    // snippet that does not compile gives a null root, which the callers catch with QVERIFY on
    // rootObject().
    view->setContent(component.url(), &component, component.createWithInitialProperties(properties));
    view->show();
    return view;
}

void TestHistoryRow::tagLikeTextShowsAsText()
{
    const QString tag = imageTag();
    // The tag goes into three separate fields: the command, the script and the text of a detail.
    // The row starts expanded so that all three are on show without a click.
    const QVariantMap row{
        {QStringLiteral("logId"), QStringLiteral("1")},
        {QStringLiteral("userIntent"), QStringLiteral("<b>show</b> ") + tag},
        {QStringLiteral("time"), QStringLiteral("10:00")},
        {QStringLiteral("scriptType"), QStringLiteral("SHELL")},
        {QStringLiteral("script"), QStringLiteral("echo '%1'").arg(tag)},
        {QStringLiteral("statusLabel"), QStringLiteral("Failed")},
        {QStringLiteral("statusIcon"), QStringLiteral("xmark.circle.fill")},
        {QStringLiteral("statusColor"), QStringLiteral("oRed")},
        {QStringLiteral("details"),
         QVariantList{QVariantMap{{QStringLiteral("icon"), QStringLiteral("exclamationmark.triangle.fill")},
                                  {QStringLiteral("color"), QStringLiteral("oRed")},
                                  {QStringLiteral("text"), QStringLiteral("Shell error (exit 1): ") + tag}}}},
        {QStringLiteral("showsExpander"), true},
        {QStringLiteral("canReport"), false},
        {QStringLiteral("expanded"), true},
    };
    const auto view = show("RodazLogRow { width: 640 }", row);
    QVERIFY(view->rootObject());
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));

    // Every text showing the tag shows it as written.
    QList<QQuickItem *> items{view->rootObject()};
    // The list grows while it is walked, which visits the whole tree level by level. It goes by
    // index because appending may move the storage and would invalidate iterators.
    for (qsizetype i = 0; i < items.size(); ++i)
        items += items[i]->childItems();
    int shown = 0;
    for (QQuickItem *item : items) {
        const QString text = item->property("text").toString();
        if (!text.contains(tag))
            continue;
        ++shown;
        // Text defaults to AutoText, which would take a string with such a tag for markup, so
        // plain text has to be asked for.
        QVERIFY2(item->property("textFormat").toInt() == Qt::PlainText, qPrintable(text));
    }
    // Without this lower bound the loop would also pass when no item held the tag at all.
    QVERIFY(shown >= 3); // the command, the error and the script
    QCOMPARE(m_connections, 0);
}

void TestHistoryRow::markupNamingARemoteImageFetchesNothing()
{
    // Even text rendered as markup, or an image given a remote address,
    // makes no request: the engine refuses it.
    LogCapture log("orvel.design");
    // The two addresses differ in their file name, x.png through the rich text and y.png through
    // the Image, so the log shows for each way separately that it was refused.
    const auto view = show("Column { width: 300\n"
                           "  property string tag\n"
                           "  Text { textFormat: Text.RichText; text: parent.tag }\n"
                           "  Image { objectName: 'image'; source: 'http://127.0.0.1:"
                               + QByteArray::number(m_server->serverPort()) + "/y.png' } }",
                           {{QStringLiteral("tag"), imageTag()}});
    QVERIFY(view->rootObject());
    auto *image = view->rootObject()->findChild<QQuickItem *>(QStringLiteral("image"));
    QVERIFY(image);
    // Loading goes on after show() returns. The connection count is read only once both refusals
    // are in the log, since a count of 0 taken earlier would prove nothing.
    QTRY_COMPARE(image->property("status").toInt(), 3); // Image.Error
    QTRY_VERIFY(!log.matching(QStringLiteral("/x.png")).isEmpty());
    QTRY_VERIFY(!log.matching(QStringLiteral("/y.png")).isEmpty());
    QCOMPARE(m_connections, 0);
}

QTEST_MAIN(TestHistoryRow)
#include "tst_history_row.moc"
