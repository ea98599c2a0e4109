#pragma once
// Opening a document, a web address or a mail address with the program the desktop associates
// with it (the shell's "open" verb).

#include <functional>
#include <string>

namespace ulmar {

// Hands `target` (a path text, a web address such as "www.example.com" or "http://...", or a
// "mailto:" address) to the desktop. Whether a program took it is not reported: a target that
// cannot be opened, the empty text included, is ignored.
void ShellOpen(const std::string& target);

// Replaces the desktop (tests): the opener gets each target instead. An empty function restores
// the desktop.
using ShellOpener = std::function<void(const std::string& target)>;
void SetShellOpener(ShellOpener opener);

}  // namespace ulmar
