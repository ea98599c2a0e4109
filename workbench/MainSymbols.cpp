// The symbol trees and the templates menu.
#include "workbench/Main.h"

namespace ulmar {

// Fills both symbol trees from a symbols file. (The trees come with their own work; until then
// they stay empty.)
void TMain::LoadSymbols(const std::string&)
{
}

}  // namespace ulmar
