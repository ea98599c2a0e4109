/*
 * Builds the application object, gives it the arguments after the program name, then runs start-up
 * and the message loop in RunWorkbench, where an exception from any start-up step ends in the
 * error box instead of the loop.
 */
#include "app/WinMain.h"

#include "app/FirstStart.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/MainTexts.h"
#include "workbench/MsgSplashKelmora.h"

namespace ulmar {

int WinMain(int argc, char** argv)
{
    UlmarApplication app(argc, argv);
    // argv[0] is the program name and is left out; with argc 0 the list is empty.
    SetCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    return RunWorkbench();
}

int RunWorkbench()
{
    try {
        SeedSettingsOnFirstStart();
        Splash = new TSplash();
        Splash->ShowAndPaint();
        SetApplicationTitle(texts::ApplicationTitle);
        TMain window;
        QApplication::exec();
    } catch (const std::exception& e) {
        // Start-up failed: the splash must not outlive the error box.
        if (Splash) Splash->CloseSplash();
        ShowException(e);
    }
    Splash = nullptr;
    return 0;
}

}  // namespace ulmar
