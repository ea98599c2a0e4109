#pragma once
// INI files (the syntax file): lines "[" section "]" and key "=" value, bytes in Windows-1252.
//
// The rules are those of the Windows profile API, which the syntax files were written for:
// - section and key names compare without regard to ASCII case; the names a caller passes are
//   trimmed of surrounding blanks first;
// - a section header is a line that starts with "[" (after blanks) and has a "]"; its name runs
//   to the last "]"; a line starting with ";" is a comment; a key line holds "=", its key is the
//   text before the first "=" and its value the rest, both trimmed of blanks (space, tab, vertical
//   tab, form feed, Ctrl-Z); lines before the first header and lines without "=" belong to no key;
// - the first section of a name and its first key of a name count; later duplicates are kept
//   in the file but not read or written;
// - a value enclosed in a pair of matching quotes (" or ') is read without them, and is cut to
//   2047 characters;
// - a write replaces a key's line where it stands (a line that holds the value already stays as
//   it is), puts a new key after the last non-blank line of its section, and a new section at the
//   end of the file; every other line stays byte for byte. Lines are read with CR LF, lone CR or
//   lone LF and written with CR LF.
//
// TIniFile goes to disk for every call: a read loads the file (a file that is missing or cannot
// be read reads as empty), a write loads, changes and saves it at once and atomically
// (TIniFileUpdate gathers several writes into one). A write
// that cannot be done raises Exception "Unable to write to <path>" and leaves the file as it was;
// so does a text that would break the file's lines (a line break in a name or value, "=" in a
// key, a key beginning with "[" or ";").

#include <cstdint>
#include <string>
#include <vector>

namespace ulmar {

// The longest value a read gives, as the platform's profile API does.
constexpr size_t kIniValueLimit = 2047;

// The file's lines and the rules above, without the disk (pure).
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(const std::string& bytes);

    // The document as bytes, every line ended by CR LF.
    std::string Bytes() const;

    // The value as the profile API gives it (quotes removed, cut to the limit); false when the
    // section or the key is missing.
    bool Read(const std::string& section, const std::string& key, std::string& value) const;

    // Key names of the first section of that name, in file order (comments and lines without
    // "=" left out).
    std::vector<std::string> Keys(const std::string& section) const;

    // Section names in file order, each name once (as first spelled).
    std::vector<std::string> Sections() const;

    // False, and nothing changed, for a section, key or value that cannot be stored.
    bool Write(const std::string& section, const std::string& key, const std::string& value);

private:
    struct Range {
        size_t header;  // the header line
        size_t end;     // one past the section's last line
    };
    bool FindSection(const std::string& section, Range& range) const;
    bool FindKey(const Range& range, const std::string& key, size_t& line) const;

    std::vector<std::string> Lines;
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return Path; }

    std::string ReadString(const std::string& section, const std::string& ident, const std::string& fallback) const;
    // Decimal, or hexadecimal after "0x", "0X" or "$"; a text that is no 32-bit number gives `fallback`.
    int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t fallback) const;
    std::vector<std::string> ReadSection(const std::string& section) const;
    std::vector<std::string> ReadSections() const;
    // As the framework has it: a section exists when it holds at least one key.
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& ident) const;

    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    // Signed decimal.
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);

private:
    IniDocument Load() const;

    std::string Path;
};

// Several writes to one INI file that reach the disk together: the file is read once at
// construction, the writes change that copy, and UpdateFile writes it once. The failures are
// TIniFile's, each raised by the call that meets it.
class TIniFileUpdate {
public:
    explicit TIniFileUpdate(std::string fileName);

    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    void UpdateFile();

private:
    std::string Path;
    IniDocument Document;
};

}  // namespace ulmar
