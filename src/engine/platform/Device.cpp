/*
 * Opens web addresses and rumbles through replaceable callables, and remembers the screen's shape
 * and size for the rest of the engine. The state lives in function-local statics reached through
 * small accessors, so each value is built on first use, whichever caller comes first. An address
 * must pass a syntax check before the current opener sees it. The setters for aspect and pixels
 * drop unusable values, so readers keep the last good one.
 */
#include "engine/platform/Device.h"

#include <SDL.h>

#include <cctype>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

bool SystemOpenUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::Warning(std::string("OpenURL: the system could not open it: ") + SDL_GetError());
    return false;
}

// The device is looked up once, on the first call, and kept open. A failed lookup is remembered as
// null too, so later calls return false without trying again.
bool SystemRumble(int milliseconds) {
    static SDL_Haptic* haptic = []() -> SDL_Haptic* {
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0 || SDL_NumHaptics() < 1) return nullptr;
        SDL_Haptic* h = SDL_HapticOpen(0);
        if (h && SDL_HapticRumbleInit(h) != 0) {
            SDL_HapticClose(h);
            h = nullptr;
        }
        return h;
    }();
    return haptic && SDL_HapticRumblePlay(haptic, 0.6f, static_cast<Uint32>(milliseconds)) == 0;
}

Device::UrlOpener& Opener() {
    static Device::UrlOpener opener = SystemOpenUrl;
    return opener;
}
Device::Rumble& RumbleHook() {
    static Device::Rumble rumble = SystemRumble;
    return rumble;
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The refused address as it may appear in the log: cut short, with control characters spelled
// out, so that a stored value cannot break or forge log lines.
std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : text.substr(0, 200)) {
        // Unsigned, so the shift below yields an index from 0 to 15. A newline (0x0A) comes out as
        // \x0a.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

float& Aspect() {
    static float aspect = Device::kCanvasAspect;
    return aspect;
}

struct ScreenPixels {
    int width = 1080;
    int height = 1920;
};
ScreenPixels& Pixels() {
    static ScreenPixels pixels;
    return pixels;
}

}  // namespace

float Device::ScreenAspect() {
    return Aspect();
}

void Device::SetScreenAspect(float aspect) {
    if (std::isfinite(aspect) && aspect > 0) Aspect() = aspect;
}

int Device::ScreenWidth() {
    return Pixels().width;
}

int Device::ScreenHeight() {
    return Pixels().height;
}

void Device::SetScreenPixels(int width, int height) {
    if (width >= 1 && height >= 1) Pixels() = {width, height};
}

bool Device::IsOpenableUrl(std::string_view url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    if (url.size() == rest || url.size() > 4096) return false;
    if (url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;  // no host
    // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so being refused,
    // where char is signed.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("OpenURL: refused \"" + Printable(url) +
                     "\": only http and https addresses are opened");
        return false;
    }
    const std::string address(url);
    // Needs no Printable: the check above has already ruled out control characters.
    Log::Info("OpenURL: " + address);
    return Opener() && Opener()(address);
}

void Device::SetUrlOpener(UrlOpener opener) {
    Opener() = opener ? std::move(opener) : UrlOpener(SystemOpenUrl);
}

bool Device::TryRumble(int milliseconds) {
    return RumbleHook() && RumbleHook()(milliseconds);
}

void Device::SetRumble(Rumble rumble) {
    RumbleHook() = rumble ? std::move(rumble) : Rumble(SystemRumble);
}

}  // namespace engine
