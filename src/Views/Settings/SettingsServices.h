#pragma once

class VocraTTSService;
class VoiceCatalogService;

// The application's long-lived services that the settings pages use (the
// voice list and the spoken samples of the Rodaz tab). The composition root
// installs them at start-up and removes them before it destroys them.
namespace SettingsServices {

void install(VoiceCatalogService *catalog, VocraTTSService *speech);
VoiceCatalogService *voiceCatalog();
VocraTTSService *speech();

} // namespace SettingsServices
