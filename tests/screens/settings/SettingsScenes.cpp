// The settings page's scenes: stored keys for the key fields, and the voice
// list as it stands without an ElevenLabs key (the built-in voices). Nothing
// here reaches the network.

#include "FakeSecretStore.h"
#include "Models/AppState.h"
#include "SceneSetup.h"
#include "Services/AI/VoiceCatalogService.h"
#include "Views/Settings/SettingsServices.h"

ORVEL_SCENE_SETUP("settings/SettingsPage", [](SceneContext &ctx) {
    const QString shot = ctx.shot();
    AppState *state = ctx.appState();
    if (shot == QLatin1String("rodaz-keys")) {
        state->setSelectedLLMProvider(LLMProvider::openai);
        state->setOpenAIKey(QStringLiteral("sk-proj-stored-key-XYZ"));
    }
    if (shot == QLatin1String("rodaz-voice-key"))
        state->setElevenLabsKey(QStringLiteral("sk_stored_voice_key_789"));
    if (shot == QLatin1String("model"))
        state->setGroqKey(QStringLiteral("gsk_stored_groq_key_456"));
    // Without a key the catalogue asks nothing and offers the built-in voices.
    if (shot == QLatin1String("rodaz-voice")) {
        auto *secrets = ctx.make<FakeSecretStore>();
        auto *catalog = ctx.make<VoiceCatalogService>(state, secrets);
        SettingsServices::install(catalog, nullptr);
    }
});
