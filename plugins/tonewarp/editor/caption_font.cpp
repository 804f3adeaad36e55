#include "plugins/tonewarp/editor/caption_font.h"

#include <cstdlib>
#include <stdexcept>

#include "plugins/tonewarp/editor/embedded_assets.h"
#include "plugins/tonewarp/editor/font_file.h"
#include "tessel/base/immortal.h"

namespace tonewarp {

std::vector<std::string> captionFontDirectories(const char* home) {
    std::vector<std::string> dirs{"/System/Library/Fonts/Supplemental", "/System/Library/Fonts", "/Library/Fonts"};
    if (home != nullptr && home[0] != '\0') dirs.push_back(std::string(home) + "/Library/Fonts");
    return dirs;
}

std::optional<TrueTypeFont> findCaptionFont(const std::vector<std::string>& directories) {
    for (const std::string& dir : directories) {
        for (const char* name : {"Verdana Bold.ttf", "verdanab.ttf"}) {
            auto bytes = readFontFile(dir + "/" + name);
            if (!bytes.ok()) continue;
            auto font = TrueTypeFont::Parse(std::move(bytes).value());
            if (font.ok() && font->PostScriptName() == "Verdana-Bold") return std::move(font).value();
        }
    }
    return std::nullopt;
}

// Both fonts are never destroyed: a host may still open or paint an editor
// after the module's static destructors have run.
const TrueTypeFont& embeddedCaptionFont() {
    static const tessel::Immortal<TrueTypeFont> font([] {
        auto parsed = TrueTypeFont::ParseUnowned(embeddedCaptionFontFile());
        // The font is part of the module; a failure here is a build defect.
        if (!parsed.ok()) throw std::logic_error("embedded caption font: " + parsed.error().message());
        return std::move(parsed).value();
    }());
    return *font;
}

const TrueTypeFont& pitchCaptionFont() {
    static const tessel::Immortal<std::optional<TrueTypeFont>> system(
        findCaptionFont(captionFontDirectories(std::getenv("HOME"))));
    return *system ? **system : embeddedCaptionFont();
}

}  // namespace tonewarp
