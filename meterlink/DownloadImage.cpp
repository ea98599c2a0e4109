/*
 * Looks up one register's value in a compiled image, empty when absent.
 */
#include "meterlink/DownloadImage.h"

namespace ulmar {

std::string ValueIn(const TCompiledImage& image, const std::string& reg)
{
    const auto entry = image.find(reg);
    return entry == image.end() ? std::string() : entry->second;
}

}  // namespace ulmar
