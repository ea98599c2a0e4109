/*
 * Plain string constants with no code; as inline constexpr arrays, each has one definition shared
 * by every file that includes the header.
 */
#pragma once
// Texts of the compiler selection and the per-compiler settings: the compiler key's values, the
// syntax file's sections and keys, and the messages.

namespace ulmar::texts {

inline constexpr char ValueCodeGen[] = "CodeGen";
inline constexpr char ValuePort[] = "Port";
inline constexpr char ValueAddress[] = "Address";
inline constexpr char ValueSecureRAM[] = "secureRAM";
inline constexpr char ValueSecureFlash[] = "secureFlash";
inline constexpr char ValueVersionMin[] = "VersionMin";
inline constexpr char ValueVersionMax[] = "VersionMax";
inline constexpr char ValueWatchpoint[] = "Watchpoint";
inline constexpr char ValueOEM[] = "OEM";
inline constexpr char ValueMacroLock[] = "MacroLock";
inline constexpr char ValueBreakpoint[] = "Breakpoint";
inline constexpr char ValueBreakpointCount[] = "BreakpointCount";
// This is not the same constant as ValueHelpFile in MainTexts.h, which begins with a lowercase
// letter and belongs to the values read at start.
inline constexpr char ValueHelpFileOfCompiler[] = "HelpFile";
inline constexpr char ValueVersion[] = "version";
inline constexpr char ValueSymbols[] = "symbols";
inline constexpr char ValueSyntax[] = "syntax";
inline constexpr char ValueTemplate[] = "Template";
inline constexpr char ValueParameters[] = "parameters";
inline constexpr char KeyDeviceInfo[] = "Device Info";

inline constexpr char SectionKeywords[] = "Keywords";
// The section and the key below share a word: WriteSyntaxFile puts the editor's colour under this
// key inside this section, beside the highlight, font name, font colour and font size.
inline constexpr char SectionBackground[] = "Background";
inline constexpr char KeyBackground[] = "Background";
inline constexpr char KeyHighlight[] = "Highlight";
inline constexpr char KeyFontName[] = "FontName";
inline constexpr char KeyFontColor[] = "FontColor";
inline constexpr char KeyFontSize[] = "FontSize";
inline constexpr char DefaultFontName[] = "Courier";

// Read in order, the two pieces frame a file name and then a folder.
inline constexpr char SymbolsFileMissing1[] = "Symbols file, ";
inline constexpr char SymbolsFileMissing2[] = ", not found in ";

}  // namespace ulmar::texts
