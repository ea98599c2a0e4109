#pragma once
// Texts of the download and its read-back verification.

namespace ulmar::texts {

inline constexpr char NotCompiledQuestion[] =
    "Source Code Not Compiled.\r\nYou have not compiled the source code.\r\n\r\nDo you want to compile code now ?";
// "There is no compiled code to download.\r\n" + what became of the macro in the meter.
inline constexpr char NothingToDownload[] = "There is no compiled code to download.\r\n";
inline constexpr char MacroUnchanged[] = "The macro in the meter has not been changed.";
inline constexpr char MacroErased[] = "The macro in the meter was erased.";
inline constexpr char DownloadProgress[] = "Data download progress:";
inline constexpr char DownloadingData[] = "Downloading data please wait";
inline constexpr char DownloadFinished[] = "Downloading of Macro finished.";

// "Com Port " + number + " open  at " + baud + " baud"
inline constexpr char ComPortOpen1[] = "Com Port ";
inline constexpr char ComPortOpen2[] = " open  at ";
inline constexpr char ComPortOpen3[] = " baud";

// "Warning: Data doesn't match. Register: " + register + "  Sent: " + value + " Received: " + reply
inline constexpr char MismatchRegister[] = "Warning: Data doesn't match. Register: ";
inline constexpr char MismatchSent[] = "  Sent: ";
inline constexpr char MismatchReceived[] = " Received: ";

}  // namespace ulmar::texts
