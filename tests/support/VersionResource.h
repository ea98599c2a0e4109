#pragma once

#include <string>

namespace ulmar::test {

// A version resource for the version "a.b.c.d" (each part 0 to 65535; missing parts are 0): the
// fixed information with that file and product version, a string table 040904B0 whose
// "FileVersion" is the text as given, and the translation 0409/04B0. Raises EConvertError for a
// text that is not such a version.
std::string BuildVersionResource(const std::string& version);

}  // namespace ulmar::test
