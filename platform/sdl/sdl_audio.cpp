#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <iostream>

#include "platform/files.h"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/sdl_web.h"
#endif

namespace qv {

SdlAudio::SdlAudio(bool openNow) {
    if (openNow) open();
}

void SdlAudio::open() {
    if (opened_) return;
    opened_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
        Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
        open_ = true;
    } else {
        std::cerr << "no audio device (" << SDL_GetError() << "): the game runs silently\n";
        // The dummy driver keeps every mixer call working, so the game code needs no special case.
        // It overrides SDL_AUDIODRIVER: a driver named there that cannot open is why we are here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        mixer_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                 Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    }
    if (open_) mixer_ = true;
    Mix_AllocateChannels(8);
    arrived();
}

SdlAudio::~SdlAudio() {
    if (!opened_) return;
    Mix_HaltChannel(-1);
    for (auto& [_, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
}

namespace {

// A build that ships its sounds compressed (the browser's) has an .ogg in place of a .wav.
std::string soundFile(const std::string& path) {
    std::string file = path;
    if (!Files::exists(file) && file.size() > 4 && file.ends_with(".wav"))
        file.replace(file.size() - 4, 4, ".ogg");
    return file;
}

}  // namespace

SoundId SdlAudio::loadSound(const std::string& path) {
    if (!opened_) {
        pending_[next_] = path;
        return next_++;
    }
    std::string file = soundFile(path);
    // Without even the silent mixer there is nothing to load into: that was said once already,
    // and only a file that is not there is worth a line of its own.
    if (!mixer_) {
        if (!Files::exists(file)) std::cerr << "sound missing: " << path << "\n";
        return 0;
    }
    if (coming && coming(file)) {
        pending_[next_] = path;
        return next_++;
    }
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    if (c == nullptr) {
        std::cerr << "sound missing: " << path << " (" << Mix_GetError() << ")\n";
        return 0;
    }
    SoundId id = next_++;
    chunks_[id] = c;
    return id;
}

void SdlAudio::arrived() {
    if (!opened_) return;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const std::string file = soundFile(it->second);
        if (coming && coming(file)) {
            ++it;
            continue;
        }
        if (!mixer_) {
            if (!Files::exists(file)) std::cerr << "sound missing: " << it->second << "\n";
        } else if (Mix_Chunk* c = Mix_LoadWAV(file.c_str())) {
            chunks_[it->first] = c;
        } else {
            std::cerr << "sound missing: " << it->second << " (" << Mix_GetError() << ")\n";
        }
        it = pending_.erase(it);
    }
}

// The game's streams are short loops; holding them decoded avoids a second mixer path.
SoundId SdlAudio::loadStream(const std::string& path) {
    return loadSound(path);
}

void SdlAudio::play(SoundId id, int channel, int loops) {
    if (pending_.count(id) != 0) arrived();
    auto it = chunks_.find(id);
    if (it == chunks_.end()) return;
#ifdef __EMSCRIPTEN__
    // Until the page's first tap the browser holds audio back and would play it late: skip it.
    if (!web::audioUnlocked()) return;
#endif
    // The game numbers channels from 1, the mixer from 0.
    Mix_PlayChannel(channel - 1, it->second, loops);
}

void SdlAudio::stopAll() {
    if (opened_) Mix_HaltChannel(-1);
}

void SdlAudio::release(SoundId id) {
    pending_.erase(id);
    auto it = chunks_.find(id);
    if (it == chunks_.end()) return;
    for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
        if (Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
}

void SdlAudio::setMasterVolume(float v) {
    Mix_MasterVolume(static_cast<int>(v * MIX_MAX_VOLUME));
}

}  // namespace qv
