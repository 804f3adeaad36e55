#pragma once

// The caption font: the system's Verdana Bold where it is installed, the
// module's own bold sans-serif otherwise.

#include <optional>
#include <string>
#include <vector>

#include "plugins/tonewarp/editor/truetype_font.h"

namespace tonewarp {

// [any] The folders searched, in order; home's Library/Fonts comes last
// when home is known (not null, not empty).
std::vector<std::string> captionFontDirectories(const char* home);

// [any] The first of "Verdana Bold.ttf" and "verdanab.ttf" in each folder,
// folder by folder, that reads and parses as a font whose PostScript name is
// exactly "Verdana-Bold". Any failure moves on to the next candidate.
std::optional<TrueTypeFont> findCaptionFont(const std::vector<std::string>& directories);

// [any] The module's own caption font, parsed once per process.
const TrueTypeFont& embeddedCaptionFont();

// [any] The caption font, chosen once per process from the folders of
// captionFontDirectories(HOME), else the embedded one; shared read-only.
const TrueTypeFont& pitchCaptionFont();

}  // namespace tonewarp
