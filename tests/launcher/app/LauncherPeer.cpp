// The launcher program over the tests' own page scripts (module "launcher_peer"), for what
// the product's script never does: a first run whose window is shown (PAGESEN), and a
// window whose end writes a count and private prefs (both scripts; PAGESDE hides it).
#include "launcher/app/LauncherMain.h"

int main(int argc, char* argv[])
{
    launcher::OvexVaskStubRegApp::Services services;
    services.resourceModule = QStringLiteral("launcher_peer");
    return launcher::RunLauncherProgram(argc, argv, std::move(services));
}
