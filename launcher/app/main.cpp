// The registration launcher program.
#include "launcher/app/LauncherMain.h"

int main(int argc, char* argv[])
{
    return launcher::RunLauncherProgram(argc, argv);
}
