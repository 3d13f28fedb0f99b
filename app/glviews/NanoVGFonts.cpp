/*
 * Finds the font files for two resource names and registers them with a NanoVG context. A path
 * comes from the app's resources first, then from a fixed table of system fonts. Each file is read
 * whole into a buffer that the caller's NanoVGFonts keeps, because NanoVG reads glyphs from that
 * memory. Any failure leaves a handle of -1, and loadNanoVGFonts reports whether both fonts
 * loaded.
 */
#include "app/glviews/NanoVGFonts.h"

#include "platform/image/platformFiles.h"

#include <nanovg.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// The table is a function-local static, so it is built once on the first call. Only the two names
// listed have a fallback.
const std::map<std::string, std::string>& systemFallbacks() {
    static const std::map<std::string, std::string> fallbacks = {
        {"Font-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"Font-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    };
    return fallbacks;
}

// A font file is a few hundred kilobytes; anything past this is not one.
constexpr std::uintmax_t kMaxFontBytes = 64u << 20;

// Returns the NanoVG handle, or -1 when no path is found or the file is empty or larger than
// kMaxFontBytes (64 << 20, that is 64 MiB).
int registerFont(NVGcontext* context, NanoVGFonts& fonts, const char* name, const std::string& resourceName) {
    const std::string path = nanoVGFontPath(resourceName);
    std::error_code error;
    // The error_code overload does not throw; a missing or unreadable file sets error, and the
    // check below rejects it.
    const std::uintmax_t size = path.empty() ? 0 : std::filesystem::file_size(path, error);
    if (path.empty() || error || size == 0 || size > kMaxFontBytes) {
        return -1;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        return -1;
    }
    // Moving the vector into fonts.data keeps its heap buffer, and a later push_back moves the
    // inner vectors without moving their buffers, so the pointer NanoVG gets stays valid while
    // fonts lives.
    fonts.data.push_back(std::move(bytes));
    std::vector<unsigned char>& kept = fonts.data.back();
    // The last argument 0 tells NanoVG not to free the data; fonts.data owns it.
    return nvgCreateFontMem(context, name, kept.data(), static_cast<int>(kept.size()), 0);
}

} // namespace

std::string nanoVGFontPath(const std::string& resourceName) {
    const std::string resource = getResourcePathString(resourceName, "");
    if (!resource.empty()) {
        return resource;
    }
    const auto fallback = systemFallbacks().find(resourceName);
    std::error_code error;
    // A fallback counts only if it exists as a regular file; the error_code form turns filesystem
    // errors into "not found".
    if (fallback != systemFallbacks().end() && std::filesystem::is_regular_file(fallback->second, error)) {
        return fallback->second;
    }
    return {};
}

bool loadNanoVGFonts(NVGcontext* context, NanoVGFonts& fonts) {
    if (!context) {
        return false;
    }
    // Both fonts are tried even if the first fails, so each handle reflects its own file.
    fonts.regular = registerFont(context, fonts, "regular", "Font-Regular.ttf");
    fonts.bold = registerFont(context, fonts, "bold", "Font-Bold.ttf");
    return fonts.regular >= 0 && fonts.bold >= 0;
}
