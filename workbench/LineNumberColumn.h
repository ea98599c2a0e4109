#pragma once
// The gutter's line-number column is as wide as the last line's number needs in the gutter's
// font, and never narrower than five digits: a fixed width cuts the leading digits off once the
// font grows or the source passes 99,999 lines.

class QsciScintilla;

namespace ulmar {

// How many digits the column makes room for: those of the last line's number, five at least.
int LineNumberDigits(int lines);

// Sizes the editor's line-number column for its present number of lines and gutter font. Every
// change of the gutter's font calls it.
void FitLineNumberColumn(QsciScintilla* editor);

// Fits the column now and again whenever the number of lines changes (a load, an edit, an undo)
// or the editor is zoomed.
void KeepLineNumberColumnFitted(QsciScintilla* editor);

}  // namespace ulmar
