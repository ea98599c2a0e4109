/*
 * File names that a compile works with and the texts it reports. The name constants hold bare file
 * names with no folder. Texts that begin or end with a space or a line break are parts, meant to
 * be joined with other text.
 */
#pragma once
// Texts of the compile pipeline.

namespace ulmar::texts {

inline constexpr char CompileBas[] = "compile.bas";
inline constexpr char CompileCmp[] = "compile.cmp";
inline constexpr char CompileInc[] = "compile.inc";
inline constexpr char CompileEe[] = "compile.ee";
inline constexpr char CompileHex[] = "compile.hex";
// The stem that the compile.* names above share.
inline constexpr char CompileStem[] = "compile";
inline constexpr char ErrorErr[] = "error.err";
inline constexpr char DebugTxt[] = "debug.txt";
inline constexpr char Bin2HexExe[] = "Bin2Hex.exe";
// The file named here is the one CompileCmp names, so the two must change together.
inline constexpr char Bin2HexParameters[] = "/O8192 compile.cmp";

inline constexpr char CompilerMessages[] = "Compiler messages:";
inline constexpr char CompileSucceeded[] = "Code compiled succesfully.";
inline constexpr char CompileErrorAtLine[] = "Error compiling code.\r\nCompilation failed at line ";
inline constexpr char CompilerWarning[] = "Compiler Warning.\r\n";
inline constexpr char CompileFailed[] = "Compile Failed. \r\n";
inline constexpr char CompileErrorNumber[] = "Error :";
inline constexpr char ProgramNeedsWine[] = " is a Windows program: wine is needed to run it.";
inline constexpr char ProgramEndedBySignal[] = " was ended by signal ";
inline constexpr char CompilerLeftNothing[] = "comp.exe left neither compiled code nor an error report.";
// Ends with a line break, so the program's output starts on a line of its own.
inline constexpr char ProgramPrinted[] = "It printed:\r\n";
// After what wine printed for a 32-bit comp.exe in a prefix without 32-bit support; the prefix's
// folder follows each part.
inline constexpr char WinePrefixAnew1[] =
    "\r\nThe wine prefix was made while only the 64-bit wine was installed, and cannot run the 32-bit "
    "comp.exe; wineboot does not repair it. The wine prefix must be made anew: move an installation kept in its "
    "drive_c out of it first, then\r\nmv ";
// With the prefix folder P joined after each part, the message ends "mv P P.old", then
// "WINEPREFIX=P wineboot --init" on the next line.
inline constexpr char WinePrefixAnew2[] = ".old\r\nWINEPREFIX=";
inline constexpr char WinePrefixAnew3[] = " wineboot --init";
inline constexpr char ResultsFolderMissing[] =
    "The folder for the compile's results does not exist:\r\n";
inline constexpr char ResultsFolderAdvice[] = "\r\nSave the source in an existing folder first.";
inline constexpr char ResultNotWritten[] = "The compiled code could not be written to ";
inline constexpr char CompileNameCollides[] =
    "The source cannot be compiled under this name: it is one of the compiler's work files in the installation "
    "folder.\r\nSave the source under another name first.";

}  // namespace ulmar::texts
