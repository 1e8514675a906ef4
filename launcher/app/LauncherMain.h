#pragma once

#include "launcher/app/OvexVaskStubRegApp.h"

namespace launcher {

// The launcher program from its process's start to its end: the display it may lack, the
// application's run and its exit code. The application gets `services`, with whether there
// is a display found here.
int RunLauncherProgram(int& argc, char** argv, OvexVaskStubRegApp::Services services = {});

}  // namespace launcher
