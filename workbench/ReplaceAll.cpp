#include "workbench/ReplaceAll.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace ulmar {

namespace {

using Span = std::pair<long, long>;

// Every match from `from` to the end, found by the editor's own search (its rules for case and
// whole words).
std::vector<Span> FindMatches(QsciScintilla& editor, long from, const QByteArray& what)
{
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH);
    std::vector<Span> matches;
    for (long at = from; at <= length;) {
        editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, at);
        editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, length);
        const long found = editor.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, what.size(), what.constData());
        if (found < 0) break;
        const long end = editor.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
        matches.emplace_back(found, end);
        // An empty match (none with a non-empty search text) must not stop the walk.
        at = std::max(end, found + 1);
    }
    return matches;
}

// The editor tells of every small edit, and each notice costs time that grows with the text (the
// editor works out the edit's place in characters). A Replace All of tens of thousands of matches
// is one change for the user: while its edits run, and while Undo or Redo takes them back or
// does them again, the editor tells of none of them, and one notice follows at the end.
// Two marks in the undo history bracket the edits; the editor reports them as it passes them.
class QuietEdits : public QObject {
public:
    explicit QuietEdits(QsciScintilla& editor) : QObject(&editor), Editor(editor)
    {
        setObjectName(QString::fromLatin1(kName));
        connect(&editor, &QsciScintillaBase::SCN_MODIFIED, this,
                [this](int, int type, const char*, int, int, int, int, int, int token, int) { Passed(type, token); });
    }

    // Edits made by `edit` are one undo step that the editor reports as one change.
    template <typename Edit>
    void Run(Edit edit)
    {
        Editor.beginUndoAction();
        Editor.SendScintilla(QsciScintillaBase::SCI_ADDUNDOACTION, kOpening, 0L);
        Hold();
        edit();
        Editor.SendScintilla(QsciScintillaBase::SCI_ADDUNDOACTION, kClosing, 0L);
        Editor.endUndoAction();
        Release();
    }

    static constexpr char kName[] = "QuietEdits";

private:
    static constexpr long kOpening = 0x52410001;
    static constexpr long kClosing = 0x52410002;

    // Undo passes the closing mark first, Redo the opening one.
    void Passed(int type, int token)
    {
        if (!(type & QsciScintillaBase::SC_MOD_CONTAINER) || (token != kOpening && token != kClosing)) return;
        const bool undo = type & QsciScintillaBase::SC_PERFORMED_UNDO;
        if ((token == kClosing) == undo) Hold();
        else Release();
    }

    void Hold()
    {
        if (Holding) return;
        Holding = true;
        Mask = Editor.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
        Editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<long>(QsciScintillaBase::SC_MOD_CONTAINER));
    }

    void Release()
    {
        if (!Holding) return;
        Holding = false;
        Editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, Mask);
        emit Editor.textChanged();
    }

    QsciScintilla& Editor;
    long Mask = 0;
    bool Holding = false;
};

QuietEdits& QuietEditsOf(QsciScintilla& editor)
{
    QObject* quiet = editor.findChild<QObject*>(QString::fromLatin1(QuietEdits::kName), Qt::FindDirectChildrenOnly);
    return quiet ? *static_cast<QuietEdits*>(quiet) : *new QuietEdits(editor);
}

}  // namespace

int ReplaceEveryMatch(QsciScintilla& editor, long from, const QByteArray& what, const QByteArray& with)
{
    const std::vector<Span> matches = FindMatches(editor, from, what);
    if (matches.empty()) return 0;
    // Each replacement moves the matches after it by the difference in length.
    long shift = 0;
    QuietEditsOf(editor).Run([&] {
        for (const auto& [start, end] : matches) {
            editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, start + shift, end + shift);
            editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, with.size(), with.constData());
            shift += with.size() - (end - start);
        }
    });
    const long after = matches.back().second + shift;
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, after, after);
    return static_cast<int>(matches.size());
}

}  // namespace ulmar
