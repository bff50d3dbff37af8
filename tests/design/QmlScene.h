#pragma once

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

// One QML snippet (importing QtQuick and Orvel) shown in its own window, for
// tests of the shared controls' behaviour.
class QmlScene
{
public:
    explicit QmlScene(const QByteArray &body, QObject *context = nullptr)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        const QByteArray qml = "import QtQuick\nimport Orvel\n" + body;
        m_view->setResizeMode(QQuickView::SizeViewToRootObject);
        const QUrl url = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("orvel-scene.qml")));
        QQmlComponent component(m_view->engine());
        component.setData(qml, url);
        if (component.isError())
            qWarning().noquote() << component.errorString();
        // The root's "fixture" property is the context, set before its bindings run.
        QVariantMap initial;
        if (context)
            initial.insert(QStringLiteral("fixture"), QVariant::fromValue(context));
        m_view->setContent(url, &component, component.createWithInitialProperties(initial));
        m_view->show();
        m_ok = QTest::qWaitForWindowExposed(m_view.get()) && m_view->rootObject();
    }

    bool ok() const { return m_ok; }
    QQuickView *view() const { return m_view.get(); }
    QQuickItem *root() const { return m_view->rootObject(); }

    template <typename T = QQuickItem> T *find(const char *name) const
    {
        return root()->findChild<T *>(QString::fromLatin1(name));
    }

    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void hover(QQuickItem *item)
    {
        // From outside, so the pointer really moves onto the item.
        QTest::mouseMove(m_view.get(), QPoint(m_view->width() - 1, m_view->height() - 1));
        QTest::mouseMove(m_view.get(), centreOf(item));
    }
    // The item a QML function of `on` returns for an index.
    static QQuickItem *itemAt(QQuickItem *on, const char *function, int index)
    {
        QVariant result;
        QMetaObject::invokeMethod(on, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, index));
        return result.value<QQuickItem *>();
    }
    void click(QQuickItem *item) { QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item)); }

private:
    std::unique_ptr<QQuickView> m_view;
    bool m_ok = false;
};
