#pragma once
// The fonts NanoVG drawings register as "regular" and "bold". The program
// ships no font files: the resources "Font-Regular.ttf" and "Font-Bold.ttf"
// are used when present, else DejaVu Sans and DejaVu Sans Bold of the Debian
// package fonts-dejavu-core.
#include <string>
#include <vector>

struct NVGcontext;

struct NanoVGFonts {
    // NanoVG font handles; -1 when no file was found.
    int regular = -1;
    int bold = -1;
    // NanoVG reads the font data in place: kept as long as the context.
    std::vector<std::vector<unsigned char>> data;
};

// The file for a font resource name; empty when neither it nor its fallback
// exists.
std::string nanoVGFontPath(const std::string& resourceName);
// Registers "regular" and "bold" with the context; false when either is
// missing.
bool loadNanoVGFonts(NVGcontext* context, NanoVGFonts& fonts);
