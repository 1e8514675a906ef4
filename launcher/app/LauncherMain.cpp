#include "launcher/app/LauncherMain.h"

#include "launcher/attachments/LauncherAttachments.h"

#include "platform/ui/Ui.h"

#include <QApplication>

namespace launcher {

int RunLauncherProgram(int& argc, char** argv, OvexVaskStubRegApp::Services services)
{
    // The script's attachment types exist before the application starts.
    RegisterLauncherAttachments();
    // Without a display Qt would abort with a core dump, at every login. The product's
    // window is hidden, so its start goes on offscreen; one whose window must be shown
    // says why it cannot.
    platform::prepareDisplayFallback();
    QApplication qapp(argc, argv);
    services.noDisplay = platform::displayFallbackTaken();
    platform::quitOnTerminationSignals();
    int code = 0;
    {
        OvexVaskStubRegApp app(std::move(services));
        code = app.Run(QCoreApplication::arguments().mid(1));
    }
    // A login that is not a first run lays out no text.
    platform::releaseFontConfiguration();
    return code;
}

}  // namespace launcher
