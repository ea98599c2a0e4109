/*
 * Reads and writes INI text as the Windows profile functions read it. Sections are found by header
 * name and keys by name, both without regard to ASCII case, and the first match wins. IniDocument
 * holds the file as lines and classifies each line anew on every lookup, so comments, blank lines
 * and any entry it does not change keep their form. TIniFile loads the file again for every read
 * and does one whole read, change and write for every write. TIniFileUpdate gathers several writes
 * into one document and writes it once, in UpdateFile.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/TextFile.h"
#include "platform/runtime/AsciiCase.h"
#include "platform/runtime/SysUtils.h"

#include <cerrno>

namespace ulmar {

namespace {

// The profile API's blanks; Ctrl-Z is one too (the end mark of old DOS files).
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n' || c == '\x1a';
}

std::string TrimLeft(const std::string& text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    return text.substr(start);
}

std::string TrimRight(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return text.substr(0, end);
}

std::string Trim(const std::string& text)
{
    return TrimLeft(TrimRight(text));
}

// A classified line is one of three kinds: a header with its name, a key with its name and raw
// value, or anything else (blank, comment or stray text).
struct IniLine {
    enum Kind { Other, Header, Key } kind = Other;
    std::string name;
    std::string value;
};

IniLine Classify(const std::string& line)
{
    IniLine info;
    // Blanks are trimmed before the first character is looked at, so "  ; note" is a comment and "
    // [Main]" is a header.
    const std::string text = Trim(line);
    if (text.empty() || text[0] == ';') return info;
    if (text[0] == '[') {
        // The last "]" closes the name, so "[Main] ; x" names "Main" and the text after the
        // bracket is dropped. The name itself is not trimmed.
        const size_t close = text.rfind(']');
        if (close != std::string::npos) {
            info.kind = IniLine::Header;
            info.name = text.substr(1, close - 1);
            return info;
        }
        // Without its "]" the line is no header; it may still hold a key, as in the profile API.
    }
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return info;
    info.kind = IniLine::Key;
    // The first "=" splits the line, so "Path = C:\a=b" gives the name "Path" and the value
    // "C:\a=b".
    info.name = TrimRight(text.substr(0, equals));
    info.value = TrimLeft(text.substr(equals + 1));
    return info;
}

// A value in a pair of matching quotes is given without them.
std::string Unquote(const std::string& value)
{
    // Only the same quote at both ends counts: "'a'" gives a, while "\"a'" and a lone "\"" stay as
    // they are.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// Texts that would read back as other lines than the one written are refused.
bool Storable(const std::string& section, const std::string& key, const std::string& value)
{
    // A line break would split the entry into two lines, and an "=" in the key would move the
    // split. A key starting with "[" or ";" would read back as a header or a comment. An empty key
    // is stored and reads back from "=value".
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
    if (key.find('=') != std::string::npos) return false;
    return key.empty() || (key[0] != '[' && key[0] != ';');
}

}  // namespace

// The lines come from SplitTextLines with NUL bytes kept, and Bytes joins them back with
// JoinTextLines.
IniDocument::IniDocument(const std::string& bytes) : Lines(SplitTextLines(bytes, NulByte::Keep)) {}

std::string IniDocument::Bytes() const
{
    return JoinTextLines(Lines);
}

bool IniDocument::FindSection(const std::string& section, Range& range) const
{
    const std::string wanted = Trim(section);
    for (size_t i = 0; i < Lines.size(); ++i) {
        const IniLine line = Classify(Lines[i]);
        // Only the first header with the name counts. Its range runs to the next header of any
        // name, or to the end, so keys under a repeated header of the same name are never seen.
        if (line.kind != IniLine::Header || !SameTextAscii(line.name, wanted)) continue;
        range.header = i;
        range.end = i + 1;
        while (range.end < Lines.size() && Classify(Lines[range.end]).kind != IniLine::Header) ++range.end;
        return true;
    }
    return false;
}

bool IniDocument::FindKey(const Range& range, const std::string& key, size_t& line) const
{
    const std::string wanted = Trim(key);
    // The search starts after the header and stops at the range's end, and the first matching key
    // wins.
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const IniLine info = Classify(Lines[i]);
        if (info.kind == IniLine::Key && SameTextAscii(info.name, wanted)) {
            line = i;
            return true;
        }
    }
    return false;
}

bool IniDocument::Read(const std::string& section, const std::string& key, std::string& value) const
{
    Range range{};
    size_t line = 0;
    if (!FindSection(section, range) || !FindKey(range, key, line)) return false;
    // The value is unquoted and then cut to kIniValueLimit characters.
    value = Unquote(Classify(Lines[line]).value).substr(0, kIniValueLimit);
    return true;
}

std::vector<std::string> IniDocument::Keys(const std::string& section) const
{
    std::vector<std::string> keys;
    Range range{};
    if (!FindSection(section, range)) return keys;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        IniLine info = Classify(Lines[i]);
        if (info.kind == IniLine::Key) keys.push_back(std::move(info.name));
    }
    return keys;
}

std::vector<std::string> IniDocument::Sections() const
{
    std::vector<std::string> names;
    for (const std::string& text : Lines) {
        IniLine info = Classify(text);
        if (info.kind != IniLine::Header) continue;
        bool known = false;
        // Names are deduplicated without regard to case, keeping the first spelling met.
        for (const std::string& name : names) known = known || SameTextAscii(name, info.name);
        if (!known) names.push_back(std::move(info.name));
    }
    return names;
}

bool IniDocument::Write(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string sectionName = Trim(section);
    const std::string keyName = Trim(key);
    // Section and key are trimmed before both the check and the lookup; the value is stored as
    // given.
    if (!Storable(sectionName, keyName, value)) return false;
    Range range{};
    if (!FindSection(sectionName, range)) {
        // A missing section is added at the end of the file, holding this one key.
        Lines.push_back("[" + sectionName + "]");
        Lines.push_back(keyName + "=" + value);
        return true;
    }
    size_t line = 0;
    if (FindKey(range, keyName, line)) {
        // The key keeps the spelling it has in the file; a line that holds the value already
        // stays as it was written.
        const IniLine held = Classify(Lines[line]);
        // The comparison uses the raw text after "=", so a quoted 'x' is rewritten when x is
        // written. A rewritten line also loses the blanks it had around "=".
        if (held.value != value) Lines[line] = held.name + "=" + value;
        return true;
    }
    size_t at = range.header + 1;
    // The new key goes after the section's last non-blank line, comments included, so blank lines
    // before the next header stay there. With the header at 3, "a=1" at 4 and a blank at 5, the
    // key is inserted at 5.
    for (size_t i = at; i < range.end; ++i)
        if (!Trim(Lines[i]).empty()) at = i + 1;
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(at), keyName + "=" + value);
    return true;
}

TIniFile::TIniFile(std::string fileName) : Path(std::move(fileName)) {}

IniDocument TIniFile::Load() const
{
    std::string bytes;
    // Each call reads the file anew, so a read sees what other objects have written to the same
    // path.
    ReadFileBytes(Path, bytes);
    return IniDocument(bytes);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& fallback) const
{
    std::string value;
    return Load().Read(section, ident, value) ? value : fallback;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t fallback) const
{
    std::string text;
    if (!Load().Read(section, ident, text)) return fallback;
    // StrToIntDef gets the same fallback, so a key that is present but holds no number yields it
    // as well.
    return StrToIntDef(text, fallback);
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    return Load().Keys(section);
}

std::vector<std::string> TIniFile::ReadSections() const
{
    return Load().Sections();
}

bool TIniFile::SectionExists(const std::string& section) const
{
    // A section counts as existing only when it holds at least one key; a header with nothing
    // under it reports false.
    return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    // The trimmed ident is compared without regard to case, as FindKey compares it.
    for (const std::string& key : ReadSection(section))
        if (SameTextAscii(key, Trim(ident))) return true;
    return false;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    // Each call reads, changes and writes the whole file. For several values, one TIniFileUpdate
    // avoids repeating the read and the write.
    TIniFileUpdate update(Path);
    update.WriteString(section, ident, value);
    update.UpdateFile();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    WriteString(section, ident, IntToStr(value));
}

namespace {

std::string WriteFailure(const std::string& path)
{
    return "Unable to write to " + path;
}

}  // namespace

TIniFileUpdate::TIniFileUpdate(std::string fileName) : Path(std::move(fileName))
{
    std::string bytes;
    // A file that exists but cannot be read is never overwritten.
    const int readError = ReadFileBytes(Path, bytes);
    // A missing file (ENOENT) starts an empty document; any other read error raises before
    // anything is changed.
    if (readError != 0 && readError != ENOENT) throw Exception(WriteFailure(Path));
    Document = IniDocument(bytes);
}

void TIniFileUpdate::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    // A text that Storable refuses raises here, and the document stays as it was.
    if (!Document.Write(section, ident, value)) throw Exception(WriteFailure(Path));
}

void TIniFileUpdate::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    WriteString(section, ident, IntToStr(value));
}

void TIniFileUpdate::UpdateFile()
{
    // Nothing reaches the disk before this call; the document is then written whole through
    // WriteFileAtomically.
    const int error = WriteFileAtomically(Path, Document.Bytes());
    // When LeftDamaged holds for the error, the message adds WriteErrorText's description; any
    // other nonzero error raises the plain message.
    if (LeftDamaged(error)) throw Exception(WriteFailure(Path) + ". " + WriteErrorText(error));
    if (error) throw Exception(WriteFailure(Path));
}

}  // namespace ulmar
