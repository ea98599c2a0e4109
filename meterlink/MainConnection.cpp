// Opening and closing the port, and the enabling of the main window's controls by link state.
#include "workbench/Main.h"

namespace ulmar {

// The least the start-up needs until the meter link lands: the idle state of the source commands.
void TMain::EnableControls(bool enable)
{
    Compile1->setEnabled(enable);
    Save1->setEnabled(enable && Modified);
    ToolButton3->setEnabled(Save1->isEnabled());
}

// The connection's menu items and tool buttons.
void TMain::BindLinkEvents()
{
}

void TMain::ClosePort()
{
}

// Whether the meter port is open. (The port comes with the meter link.)
bool TMain::PortOpen() const
{
    return false;
}

}  // namespace ulmar
