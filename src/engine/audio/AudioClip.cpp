/*
 * Loads audio clips by resource path and works out their playing time from header fields, without
 * decoding any sound. AudioClips::Load tries its cache, reads the bytes, picks the Ogg or WAV
 * parser by the leading tag and hands the bytes to the clip. Both parsers answer in seconds, or -1
 * for data they cannot measure, which Load turns into a logged error and a null clip.
 */
#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"

namespace engine {

// Null and the empty string both pass, and Read turns either into an empty path.
std::string FieldCodec<AudioClipRef>::Check(const Json& j, const TemplateCheck&) {
    if (j.is_null()) return "";
    if (!j.is_string()) return "expected a clip path, got " + JsonTypeName(j);
    const auto path = j.get<std::string>();
    if (!path.empty() && !IsSafeResourcePath(path)) return "not a valid clip path: " + path;
    return "";
}

void FieldCodec<AudioClipRef>::Read(const Json& j, AudioClipRef& out, const TemplateLinker&) {
    out.path = j.is_string() ? j.get<std::string>() : std::string();
}

namespace {

// Little-endian and without a bounds check, so the caller must make sure that four bytes fit.
// Bytes 44 AC 00 00 give 44100.
uint32_t U32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
bool Tag(const std::vector<unsigned char>& b, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return at + n <= b.size() && std::memcmp(b.data() + at, tag, n) == 0;
}

}  // namespace

double WavLength(const std::vector<unsigned char>& bytes) {
    if (!Tag(bytes, 0, "RIFF") || !Tag(bytes, 8, "WAVE")) return -1;
    uint32_t byteRate = 0;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = U32(bytes, at + 4);
        const size_t body = at + 8;
        if (Tag(bytes, at, "fmt ") && size >= 16 && body + 16 <= bytes.size()) {
            // At a byte rate of 176400, a data chunk of 352800 bytes lasts 2 seconds.
            byteRate = U32(bytes, body + 8);
            if (U16(bytes, body + 2) == 0) return -1;  // no channels
        } else if (Tag(bytes, at, "data")) {
            // The format chunk has to come before the data, or there is no rate to divide by.
            if (byteRate == 0) return -1;
            // A truncated file plays what it holds.
            const size_t available = std::min<size_t>(size, bytes.size() - body);
            return static_cast<double>(available) / byteRate;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6 bytes.
        at = body + size + (size & 1);
    }
    return -1;
}

double OggVorbisLength(const std::vector<unsigned char>& bytes) {
    if (!Tag(bytes, 0, "OggS") || bytes.size() < 27) return -1;
    // The identification header sits in the first page: 0x01 "vorbis", version, channels, rate.
    const size_t headerSearchEnd = std::min<size_t>(bytes.size(), 512);
    uint32_t rate = 0;
    for (size_t at = 0; at + 16 <= headerSearchEnd; ++at) {
        if (bytes[at] == 1 && Tag(bytes, at + 1, "vorbis")) {
            // One type byte, six letters, four bytes of version and one of channels put the rate
            // at offset 12; the loop's bound of 16 keeps this read inside.
            rate = U32(bytes, at + 12);
            break;
        }
    }
    if (rate == 0) return -1;
    // The last page's granule position counts the samples of the whole stream.
    for (size_t at = bytes.size() - 27 + 1; at-- > 0;) {
        // The walk starts at the last place a 27-byte page header fits and goes backwards, so the
        // last page is met first. Granule 96000 at rate 48000 gives 2 seconds.
        if (Tag(bytes, at, "OggS")) {
            uint64_t granule = 0;
            for (int i = 7; i >= 0; --i) granule = granule << 8 | bytes[at + 6 + i];
            if (granule == ~uint64_t{0}) continue;  // a page with no finished packet
            return static_cast<double>(granule) / rate;
        }
    }
    return -1;
}

std::shared_ptr<const AudioClip> AudioClips::Load(std::string_view path) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    std::shared_ptr<const AudioClip> clip;
    const std::string name(path);
    if (!IsSafeResourcePath(path)) {
        Log::Error("Audio clip " + name + ": not a valid resource path");
    } else {
        std::string why;
        const auto read = world_.GetResources().Reader().Read(name, why);
        if (!read) {
            Log::Error("Audio clip " + name + ": " + why);
        } else {
            std::vector<unsigned char> bytes(read->begin(), read->end());
            const bool ogg = Tag(bytes, 0, "OggS");
            const double length = ogg ? OggVorbisLength(bytes) : WavLength(bytes);
            if (length < 0)
                Log::Error("Audio clip " + name + ": not a WAV or Ogg Vorbis file we can play");
            else
                clip = std::make_shared<AudioClip>(
                    name, ogg ? AudioClip::Format::Ogg : AudioClip::Format::Wav, length,
                    std::move(bytes));
        }
    }
    // A failure is cached as null too, so a bad path is logged once and not read again from this
    // cache.
    cache_.emplace(name, clip);
    return clip;
}

}  // namespace engine
