#pragma once
// Text files of the system: 8-bit text in the Windows-1252 code page, kept as bytes.
//
// Reading splits at CR LF, at a lone CR and at a lone LF; a line break at the very end makes no
// empty line after it. Writing ends every line with CR LF, so a file loads back to the lines it
// was saved from. Every other byte is kept as it is. A NUL byte is an ordinary character when the
// editor loads a source (nothing the user typed is lost), but ends the text for the readers of the
// compiler's files, which the framework's string lists always treated that way.
//
// Paths are the system's path texts (see FileSystem.h); messages name them as given.
// A save goes through the program's one file writer (AtomicFile.h), so a save that fails leaves
// the file on disk as it was.

#include <string>
#include <vector>

#include "parsers/TextLines.h"  // SplitTextLines, NulByte

namespace ulmar {

// Lines to bytes, each line followed by CR LF (pure).
std::string JoinTextLines(const std::vector<std::string>& lines);

// A text file's lines as one UTF-8 text, each line break (CR LF, lone CR, lone LF) made one LF:
// what the editor holds of a source file. Split as SplitTextLines splits, so a line break at the
// very end leaves no empty line after it; a NUL byte is kept (pure).
std::string Utf8TextOfLines(const std::string& bytes);

// Reads a file's bytes, for a reader that walks its lines itself (ForEachTextLine).
// Raises Exception "Cannot open file \"<path>\". <reason>".
std::string LoadTextBytes(const std::string& path);

// Reads a file into lines. Raises as LoadTextBytes.
std::vector<std::string> LoadTextFile(const std::string& path, NulByte nul = NulByte::Keep);

// Writes lines with CR LF, atomically. Raises Exception "Cannot create file \"<path>\". <reason>"
// (an EUnicodeException whose Display names the native path); the file on disk is then unchanged.
void SaveTextFile(const std::string& path, const std::vector<std::string>& lines);

// The two file operations underneath, for the other file formats of the platform layer.
// Each returns 0 or the operating system's error number; nothing is raised.
int ReadFileBytes(const std::string& path, std::string& bytes);
// WriteWholeFile (AtomicFile.h) on the path text: refuses a file the user may not write, writes
// through a link, keeps mode and owner, flushes before the rename, writes in place when the
// folder refuses a temporary file.
int WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace ulmar
