// SDL_mixer behind the Audio interface. Without a sound device it keeps working silently.
#pragma once

#include <SDL_mixer.h>

#include <map>

#include "platform/audio.h"

namespace qv {

class SdlAudio : public Audio {
  public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    SoundId loadSound(const std::string& path) override;
    SoundId loadStream(const std::string& path) override;
    void play(SoundId id, int channel, int loops) override;
    void stopAll() override;
    void release(SoundId id) override;
    void setMasterVolume(float v) override;
    bool silent() const { return !open_; }

  private:
    bool open_ = false;   // a real device
    bool mixer_ = false;  // a mixer, on a real device or the silent one
    std::map<SoundId, Mix_Chunk*> chunks_;
    SoundId next_ = 1;
};

}  // namespace qv
