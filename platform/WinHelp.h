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

// Opens the file with the system's viewer for it (a Windows help file through wine's viewer when
// wine is installed). What a missing file or an unknown topic shows is the viewer's business.
void WinHelp(const HelpRequest& request);

using HelpViewer = std::function<void(const HelpRequest&)>;
void SetHelpViewer(HelpViewer viewer);

}  // namespace ulmar
