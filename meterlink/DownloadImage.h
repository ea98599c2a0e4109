#pragma once
// The image a download writes and verifies. It is taken when the download starts: the progress
// window leaves the editor to the user, and a change of the source empties the compiled image,
// but what goes to the meter and what its read-backs are compared with stays what the download
// began with. The change is remembered: the meter then holds a macro that is not the source's.

#include <string>

#include "parsers/CompiledImage.h"

namespace ulmar {

// The value of `reg` in `image`; empty when the image has no such register.
std::string ValueIn(const TCompiledImage& image, const std::string& reg);

class DownloadImage {
public:
    explicit DownloadImage(TCompiledImage image) : Image(std::move(image)) {}

    const TCompiledImage& Entries() const { return Image; }
    void SourceChanged() { Changed = true; }
    // The source is still the one this image was compiled from.
    bool MatchesSource() const { return !Changed; }

private:
    TCompiledImage Image;
    bool Changed = false;
};

}  // namespace ulmar
