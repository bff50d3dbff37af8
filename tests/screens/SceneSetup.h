#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class AppState;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

// What a scene's C++ setup gets for one picture (one "shot"): a fresh
// context whose objects live until the picture is taken.
class SceneContext
{
public:
    SceneContext(QQmlEngine *engine, const QString &scene, const QString &shot);
    ~SceneContext();

    QQmlEngine *engine() const { return m_engine; }
    // The scene's name ("design/Buttons") and the shot being taken (empty
    // for a scene without shots).
    QString scene() const { return m_scene; }
    QString shot() const { return m_shot; }

    // Initial properties of the scene's root item (set before bindings run).
    QVariantMap properties;

    // Called after the scene is on screen and before the clock runs, with the
    // root item: the place to drive controllers into the shot's state.
    std::function<void(QQuickItem *root)> afterShow;

    // A fresh AppState over a throw-away settings file. The scene's root gets
    // it as "appState" when it declares that property.
    AppState *appState();
    bool hasAppState() const { return m_hasAppState; }

    // Keeps an object alive for the shot.
    template <typename T, typename... Args> T *make(Args &&...args)
    {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        m_keep.push_back(object);
        return object.get();
    }

private:
    QQmlEngine *m_engine;
    QString m_scene;
    QString m_shot;
    bool m_hasAppState = false;
    void *m_state = nullptr;
    std::vector<std::shared_ptr<void>> m_keep;
};

using SceneSetupFunction = std::function<void(SceneContext &)>;

// Registers a C++ setup for one scene (the scene file's path under
// tests/screens without ".qml", for example "window/TopBar").
struct SceneSetupRegistration {
    SceneSetupRegistration(const char *scene, SceneSetupFunction setup);
};

// The setup registered for a scene, or an empty function.
SceneSetupFunction sceneSetup(const QString &scene);

#define ORVEL_SCENE_CAT2(a, b) a##b
#define ORVEL_SCENE_CAT(a, b) ORVEL_SCENE_CAT2(a, b)
// ORVEL_SCENE_SETUP("window/TopBar", [](SceneContext &ctx) { ... });
#define ORVEL_SCENE_SETUP(scene, ...) \
    static const SceneSetupRegistration ORVEL_SCENE_CAT(orvelSceneSetup_, __COUNTER__)(scene, __VA_ARGS__)
