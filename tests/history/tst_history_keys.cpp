// A long history through the keyboard alone: from a control in the list,
// Page Down and Page Up scroll by a page, End and Home go to the last and the
// first row, and the focus goes along to a control in view (a row scrolled
// far away is let go of, and a focus left on it would be lost). A row deleted
// or a transcript added leaves the list where it was, and a deleted row's
// focus goes on to the row that takes its place; so does a discarded
// recording's.

#include "Models/ModelStore.h"
#include "Services/Dictation/KeptRecordings.h"
#include "Services/Rez/RezSTTService.h"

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
    void deletingTheFocusedRowKeepsThePlaceAndHandsTheFocusOn();
    void aNewTranscriptLeavesTheRowsInViewInPlace();
    void aDiscardedRecordingHandsTheFocusOn();

private:
    // The list row that holds the focused control; -1 when the focus is not
    // on a control of a row.
    int focusedRow() const;
    // Whether the focused control lies wholly inside the list's visible area.
    bool focusInView() const;
    // Whether the row at `index` exists and lies wholly in view.
    bool rowInView(int index) const;
    void press(Qt::Key key);
    // The text of the list's row at `index`.
    QString rowText(int index) const;
    // Where the row at `index` is drawn in the list; a null rect when it is
    // not built.
    QRectF rowPlace(int index) const;
    QString focusedName() const;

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

QString TestHistoryKeys::rowText(int index) const
{
    auto *model = m_list->property("model").value<QAbstractItemModel *>();
    return model->index(index, 0).data(model->roleNames().key("text")).toString();
}

QRectF TestHistoryKeys::rowPlace(int index) const
{
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(m_list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row ? row->mapRectToItem(m_list, QRectF(0, 0, row->width(), row->height())) : QRectF();
}

QString TestHistoryKeys::focusedName() const
{
    QQuickItem *focused = m_view->activeFocusItem();
    return focused ? focused->objectName() : QString();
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

void TestHistoryKeys::deletingTheFocusedRowKeepsThePlaceAndHandsTheFocusOn()
{
    // Some pages down a long list, the keyboard on a row's delete button.
    press(Qt::Key_Home);
    for (int i = 0; i < 8; ++i)
        press(Qt::Key_PageDown);
    const int row = focusedRow();
    QVERIFY(row > 20);
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("deleteButton"));
    QCOMPARE(focusedRow(), row);
    const int count = m_list->property("count").toInt();
    const QString next = rowText(row + 1);
    const QRectF place = rowPlace(row);
    const QRectF above = rowPlace(row - 1);
    QVERIFY(!above.isNull());

    press(Qt::Key_Space);
    QTRY_COMPARE(m_list->property("count").toInt(), count - 1);
    // The rows above stay where they were drawn, the next row moves up into
    // the deleted one's place and takes the focus.
    QTRY_COMPARE(focusedRow(), row);
    QCOMPARE(rowText(row), next);
    QCOMPARE(rowPlace(row - 1), above);
    QCOMPARE(rowPlace(row).top(), place.top());
    QVERIFY(focusInView());

    // The last row deleted: the focus goes to the one before it.
    press(Qt::Key_End);
    const int last = m_list->property("count").toInt() - 1;
    QCOMPARE(focusedRow(), last);
    const QString before = rowText(last - 1);
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("deleteButton"));
    press(Qt::Key_Space);
    QTRY_COMPARE(m_list->property("count").toInt(), last);
    QTRY_COMPARE(focusedRow(), last - 1);
    QCOMPARE(rowText(last - 1), before);
    QVERIFY(focusInView());
}

void TestHistoryKeys::aNewTranscriptLeavesTheRowsInViewInPlace()
{
    // Scrolled some pages down, the keyboard on a row: a transcript made
    // meanwhile goes on top of the list, out of view, and moves nothing in it
    // (also after the list was built anew, as when the Rodaz runs are shown
    // or hidden).
    QObject *controller = m_view->rootObject()->property("controller").value<QObject *>();
    QVERIFY(QMetaObject::invokeMethod(controller, "toggleRodazLogs"));
    QVERIFY(QMetaObject::invokeMethod(controller, "toggleRodazLogs"));
    press(Qt::Key_Home);
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_PageDown);
    const int row = focusedRow();
    QVERIFY(row > 10);
    const QString text = rowText(row);
    const QRectF place = rowPlace(row);
    QQuickItem *focused = m_view->activeFocusItem();
    const int count = m_list->property("count").toInt();

    Transcript transcript = Transcript::make(QStringLiteral("Made while the list was open"),
                                             TranscriptionLanguage::english, STTProvider::rez, 1.0);
    transcript.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
    QVERIFY(m_store.insert(transcript));
    QTRY_COMPARE(m_list->property("count").toInt(), count + 1);
    QCOMPARE(rowText(row + 1), text);
    QTRY_COMPARE(rowPlace(row + 1), place);
    QCOMPARE(m_view->activeFocusItem(), focused);
    QCOMPARE(focusedRow(), row + 1);

    // Home shows it, first.
    press(Qt::Key_Home);
    QCOMPARE(rowText(0), transcript.text);
    QCOMPARE(focusedRow(), 0);
    QVERIFY(focusInView());
}

void TestHistoryKeys::aDiscardedRecordingHandsTheFocusOn()
{
    // Two recordings kept above the list, the keyboard on the lower one's
    // Discard: it goes, and the focus to the one above; that one discarded
    // too, the focus goes to the list's first row.
    KeptRecordings kept(nullptr, m_dir.filePath(QStringLiteral("kept")));
    const QByteArray wav = RezSTTService::wav(QByteArray(32000, '\x10'));
    QVERIFY(kept.keep(wav, QStringLiteral("No connection"), false, TranscriptionLanguage::english, 1));
    QVERIFY(kept.keep(wav, QStringLiteral("No connection"), false, TranscriptionLanguage::english, 2));
    m_view->rootObject()->setProperty("keptRecordings", QVariant::fromValue(&kept));
    const auto keptRows = [this] {
        auto *rows = m_list->property("keptRows").value<QQuickItem *>();
        return rows ? rows->property("count").toInt() : -1;
    };
    QTRY_COMPARE(keptRows(), 2);

    press(Qt::Key_Home);
    QCOMPARE(focusedRow(), 0);
    for (int i = 0; i < 6 && focusedName() != QStringLiteral("discardKept"); ++i)
        press(Qt::Key_Backtab);
    QCOMPARE(focusedName(), QStringLiteral("discardKept"));
    const auto focusedKept = [this] {
        QQuickItem *item = m_view->activeFocusItem();
        while (item && !item->property("recordingId").isValid())
            item = item->parentItem();
        return item ? item->property("recordingId").toString() : QString();
    };
    const QString upper = kept.list().value(0).id, lower = kept.list().value(1).id;
    QCOMPARE(focusedKept(), lower); // Backtab reaches it first

    press(Qt::Key_Space);
    QTRY_COMPARE(kept.list().size(), 1);
    QTRY_COMPARE(focusedKept(), upper);
    QCOMPARE(focusedName(), QStringLiteral("transcribeAgain"));

    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("discardKept"));
    press(Qt::Key_Space);
    QTRY_VERIFY(kept.list().isEmpty());
    QTRY_COMPARE(focusedRow(), 0);
    QVERIFY(focusInView());
    m_view->rootObject()->setProperty("keptRecordings", QVariant());
}

QTEST_MAIN(TestHistoryKeys)
#include "tst_history_keys.moc"
