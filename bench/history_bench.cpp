// history-bench: the history page with the history a daily user reaches in
// a few months.
//
// It fills a private store (a temporary folder) with transcripts spread over
// the days and Rodaz runs with scripts and error lines, then, offscreen with
// Qt's software renderer, measures: opening the page (to its first drawn
// frame) and how much the process grows for it; scrolling to the end at a
// fast fling's pace (--step pixels a frame), the time of each frame (layout,
// new rows and drawing); and "Clear all" up to the next drawn frame. It ends with
//   history_open_ms=… memory_growth_mb=… frame_ms_max=… frame_ms_p95=… clear_all_ms=…
// and whether each goal was met. --quick uses a small history and fails only
// when the page does not behave (rows missing, rows kept, store not emptied);
// it runs with the tests.
//
//   build/bench/history-bench [--transcripts 5000] [--runs 3000] [--step 160] [--quick]

#include "Models/ModelStore.h"
#include "Views/History/HistoryController.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

QTextStream out(stdout);

// The goals for 5,000 transcripts and 3,000 Rodaz runs.
constexpr double kOpenGoalMs = 500;
constexpr double kMemoryGoalMb = 60;
constexpr double kFrameGoalMs = 33;
constexpr double kClearGoalMs = 1000;

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double ms(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e6; }

// One transaction for the whole history, through the store's own inserts.
bool fill(ModelStore &store, int transcripts, int runs)
{
    const QStringList connections = QSqlDatabase::connectionNames();
    if (connections.size() != 1)
        return false;
    QSqlDatabase db = QSqlDatabase::database(connections.first(), false);
    if (!db.transaction())
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    const QString sentence = QStringLiteral("Please send the weekly report to the whole team before Friday and "
                                            "remind everyone about the planning meeting on Monday morning. ");
    for (int i = 0; i < transcripts; ++i) {
        Transcript t = Transcript::make(sentence.repeated(1 + i % 3) + QString::number(i),
                                        i % 7 ? TranscriptionLanguage::english : TranscriptionLanguage::hindi,
                                        STTProvider::rez, 4.5);
        t.createdAt = now.addSecs(-qint64(i) * 1800); // about 48 a day
        if (!store.insert(t))
            return false;
    }
    const QString script = QStringLiteral("xdotool search --name 'Mozilla Firefox' windowactivate --sync && "
                                          "xdotool key ctrl+t && xdotool type 'https://example.org/reports'\n");
    for (int i = 0; i < runs; ++i) {
        const bool failed = i % 4 == 0;
        RodazLog log = RodazLog::make(
            QStringLiteral("open the weekly report in the browser number %1").arg(i), QStringLiteral("shellScript"),
            script.repeated(1 + i % 3), !failed,
            failed ? std::optional<QString>(QStringLiteral("Command exited with code 1: window not found"))
                   : std::nullopt,
            std::nullopt,
            failed ? std::optional<QString>(QStringLiteral("The browser was not running")) : std::nullopt,
            QStringLiteral("openrouter/auto"), false);
        log.createdAt = now.addSecs(-qint64(i) * 2700);
        if (!store.insert(log))
            return false;
    }
    return db.commit();
}

QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Rows the list holds now: the delegates under its content item.
int liveRows(QQuickItem *list)
{
    auto *content = list->property("contentItem").value<QQuickItem *>();
    int rows = 0;
    const auto children = content ? content->childItems() : QList<QQuickItem *>();
    for (QQuickItem *child : children)
        rows += child->property("kind").isValid() ? 1 : 0;
    return rows;
}

QString verdict(bool met) { return met ? QStringLiteral("met") : QStringLiteral("MISSED"); }

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption quickOption(QStringLiteral("quick"), QStringLiteral("A small history; checks only."));
    const QCommandLineOption transcriptsOption(QStringLiteral("transcripts"), QStringLiteral("Transcripts."),
                                               QStringLiteral("n"), QStringLiteral("5000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Rodaz runs."), QStringLiteral("n"),
                                        QStringLiteral("3000"));
    const QCommandLineOption stepOption(QStringLiteral("step"), QStringLiteral("Pixels scrolled per frame."),
                                        QStringLiteral("px"), QStringLiteral("160"));
    parser.addOptions({quickOption, transcriptsOption, runsOption, stepOption});
    parser.process(app);
    const bool quick = parser.isSet(quickOption);
    const int transcripts = quick ? 300 : parser.value(transcriptsOption).toInt();
    const int runs = quick ? 120 : parser.value(runsOption).toInt();
    const double step = std::max(1.0, parser.value(stepOption).toDouble());

    QTemporaryDir dir;
    ModelStore store;
    QString error;
    if (!dir.isValid() || !store.open(dir.filePath(QStringLiteral("store.sqlite")), &error)) {
        out << "cannot open a private store: " << error << Qt::endl;
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    if (!fill(store, transcripts, runs)) {
        out << "cannot fill the store" << Qt::endl;
        return 1;
    }
    out << "history: " << transcripts << " transcripts, " << runs << " Rodaz runs (stored in " << qRound(ms(timer))
        << " ms)" << Qt::endl;

    // Reading both lists, as the page does when it opens.
    timer.restart();
    const qsizetype read = store.transcripts().size() + store.rodazLogs().size();
    const double readMs = ms(timer);
    out << "store_read_ms=" << qRound(readMs) << " (" << read << " records)" << Qt::endl;

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(1100, 634); // the main window's content area
    window.show();
    window.grabWindow();
    QCoreApplication::processEvents();

    // Opening: the page made, its lists read, its first frame drawn.
    const double before = residentMb();
    timer.restart();
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Orvel\nHistoryPage { width: 1100; height: 634 }", QUrl());
    QObject *object = component.createWithInitialProperties(
        {{QStringLiteral("modelContainer"), QVariant::fromValue(static_cast<QObject *>(&store))}});
    auto *page = qobject_cast<QQuickItem *>(object);
    if (!page) {
        out << component.errorString() << Qt::endl;
        return 1;
    }
    page->setParentItem(window.contentItem());
    window.grabWindow();
    const double openMs = ms(timer);
    const double growthMb = residentMb() - before;

    auto *controller = page->findChild<HistoryController *>();
    QQuickItem *list = findNamed(page, QStringLiteral("historyList"));
    if (!controller || !list) {
        out << "the page has no controller or list" << Qt::endl;
        return 1;
    }
    const int listed = controller->rows()->rowCount();

    // Scrolling to the end at a fast fling's pace (160 px a frame is 9,600 px/s at 60 frames a second).
    QList<double> frames;
    int mostRows = liveRows(list);
    for (int frame = 0; frame < 100000 && !list->property("atYEnd").toBool(); ++frame) {
        timer.restart();
        list->setProperty("contentY", list->property("contentY").toDouble() + step);
        window.grabWindow();
        // What the event loop does between frames: rows scrolled away go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frames.append(ms(timer));
        mostRows = std::max(mostRows, liveRows(list));
    }
    const double afterScrollMb = residentMb() - before;
    std::sort(frames.begin(), frames.end());
    const double frameMax = frames.isEmpty() ? 0 : frames.last();
    const double frameP95 = frames.isEmpty() ? 0 : frames.at(qsizetype(frames.size() * 0.95));

    // "Clear all", up to the next frame.
    controller->requestClearAll();
    timer.restart();
    controller->confirmClearAll();
    window.grabWindow();
    const double clearMs = ms(timer);

    out << "history_open_ms=" << qRound(openMs) << " memory_growth_mb=" << QString::number(growthMb, 'f', 1)
        << " frame_ms_max=" << QString::number(frameMax, 'f', 1) << " frame_ms_p95="
        << QString::number(frameP95, 'f', 1) << " clear_all_ms=" << qRound(clearMs) << Qt::endl;
    out << "frames=" << frames.size() << " rows_listed=" << listed << " most_rows_built=" << mostRows
        << " memory_after_scrolling_mb=" << QString::number(afterScrollMb, 'f', 1) << Qt::endl;

    const bool rowsListed = listed == transcripts + runs;
    const bool rowsLazy = mostRows > 0 && mostRows < 80;
    const bool cleared = store.transcripts().isEmpty() && store.rodazLogs().isEmpty()
                         && controller->rows()->rowCount() == 0 && controller->isEmpty();
    if (!quick) {
        out << "goals: open<" << kOpenGoalMs << "ms " << verdict(openMs < kOpenGoalMs) << ", memory<"
            << kMemoryGoalMb << "MB " << verdict(growthMb < kMemoryGoalMb) << ", frames<" << kFrameGoalMs << "ms "
            << verdict(frameMax < kFrameGoalMs) << ", clear<" << kClearGoalMs << "ms "
            << verdict(clearMs < kClearGoalMs) << Qt::endl;
    }
    if (!rowsListed || !rowsLazy || !cleared) {
        out << "FAILED:" << (rowsListed ? "" : " not every record is listed;")
            << (rowsLazy ? "" : " rows are built beyond the view;") << (cleared ? "" : " Clear all left records;")
            << Qt::endl;
        return 1;
    }
    delete page;
    return 0;
}
