#pragma once

namespace ulmar {

// The process entry: the application object, then RunWorkbench.
int WinMain(int argc, char** argv);

// Splash, title, main window, message loop, on the application object that exists. A failure of
// the start-up is shown in the error box and ends it. Returns 0.
int RunWorkbench();

}  // namespace ulmar
