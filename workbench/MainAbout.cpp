// The about box's run.
#include <memory>

#include "workbench/Main.h"
#include "workbench/MsgAbout.h"

namespace ulmar {

// Every About makes a new box, so it always shows the compiler loaded now.
void TMain::About()
{
    auto box = std::make_unique<TfAbout>(nullptr);
    fAbout = box.get();
    struct Forget {
        ~Forget() { fAbout = nullptr; }
    } forget;
    RunModal(*box);
}

}  // namespace ulmar
