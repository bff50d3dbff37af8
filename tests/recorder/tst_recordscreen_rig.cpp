// A recording made in the main window of the real build/orvel on the rig:
// the user clicks the record screen's button, speaks into the virtual
// microphone, sees the text while speaking and presses Return; the text
// stays on the screen and is saved once. The fake cloud answers each
// segment with a text of its own.
#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"
#include "RezFixtures.h"
#include "X11Probe.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace RezFixtures;

namespace {

constexpr int kTimeout = 60000;
const QString kGroqKey = QStringLiteral("gsk-record-screen-rig-key");
const QString kTitle = QStringLiteral("Orvel");
// The window's top bar; the screen lies below it.
constexpr int kTopBar = 54;

QString segmentText(int n)
{
    static const QStringList texts{QStringLiteral("The window heard the first part."),
                                   QStringLiteral("Then the second one,"), QStringLiteral("and a third.")};
    return n < texts.size() ? texts.at(n) : QStringLiteral("Part %1.").arg(n + 1);
}

bool isAccent(const QColor &c)
{
    return c.red() > 150 && c.green() > 110 && c.blue() < 90;
}

bool isBrightGrey(const QColor &c)
{
    return qGray(c.rgb()) > 110 && qAbs(c.red() - c.blue()) < 30;
}

} // namespace

class TestRecordScreenRig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void recordingFromTheWindowIsShownAndSaved();

private:
    QImage grab() const;
    // Keeps a picture of the window for a person to look at.
    void keep(const QString &name) const;
    // The record button's centre in an idle screen, found by its microphone
    // glyph on the window's vertical centre line.
    std::optional<QPoint> micButton(const QImage &shot) const;
    // Text stands at the top of the screen, where the transcript panel begins.
    bool showsTranscript(const QImage &shot) const;

    FakeCloudServer m_cloud;
    QTemporaryDir m_speechDir;
    OrvelProcess m_orvel;
    DictatingUser m_user;
    X11Probe::WindowInfo m_window;
};

void TestRecordScreenRig::initTestCase()
{
    QString error;
    QVERIFY2(OrvelProcess::prepareFullRig(m_cloud, kGroqKey, &error), qPrintable(error));
    QVERIFY(m_user.isReady());
}

void TestRecordScreenRig::cleanup()
{
    m_user.letGoOfEverything();
    m_orvel.stopAfterTest();
}

QImage TestRecordScreenRig::grab() const
{
    const QRect g = m_window.geometry;
    return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
}

void TestRecordScreenRig::keep(const QString &name) const
{
    const QString folder = QStringLiteral(ORVEL_BINARY_DIR "/test-output");
    QDir().mkpath(folder);
    grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

std::optional<QPoint> TestRecordScreenRig::micButton(const QImage &shot) const
{
    const int x = shot.width() / 2;
    int first = -1;
    int last = -1;
    for (int y = kTopBar + 10; y < shot.height() - 100; ++y) {
        if (!isBrightGrey(shot.pixelColor(x, y)))
            continue;
        if (first < 0)
            first = y;
        else if (y - first > 40)
            break;
        last = y;
    }
    if (first < 0 || last - first < 10)
        return std::nullopt;
    return QPoint(x, (first + last) / 2);
}

bool TestRecordScreenRig::showsTranscript(const QImage &shot) const
{
    for (int y = kTopBar + 20; y < kTopBar + 70; ++y) {
        for (int x = 20; x < shot.width() / 2; ++x) {
            if (qGray(shot.pixel(x, y)) > 180)
                return true;
        }
    }
    return false;
}

void TestRecordScreenRig::recordingFromTheWindowIsShownAndSaved()
{
    auto served = std::make_shared<std::atomic<int>>(0);
    m_cloud.setHandler(groqRoute, [served](const RecordedRequest &) {
        return FakeReply::json(QJsonDocument(QJsonObject{{"text", segmentText(served->fetch_add(1))}}).toJson());
    });
    // Long enough for the engine to cut and send segments while recording:
    // stopping here drops what is still on its way.
    QString error;
    const Utterance speech = speak(m_speechDir.path(), 22, 0.6, &error);
    QVERIFY2(!speech.samples.isEmpty(), qPrintable(error));

    QVERIFY2(m_orvel.start(m_cloud.exportEnvironment(), &error), qPrintable(error + '\n' + m_orvel.output()));
    std::optional<X11Probe::WindowInfo> window;
    QTRY_VERIFY_WITH_TIMEOUT((window = X11Probe::findWindow(m_orvel.processId(), kTitle)) && window->viewable,
                             kTimeout);
    m_window = *window;

    // The idle record screen: its button on the centre line.
    std::optional<QPoint> button;
    QTRY_VERIFY_WITH_TIMEOUT((button = micButton(grab())).has_value(), kTimeout);
    keep(QStringLiteral("record-screen-idle"));
    QVERIFY(!showsTranscript(grab()));

    m_user.click(m_window.geometry.topLeft() + *button);
    // Recording: the button is the accent with a stop sign.
    QTRY_VERIFY_WITH_TIMEOUT(isAccent(grab().pixelColor(button->x() + 28, button->y())), kTimeout);
    QVERIFY2(m_user.speak(speech.wavPath, &error), qPrintable(error));

    // The text of the segments sent so far stands on the screen, still recording.
    QTRY_VERIFY_WITH_TIMEOUT(m_cloud.requestCount(groqRoute) >= 1, kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(showsTranscript(grab()), kTimeout);
    keep(QStringLiteral("record-screen-recording"));
    QVERIFY(!m_orvel.storedTranscripts(&error).value_or(QList<OrvelProcess::StoredTranscript>()).size());

    // Return stops it (the window has the keyboard).
    QVERIFY(m_user.focus(m_window.id));
    m_user.pressReturn();

    std::optional<QList<OrvelProcess::StoredTranscript>> stored;
    QTRY_VERIFY_WITH_TIMEOUT((stored = m_orvel.storedTranscripts(&error)) && stored->size() == 1, kTimeout);
    const OrvelProcess::StoredTranscript saved = stored->constFirst();
    // The texts that had arrived, in order, and nothing else.
    QStringList expected;
    bool matches = false;
    for (int n = 0; n < m_cloud.requestCount(groqRoute) && !matches; ++n) {
        expected.append(segmentText(n));
        matches = saved.text == expected.join(QLatin1Char(' '));
    }
    QVERIFY2(matches, qPrintable(saved.text));
    QCOMPARE(saved.language, QStringLiteral("english"));
    QCOMPARE(saved.provider, QStringLiteral("rez"));
    QVERIFY2(saved.durationSeconds > 5, qPrintable(QString::number(saved.durationSeconds)));
    for (const RecordedRequest &upload : m_cloud.requests(groqRoute))
        QCOMPARE(upload.header("authorization"), "Bearer " + kGroqKey.toUtf8());

    // Stopped: the text stays on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(showsTranscript(grab()), kTimeout);
    keep(QStringLiteral("record-screen-result"));
    QCOMPARE(m_orvel.storedTranscripts(&error)->size(), 1);
}

QTEST_MAIN(TestRecordScreenRig)
#include "tst_recordscreen_rig.moc"
