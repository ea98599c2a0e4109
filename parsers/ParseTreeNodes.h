#pragma once
// Reads the symbol lines of a symbols file, the user-variable lines of the debug-information file
// and the group paths of both. One reader serves any number of lines.

#include <memory>
#include <string>
#include <vector>

#include "parsers/MapClasses.h"
#include "parsers/ParseBase.h"

namespace ulmar {

class TKelParseTreeNodes : public TKelParse {
public:
    // The group path every user variable is shown under.
    static const char* const UserVariablesPath;

    // Reads one symbol line: register, format field, label, group paths, description. Appends the
    // line's group paths to groups in the order they stand; the record is born with one share per
    // entry of groups (after the append) plus one, so pass an empty list for each line.
    std::unique_ptr<TKelNodeData> ParseSymbol(const std::string& line, std::vector<std::string>& groups);
    // The same, on a line standing in a larger text (a file's bytes), without copying it out first.
    std::unique_ptr<TKelNodeData> ParseSymbol(const char* line, size_t length, std::vector<std::string>& groups);

    // Reads one user-variable line: register, format field, label, description. A label beginning
    // with "%" gives the format "V", one beginning with "#" the format "I". Appends
    // UserVariablesPath to groups; the shares are counted as for ParseSymbol.
    std::unique_ptr<TKelNodeData> ParseUserSymbol(const std::string& line, std::vector<std::string>& groups);

    // Returns the next component of a group path ("[A.B]" gives "A") and shortens the path to what
    // follows it (".B]"), at most 255 characters, or "" when the component ended the path.
    std::string NextGroup(std::string& path);

    // Whether a walk with NextGroup has reached the end of a path: nothing or only "]" is left.
    static bool PathEnded(const std::string& path) { return path.empty() || (path.size() == 1 && path[0] == ']'); }

private:
    struct FormatField {
        std::string Format;
        std::string Attribute;
        std::string SubAttribute;
    };

    // Starts the line and reads the register and the format field.
    std::string ReadRegister(const char* line, size_t length);
    FormatField ReadFormatField();
    void ReadGroupPaths(std::vector<std::string>& groups);
    std::string RestOfLine() const;
    std::unique_ptr<TKelNodeData> MakeRecord(std::string&& reg, FormatField&& field, std::string&& label,
                                             const std::vector<std::string>& groups) const;
};

}  // namespace ulmar
