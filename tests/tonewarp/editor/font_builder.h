#pragma once

// Builds TrueType files for the font tests from the embedded caption font:
// its tables taken apart, some replaced, and put together again.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace tonewarp::testing {

using FontTables = std::map<std::string, std::vector<uint8_t>>;

FontTables tablesOf(std::span<const uint8_t> font);
std::vector<uint8_t> buildFont(const FontTables& tables);

// The embedded caption font's tables.
FontTables captionTables();

void putU16(std::vector<uint8_t>& bytes, size_t at, uint16_t v);
uint16_t getU16(std::span<const uint8_t> bytes, size_t at);

// A name table with one Windows Unicode record: name ID 6.
std::vector<uint8_t> postScriptNameTable(const std::string& name);

// A kern table with one horizontal pair list.
std::vector<uint8_t> kernTable(std::vector<std::tuple<uint16_t, uint16_t, int16_t>> pairs);

// Replaces one glyph's data (glyf and loca, rewritten with long offsets).
void replaceGlyph(FontTables& tables, uint16_t glyph, const std::vector<uint8_t>& data);

// A composite glyph of one component placed at (dx, dy).
std::vector<uint8_t> compositeGlyph(uint16_t component, int16_t dx, int16_t dy);

// The embedded font with a PostScript name of "Verdana-Bold".
std::vector<uint8_t> verdanaLookalike();

}  // namespace tonewarp::testing
