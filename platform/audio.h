// Sounds and streams on numbered channels. The game asks this interface; the SDL backend plays.
#pragma once

#include <string>
#include <vector>

namespace qv {

using SoundId = int;  // 0 means "no sound"

class Audio {
  public:
    virtual ~Audio() = default;
    // Load a whole sound into memory.
    virtual SoundId loadSound(const std::string& path) = 0;
    // Open a sound to be streamed from its file.
    virtual SoundId loadStream(const std::string& path) = 0;
    // Play on channel 1 to 8 (the backend maps it to its own numbering); loops -1 repeats
    // without end, 0 plays once.
    virtual void play(SoundId id, int channel, int loops) = 0;
    // Stop every channel.
    virtual void stopAll() = 0;
    // Free a sound; its channel stops first.
    virtual void release(SoundId id) = 0;
    // Overall volume 0..1 for all channels.
    virtual void setMasterVolume(float v) = 0;
};

// Plays nothing; remembers what it was asked, so tests can check what would be heard.
class RecordingAudio : public Audio {
  public:
    struct Play {
        std::string path;
        int channel;
        int loops;
    };
    SoundId loadSound(const std::string& path) override { return add(path); }
    SoundId loadStream(const std::string& path) override { return add(path); }
    void play(SoundId id, int channel, int loops) override {
        if (id > 0 && id <= static_cast<int>(paths.size()))
            plays.push_back({paths[static_cast<size_t>(id - 1)], channel, loops});
    }
    void stopAll() override { ++stops; }
    void release(SoundId id) override {
        if (id > 0) ++releases;
    }
    void setMasterVolume(float v) override { volume = v; }

    std::vector<std::string> paths;
    std::vector<Play> plays;
    int stops = 0, releases = 0;
    float volume = 1;

  private:
    SoundId add(const std::string& p) {
        paths.push_back(p);
        return static_cast<SoundId>(paths.size());
    }
};

}  // namespace qv
