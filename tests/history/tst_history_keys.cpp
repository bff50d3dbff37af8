// A long history through the keyboard alone: from a control in the list,
// Page Down and Page Up scroll by a page, End and Home go to the last and the
// first row, and the focus goes along to a control in view (a row scrolled
// far away is let go of, and a focus left on it would be lost).

#include "Models/ModelStore.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

class TestHistoryKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pageKeysScrollAndTakeTheFocusAlong();

private:
    // The list row that holds the focused control; -1 when the focus is not
    // on a control of a row.
    int focusedRow() const;
    // Whether the focused control lies wholly inside the list's visible area.
    bool focusInView() const;
    // Whether the row at `index` exists and lies wholly in view.
    bool rowInView(int index) const;
    void press(Qt::Key key);

    QTemporaryDir m_dir;
    ModelStore m_store;
    std::unique_ptr<QQuickView> m_view;
    QQuickItem *m_list = nullptr;
};

void TestHistoryKeys::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_store.open(m_dir.filePath(QStringLiteral("store.sqlite")), &error), qPrintable(error));
    // Four transcripts a day over 150 days: 600 rows under 150 day labels,
    // some of them two lines high.
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
    for (int i = 0; i < 600; ++i) {
        Transcript transcript = Transcript::make(
            i % 3 == 0 ? QStringLiteral("Transcript %1, long enough to take two lines of the row: the words go on and "
                                        "on about the meeting, the numbers and who brings the adapters.")
                             .arg(i)
                       : QStringLiteral("Transcript %1").arg(i),
            TranscriptionLanguage::english, STTProvider::rez, 2.0);
        transcript.createdAt = start.addSecs(qint64(i / 4) * 86400 + (i % 4) * 3600);
        QVERIFY(m_store.insert(transcript));
    }

    m_view = std::make_unique<QQuickView>();
    m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
    m_view->setResizeMode(QQuickView::SizeViewToRootObject);
    QQmlComponent component(m_view->engine());
    component.setData("import QtQuick\nimport Orvel\nHistoryPage { width: 1100; height: 660 }",
                      QUrl(QStringLiteral("qrc:/history-keys-test.qml")));
    QObject *page = component.createWithInitialProperties(
        {{QStringLiteral("modelContainer"), QVariant::fromValue(static_cast<QObject *>(&m_store))}});
    QVERIFY2(page, qPrintable(component.errorString()));
    m_view->setContent(component.url(), &component, page);
    m_view->show();
    m_view->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    m_list = m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("historyList"));
    QVERIFY(m_list);
    QTRY_COMPARE(m_list->property("count").toInt(), 600);
}

int TestHistoryKeys::focusedRow() const
{
    QQuickItem *focused = m_view->activeFocusItem();
    if (!focused || !m_list->isAncestorOf(focused))
        return -1;
    auto *content = m_list->property("contentItem").value<QQuickItem *>();
    const QPointF middle = focused->mapToItem(content, QPointF(focused->width() / 2, focused->height() / 2));
    int index = -1;
    QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, middle.x()),
                              Q_ARG(qreal, middle.y()));
    return index;
}

bool TestHistoryKeys::focusInView() const
{
    QQuickItem *focused = m_view->activeFocusItem();
    if (!focused || !m_list->isAncestorOf(focused))
        return false;
    const QRectF shown = focused->mapRectToItem(m_list, QRectF(0, 0, focused->width(), focused->height()));
    return shown.top() >= 0 && shown.bottom() <= m_list->height();
}

bool TestHistoryKeys::rowInView(int index) const
{
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    if (!row)
        return false;
    const QRectF shown = row->mapRectToItem(m_list, QRectF(0, 0, row->width(), row->height()));
    return shown.top() >= -0.5 && shown.bottom() <= m_list->height() + 0.5;
}

void TestHistoryKeys::press(Qt::Key key)
{
    QTest::keyClick(m_view.get(), key);
}

void TestHistoryKeys::pageKeysScrollAndTakeTheFocusAlong()
{
    // Tab into the list, as a user of the keyboard does: its first row.
    for (int i = 0; i < 10 && focusedRow() < 0; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focusedRow(), 0);

    const qreal page = m_list->height();
    const auto contentY = [this] { return m_list->property("contentY").toReal(); };
    const auto atEnd = [this] { return rowInView(599); };
    const auto atTop = [this] { return rowInView(0); };

    // Page Down: a page further each time, the focus on a row in view and
    // further down, until the end; no row is skipped (the last row of one
    // page is at most the first of the next).
    int presses = 0;
    int lastRow = 0;
    while (!atEnd()) {
        QVERIFY2(++presses < 120, "Page Down never reached the end");
        const qreal before = contentY();
        press(Qt::Key_PageDown);
        QVERIFY2(focusInView(), qPrintable(QStringLiteral("press %1").arg(presses)));
        const int row = focusedRow();
        QVERIFY2(row > lastRow, qPrintable(QStringLiteral("press %1: row %2 after %3").arg(presses).arg(row).arg(lastRow)));
        QVERIFY2(contentY() > before, qPrintable(QStringLiteral("press %1: at %2, was %3").arg(presses).arg(contentY()).arg(before)));
        QVERIFY2(contentY() - before <= page, qPrintable(QStringLiteral("press %1 skipped rows").arg(presses)));
        if (!atEnd())
            QVERIFY2(contentY() - before >= page / 2, qPrintable(QStringLiteral("press %1 moved little").arg(presses)));
        lastRow = row;
    }
    QVERIFY(presses > 20); // 600 rows are many pages

    // Page Up from the end: back up a page, the focus in view.
    const qreal bottom = contentY();
    press(Qt::Key_PageUp);
    QVERIFY(contentY() < bottom - page / 2);
    QVERIFY(focusInView());
    QVERIFY(focusedRow() < lastRow);

    // Home: the first row; End: the last one.
    press(Qt::Key_Home);
    QVERIFY(atTop());
    QCOMPARE(focusedRow(), 0);
    QVERIFY(focusInView());
    press(Qt::Key_End);
    QVERIFY(atEnd());
    QCOMPARE(focusedRow(), 599);
    QVERIFY(focusInView());

    // Page Up all the way back reaches the top.
    presses = 0;
    while (!atTop()) {
        QVERIFY2(++presses < 120, "Page Up never reached the top");
        press(Qt::Key_PageUp);
        QVERIFY(focusInView());
    }
    QCOMPARE(focusedRow(), 0);
}

QTEST_MAIN(TestHistoryKeys)
#include "tst_history_keys.moc"
