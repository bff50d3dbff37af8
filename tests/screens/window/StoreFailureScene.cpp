// The store failure window with the reason a file of garbage gives.

#include "SceneSetup.h"
#include "Views/Window/StoreFailureController.h"

ORVEL_SCENE_SETUP("window/StoreFailure", [](SceneContext &ctx) {
    auto *controller = ctx.make<StoreFailureController>(
        QStringLiteral("/home/alex/.local/share/Orvel/Orvel/store.sqlite"),
        QStringLiteral("The file is not a database: it may be damaged, or another program wrote over it. "
                       "(SQLite: file is not a database Unable to execute statement)"));
    ctx.properties.insert(QStringLiteral("controller"), QVariant::fromValue(controller));
});
