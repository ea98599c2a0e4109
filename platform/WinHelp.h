#pragma once
// The help engine: opens a help file at a keyword or at a context number. Tests install a
// recorder in place of the viewer.

#include <functional>
#include <string>

namespace ulmar {

constexpr unsigned HELP_CONTEXT = 0x0001;
constexpr unsigned HELP_KEY = 0x0101;

struct HelpRequest {
    std::string File;  // a path text
    unsigned Command;
    std::string Keyword;  // HELP_KEY
    int Context;          // HELP_CONTEXT
};

// Opens the file with the system's viewer for it: a Windows help file (.hlp) through wine's
// viewer, which takes the file alone (it knows no keyword or context on its command line), so it
// opens at the file's first topic. A file named without its extension is found with ".hlp", and
// names match without regard to case. What a missing file or an unknown topic shows is the
// viewer's business. Returns "" when a viewer was started, otherwise why none could be.
std::string WinHelp(const HelpRequest& request);

// The file the request names as it is found on disk (a path text).
std::string HelpFileOf(const HelpRequest& request);

using HelpViewer = std::function<void(const HelpRequest&)>;
void SetHelpViewer(HelpViewer viewer);

}  // namespace ulmar
