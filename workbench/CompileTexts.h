#pragma once
// Texts of the compile pipeline.

namespace ulmar::texts {

inline constexpr char CompileBas[] = "compile.bas";
inline constexpr char CompileCmp[] = "compile.cmp";
inline constexpr char CompileInc[] = "compile.inc";
inline constexpr char CompileEe[] = "compile.ee";
inline constexpr char CompileHex[] = "compile.hex";
inline constexpr char CompileStem[] = "compile";
inline constexpr char ErrorErr[] = "error.err";
inline constexpr char DebugTxt[] = "debug.txt";
inline constexpr char Bin2HexExe[] = "Bin2Hex.exe";
inline constexpr char Bin2HexParameters[] = "/O8192 compile.cmp";

inline constexpr char CompilerMessages[] = "Compiler messages:";
inline constexpr char CompileSucceeded[] = "Code compiled succesfully.";
inline constexpr char CompileErrorAtLine[] = "Error compiling code.\r\nCompilation failed at line ";
inline constexpr char CompilerWarning[] = "Compiler Warning.\r\n";
inline constexpr char CompileFailedToStart[] = "Compile Failed. \r\nError :";
inline constexpr char CompileNameCollides[] =
    "The source cannot be compiled under this name: it is one of the compiler's work files in the installation "
    "folder.\r\nSave the source under another name first.";

}  // namespace ulmar::texts
