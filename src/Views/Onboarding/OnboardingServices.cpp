/*
 * Holds one process-wide guarded pointer that owns nothing, so it reads null before installation
 * and after the service is destroyed.
 */
#include "Views/Onboarding/OnboardingServices.h"

#include "Services/Rodaz/SystemSetupService.h"

#include <QPointer>

namespace OnboardingServices {
namespace {
QPointer<SystemSetupService> g_systemSetup;
} // namespace

void install(SystemSetupService *systemSetup) { g_systemSetup = systemSetup; }

SystemSetupService *systemSetup() { return g_systemSetup; }

} // namespace OnboardingServices
