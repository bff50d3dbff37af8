#pragma once

class SystemSetupService;

// The application's long-lived services that onboarding screens use: the
// one system setup of the process, whose single run a returning setup screen
// joins. The composition root installs it at start-up and removes it before
// destroying it.
namespace OnboardingServices {

void install(SystemSetupService *systemSetup);
SystemSetupService *systemSetup();

} // namespace OnboardingServices
