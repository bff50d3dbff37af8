/*
 * Hands out the two services last given to install(), held by guarded pointers: one destroyed
 * without being removed reads as null instead of dangling.
 */
#include "Views/Settings/SettingsServices.h"

#include "Services/AI/VocraTTSService.h"
#include "Services/AI/VoiceCatalogService.h"

#include <QPointer>

namespace SettingsServices {
namespace {
QPointer<VoiceCatalogService> g_catalog;
QPointer<VocraTTSService> g_speech;
} // namespace

void install(VoiceCatalogService *catalog, VocraTTSService *speech)
{
    g_catalog = catalog;
    g_speech = speech;
}

VoiceCatalogService *voiceCatalog() { return g_catalog; }

VocraTTSService *speech() { return g_speech; }

} // namespace SettingsServices
