// Rodaz acts on the user's desktop, with the real build/orvel on the rig and
// a window manager (openbox) as on a desktop. Trust is "always confirm", the
// user works in another program's window with Orvel's window closed, and
// speaks a command: the approval card brings Orvel's window forward, a click
// on "Execute" lets the script run, and the script finds the user's window
// focused and active, not Orvel's; Orvel's window is hidden again. And with
// automatic execution, a command typed into the record screen's Rodaz field
// whose last-resort plan types a line break types into the user's window,
// not into Orvel's field: one run, one command.
#include "../app/X11Probe.h"
#include "DictatingUser.h"
#include "FakeCloudServer.h"
#include "OrvelProcess.h"
#include "RezFixtures.h"
#include "RodazCloudReplies.h"
#include "WitnessProcess.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace RezFixtures;

namespace {

constexpr int kTimeout = 60000;
const QString kCommand = QStringLiteral("Write down which window I am in.");
const QString kAsked = QStringLiteral("[Rodaz] Calling onPermissionRequest callback");
const QString kApproved = QStringLiteral("[Rodaz] User responded: shouldExecute=1");
const QString kArmed = QStringLiteral("[Rodaz] Approval card armed");
const QString kWitnessTitle = QStringLiteral("Orvel key witness");

FakeReply scriptReply(const QString &script)
{
    return ::scriptReply(script, QStringLiteral("Notes the window."));
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool hasWindowManager()
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

quint64 activeWindow()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).toULongLong();
}

// The middle of the green "Execute" button inside `area`, if drawn: the
// largest patch of its green. Other windows may lie over the area and show
// the same green in small marks (the task plan's ticks), so the green pixels
// are not all the button's.
std::optional<QPoint> executeButton(const QRect &area)
{
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const QRgb green = qRgb(0x22, 0xC5, 0x5E);
    const int width = shot.width();
    const int height = shot.height();
    const auto isGreen = [&](int x, int y) {
        const QRgb p = shot.pixel(x, y);
        return qAbs(qRed(p) - qRed(green)) + qAbs(qGreen(p) - qGreen(green)) + qAbs(qBlue(p) - qBlue(green)) <= 24;
    };
    QList<bool> seen(qsizetype(width) * height, false);
    QRect best;
    qsizetype bestSize = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[qsizetype(y) * width + x] || !isGreen(x, y))
                continue;
            // One patch: every green pixel reachable from here.
            QRect bounds(x, y, 1, 1);
            qsizetype size = 0;
            QList<QPoint> pending{QPoint(x, y)};
            seen[qsizetype(y) * width + x] = true;
            while (!pending.isEmpty()) {
                const QPoint p = pending.takeLast();
                ++size;
                bounds |= QRect(p, QSize(1, 1));
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n = p + step;
                    if (n.x() < 0 || n.y() < 0 || n.x() >= width || n.y() >= height)
                        continue;
                    bool &visited = seen[qsizetype(n.y()) * width + n.x()];
                    if (!visited && isGreen(n.x(), n.y())) {
                        visited = true;
                        pending.append(n);
                    }
                }
            }
            if (size > bestSize) {
                bestSize = size;
                best = bounds;
            }
        }
    }
    if (bestSize < 200) // a button, not a stray mark
        return std::nullopt;
    return area.topLeft() + best.center();
}

} // namespace

class TestRodazDesktopE2E : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void approvedScriptRunsInTheUsersWindow();
    void planTypesIntoTheUsersWindowNeverIntoOrvel();

private:
    bool speakCommand(QString *error);
    void startOrvel(const QString &trust);
    std::optional<X11Probe::WindowInfo> mainWindow() const
    {
        return X11Probe::findWindow(m_orvel.processId(), QStringLiteral("Orvel"));
    }

    QProcess m_windowManager;
    FakeCloudServer m_cloud;
    QTemporaryDir m_speechDir;
    std::unique_ptr<QTemporaryDir> m_files;
    WitnessProcess m_witness;
    OrvelProcess m_orvel;
    DictatingUser m_user;
    Utterance m_speech;
};

void TestRodazDesktopE2E::initTestCase()
{
    QString error;
    QVERIFY2(OrvelProcess::prepareFullRig(m_cloud, QStringLiteral("gsk-e2e-rig-key"), &error), qPrintable(error));
    QVERIFY(m_user.isReady());
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(m_windowManager.waitForStarted(), "openbox is needed (Debian package openbox)");
    QTRY_VERIFY_WITH_TIMEOUT(hasWindowManager(), kTimeout);
    QVERIFY2(OrvelProcess::storeKey(QStringLiteral("openRouterKey"), QStringLiteral("sk-or-e2e"), &error),
             qPrintable(error));
    m_speech = speak(m_speechDir.path(), 3, 0.4, &error);
    QVERIFY2(!m_speech.samples.isEmpty(), qPrintable(error));
    QVERIFY2(m_witness.start(), qPrintable(m_witness.log()));
}

void TestRodazDesktopE2E::cleanupTestCase()
{
    m_windowManager.terminate();
    m_windowManager.waitForFinished(5000);
}

void TestRodazDesktopE2E::init()
{
    m_cloud.reset();
    m_cloud.setHandler(groqRoute, [](const RecordedRequest &) {
        return FakeReply::json(QJsonDocument(QJsonObject{{"text", kCommand}}).toJson());
    });
    m_cloud.setHandler(kVerifierRoute, [](const RecordedRequest &) {
        return chatReply(QStringLiteral(R"({"verified":true,"reason":"Written down."})"));
    });
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_files->isValid());
    m_witness.send(QStringLiteral("clear"));
    QTRY_VERIFY(m_witness.text().isEmpty());
}

void TestRodazDesktopE2E::startOrvel(const QString &trust)
{
    QString error;
    const QVariantMap settings{{"appMode", "rodaz"}, {"scriptExecutionTrust", trust}};
    QVERIFY2(m_orvel.start(m_cloud.exportEnvironment(), &error, settings), qPrintable(error + '\n' + m_orvel.output()));
    std::optional<X11Probe::WindowInfo> main;
    QTRY_VERIFY_WITH_TIMEOUT((main = mainWindow()) && main->viewable, kTimeout);
}

void TestRodazDesktopE2E::cleanup()
{
    m_user.letGoOfEverything();
    m_orvel.stopAfterTest();
    m_files.reset();
}

bool TestRodazDesktopE2E::speakCommand(QString *error)
{
    return speakRodazCommand(m_orvel, m_user, m_speech.wavPath, error);
}

void TestRodazDesktopE2E::approvedScriptRunsInTheUsersWindow()
{
    startOrvel(QStringLiteral("alwaysConfirm"));
    // The user closes Orvel's window and works in another program's.
    QVERIFY(X11Probe::requestClose(mainWindow()->id));
    QTRY_VERIFY_WITH_TIMEOUT(!mainWindow()->viewable, kTimeout);
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(m_witness.window())});
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(m_witness.window()), kTimeout);

    const QString out = m_files->filePath(QStringLiteral("window.txt"));
    m_cloud.setHandler(kChatRoute, [out](const RecordedRequest &) {
        return scriptReply(QStringLiteral("{ xdotool getactivewindow getwindowname; xdotool getwindowfocus getwindowname; }"
                                          " > '%1'")
                               .arg(out));
    });

    QString error;
    QVERIFY2(speakCommand(&error), qPrintable(error));

    // The card brings Orvel's window forward; the user clicks "Execute".
    QVERIFY(m_orvel.waitForLine(kAsked, kTimeout));
    std::optional<X11Probe::WindowInfo> main;
    QTRY_VERIFY_WITH_TIMEOUT((main = mainWindow()) && main->viewable, kTimeout);
    // A click counts once the card has been fully shown for a moment; the
    // button is looked for then, where the card and the window have come to
    // rest.
    QVERIFY(m_orvel.waitForLine(kArmed, kTimeout));
    std::optional<QPoint> button;
    QTRY_VERIFY_WITH_TIMEOUT((button = executeButton(mainWindow()->geometry)), kTimeout);
    m_user.click(*button);
    QVERIFY(m_orvel.waitForLine(kApproved, kTimeout));

    // The script saw the user's window, active and focused (both lines
    // written).
    const auto written = [&out] {
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed().split(u'\n') : QStringList();
    };
    QTRY_COMPARE_WITH_TIMEOUT(written().size(), 2, kTimeout);
    QCOMPARE(written(), (QStringList{kWitnessTitle, kWitnessTitle}));
    // Orvel's window is closed again, as the user left it.
    QTRY_VERIFY_WITH_TIMEOUT(!mainWindow()->viewable, kTimeout);
    QCOMPARE(activeWindow(), quint64(m_witness.window()));
}

// The lowest row of the Rodaz accent in the window: the Rodaz input's
// dictation toggle, beside the field.
std::optional<int> rodazInputRow(const QRect &area)
{
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const QRgb lime = qRgb(0xDF, 0xF0, 0x00);
    for (int y = shot.height() - 1; y >= 0; --y) {
        int count = 0;
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qAbs(qRed(p) - qRed(lime)) + qAbs(qGreen(p) - qGreen(lime)) + qAbs(qBlue(p) - qBlue(lime)) <= 30)
                ++count;
        }
        if (count >= 3)
            return area.y() + y;
    }
    return std::nullopt;
}

void TestRodazDesktopE2E::planTypesIntoTheUsersWindowNeverIntoOrvel()
{
    // Every script fails, so the last attempt's plan runs: it types a line
    // break, which in Orvel's field would send a new command.
    m_cloud.setHandler(kChatRoute, [](const RecordedRequest &) { return scriptReply(QStringLiteral("exit 3")); });
    m_cloud.setHandler(kVerifierRoute, [](const RecordedRequest &request) {
        if (request.body.contains("multi-step action plan")) {
            const QJsonObject plan{{"explanation", "Types the note."},
                                   {"actions", QJsonArray{QJsonObject{{"type", "typeText"}, {"text", "hello\nworld"}}}}};
            return chatReply(QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact)));
        }
        if (request.body.contains("verified=true"))
            return chatReply(QStringLiteral(R"({"verified":true,"reason":"Done."})"));
        return scriptReply(QStringLiteral("exit 4"));
    });
    // The user had the witness open, then went to Orvel's window.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(m_witness.window())});
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(m_witness.window()), kTimeout);
    startOrvel(QStringLiteral("autoExecute"));
    const X11Probe::WindowInfo main = *mainWindow();
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(main.id)});
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(main.id), kTimeout);

    // A click in the Rodaz field, the command typed, Return.
    std::optional<int> row;
    QTRY_VERIFY_WITH_TIMEOUT((row = rodazInputRow(main.geometry)), kTimeout);
    m_user.click(QPoint(main.geometry.center().x() - 60, *row));
    const QString command = QStringLiteral("note hello world");
    run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), command});
    m_user.pressReturn();

    // The plan's text lands in the user's window.
    QTRY_COMPARE_WITH_TIMEOUT(m_witness.text(), QStringLiteral("hello\nworld"), kTimeout);
    // One command, one run: three scripts asked, never another command.
    QString error;
    std::optional<QList<OrvelProcess::StoredRodazLog>> logs;
    QTRY_VERIFY_WITH_TIMEOUT((logs = m_orvel.storedRodazLogs(&error)) && logs->size() == 5, kTimeout);
    for (const OrvelProcess::StoredRodazLog &log : *logs)
        QCOMPARE(log.userIntent, command);
    QVERIFY(logs->constLast().succeeded);
    QCOMPARE(m_orvel.matching(QStringLiteral("[Rodaz] runPipeline started")).size(), 1);
    QCOMPARE(m_cloud.requestCount(kChatRoute), 3);
}

QTEST_MAIN(TestRodazDesktopE2E)
#include "tst_rodaz_desktop_e2e.moc"
