#pragma once
// The workbench's own texts: captions, keys and fixed names. Each text has its home here or in
// the text header of the concern that shows it.

namespace ulmar::texts {

inline constexpr char ApplicationTitle[] = "Ulmar Development System";
inline constexpr char CaptionPrefix[] = "Ulmar Development System - ";
inline constexpr char RegistryKey[] = "SOFTWARE\\Kelmora\\Compiler";
inline constexpr char RegistryKeyWow6432[] = "SOFTWARE\\WOW6432Node\\Kelmora\\Compiler";
inline constexpr char ConfigFolder[] = "config\\";
inline constexpr char CompilerExe[] = "comp.exe";

// Tool-button captions (the blanks line up the shortcut names).
inline constexpr char DownloadButton[] = "Download      F9";
inline constexpr char CompileButton[] = "Compile       F7";
inline constexpr char OpenPortButton[] = "Open Port";

// Settings-key values read at start.
inline constexpr char ValuePath[] = "path";
inline constexpr char ValueInstall[] = "Install";
inline constexpr char ValueInstallation[] = "Installation";
inline constexpr char ValueHelpFile[] = "helpFile";
inline constexpr char ValueShowDeviceInfo[] = "Show Device Info";
inline constexpr char ValueCompiler[] = "Compiler";

// A path on a drive letter the wine prefix does not map: the drive, the missing link, the command.
inline constexpr char DriveNotMapped1[] = "\r\nThe wine prefix maps no drive ";
inline constexpr char DriveNotMapped2[] = " (there is no link ";
inline constexpr char DriveNotMapped3[] = ").\r\nTo make the drive, link it to its folder:\r\nln -s /the/folder/for/the/drive ";

// The watch grid's header.
inline constexpr const char* WatchHeader[5] = {"Active", "Label", "Register", "Format", "Value"};

}  // namespace ulmar::texts
