/*
 * Implements the token scanner and the QScintilla lexer around it. When the editor asks for
 * styling, styleText widens the range to whole lines and StyleLines copies that text into
 * TextBuffer. It then walks the text line by line: StyleLine runs ScanLine, and the resulting
 * TokenRuns become style numbers in StyleBuffer. Each line's LineState is stored in the editor, so
 * the next line, or a later call, starts inside or outside a block comment as needed. The
 * attribute, colour and font setters push looks into QScintilla styles through ApplyStyle, and
 * call Restyle when strike-out marks, which are laid down only while styling, go stale.
 */
#include "workbench/SyntaxHighlighter.h"

#include "platform/IniFile.h"
#include "platform/runtime/AsciiCase.h"

#include <Qsci/qsciscintilla.h>

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace ulmar {

// ---------------------------------------------------------------------------------------------
// Attributes

namespace {

// Indexed by TokenKind, so this order must match the enum's order; the names double as syntax-file
// sections.
const char* const kAttributeNames[TokenKindCount] = {
    "Comment", "Identifier", "Number", "Preprocessor", "Reserved Word", "Space", "String", "Symbol",
};

}  // namespace

const char* AttributeName(TokenKind kind)
{
    // No range check: kind must be one of the eight kinds.
    return kAttributeNames[static_cast<int>(kind)];
}

HighlighterAttribute DefaultAttribute(TokenKind kind)
{
    switch (kind) {
    case TokenKind::Comment:
        return {clNone, clOlive, fsItalic};
    case TokenKind::ReservedWord:
        return {clNone, clPurple, fsBold};
    case TokenKind::Number:
        return {clNone, clBlue, 0};
    case TokenKind::String:
        return {clNone, clRed, 0};
    default:
        return {clNone, clNone, 0};
    }
}

// ---------------------------------------------------------------------------------------------
// Characters and keywords

const char IdentifierChars[] = "#&.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

namespace {

// A 256-entry lookup filled once from IdentifierChars, so each test is one indexed read for any
// byte.
struct CharTable {
    bool Identifier[256] = {};
    CharTable()
    {
        for (const char* p = IdentifierChars; *p; ++p)
            Identifier[static_cast<unsigned char>(*p)] = true;
    }
};

const CharTable kChars;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Hexadecimal letters and "x" keep "0x1F" as one number; "12ab" is also one number, while "12g" is
// the number "12" followed by the identifier "g".
bool IsNumberChar(unsigned char c)
{
    return IsDigit(c) || c == '.' || c == 'x' || c == 'X' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Blanks, tabs, line breaks and the other control characters.
bool IsSpaceChar(unsigned char c) { return c <= 32; }

}  // namespace

// Bytes above 127 are never identifier characters, so the scanner emits them as one-character
// symbols.
bool IsIdentifierChar(unsigned char c)
{
    return kChars.Identifier[c];
}

// The set orders and deduplicates by this comparison, so two words that compare equal here are one
// keyword.
bool KeywordSet::CaseBlindLess::operator()(std::string_view a, std::string_view b) const
{
    return CompareUpperAscii(a, b) < 0;
}

namespace {

bool IsListBlank(char c)
{
    // NUL is excluded because SplitKeywordList has already cut the text at the first NUL.
    return c >= 1 && c <= ' ';
}

// A quoted item from its opening quote: doubled quotes stand for one; an item without a
// closing quote runs to the end. `pos` ends after the closing quote.
std::string TakeQuotedItem(std::string_view text, size_t& pos)
{
    // Example: the text "a""b" with its outer quotes yields a"b, and pos ends just past the final
    // quote.
    std::string item;
    ++pos;
    while (pos < text.size() && text[pos] != '\0') {
        if (text[pos] == '"') {
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
                item += '"';
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        item += text[pos++];
    }
    return item;
}

// Stops at a blank or a comma; a quote inside a plain item is kept, so ab"c is one item.
std::string TakePlainItem(std::string_view text, size_t& pos)
{
    const size_t start = pos;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) > ' ' && text[pos] != ',')
        ++pos;
    return std::string(text.substr(start, pos - start));
}

}  // namespace

// Trace of "if, then ,,else,": the words are if, then, an empty word (the plain item read at the
// second comma is empty), else, and an empty word for the final comma.
std::vector<std::string> SplitKeywordList(std::string_view text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string> items;
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && IsListBlank(text[pos]))
            ++pos;
    };
    skipBlanks();
    while (pos < text.size()) {
        items.push_back(text[pos] == '"' ? TakeQuotedItem(text, pos) : TakePlainItem(text, pos));
        skipBlanks();
        if (pos < text.size() && text[pos] == ',') {
            // Without this, a trailing comma would end the loop and add nothing. A comma followed
            // only by blanks adds no empty word, because pos+1 is then not the end.
            if (pos + 1 == text.size())
                items.emplace_back();
            ++pos;
            skipBlanks();
        }
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// The scanner

namespace {

// Scans one line once. Pos moves only through Emit, so each character lands in exactly one run.
class LineScanner {
public:
    LineScanner(std::string_view line, const KeywordSet& keywords, std::vector<TokenRun>& runs)
        : Line(line), Keywords(keywords), Runs(runs)
    {
    }

    LineState Scan(LineState state)
    {
        if (state == LineState::InCComment && !FinishCComment())
            return LineState::InCComment;
        while (Pos < Line.size()) {
            if (NextToken())
                return LineState::InCComment;
        }
        return LineState::Normal;
    }

private:
    // Returns 0 past the end, so lookahead at Pos+1 is safe and never matches '/' or '*'.
    unsigned char At(size_t i) const { return i < Line.size() ? static_cast<unsigned char>(Line[i]) : 0; }

    void Emit(TokenKind kind, size_t end)
    {
        // Empty runs are dropped, for example an empty line inside a block comment.
        if (end <= Pos)
            return;
        // Merges touching runs of one kind: "+-" becomes one Symbol run of length 2.
        if (!Runs.empty() && Runs.back().Kind == kind && Runs.back().Start + Runs.back().Length == Pos)
            Runs.back().Length += end - Pos;
        else
            Runs.push_back({kind, Pos, end - Pos});
        Pos = end;
    }

    // Emits the comment up to and including "*/", searching from the current position;
    // returns false when the line ends first.
    bool FinishCComment(size_t searchFrom = std::string_view::npos)
    {
        const size_t close = Line.find("*/", searchFrom == std::string_view::npos ? Pos : searchFrom);
        if (close == std::string_view::npos) {
            Emit(TokenKind::Comment, Line.size());
            return false;
        }
        Emit(TokenKind::Comment, close + 2);
        return true;
    }

    // Only blanks and tabs count here, although the scanner treats every code up to 32 as space.
    bool OnlyBlanksBefore() const
    {
        for (size_t i = 0; i < Pos; ++i)
            if (Line[i] != ' ' && Line[i] != '\t')
                return false;
        return true;
    }

    template <class Pred>
    size_t RunWhile(size_t from, Pred pred) const
    {
        while (from < Line.size() && pred(static_cast<unsigned char>(Line[from])))
            ++from;
        return from;
    }

    // There are no escapes: in "a\"b" the string ends at the quote after the backslash, and an
    // unclosed string runs to the end of the line.
    void String()
    {
        const size_t close = Line.find('"', Pos + 1);
        Emit(TokenKind::String, close == std::string_view::npos ? Line.size() : close + 1);
    }

    // '#', '&', '.' and '@' are identifier characters, so "a.b" is one identifier; the keyword
    // lookup searches with the view itself, with no copy.
    void Identifier()
    {
        const size_t end = RunWhile(Pos, IsIdentifierChar);
        const bool keyword = Keywords.Contains(Line.substr(Pos, end - Pos));
        Emit(keyword ? TokenKind::ReservedWord : TokenKind::Identifier, end);
    }

    // Scans one token; returns true when the line ends inside a "/* */" comment.
    bool NextToken()
    {
        const unsigned char c = At(Pos);
        if (IsSpaceChar(c))
            Emit(TokenKind::Space, RunWhile(Pos, IsSpaceChar));
        else if (c == '\'' || (c == '/' && At(Pos + 1) == '/'))
            Emit(TokenKind::Comment, Line.size());
        else if (c == '/' && At(Pos + 1) == '*')
            return !FinishCComment(Pos + 2);
        else if (c == '#' && OnlyBlanksBefore())
            Emit(TokenKind::Preprocessor, Line.size());
        else if (c == '"')
            String();
        else if (IsDigit(c))
            Emit(TokenKind::Number, RunWhile(Pos, IsNumberChar));
        else if (IsIdentifierChar(c))
            Identifier();
        else
            Emit(TokenKind::Symbol, Pos + 1);
        return false;
    }

    // The views and references are borrowed from the caller and must outlive the scanner.
    std::string_view Line;
    const KeywordSet& Keywords;
    std::vector<TokenRun>& Runs;
    size_t Pos = 0;
};

}  // namespace

LineState ScanLine(std::string_view line, LineState state, const KeywordSet& keywords,
                   std::vector<TokenRun>& runs)
{
    return LineScanner(line, keywords, runs).Scan(state);
}

// ---------------------------------------------------------------------------------------------
// The lexer

SyntaxHighlighter::SyntaxHighlighter(QObject* parent)
    : QsciLexerCustom(parent), BaseFont(QStringLiteral("Courier New"), 10)
{
    setObjectName(QStringLiteral("Syntax"));
    // Attributes must be filled before the Apply calls, because ApplyStyle reads them; no editor
    // is set yet, so ApplyEditorDefaults sends no Scintilla messages.
    for (int i = 0; i < TokenKindCount; ++i)
        Attributes[static_cast<size_t>(i)] = DefaultAttribute(static_cast<TokenKind>(i));
    ApplyEditorDefaults();
    ApplyAllStyles();
}

const char* SyntaxHighlighter::language() const
{
    return "Macro";
}

QString SyntaxHighlighter::description(int style) const
{
    // Style 0 is the default style and styles 1 to 8 are the token kinds; the empty text returned
    // for other numbers marks them unused to QScintilla.
    if (style == 0)
        return QStringLiteral("Default");
    if (style >= 1 && style <= TokenKindCount)
        return QString::fromLatin1(AttributeName(static_cast<TokenKind>(style - 1)));
    return QString();
}

const char* SyntaxHighlighter::wordCharacters() const
{
    return IdentifierChars;
}

QColor SyntaxHighlighter::ResolvedForeground(TokenKind kind) const
{
    // clNone in an attribute falls back to the editor's font colour, or to the editor's background
    // in ResolvedBackground.
    const TColor own = Attribute(kind).Foreground;
    return ColorToQColor(own != clNone ? own : EditorFontColor);
}

QColor SyntaxHighlighter::ResolvedBackground(TokenKind kind) const
{
    const TColor own = Attribute(kind).Background;
    return ColorToQColor(own != clNone ? own : EditorBackground);
}

// Name and size come from BaseFont, and the attribute's bits replace the font's own bold, italic,
// underline and strike-out.
QFont SyntaxHighlighter::StyleFont(int styleBits) const
{
    QFont font = BaseFont;
    font.setBold((styleBits & fsBold) != 0);
    font.setItalic((styleBits & fsItalic) != 0);
    font.setUnderline((styleBits & fsUnderline) != 0);
    font.setStrikeOut((styleBits & fsStrikeOut) != 0);
    return font;
}

QColor SyntaxHighlighter::defaultColor(int style) const
{
    if (style >= 1 && style <= TokenKindCount)
        return ResolvedForeground(static_cast<TokenKind>(style - 1));
    const QColor color = ColorToQColor(EditorFontColor);
    // If the editor colour converts to no valid QColor, the application palette's text colour is
    // used.
    return color.isValid() ? color : QGuiApplication::palette().color(QPalette::Text);
}

QColor SyntaxHighlighter::defaultPaper(int style) const
{
    if (style >= 1 && style <= TokenKindCount)
        return ResolvedBackground(static_cast<TokenKind>(style - 1));
    const QColor color = ColorToQColor(EditorBackground);
    // Likewise, an invalid editor background falls back to the palette's base colour.
    return color.isValid() ? color : QGuiApplication::palette().color(QPalette::Base);
}

QFont SyntaxHighlighter::defaultFont(int style) const
{
    if (style >= 1 && style <= TokenKindCount)
        return StyleFont(Attribute(static_cast<TokenKind>(style - 1)).Style);
    return BaseFont;
}

bool SyntaxHighlighter::AnyStrikeOut() const
{
    return std::any_of(Attributes.begin(), Attributes.end(),
                       [](const HighlighterAttribute& a) { return (a.Style & fsStrikeOut) != 0; });
}

void SyntaxHighlighter::ApplyStyle(TokenKind kind)
{
    // The kind's style number is the kind plus one, so kind 0 (Comment) uses style 1.
    const int style = StyleOf(kind);
    setColor(defaultColor(style), style);
    setPaper(defaultPaper(style), style);
    setFont(defaultFont(style), style);
}

void SyntaxHighlighter::ApplyAllStyles()
{
    for (int i = 0; i < TokenKindCount; ++i)
        ApplyStyle(static_cast<TokenKind>(i));
}

// The default style colours what lies past the end of each line and any text not yet styled.
void SyntaxHighlighter::ApplyEditorDefaults()
{
    // Sets style 0 and the lexer defaults; STYLE_DEFAULT is set directly as well, and it colours
    // the area past each line's end.
    setDefaultColor(defaultColor(0));
    setDefaultPaper(defaultPaper(0));
    setDefaultFont(BaseFont);
    setColor(defaultColor(0), 0);
    setPaper(defaultPaper(0), 0);
    setFont(BaseFont, 0);
    if (QsciScintilla* ed = editor()) {
        ed->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, QsciScintillaBase::STYLE_DEFAULT, defaultColor(0));
        ed->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, QsciScintillaBase::STYLE_DEFAULT, defaultPaper(0));
    }
}

void SyntaxHighlighter::SetAttribute(TokenKind kind, const HighlighterAttribute& attribute)
{
    HighlighterAttribute& own = Attributes[Index(kind)];
    HighlighterAttribute wanted = attribute;
    // Unknown bits are masked before the comparison, so an attribute that differs only in such
    // bits causes no work.
    wanted.Style &= FontStyleMask;
    if (own == wanted)
        return;
    // Example: turning on strike-out for comments sets strikeChanged and triggers a full restyle.
    const bool strikeChanged = ((own.Style ^ wanted.Style) & fsStrikeOut) != 0;
    own = wanted;
    ApplyStyle(kind);
    // The strike-out marks are laid down while styling, so they need a new pass; and a
    // marked attribute's colour changes the colour of its marks too.
    if (strikeChanged || (wanted.Style & fsStrikeOut) != 0)
        Restyle();
}

void SyntaxHighlighter::SetForeground(TokenKind kind, TColor color)
{
    // The single-field setters read, change and write the whole attribute, so masking and the
    // restyle rules of SetAttribute apply to each of them.
    HighlighterAttribute attribute = Attribute(kind);
    attribute.Foreground = color;
    SetAttribute(kind, attribute);
}

void SyntaxHighlighter::SetBackground(TokenKind kind, TColor color)
{
    HighlighterAttribute attribute = Attribute(kind);
    attribute.Background = color;
    SetAttribute(kind, attribute);
}

void SyntaxHighlighter::SetStyle(TokenKind kind, int style)
{
    HighlighterAttribute attribute = Attribute(kind);
    attribute.Style = style;
    SetAttribute(kind, attribute);
}

void SyntaxHighlighter::SetEditorColor(TColor color)
{
    // Strike-out marks carry no background, so no restyle is needed here.
    EditorBackground = color;
    ApplyEditorDefaults();
    ApplyAllStyles();
}

void SyntaxHighlighter::SetFontColor(TColor color)
{
    EditorFontColor = color;
    ApplyEditorDefaults();
    ApplyAllStyles();
    // An attribute with strike-out and no foreground takes its mark colour from the font colour,
    // so its marks must be redrawn.
    if (AnyStrikeOut())
        Restyle();
}

void SyntaxHighlighter::SetEditorFont(const QFont& font)
{
    BaseFont = font;
    // Scintilla sizes its styles in points; a font sized in pixels is taken at 96 per inch.
    if (BaseFont.pointSizeF() <= 0 && BaseFont.pixelSize() > 0)
        BaseFont.setPointSizeF(BaseFont.pixelSize() * 72.0 / 96.0);
    ApplyEditorDefaults();
    ApplyAllStyles();
}

void SyntaxHighlighter::ClearKeyWords()
{
    // An empty list stays empty, so the restyle is skipped.
    if (Keywords.Count() == 0)
        return;
    Keywords.Clear();
    Restyle();
}

void SyntaxHighlighter::AddKeyWords(const std::vector<std::string>& words)
{
    const size_t before = Keywords.Count();
    for (const std::string& word : words)
        Keywords.Add(word);
    // Words already present leave the count unchanged, so adding only duplicates causes no
    // restyle.
    if (Keywords.Count() != before)
        Restyle();
}

void SyntaxHighlighter::LoadFromFile(const std::string& path)
{
    // Missing keys leave the current attributes; each changed attribute is applied through
    // SetAttribute.
    TIniFile ini(path);
    LoadAttributes(ini);
}

void SyntaxHighlighter::SaveToFile(const std::string& path) const
{
    TIniFileUpdate ini(path);
    SaveAttributes(ini);
    // The changes reach the file only through UpdateFile.
    ini.UpdateFile();
}

void SyntaxHighlighter::setEditor(QsciScintilla* editor)
{
    // The indicator's style is set per editor, and the defaults need the editor in order to send
    // STYLE_DEFAULT.
    QsciLexerCustom::setEditor(editor);
    if (editor) {
        SetUpStrikeOutIndicator();
        ApplyEditorDefaults();
    }
}

void SyntaxHighlighter::SetUpStrikeOutIndicator()
{
    QsciScintilla* ed = editor();
    // Indicator StrikeOutIndicator draws a strike, and its flag takes the colour from each range's
    // value, which MarkStrikeOut sets.
    ed->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, StrikeOutIndicator, QsciScintillaBase::INDIC_STRIKE);
    ed->SendScintilla(QsciScintillaBase::SCI_INDICSETFLAGS, StrikeOutIndicator,
                      QsciScintillaBase::SC_INDICFLAG_VALUEBEFORE);
}

// Marks the whole text as unstyled; the editor styles again what it shows, and the rest
// when it is needed.
void SyntaxHighlighter::Restyle()
{
    if (QsciScintilla* ed = editor())
        ed->recolor(0, 0);
}

int SyntaxHighlighter::LineStateBefore(int line) const
{
    if (line <= 0)
        return static_cast<int>(LineState::Normal);
    return static_cast<int>(editor()->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line - 1));
}

void SyntaxHighlighter::MarkStrikeOut(int start, const std::vector<TokenRun>& runs)
{
    QsciScintilla* ed = editor();
    for (const TokenRun& run : runs) {
        if ((Attribute(run.Kind).Style & fsStrikeOut) == 0)
            continue;
        const TColor color = QColorToColor(ResolvedForeground(run.Kind));
        // The value bit plus the 24-bit colour gives each run's strike its own resolved foreground
        // colour.
        ed->SendScintilla(QsciScintillaBase::SCI_SETINDICATORVALUE,
                          static_cast<unsigned long>(QsciScintillaBase::SC_INDICVALUEBIT | (color & 0xFFFFFF)));
        ed->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start + run.Start),
                          static_cast<long>(run.Length));
        // Stays set, so later passes keep clearing old marks even after every strike-out attribute
        // is turned off.
        StrikeOutMarked = true;
    }
}

namespace {

// Where the line break that starts at `eol` ends: CR LF, a lone CR or a lone LF.
size_t AfterLineBreak(const std::string& text, size_t eol, size_t size)
{
    // A line at the end of the range without a line break ends where its text ends.
    if (eol >= size)
        return eol;
    if (text[eol] == '\r' && eol + 1 < size && text[eol + 1] == '\n')
        return eol + 2;
    return eol + 1;
}

}  // namespace

// Styles whole lines, from the start of the line that holds `start` to the end of the line
// that holds `end - 1`; each line starts in the state the line before ended in.
void SyntaxHighlighter::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed || end <= start)
        return;
    using Sci = QsciScintillaBase;
    const int firstLine = static_cast<int>(ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, start));
    const int lastLine = static_cast<int>(ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, end - 1));
    const int rangeStart = static_cast<int>(ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, firstLine));
    const int docLength = static_cast<int>(ed->SendScintilla(Sci::SCI_GETLENGTH));
    int rangeEnd = static_cast<int>(ed->SendScintilla(Sci::SCI_POSITIONFROMLINE, lastLine + 1));
    // Asking for the position past the last line can give -1 or more than the length, so the end
    // is clamped to the document length.
    if (rangeEnd < 0 || rangeEnd > docLength)
        rangeEnd = docLength;
    if (rangeEnd <= rangeStart)
        return;
    StyleLines(firstLine, rangeStart, rangeEnd);
}

void SyntaxHighlighter::StyleLines(int line, int rangeStart, int rangeEnd)
{
    QsciScintilla* ed = editor();
    using Sci = QsciScintillaBase;
    const size_t size = static_cast<size_t>(rangeEnd - rangeStart);
    // The extra byte receives the NUL that SCI_GETTEXTRANGE writes after the text.
    TextBuffer.assign(size + 1, '\0');
    ed->SendScintilla(Sci::SCI_GETTEXTRANGE, static_cast<long>(rangeStart), static_cast<long>(rangeEnd),
                      TextBuffer.data());
    // Bytes no run covers, namely line breaks, get the Space style.
    StyleBuffer.assign(size, static_cast<char>(StyleOf(TokenKind::Space)));
    const bool strike = AnyStrikeOut();
    // Old marks in the range are cleared before new ones are laid down, or the marks left by an
    // earlier pass.
    if (strike || StrikeOutMarked) {
        ed->SendScintilla(Sci::SCI_SETINDICATORCURRENT, StrikeOutIndicator);
        ed->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(rangeStart),
                          static_cast<long>(size));
    }

    auto state = static_cast<LineState>(LineStateBefore(line));
    for (size_t pos = 0; pos < size; ++line) {
        size_t eol = pos;
        while (eol < size && TextBuffer[eol] != '\r' && TextBuffer[eol] != '\n')
            ++eol;
        const size_t next = AfterLineBreak(TextBuffer, eol, size);
        state = StyleLine(pos, eol, next, state);
        if (strike)
            MarkStrikeOut(rangeStart + static_cast<int>(pos), Runs);
        // Stored so that LineStateBefore gives the next line, in this pass or a later one, its
        // starting state.
        ed->SendScintilla(Sci::SCI_SETLINESTATE, static_cast<unsigned long>(line), static_cast<long>(state));
        pos = next;
    }

    // All styles of the range are written in one message instead of one per run.
    startStyling(rangeStart);
    ed->SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<uintptr_t>(size),
                      static_cast<const char*>(StyleBuffer.data()));
}

// Fills the styles of the line [pos, eol) and of its line break [eol, next); leaves the line's
// runs in Runs.
LineState SyntaxHighlighter::StyleLine(size_t pos, size_t eol, size_t next, LineState state)
{
    Runs.clear();
    // Run starts are relative to the line, hence pos + run.Start below.
    state = ScanLine(std::string_view(TextBuffer.data() + pos, eol - pos), state, Keywords, Runs);
    const auto at = [&](size_t offset) { return StyleBuffer.begin() + static_cast<std::ptrdiff_t>(offset); };
    for (const TokenRun& run : Runs)
        std::fill_n(at(pos + run.Start), run.Length, static_cast<char>(StyleOf(run.Kind)));
    // The line break of a line that ends inside a block comment belongs to the comment.
    if (state == LineState::InCComment)
        std::fill(at(eol), at(next), static_cast<char>(StyleOf(TokenKind::Comment)));
    return state;
}

}  // namespace ulmar
