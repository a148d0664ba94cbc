// SDL_mixer behind the Audio interface. Without a sound device it keeps working silently.
#pragma once

#include <SDL_mixer.h>

#include <functional>
#include <map>
#include <string>

#include "platform/audio.h"

namespace qv {

class SdlAudio : public Audio {
  public:
    // The device opens at once, or when open() is called: a page opens it after its first
    // frame, since no sound plays before the first tap there and making the browser's audio
    // costs a slow tablet's first menu a twentieth of a second. Sounds asked for before it
    // opens are loaded then.
    explicit SdlAudio(bool openNow = true);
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
    void open();
    bool opened() const { return opened_; }

    // Whether a sound cannot be loaded yet, its file or the code that decodes it still on its way
    // (the browser's later parts): such a sound is loaded once they are in, by arrived() or at
    // its first play, instead of being missing.
    std::function<bool(const std::string& file)> coming;
    // Loads the sounds that could not be loaded when they were asked for and now can.
    void arrived();

  private:
    bool opened_ = false;  // open() has run
    bool open_ = false;    // a real device
    bool mixer_ = false;   // a mixer, on a real device or the silent one
    std::map<SoundId, Mix_Chunk*> chunks_;
    std::map<SoundId, std::string> pending_;  // sounds whose files were still coming
    SoundId next_ = 1;
};

}  // namespace qv
