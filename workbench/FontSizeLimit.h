#pragma once
// The editor's font size is chosen from a short list, but the size box also takes typed digits:
// a typed size larger than the list's largest would make the editor (and every later preview of
// it) too large to work with, so OK refuses it.

#include <string>

namespace ulmar {

// The message that refuses the size box's text at OK, or "" when OK may take it. Only a number
// above `largest` is refused, and not the editor's present size `current`: a size the syntax file
// already holds stays as it is. Any other text is left to the usual conversion.
std::string FontSizeRefusal(const std::string& text, int largest, int current);

}  // namespace ulmar
