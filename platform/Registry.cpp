#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/RegistryEncoding.h"
#include "platform/SettingsLock.h"
#include "platform/runtime/AsciiCase.h"
#include "platform/runtime/CodePage.h"
#include "platform/runtime/Unicode.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace ulmar {

namespace registry_detail {

// ---------------------------------------------------------------------------------------------
// The model: a forest of root keys ("HKEY_LOCAL_MACHINE", ...), each a tree of keys with values.

// Names compare by their ASCII upper case, byte by byte, which is also the order the Windows
// registry enumerates sub-keys in.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareUpperAscii(a, b) < 0; }
};

struct RegValue {
    enum class Kind { Text, Integer, Raw };
    Kind kind = Kind::Text;
    std::string text;                   // Kind::Text
    uint32_t number = 0;                // Kind::Integer
    std::vector<std::string> rawLines;  // Kind::Raw: the "hex..." data as written, line by line
    bool rawText = false;               // Kind::Raw of a text type (hex(1), hex(2)): `text` holds it

    static RegValue Text(std::string t)
    {
        RegValue v;
        v.text = std::move(t);
        return v;
    }
    static RegValue Integer(uint32_t n)
    {
        RegValue v;
        v.kind = Kind::Integer;
        v.number = n;
        return v;
    }
};

// A line of a key's block below its key line: a comment as written, or the name of a value.
struct BodyLine {
    bool comment = false;
    std::string text;
};

struct RegKey {
    std::map<std::string, RegValue, NoCaseLess> values;
    std::map<std::string, std::unique_ptr<RegKey>, NoCaseLess> subKeys;
    std::vector<BodyLine> body;  // the block's lines in the order of the file
    bool hasBlock = false;       // the key has its place in the file's layout

    RegKey* Find(const std::string& name) const
    {
        const auto it = subKeys.find(name);
        return it == subKeys.end() ? nullptr : it->second.get();
    }
    // The sub-key `name`, created when missing (an existing key keeps the case of its name).
    RegKey& Child(const std::string& name)
    {
        auto& slot = subKeys[name];
        if (!slot) slot = std::make_unique<RegKey>();
        return *slot;
    }
    // Whether `name` holds `value` already, as a reader would see it: a text stored as an
    // expandable or plain text type counts as the same text.
    bool Holds(const std::string& name, const RegValue& value) const
    {
        const auto it = values.find(name);
        if (it == values.end()) return false;
        const RegValue& held = it->second;
        if (value.kind == RegValue::Kind::Integer)
            return held.kind == RegValue::Kind::Integer && held.number == value.number;
        if (value.kind != RegValue::Kind::Text) return false;
        return (held.kind == RegValue::Kind::Text || (held.kind == RegValue::Kind::Raw && held.rawText)) &&
               held.text == value.text;
    }
    // Sets a value; an existing value keeps the case of its name and its place in the block, a
    // new one goes at the block's end.
    void SetValue(const std::string& name, const RegValue& value)
    {
        const auto it = values.find(name);
        if (it != values.end()) {
            it->second = value;
        } else {
            values.emplace(name, value);
            body.push_back({false, name});
        }
    }
    // A value the file gives again: its later line is the one that counts, so the value takes
    // that line's place, behind the comments written before it.
    void SetValueAgain(const std::string& name, const RegValue& value)
    {
        const auto it = values.find(name);
        if (it == values.end()) return SetValue(name, value);
        it->second = value;
        for (auto line = body.begin(); line != body.end(); ++line)
            if (!line->comment && line->text == it->first) {
                body.erase(line);
                break;
            }
        body.push_back({false, it->first});
    }
};

// The root keys, and the file's layout: the comments between blocks and the key blocks, in the
// order of the file; a key made later goes at the end.
struct Forest : RegKey {
    struct Entry {
        const RegKey* key = nullptr;  // a key's block, or
        std::string path;
        std::string comment;          // a comment line
    };
    std::vector<Entry> layout;
};

namespace {

const char kHeaderV5[] = "Windows Registry Editor Version 5.00";
const char kHeaderV4[] = "REGEDIT4";
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// The Windows registry nests keys at most this deep below a root; a deeper key is refused
// rather than walked.
constexpr size_t kMaxKeyDepth = 512;

bool TooDeep(const std::vector<std::string>& path) { return path.size() > kMaxKeyDepth + 1; }

// The standard spelling of a root key's name, or "" for a name that is no root.
std::string CanonicalRootName(const std::string& name)
{
    for (const char* root : kRootNames)
        if (SameTextAscii(name, root)) return root;
    return "";
}

std::string RootName(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "";
}

// A name or text the file can hold: a line break would end the line it is written on.
bool Storable(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

std::vector<std::string> SplitKeyPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

RegKey* FindPath(const RegKey& forest, const std::vector<std::string>& path)
{
    const RegKey* key = &forest;
    for (const auto& name : path) {
        key = key->Find(name);
        if (!key) return nullptr;
    }
    return const_cast<RegKey*>(key);
}

// The key at `path`, made when missing with every key above it; each key on the way that has no
// block yet gets one at the end of the layout, the upper ones first.
RegKey& CreatePath(Forest& forest, const std::vector<std::string>& path)
{
    RegKey* key = &forest;
    std::string blockPath;
    for (const auto& name : path) {
        auto& slot = key->subKeys[name];
        if (!slot) slot = std::make_unique<RegKey>();
        // The name as the key keeps it, which is the case it was made with.
        const std::string& kept = key->subKeys.find(name)->first;
        blockPath += (blockPath.empty() ? "" : "\\") + kept;
        key = slot.get();
        if (!key->hasBlock) {
            key->hasBlock = true;
            forest.layout.push_back({key, blockPath, std::string()});
        }
    }
    return *key;
}

std::unique_ptr<Forest> EmptyForest()
{
    auto forest = std::make_unique<Forest>();
    CreatePath(*forest, {RootName(HKEY_LOCAL_MACHINE)});
    return forest;
}

// ---------------------------------------------------------------------------------------------
// Text values stored in hex form: REG_SZ (hex(1)) and REG_EXPAND_SZ (hex(2)). The registry object
// reads both as text, up to the first NUL, without expanding anything.

bool IsTextType(uint32_t type) { return type == 1 || type == 2; }
// REG_MULTI_SZ: texts, each ending with a NUL, and a NUL after the last.
constexpr uint32_t kMultiText = 7;

// `data` as a version 5 file holds it: UTF-16LE.
std::string TextOfWideData(const std::string& data)
{
    size_t end = 0;
    while (end + 1 < data.size() && CodeUnitAt(data, end) != 0) end += 2;
    return Utf16LeToUtf8(data.substr(0, end), std::string());
}

// `data` as a REGEDIT4 file holds it: Windows-1252 bytes.
std::string NarrowTextBytes(const std::string& data)
{
    return data.substr(0, data.find('\0'));
}

// The "hex(N):" line a version 5 file holds for 8-bit text bytes (their NULs included), each
// widened to UTF-16LE.
std::string WideHexLine(uint32_t type, const std::string& bytes)
{
    std::string line = "hex(" + std::to_string(type) + "):";
    char digits[8];
    bool first = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char16_t u = CodePageChar(static_cast<unsigned char>(bytes[i]));
        std::snprintf(digits, sizeof digits, "%s%02x,%02x", first ? "" : ",", u & 0xFF, u >> 8);
        line += digits;
        first = false;
    }
    return line;
}

// ---------------------------------------------------------------------------------------------
// Reading the .reg layout.

class RegFileParser {
public:
    RegFileParser(const std::string& text, const std::string& fileName, Forest& forest)
        : text_(text), fileName_(fileName), forest_(forest)
    {
    }

    void Parse()
    {
        if (text_.empty()) return;  // an empty file is an empty registry
        ParseHeader();
        while (!AtEnd()) ParseLine();
        FlushComments(attached_ ? current_ : nullptr);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw ERegistryException(InvalidFileMessage(fileName_, line_, what));
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    bool AtLineEnd() const { return AtEnd() || text_[pos_] == '\r' || text_[pos_] == '\n'; }
    char Peek() const { return text_[pos_]; }
    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
    static bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(Peek())) ++pos_;
    }

    // Past the line break at the position (CR LF, CR or LF), counting the line.
    void SkipLineEnd()
    {
        if (AtEnd()) return;
        if (Peek() == '\r') {
            ++pos_;
            if (!AtEnd() && Peek() == '\n') ++pos_;
        } else {
            ++pos_;
        }
        ++line_;
    }

    std::string TakeRestOfLine()
    {
        const size_t start = pos_;
        while (!AtLineEnd()) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    static std::string TrimRight(std::string s)
    {
        while (!s.empty() && IsBlank(s.back())) s.pop_back();
        return s;
    }

    bool StartsWithNoCase(const char* word) const
    {
        const size_t n = std::strlen(word);
        return text_.size() - pos_ >= n && SameTextAscii(text_.substr(pos_, n), word);
    }

    void ParseHeader()
    {
        const std::string header = TrimRight(TakeRestOfLine());
        if (header != kHeaderV5 && header != kHeaderV4)
            Fail(std::string("the first line is not \"") + kHeaderV5 + "\" or \"" + kHeaderV4 + "\"");
        narrowText_ = header == kHeaderV4;
        SkipLineEnd();
    }

    void ParseLine()
    {
        SkipBlanks();
        if (AtLineEnd()) {
            EndOfGroup();
        } else {
            const char c = Peek();
            if (c == ';') comments_.push_back(TakeRestOfLine());
            else if (c == '[') ParseKeyLine();
            else if (c == '"' || c == '@') ParseValueLine();
            else Fail("expected a key in brackets, a value or a comment");
        }
        SkipLineEnd();
    }

    void ParseKeyLine()
    {
        const std::string line = TrimRight(TakeRestOfLine());
        if (line.size() < 2 || line.back() != ']') Fail("the key has no closing bracket");
        const std::string path = line.substr(1, line.size() - 2);
        if (!path.empty() && path[0] == '-') Fail("deleting a key is not supported");
        if (path.empty() || path.front() == '\\' || path.back() == '\\' ||
            path.find("\\\\") != std::string::npos)
            Fail("the key path has an empty key name");
        std::vector<std::string> names = SplitKeyPath(path);
        if (TooDeep(names)) Fail("the key is nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
        const std::string root = CanonicalRootName(names[0]);
        if (root.empty()) Fail("unknown root key \"" + names[0] + "\"");
        names[0] = root;
        FlushComments(nullptr);
        current_ = &CreatePath(forest_, names);
        attached_ = true;
    }

    // A blank line. Comments right below a block's last line, closed by a blank line (or the end
    // of the file), stay at the end of that block; other comments stay with what follows them.
    void EndOfGroup()
    {
        if (attached_) FlushComments(current_);
        attached_ = false;
    }

    // Places the comments gathered so far: at the end of the block of `key` as it stands (before
    // its next value, or as the block's last lines), or else (null) between blocks.
    void FlushComments(RegKey* key)
    {
        for (std::string& comment : comments_) {
            if (key) key->body.push_back({true, std::move(comment)});
            else forest_.layout.push_back({nullptr, std::string(), std::move(comment)});
        }
        comments_.clear();
    }

    void ParseValueLine()
    {
        if (!current_) Fail("a value before the first key");
        std::string name;
        if (Peek() == '"') {
            ++pos_;
            name = ParseQuoted();
        } else {
            ++pos_;  // "@", the default value
        }
        SkipBlanks();
        if (AtLineEnd() || Peek() != '=') Fail("expected \"=\" after the value's name");
        ++pos_;
        SkipBlanks();
        RegValue value = ParseData();
        FlushComments(current_);
        current_->SetValueAgain(name, value);
        attached_ = true;
    }

    // A quoted text, from after its opening quote: \\ and \" stand for \ and ", a backslash
    // before anything else stands for itself.
    std::string ParseQuoted()
    {
        std::string out;
        for (;;) {
            if (AtLineEnd()) Fail("a text without its closing quote");
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c == '\\' && !AtEnd() && (Peek() == '\\' || Peek() == '"')) {
                out.push_back(text_[pos_++]);
            } else {
                out.push_back(c);
            }
        }
    }

    void ExpectLineEnd()
    {
        SkipBlanks();
        if (!AtLineEnd()) Fail("unexpected text after the value");
    }

    RegValue ParseData()
    {
        if (AtLineEnd()) Fail("the value has no data");
        if (Peek() == '"') {
            ++pos_;
            RegValue value = RegValue::Text(ParseQuoted());
            ExpectLineEnd();
            return value;
        }
        if (StartsWithNoCase("dword:")) return ParseDword();
        if (StartsWithNoCase("hex")) return ParseHex();
        if (Peek() == '-') Fail("deleting a value is not supported");
        Fail("unknown kind of value data");
    }

    RegValue ParseDword()
    {
        pos_ += std::strlen("dword:");
        const size_t start = pos_;
        while (!AtEnd() && IsHexDigit(Peek())) ++pos_;
        if (pos_ == start || pos_ - start > 8) Fail("a dword value needs 1 to 8 hexadecimal digits");
        const auto number = static_cast<uint32_t>(std::stoul(text_.substr(start, pos_ - start), nullptr, 16));
        ExpectLineEnd();
        return RegValue::Integer(number);
    }

    // "hex:" or "hex(N):" and comma-separated bytes, continued on the next line after a "\".
    // Checked, then kept as written; a text type is also read as its text.
    RegValue ParseHex()
    {
        RegValue value;
        value.kind = RegValue::Kind::Raw;
        size_t lineStart = pos_;
        const uint32_t type = ParseHexType();
        std::string data;
        bool afterByte = false;
        for (;;) {
            SkipBlanks();
            if (AtLineEnd()) break;
            if (Peek() == '\\') {
                ++pos_;
                SkipBlanks();
                if (!AtLineEnd()) Fail("unexpected text after \"\\\"");
                if (AtEnd()) Fail("the file ends after \"\\\"");
                value.rawLines.push_back(TrimRight(text_.substr(lineStart, pos_ - lineStart)));
                SkipLineEnd();
                lineStart = pos_;
            } else if (Peek() == ',' && afterByte) {
                ++pos_;
                afterByte = false;
            } else {
                data.push_back(ParseHexByte(afterByte));
                afterByte = true;
            }
        }
        value.rawLines.push_back(TrimRight(text_.substr(lineStart, pos_ - lineStart)));
        if (IsTextType(type)) TakeText(value, type, data);
        else if (narrowText_ && type == kMultiText) value.rawLines = {WideHexLine(type, data)};
        return value;
    }

    // The text of a text-type value. The file is always written as version 5, so a REGEDIT4
    // value (a multi-text value too, above) is kept in the UTF-16 form that reads back as the
    // same text.
    void TakeText(RegValue& value, uint32_t type, const std::string& data) const
    {
        value.rawText = true;
        value.text = narrowText_ ? Utf8FromAnsi(NarrowTextBytes(data)) : TextOfWideData(data);
        if (narrowText_) value.rawLines = {WideHexLine(type, NarrowTextBytes(data) + '\0')};
    }

    // The type number of "hex(N):"; "hex:" is REG_BINARY (3).
    uint32_t ParseHexType()
    {
        pos_ += 3;
        uint32_t type = 3;
        if (!AtEnd() && Peek() == '(') {
            const size_t start = ++pos_;
            while (!AtEnd() && IsHexDigit(Peek())) ++pos_;
            if (pos_ == start || pos_ - start > 8 || AtEnd() || Peek() != ')')
                Fail("invalid type in \"hex(N):\"");
            type = static_cast<uint32_t>(std::stoul(text_.substr(start, pos_ - start), nullptr, 16));
            ++pos_;
        }
        if (AtEnd() || Peek() != ':') Fail("expected \":\" after \"hex\"");
        ++pos_;
        return type;
    }

    char ParseHexByte(bool afterByte)
    {
        const size_t start = pos_;
        while (!AtEnd() && IsHexDigit(Peek()) && pos_ - start < 2) ++pos_;
        if (afterByte || pos_ == start || (!AtEnd() && IsHexDigit(Peek())))
            Fail("expected bytes of two hexadecimal digits separated by commas");
        return static_cast<char>(std::stoul(text_.substr(start, pos_ - start), nullptr, 16));
    }

    const std::string& text_;
    const std::string& fileName_;
    Forest& forest_;
    std::vector<std::string> comments_;  // comment lines not yet placed
    size_t pos_ = 0;
    int line_ = 1;
    RegKey* current_ = nullptr;
    bool attached_ = false;    // no blank line since the current block's last key or value line
    bool narrowText_ = false;  // REGEDIT4: texts in hex form are 8-bit, not UTF-16
};

// ---------------------------------------------------------------------------------------------
// Writing the .reg layout.

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

std::string FormatData(const RegValue& value)
{
    switch (value.kind) {
    case RegValue::Kind::Text:
        return Quoted(value.text);
    case RegValue::Kind::Integer: {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value.number));
        return std::string("dword:") + digits;
    }
    case RegValue::Kind::Raw:
        break;
    }
    std::string out;
    for (size_t i = 0; i < value.rawLines.size(); ++i) out += (i ? "\r\n" : "") + value.rawLines[i];
    return out;
}

// A key's block: its line, its values and comments, then a blank line. A root key gets a block
// only when it holds something: it exists without one.
void FormatBlock(std::string& out, const std::string& path, const RegKey& key)
{
    const bool isRoot = path.find('\\') == std::string::npos;
    if (isRoot && key.body.empty()) return;
    out += "[" + path + "]\r\n";
    for (const BodyLine& line : key.body) {
        if (line.comment) {
            out += line.text + "\r\n";
            continue;
        }
        const RegValue& value = key.values.find(line.text)->second;
        out += (line.text.empty() ? std::string("@") : Quoted(line.text)) + "=" + FormatData(value) + "\r\n";
    }
    out += "\r\n";
}

// Always the version 5 header with CR LF line ends, then the comments and blocks in the order of
// the file: a file a user brings over from Windows (REGEDIT4, or version 5 in UTF-16) or writes
// by hand is read whichever way it was written, and keeps its comments and order.
std::string FormatRegistry(const Forest& forest)
{
    std::string out = std::string(kHeaderV5) + "\r\n\r\n";
    for (const Forest::Entry& entry : forest.layout) {
        if (entry.key) FormatBlock(out, entry.path, *entry.key);
        else out += entry.comment + "\r\n";
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The file on disk.

// The file goes through the program's one writer (flushed, renamed over the old one, a link
// written through, a read-only file refused); a missing folder is made first.
// Gives 0 or the error (AtomicFile.h).
int WriteAtomically(const fs::path& file, const std::string& data)
{
    std::error_code ec;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return ec ? ec.value() : ENOTDIR;
    return WriteWholeFile(file.string(), data);
}

}  // namespace

// The registry file and its parsed contents, read again when the file changed on disk.
class Store {
public:
    explicit Store(std::string path) : path_(std::move(path)) {}

    // The forest of root keys; raises the file's read or parse error.
    Forest& Contents()
    {
        if (!loaded_ || !UpToDate(CurrentStamp())) Load();
        if (!error_.empty()) throw ERegistryException(error_);
        return *contents_;
    }

    // The lock of one change, held until this object goes. While it is held the next access
    // reads the file again, so that the change applies to what the file holds now.
    class Change {
    public:
        explicit Change(Store& store) : store_(store)
        {
            store_.change_ = std::make_unique<SettingsLock>(store_.path_, SettingsLock::Use::Change, kLockPatience);
            if (Refusal().empty()) store_.loaded_ = false;
        }
        ~Change() { store_.change_.reset(); }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

        // Why the change cannot be made ("" when it can): another program keeps the file locked,
        // or the file cannot be locked. Without a file to lock, the write itself tells.
        std::string Refusal() const
        {
            const SettingsLock& lock = *store_.change_;
            if (lock.Outcome() == SettingsLock::State::Busy) return "is kept locked by another program";
            if (lock.Outcome() == SettingsLock::State::Unavailable)
                return std::string("cannot be locked: ") + std::strerror(lock.Error());
            return "";
        }

    private:
        Store& store_;
    };

    const std::string& Path() const { return path_; }

    // Writes the contents to the file; 0 or the error when it cannot be written. The contents
    // are then read again from the file at the next access, so they never differ from it.
    int Save()
    {
        const auto startedAt = fs::file_time_type::clock::now();
        if (const int error = WriteAtomically(path_, EncodeFileText(FormatRegistry(*contents_)))) {
            loaded_ = false;
            return error;
        }
        stamp_ = CurrentStamp();
        readAt_ = startedAt;
        return 0;
    }

private:
    struct Stamp {
        bool exists = false;
        fs::file_time_type modified{};
        uintmax_t size = 0;
        bool operator==(const Stamp& o) const
        {
            return exists == o.exists && modified == o.modified && size == o.size;
        }
    };

    // How long a change waits for another program's change to end. Holders keep the lock for
    // one read and write of a small file; one that keeps it longer than this is stuck.
    static constexpr std::chrono::seconds kLockPatience{5};
    static constexpr std::chrono::seconds kCachedReadPatience{1};

    // File times can be as coarse as this; a change within it may leave the time unchanged.
    static constexpr std::chrono::seconds kTimeGranularity{2};

    Stamp CurrentStamp() const
    {
        Stamp stamp;
        std::error_code ec;
        const fs::file_status status = fs::status(path_, ec);
        if (status.type() == fs::file_type::not_found) return stamp;
        stamp.exists = true;
        stamp.modified = fs::last_write_time(path_, ec);
        if (fs::is_regular_file(status)) stamp.size = fs::file_size(path_, ec);
        return stamp;
    }

    // Unchanged time and size prove nothing while the file's time lies so close to the last
    // read that a later change could have kept it; such a file is read again.
    bool UpToDate(const Stamp& now) const
    {
        return now == stamp_ && (!now.exists || now.modified + kTimeGranularity < readAt_);
    }

    // Reads the file while no program of ours writes it: under the change's lock, or else a
    // shared one.
    void Load()
    {
        std::unique_ptr<SettingsLock> shared;
        if (!change_) {
            // While another program takes long over its change, the contents last read whole
            // serve, after a shorter wait; the next access tries again.
            const bool cached = loaded_ && error_.empty();
            shared = std::make_unique<SettingsLock>(path_, SettingsLock::Use::Read,
                                                    cached ? kCachedReadPatience : kLockPatience);
            if (shared->Outcome() == SettingsLock::State::Busy && cached) return;
            if (shared->Outcome() == SettingsLock::State::Busy)
                throw ERegistryException("Cannot read registry file " + path_ + ": it is kept locked by another program");
        }
        const Stamp now = CurrentStamp();
        readAt_ = fs::file_time_type::clock::now();
        stamp_ = now;
        loaded_ = true;
        error_.clear();
        contents_ = EmptyForest();
        if (!now.exists) return;
        try {
            RegFileParser(DecodeFileText(ReadFile(), path_), path_, *contents_).Parse();
        } catch (const ERegistryException& e) {
            error_ = e.Message;
        }
    }

    std::string ReadFile() const
    {
        std::error_code ec;
        const fs::file_status status = fs::status(path_, ec);
        if (ec) throw ERegistryException("Cannot read registry file " + path_ + ": " + ec.message());
        if (!fs::is_regular_file(status))
            throw ERegistryException("Cannot read registry file " + path_ + ": it is not a file");
        std::ifstream in(path_, std::ios::binary);
        std::string bytes;
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in || in.bad())
            throw ERegistryException("Cannot read registry file " + path_ + ": " + std::strerror(errno));
        return bytes;
    }

    std::string path_;
    std::unique_ptr<SettingsLock> change_;  // while a change is under way
    std::unique_ptr<Forest> contents_;
    std::string error_;  // the last load's failure, raised by every access until the file changes
    bool loaded_ = false;
    Stamp stamp_;
    fs::file_time_type readAt_{};
};

}  // namespace registry_detail

using registry_detail::FindPath;
using registry_detail::RegKey;
using registry_detail::RegValue;

namespace {

std::string GetDataFailed(const std::string& name) { return "Failed to get data for '" + name + "'"; }
std::string InvalidDataType(const std::string& name) { return "Invalid data type for '" + name + "'"; }
std::string SetDataFailed(const std::string& name) { return "Failed to set data for '" + name + "'"; }
std::string SettingsRefused(const std::string& name, const std::string& file, const std::string& refusal)
{
    return SetDataFailed(name) + ": the settings file " + file + " " + refusal;
}

std::string SaveFailed(const std::string& name, const std::string& file, int error)
{
    if (!LeftDamaged(error)) return SetDataFailed(name);
    return SetDataFailed(name) + ": writing the settings file " + file + " failed: " + WriteErrorText(error);
}

std::string EnvironmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string RegistryFilePath()
{
    const std::string explicitPath = EnvironmentText("ULMAR_REGISTRY");
    if (!explicitPath.empty()) return explicitPath;
    std::string configHome = EnvironmentText("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    if (configHome.empty() || configHome[0] != '/') {
        const std::string home = EnvironmentText("HOME");
        configHome = (home.empty() ? std::string(".") : home) + "/.config";
    }
    return configHome + "/ulmar/registry.reg";
}

TRegistry::TRegistry() : store_(std::make_unique<registry_detail::Store>(RegistryFilePath())) {}

TRegistry::~TRegistry() = default;

// The full path (root name first) that `key` names, or empty for a root that is not served.
std::vector<std::string> TRegistry::TargetPath(const std::string& key) const
{
    const bool absolute = !key.empty() && key[0] == '\\';
    std::vector<std::string> path;
    if (keyOpen_ && !absolute) {
        path = openPath_;
    } else {
        const std::string root = registry_detail::RootName(RootKey);
        if (root.empty()) return {};
        path.push_back(root);
    }
    for (auto& name : registry_detail::SplitKeyPath(absolute ? key.substr(1) : key))
        path.push_back(Utf8Normalized(name));
    return path;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    const std::vector<std::string> target = TargetPath(key);
    if (target.empty()) return false;
    if (!FindPath(store_->Contents(), target)) {
        if (registry_detail::TooDeep(target)) return false;
        for (const auto& name : target)
            if (!registry_detail::Storable(name)) return false;
        if (!canCreate) return false;
        const registry_detail::Store::Change change(*store_);
        if (!change.Refusal().empty()) return false;
        registry_detail::Forest& forest = store_->Contents();
        if (!FindPath(forest, target)) {
            registry_detail::CreatePath(forest, target);
            if (store_->Save() != 0) return false;
        }
    }
    keyOpen_ = true;
    openPath_ = target;
    return true;
}

void TRegistry::CloseKey()
{
    keyOpen_ = false;
    openPath_.clear();
}

bool TRegistry::KeyExists(const std::string& key)
{
    const std::vector<std::string> target = TargetPath(key);
    return !target.empty() && FindPath(store_->Contents(), target) != nullptr;
}

RegKey* TRegistry::FindOpenKey()
{
    return keyOpen_ ? FindPath(store_->Contents(), openPath_) : nullptr;
}

const RegValue* TRegistry::FindValue(const std::string& name)
{
    const RegKey* key = FindOpenKey();
    if (!key) return nullptr;
    const auto it = key->values.find(name);
    return it == key->values.end() ? nullptr : &it->second;
}

bool TRegistry::ValueExists(const std::string& name)
{
    return FindValue(name) != nullptr;
}

std::string TRegistry::ReadString(const std::string& name)
{
    const RegValue* value = FindValue(name);
    if (!value) return "";
    if (value->kind != RegValue::Kind::Text && !value->rawText) throw ERegistryException(InvalidDataType(name));
    return value->text;
}

int32_t TRegistry::ReadInteger(const std::string& name)
{
    const RegValue* value = FindValue(name);
    if (!value) throw ERegistryException(GetDataFailed(name));
    if (value->kind != RegValue::Kind::Integer) throw ERegistryException(InvalidDataType(name));
    return static_cast<int32_t>(value->number);
}

int32_t TRegistry::ReadIntegerWithin(const std::string& name, int64_t low, int64_t high)
{
    const int32_t value = ReadInteger(name);
    if (value < low || value > high) throw ERegistryException(InvalidDataType(name));
    return value;
}

bool TRegistry::ReadBool(const std::string& name)
{
    return ReadInteger(name) != 0;
}

void TRegistry::WriteValue(const std::string& name, const RegValue& value)
{
    const bool storable = registry_detail::Storable(name) &&
                          (value.kind != RegValue::Kind::Text || registry_detail::Storable(value.text));
    if (!storable) throw ERegistryException(SetDataFailed(name));
    const registry_detail::Store::Change change(*store_);
    const std::string refusal = change.Refusal();
    if (!refusal.empty()) throw ERegistryException(SettingsRefused(name, store_->Path(), refusal));
    RegKey* key = FindOpenKey();
    if (!key) throw ERegistryException(SetDataFailed(name));
    // What the key holds already changes nothing, and the file (perhaps the user's own export)
    // stays exactly as it is.
    const std::string stored = Utf8Normalized(name);
    if (key->Holds(stored, value)) return;
    key->SetValue(stored, value);
    if (const int error = store_->Save()) throw ERegistryException(SaveFailed(name, store_->Path(), error));
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    // Kept as the file will give it back.
    WriteValue(name, RegValue::Text(Utf8Normalized(value)));
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    WriteValue(name, RegValue::Integer(static_cast<uint32_t>(value)));
}

void TRegistry::WriteBool(const std::string& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

std::vector<std::string> TRegistry::GetKeyNames()
{
    std::vector<std::string> names;
    if (const RegKey* key = FindOpenKey())
        for (const auto& entry : key->subKeys) names.push_back(entry.first);
    return names;
}

void TRegistry::GetKeyNames(std::vector<std::string>& list)
{
    list = GetKeyNames();
}

std::vector<std::string> TRegistry::GetValueNames()
{
    std::vector<std::string> names;
    if (const RegKey* key = FindOpenKey())
        for (const auto& entry : key->values) names.push_back(entry.first);
    return names;
}

void TRegistry::GetValueNames(std::vector<std::string>& list)
{
    list = GetValueNames();
}

}  // namespace ulmar
