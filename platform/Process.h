#pragma once
// Running the installation's programs (comp.exe, Bin2Hex.exe): started hidden in a working
// folder, waited for until they have ended.

#include <string>
#include <vector>

namespace ulmar {

// Splits a parameter text into arguments the way a Windows program's runtime splits its command
// line (pure): blanks and tabs separate arguments outside double quotes; a double quote starts or
// ends a quoted part, and "" inside a quoted part is one literal quote; 2n backslashes before a
// quote give n backslashes (and the quote counts as above), 2n+1 give n backslashes and a literal
// quote; backslashes before anything else stay as they are. "" alone is an empty argument.
std::vector<std::string> SplitCommandLine(const std::string& parameters);

// Where wine is on the PATH, or "" when it is not there.
std::string WineProgram();

// How a run of a program went.
struct ProcessOutcome {
    // 0 when the program was started, otherwise the operating system's error number (2 for a
    // missing file, 13 for a file that may not be executed, 8 for a file that is no program of
    // this system, such as an "MZ" file without wine).
    int StartError = 0;
    // The file is a Windows program and there is no wine to run it.
    bool NeedsWine = false;
    // The file is a 32-bit Windows program.
    bool Windows32Bit = false;
    // The signal that ended the program, 0 when it ended by itself.
    int Signal = 0;
    // What the program (and wine) printed on its standard output and error, at most kOutputKept bytes.
    std::string Output;
};

inline constexpr size_t kOutputKept = 64 * 1024;

// Starts `file` with the arguments of `parameters` in the working folder `folder` and waits,
// blocking the calling thread, until the program has ended; its exit code is not looked at.
// `folder` and `file` are path texts (FileSystem.h); a bare file name is looked up in `folder`.
// A Windows executable (a file beginning with "MZ") is started through wine when wine is on the
// PATH; anything else is started directly. The program gets no input and shows no window; what it
// prints is kept in the outcome.
ProcessOutcome RunHidden(const std::string& folder, const std::string& file, const std::string& parameters);

// Wine could not load a 32-bit program's system libraries: what it says in a prefix that was made
// while only the 64-bit wine was installed, which no later install of wine32 repairs.
bool WineCannotLoad32Bit(const ProcessOutcome& outcome);

// A signal as a user reads it: "11 (Segmentation fault)".
std::string SignalText(int signal);

}  // namespace ulmar
