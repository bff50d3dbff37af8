// Before a run acts, the keyboard goes back to the window the user worked in:
// the run hears once it is there, and hears as well when the window manager
// never gives it, so that a plan never types into whatever has the keyboard.

#include "App/RodazDesktopHandoff.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

constexpr quint64 kOrvel = 1;
constexpr quint64 kUser = 2;

} // namespace

class TestDesktopHandoff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readyOnceTheFocusIsThere_data();
    void readyOnceTheFocusIsThere();
};

void TestDesktopHandoff::readyOnceTheFocusIsThere_data()
{
    QTest::addColumn<quint64>("focusAtStart");
    QTest::addColumn<bool>("windowManagerObeys");
    QTest::addColumn<quint64>("userWindow");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<QList<quint64>>("activated");
    QTest::newRow("already there") << kUser << false << kUser << true << QList<quint64>{};
    QTest::newRow("given back") << kOrvel << true << kUser << true << QList<quint64>{kUser};
    QTest::newRow("never given back") << kOrvel << false << kUser << false << QList<quint64>{kUser};
    QTest::newRow("no user's window") << kOrvel << false << quint64(0) << true << QList<quint64>{};
}

void TestDesktopHandoff::readyOnceTheFocusIsThere()
{
    QFETCH(quint64, focusAtStart);
    QFETCH(bool, windowManagerObeys);
    QFETCH(quint64, userWindow);
    QFETCH(bool, arrived);
    QFETCH(QList<quint64>, activated);

    quint64 focus = focusAtStart;
    QList<quint64> asked;
    RodazDesktopHandoff handoff;
    handoff.setFocus({[&] { return focus; }, [&] { return focus == kOrvel; },
                      [&](quint64 window) {
                          asked.append(window);
                          if (windowManagerObeys)
                              focus = window;
                      }});

    std::optional<bool> answer;
    int answers = 0;
    QElapsedTimer clock;
    clock.start();
    handoff.handBack(userWindow, [&](bool focusArrived) {
        answer = focusArrived;
        ++answers;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), RodazDesktopHandoff::focusWaitMs * 4);
    QCOMPARE(*answer, arrived);
    QCOMPARE(asked, activated);
    if (!arrived)
        QVERIFY(clock.elapsed() >= RodazDesktopHandoff::focusWaitMs - 100);
    // Told once.
    QTest::qWait(RodazDesktopHandoff::focusWaitMs / 10);
    QCOMPARE(answers, 1);
}

QTEST_GUILESS_MAIN(TestDesktopHandoff)
#include "tst_desktophandoff.moc"
