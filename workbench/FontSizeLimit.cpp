#include "workbench/FontSizeLimit.h"

#include <algorithm>
#include <cctype>

#include "workbench/SyntaxDialogTexts.h"

namespace ulmar {

std::string FontSizeRefusal(const std::string& text, int largest, int current)
{
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
    if (!digits) return "";
    // Leading zeros add nothing; nine digits or more are beyond any list's largest entry.
    const std::string number = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    if (number.size() < 9 && (number.empty() || std::stoi(number) <= largest || std::stoi(number) == current))
        return "";
    return texts::FontSizeTooLarge1 + text + texts::FontSizeTooLarge2 + std::to_string(largest) +
           texts::FontSizeTooLarge3;
}

}  // namespace ulmar
