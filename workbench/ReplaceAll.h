#pragma once
// Replace All in the source editor: every match from a position to the end of the text replaced
// where it stands.

#include <QByteArray>

class QsciScintilla;

namespace ulmar {

// Replaces every match of `what` (the editor's search flags already set) from `from` to the end
// by `with`, each in its own place, so that no other text moves between lines and every gutter
// mark stays on its line, through the replacement and its Undo. The replacements are one undo
// step and one change the editor reports. The caret ends behind the last one. Returns the number
// of matches replaced.
int ReplaceEveryMatch(QsciScintilla& editor, long from, const QByteArray& what, const QByteArray& with);

}  // namespace ulmar
