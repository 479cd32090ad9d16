#pragma once
// Sound clips. A template names a clip by its asset path ("sounds/click.wav"); the world's clip
// cache reads each file once (WAV or OGG), learns its length from the file's headers and keeps
// the bytes for the sound device. A missing or unreadable file is reported once and plays nothing.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Fields.h"

namespace engine {

class World;

class AudioClip {
  public:
    enum class Format { Wav, Ogg };

    AudioClip(std::string path, Format format, double lengthSeconds,
              std::vector<unsigned char> bytes)
        : path_(std::move(path)),
          format_(format),
          length_(lengthSeconds),
          bytes_(std::move(bytes)) {}

    const std::string& Path() const { return path_; }
    Format GetFormat() const { return format_; }
    // Seconds of sound in one pass of the clip.
    double Length() const { return length_; }
    // The whole file as read, for the device to decode.
    const std::vector<unsigned char>& Bytes() const { return bytes_; }

  private:
    std::string path_;
    Format format_;
    double length_;
    std::vector<unsigned char> bytes_;
};

// A clip as a field holds it: the asset path, empty for "no clip".
struct AudioClipRef {
    std::string path;
    bool Empty() const { return path.empty(); }
    bool operator==(const AudioClipRef&) const = default;
};

template <>
struct FieldCodec<AudioClipRef> {
    static std::string Check(const Json& j, const TemplateCheck&);
    static void Read(const Json& j, AudioClipRef& out, const TemplateLinker&);
};

// Length of a clip from its file bytes; negative when the bytes are not a clip we can play.
double WavLength(const std::vector<unsigned char>& bytes);
double OggVorbisLength(const std::vector<unsigned char>& bytes);

// The world's clip cache (world.Service<AudioClips>()); read through the world's asset reader.
class AudioClips {
  public:
    explicit AudioClips(World& world) : world_(world) {}
    // The clip, or null after one log line (remembered, so a bad file is reported once).
    std::shared_ptr<const AudioClip> Load(std::string_view path);

  private:
    World& world_;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> cache_;
};

}  // namespace engine
