/*
 * Looks up scene setups in a table filled by static registrations, and owns the objects each shot
 * makes.
 */
#include "SceneSetup.h"

#include "StateFixture.h"

#include <QHash>

namespace {

QHash<QString, SceneSetupFunction> &setups()
{
    // Built on first use, because registrations run during static initialization, in no fixed
    // order across source files.
    static QHash<QString, SceneSetupFunction> table;
    return table;
}

} // namespace

SceneContext::SceneContext(QQmlEngine *engine, const QString &scene, const QString &shot)
    : m_engine(engine)
    , m_scene(scene)
    , m_shot(shot)
{
}

// Objects go in reverse order of creation.
SceneContext::~SceneContext()
{
    // The vector's own destructor promises no order, and later objects may point to earlier ones.
    while (!m_keep.empty())
        m_keep.pop_back();
}

AppState *SceneContext::appState()
{
    if (!m_hasAppState) {
        auto *fixture = make<StateFixture>();
        fixture->make();
        m_hasAppState = true;
        m_state = fixture;
    }
    return static_cast<StateFixture *>(m_state)->state.get();
}

SceneSetupRegistration::SceneSetupRegistration(const char *scene, SceneSetupFunction setup)
{
    setups().insert(QString::fromUtf8(scene), std::move(setup));
}

SceneSetupFunction sceneSetup(const QString &scene)
{
    return setups().value(scene);
}
