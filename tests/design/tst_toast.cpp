// The toast is cleared 2.0 s after it appears: a replaced text keeps the
// first time, and a later toast is never cut short by an earlier one's timer.
// Also the dotted background's grid and the window background painted whole.

#include "StateFixture.h"
#include "Design/DotGridTexture.h"
#include "Design/Theme.h"
#include "Design/ToastController.h"
#include "Design/WindowBackdrop.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// A timer on a clock the test moves.
struct ManualClock {
    qint64 now = 0;
};

class ManualTimer : public OneShotTimer
{
public:
    explicit ManualTimer(ManualClock *clock)
        : m_clock(clock)
    {
    }
    void start(int ms, std::function<void()> fire) override
    {
        m_due = m_clock->now + ms;
        m_fire = std::move(fire);
    }
    void stop() override { m_fire = nullptr; }
    bool isActive() const override { return bool(m_fire); }
    // Fires when the clock has reached the due time.
    void poll()
    {
        if (m_fire && m_clock->now >= m_due) {
            auto fire = std::move(m_fire);
            m_fire = nullptr;
            fire();
        }
    }

private:
    ManualClock *m_clock;
    qint64 m_due = 0;
    std::function<void()> m_fire;
};

} // namespace

class TestToast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void clearedTwoSecondsAfterItAppears();
    void replacedTextKeepsTheFirstTime();
    void laterToastGetsItsOwnTime();
    void clearedByOthersDropsTheTimer();
    void toastBeforeTheControllerExists();
    void dotGrid_data();
    void dotGrid();
    void backdropPaintsFillDotsAndGlow();

private:
    void advance(qint64 ms)
    {
        for (qint64 i = 0; i < ms; i += 10) {
            m_clock.now += 10;
            m_timer->poll();
        }
    }

    StateFixture *m_fixture = nullptr;
    AppState *m_state = nullptr;
    ManualClock m_clock;
    ManualTimer *m_timer = nullptr;
    std::unique_ptr<ToastController> m_controller;
};

void TestToast::init()
{
    m_fixture = new StateFixture;
    m_state = m_fixture->make();
    m_clock.now = 0;
    auto timer = std::make_unique<ManualTimer>(&m_clock);
    m_timer = timer.get();
    m_controller = std::make_unique<ToastController>(std::move(timer));
    m_controller->setAppState(m_state);
}

void TestToast::cleanup()
{
    m_controller.reset();
    delete m_fixture;
    m_fixture = nullptr;
}

void TestToast::clearedTwoSecondsAfterItAppears()
{
    QSignalSpy showing(m_controller.get(), &ToastController::showingChanged);
    m_state->showToast(QStringLiteral("Language set to English"), QStringLiteral("globe"));
    QVERIFY(m_controller->showing());
    advance(1990);
    QCOMPARE(m_state->toastMessage(), std::optional<QString>(QStringLiteral("Language set to English")));
    advance(10);
    QCOMPARE(m_state->toastMessage(), std::nullopt);
    QVERIFY(!m_controller->showing());
    QCOMPARE(showing.count(), 2);
    QCOMPARE(m_state->toastIcon(), QStringLiteral("globe")); // the icon keeps its last value
}

void TestToast::replacedTextKeepsTheFirstTime()
{
    QSignalSpy showing(m_controller.get(), &ToastController::showingChanged);
    m_state->showToast(QStringLiteral("First"), QStringLiteral("globe"));
    advance(1500);
    m_state->showToast(QStringLiteral("Second"), QStringLiteral("trash.fill"));
    QCOMPARE(showing.count(), 1); // the same toast, not a new appearance
    advance(490);
    QCOMPARE(m_state->toastMessage(), std::optional<QString>(QStringLiteral("Second")));
    advance(10);
    QCOMPARE(m_state->toastMessage(), std::nullopt);
}

void TestToast::laterToastGetsItsOwnTime()
{
    m_state->showToast(QStringLiteral("First"), QStringLiteral("globe"));
    advance(2000);
    QCOMPARE(m_state->toastMessage(), std::nullopt);
    advance(500);
    m_state->showToast(QStringLiteral("Second"), QStringLiteral("globe"));
    advance(1990);
    QCOMPARE(m_state->toastMessage(), std::optional<QString>(QStringLiteral("Second")));
    advance(10);
    QCOMPARE(m_state->toastMessage(), std::nullopt);
}

// A toast cleared early by someone else must not let its timer cut the next
// toast short.
void TestToast::clearedByOthersDropsTheTimer()
{
    m_state->showToast(QStringLiteral("First"), QStringLiteral("globe"));
    advance(500);
    m_state->clearToast();
    QVERIFY(!m_controller->showing());
    QVERIFY(!m_timer->isActive());
    advance(1000);
    m_state->showToast(QStringLiteral("Second"), QStringLiteral("globe"));
    advance(1000); // the first toast's 2.0 s have passed
    QCOMPARE(m_state->toastMessage(), std::optional<QString>(QStringLiteral("Second")));
    advance(1000);
    QCOMPARE(m_state->toastMessage(), std::nullopt);
}

// The window's layer may come after the post: the toast still shows and clears.
void TestToast::toastBeforeTheControllerExists()
{
    m_controller.reset();
    m_state->showToast(QStringLiteral("Early"), QStringLiteral("globe"));
    auto timer = std::make_unique<ManualTimer>(&m_clock);
    m_timer = timer.get();
    m_controller = std::make_unique<ToastController>(std::move(timer));
    m_controller->setAppState(m_state);
    QVERIFY(m_controller->showing());
    advance(2000);
    QCOMPARE(m_state->toastMessage(), std::nullopt);
}

void TestToast::dotGrid_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("default window") << QSizeF(1100, 720) << 46 << 30;
    QTest::newRow("exact multiple of 24") << QSizeF(48, 24) << 2 << 1;
    QTest::newRow("one past") << QSizeF(48.5, 24.5) << 3 << 2;
    QTest::newRow("zero width") << QSizeF(0, 720) << 0 << 0;
    QTest::newRow("zero height") << QSizeF(1100, 0) << 0 << 0;
}

void TestToast::dotGrid()
{
    QFETCH(QSizeF, size);
    QFETCH(int, columns);
    QFETCH(int, rows);
    const QList<QPointF> dots = DotGridTexture::dotPositions(size);
    QCOMPARE(dots.size(), columns * rows);
    if (!dots.isEmpty()) {
        QCOMPARE(dots.first(), QPointF(0, 0));
        QCOMPARE(dots.last(), QPointF((columns - 1) * 24, (rows - 1) * 24));
    }
}

// The window's background in one picture: oBg, a dot every 24 px faintly
// lighter, and the accent glow, strongest around 55 % / 45 % of the window
// and gone past 520 px from there.
void TestToast::backdropPaintsFillDotsAndGlow()
{
    QImage picture(1100, 720, QImage::Format_RGB32);
    picture.fill(Qt::magenta); // anything left unpainted shows
    {
        QPainter painter(&picture);
        WindowBackdrop::paintBackdrop(&painter, picture.size());
    }
    const QColor bg = Theme::oBg();
    const auto brightness = [&](int x, int y) { return qRed(picture.pixel(x, y)) + qGreen(picture.pixel(x, y)); };

    // Far from the glow: the fill, and a dot only on the grid.
    QCOMPARE(picture.pixelColor(12, 12), bg);
    QCOMPARE(picture.pixelColor(1090, 710), bg);
    const QColor dot = picture.pixelColor(24, 24);
    QVERIFY(dot.red() > bg.red() && dot.red() - bg.red() <= 4); // white at 0.035 x 0.35
    QCOMPARE(picture.pixelColor(36, 36), bg);

    // The glow (centred at 605, 324; sampled off the dot grid): accent-tinted,
    // red above blue, at its centre, fading outward, gone 593 px away.
    const QColor centre = picture.pixelColor(617, 330);
    QVERIFY(centre.red() > bg.red() + 4);
    QVERIFY(centre.red() - bg.red() > centre.blue() - bg.blue());
    const int bgBrightness = bg.red() + bg.green();
    QVERIFY(brightness(617, 330) > brightness(905, 330));
    QVERIFY(brightness(905, 330) > bgBrightness);
    QCOMPARE(picture.pixelColor(12, 330), bg);
}

QTEST_GUILESS_MAIN(TestToast)
#include "tst_toast.moc"
