#pragma once
// Texts of the breakpoints and the execution line.

namespace ulmar::texts {

// A gutter click while no macro was downloaded in this connection, or with the port closed. The
// line breaks are deliberate: two CRs after the first sentence, CR LF before the last line.
inline constexpr char BreakpointsDisabled[] =
    "Breakpoints disabled.\r\rYou must compile and download macro\r\nbefore breakpoints are enabled.";

}  // namespace ulmar::texts
