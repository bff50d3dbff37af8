// orvel-screens OUTDIR [--only REGEX] [--list] [--scenes DIR]
//
// Renders every scene under tests/screens (one QML file per scene, in a
// folder per area) offscreen and writes one PNG per shot into OUTDIR. See
// README.md for how to add a scene.

#include "SceneSetup.h"
#include "ScreenDriver.h"

#include "Design/Fonts.h"
#include "Design/Theme.h"
#include "Models/AppState.h"

#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

// The QML module is linked statically; without this reference its types would not be registered
// and the scenes could not import them.
Q_IMPORT_QML_PLUGIN(OrvelPlugin)

namespace {

// Never reset: renderShot compares the count before and after a shot, so only the difference
// matters.
int g_qmlWarnings = 0;
// Set in main when the counting handler is installed. Qt hands back its default handler if there
// was no other, so it can be called without a null check.
QtMessageHandler g_previousHandler = nullptr;

// QML errors (bad bindings, missing types, failed calls) count against the
// scene being rendered.
void countQmlWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Messages from QML's console carry the file in the context. Engine errors often have it only
    // in the text, as in "Buttons.qml:12: TypeError", so both places are looked at.
    const bool fromQml = (context.file && QByteArray(context.file).endsWith(".qml")) || message.contains(QLatin1String(".qml:"));
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        ++g_qmlWarnings;
    // Passed on whether counted or not, so the messages still reach the terminal.
    g_previousHandler(type, context, message);
}

// The name does three jobs: it finds the setup registered under the same string, labels messages
// and gives the picture its file name.
struct Scene {
    QString name; // "design/Buttons"
    QString path;
};

QList<Scene> findScenes(const QString &root)
{
    QList<Scene> scenes;
    QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString name = QDir(root).relativeFilePath(path);
        // Cuts off ".qml", so "design/Buttons.qml" becomes "design/Buttons". Of the two tests
        // below, the first catches "design/_parts/Row" and the second "_parts/Row" at the top
        // level.
        name.chop(4);
        // Folders whose name starts with an underscore hold shared QML pieces.
        if (name.contains(QLatin1String("/_")) || name.startsWith(QLatin1Char('_')))
            continue;
        scenes.append({name, path});
    }
    // The iterator promises no order; sorting keeps the list and the output the same from run to
    // run.
    std::sort(scenes.begin(), scenes.end(), [](const Scene &a, const Scene &b) { return a.name < b.name; });
    return scenes;
}

// Borrows the engine, clock and driver, which main keeps alive longer. A scene is compiled once,
// but each shot gets a new context and a new object, so what one shot changes in them is not
// carried into the next.
class Renderer
{
public:
    Renderer(QQmlEngine *engine, SteppingAnimationDriver *clock, ScreenDriver *driver, const QString &outDir)
        : m_engine(engine)
        , m_clock(clock)
        , m_driver(driver)
        , m_outDir(outDir)
    {
    }

    // Renders every shot of a scene; false on any failure.
    bool render(const Scene &scene)
    {
        QQmlComponent component(m_engine, QUrl::fromLocalFile(scene.path));
        if (component.isError()) {
            fail(scene.name, component.errorString());
            return false;
        }
        QStringList shots;
        {
            // The shot names are a property of the scene, so an instance has to be built just to
            // read them. Setup therefore also runs once with an empty shot name, and must cope
            // with it. The probe is deleted inside the block, before the context that holds what
            // it was given.
            SceneContext context(m_engine, scene.name, QString());
            QObject *probe = create(component, context);
            if (!probe) {
                fail(scene.name, component.errorString());
                return false;
            }
            shots = probe->property("shots").toStringList();
            delete probe;
        }
        // A scene without a shots property still gives one picture, with no suffix in its file
        // name.
        if (shots.isEmpty())
            shots << QString();
        bool ok = true;
        // renderShot stands first in the expression, so the remaining shots are still rendered
        // after one has failed.
        for (const QString &shot : shots)
            ok = renderShot(component, scene, shot) && ok;
        return ok;
    }

private:
    // Setup runs first because it fills the properties the object is created with. The caller owns
    // the result, which is null if creation fails.
    QObject *create(QQmlComponent &component, SceneContext &context)
    {
        if (SceneSetupFunction setup = sceneSetup(context.scene()))
            setup(context);
        QObject *object = component.beginCreate(m_engine->rootContext());
        if (!object)
            return nullptr;
        QVariantMap properties = context.properties;
        const QMetaObject *meta = object->metaObject();
        // Passed only if the root declares the property, as setting an unknown one is an error. A
        // value put in by the setup wins over this default.
        if (meta->indexOfProperty("shot") >= 0 && !properties.contains(QStringLiteral("shot")))
            properties.insert(QStringLiteral("shot"), context.shot());
        if (meta->indexOfProperty("appState") >= 0 && !properties.contains(QStringLiteral("appState")))
            properties.insert(QStringLiteral("appState"), QVariant::fromValue(context.appState()));
        // Has to happen between beginCreate and completeCreate, so that required properties are
        // met and the first evaluation of bindings already sees these values.
        component.setInitialProperties(object, properties);
        component.completeCreate();
        return object;
    }

    // Written aside and moved into place: a second run rendering into the
    // same folder never sees a picture half written.
    static bool savePicture(const QImage &image, const QString &path)
    {
        QSaveFile file(path);
        // The chain stops at the first failure and never reaches commit; QSaveFile then drops its
        // temporary file and an older picture stays as it was.
        return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.size() > 0 && file.commit();
    }

    bool renderShot(QQmlComponent &component, const Scene &scene, const QString &shot)
    {
        const QString label = shot.isEmpty() ? scene.name : scene.name + QLatin1Char(':') + shot;
        // Read before create, so that warnings from the setup and from loading count as well.
        const int warningsBefore = g_qmlWarnings;
        SceneContext context(m_engine, scene.name, shot);
        QObject *object = create(component, context);
        auto *root = qobject_cast<QQuickItem *>(object);
        if (!root) {
            delete object;
            fail(label, object ? QStringLiteral("the root is not an Item") : component.errorString());
            return false;
        }
        QQuickWindow window;
        window.setColor(Theme::oBg());
        // A root without a size of its own is drawn at 800 by 600.
        const QSize size(root->width() > 0 ? int(root->width()) : 800, root->height() > 0 ? int(root->height()) : 600);
        root->setSize(size);
        window.resize(size);
        root->setParentItem(window.contentItem());
        // Set before prepare and afterShow run, so the driver already has this shot's window if
        // they use it.
        m_driver->setWindow(&window);
        window.show();
        m_clock->step(48);
        // A QML function with an untyped parameter is listed under this signature. The check
        // spares scenes without prepare a failed call.
        if (root->metaObject()->indexOfMethod("prepare(QVariant)") >= 0)
            QMetaObject::invokeMethod(root, "prepare", Q_ARG(QVariant, shot));
        if (context.afterShow)
            context.afterShow(root);
        // Long enough for every spring and fade of the design to settle.
        m_clock->step(1500);

        const QImage image = window.grabWindow();
        m_driver->setWindow(nullptr);
        // setParentItem sets only the visual parent, so the window would not delete the item. It
        // goes here, while the window and the context are still alive.
        delete root;

        // Flattens the folders: "overlays/Pill" with shot "done" is written as
        // "overlays-Pill-done.png".
        QString file = scene.name;
        file.replace(QLatin1Char('/'), QLatin1Char('-'));
        if (!shot.isEmpty())
            file += QLatin1Char('-') + shot;
        const QString path = QDir(m_outDir).filePath(file + QStringLiteral(".png"));
        if (image.isNull() || !savePicture(image, path)) {
            fail(label, QStringLiteral("no picture"));
            return false;
        }
        // Checked after saving, so a shot with warnings fails but its picture is there to look at.
        if (g_qmlWarnings != warningsBefore) {
            fail(label, QStringLiteral("QML warnings while rendering (see above)"));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    }

    void fail(const QString &label, const QString &why)
    {
        std::fprintf(stderr, "[Screens] %s: %s\n", qPrintable(label), qPrintable(why.trimmed()));
    }

    QQmlEngine *m_engine;
    SteppingAnimationDriver *m_clock;
    ScreenDriver *m_driver;
    QString m_outDir;
};

} // namespace

int main(int argc, char *argv[])
{
    // Both variables are read while Qt starts up, so they must be set before the application
    // object. They replace values from the caller's environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders Orvel's screens and controls to PNG files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("outdir"), QStringLiteral("Folder for the pictures."));
    const QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Render only scenes whose name matches."),
                                  QStringLiteral("regex"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the scenes and exit."));
    const QCommandLineOption scenesOption(QStringLiteral("scenes"),
                                          QStringLiteral("Read the scenes from this folder instead of tests/screens."),
                                          QStringLiteral("dir"), QStringLiteral(ORVEL_SCREENS_DIR));
    parser.addOption(only);
    parser.addOption(list);
    parser.addOption(scenesOption);
    parser.process(app);

    const QString scenesDir = parser.value(scenesOption);
    QList<Scene> scenes = findScenes(scenesDir);
    if (parser.isSet(only)) {
        // The pattern is not anchored: "Pill" is enough to select "overlays/Pill".
        const QRegularExpression pattern(parser.value(only));
        scenes.removeIf([&](const Scene &s) { return !pattern.match(s.name).hasMatch(); });
    }
    // Comes before the check for the output folder, so listing needs no folder.
    if (parser.isSet(list)) {
        for (const Scene &s : scenes)
            std::printf("%s\n", qPrintable(s.name));
        return 0;
    }
    // showHelp ends the program, so below this exactly one argument is present.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString outDir = parser.positionalArguments().constFirst();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "[Screens] Cannot create %s\n", qPrintable(outDir));
        return 2;
    }

    Fonts::registerBundled();
    g_previousHandler = qInstallMessageHandler(countQmlWarnings);

    // Declared before the engine, so clock and driver are destroyed after it; the engine uses the
    // driver as a singleton. Once installed, the clock moves animations only by step(), not by
    // real time.
    SteppingAnimationDriver clock;
    clock.install();
    ScreenDriver driver(&clock);
    qmlRegisterSingletonInstance("OrvelScreens", 1, 0, "Screens", &driver);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImportPath(scenesDir);

    Renderer renderer(&engine, &clock, &driver, outDir);
    int failures = 0;
    for (const Scene &scene : scenes) {
        // Counts scenes, not shots: a scene with three failed shots adds one.
        if (!renderer.render(scene))
            ++failures;
    }
    // An empty selection is a failure too, so a mistyped pattern does not pass as success. Exit
    // code 1 stands for rendering, 2 for wrong arguments or an output folder that cannot be
    // created.
    if (scenes.isEmpty()) {
        std::fprintf(stderr, "[Screens] No scene to render\n");
        return 1;
    }
    if (failures)
        std::fprintf(stderr, "[Screens] %d of %lld scenes failed\n", failures, qlonglong(scenes.size()));
    return failures ? 1 : 0;
}
