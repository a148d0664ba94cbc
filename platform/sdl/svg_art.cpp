#include "platform/sdl/svg_art.h"

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "platform/files.h"

namespace qv {

namespace {
// The value of attribute `name` in the tag, or "" (and where it stood, to replace it).
std::string attr(const std::string& tag, const char* name, size_t* at = nullptr,
                 size_t* end = nullptr) {
    std::string key = std::string(" ") + name + "=\"";
    size_t a = tag.find(key);
    if (a == std::string::npos) return {};
    size_t q1 = a + key.size(), q2 = tag.find('"', q1);
    if (q2 == std::string::npos) return {};
    if (at != nullptr) *at = a;
    if (end != nullptr) *end = q2 + 1;
    return tag.substr(q1, q2 - q1);
}

void dropAttr(std::string& tag, const char* name) {
    size_t a = 0, e = 0;
    if (!attr(tag, name, &a, &e).empty() || e != 0) tag.erase(a, e - a);
}

// Numbers in the text (each run of digits not following a digit or a point): what the loader
// will parse and every point of every path, found at memory speed.
size_t countNumbers(const std::string& text) {
    size_t n = 0;
    bool inNumber = false;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (digit && !inNumber) ++n;
        inNumber = digit || (inNumber && c == '.');
    }
    return n;
}
}  // namespace

const SvgSource* SvgSources::get(const std::string& path) {
    auto it = sources_.find(path);
    if (it != sources_.end()) return it->second.get();
    std::unique_ptr<SvgSource> s;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (!ec && bytes > kSvgMaxBytes) {
        std::cerr << "drawing too big: " << path << " (" << bytes << " bytes, over " << kSvgMaxBytes
                  << "): its PNG is drawn instead\n";
        return (sources_[path] = nullptr).get();
    }
    auto text = Files::readAll(path);
    if (text && text->size() <= kSvgMaxBytes) {
        if (size_t n = countNumbers(*text); n > kSvgMaxNumbers) {
            std::cerr << "drawing too complex: " << path << " (" << n << " numbers, over "
                      << kSvgMaxNumbers << "): its PNG is drawn instead\n";
            text.reset();
        }
    } else {
        text.reset();
    }
    if (text) {
        size_t root = text->find("<svg");
        size_t end = root == std::string::npos ? root : text->find('>', root);
        if (end != std::string::npos) {
            std::string tag = text->substr(root, end - root);
            s = std::make_unique<SvgSource>();
            s->path = path;
            s->w = std::strtof(attr(tag, "width").c_str(), nullptr);
            s->h = std::strtof(attr(tag, "height").c_str(), nullptr);
            s->vw = s->w, s->vh = s->h;
            std::string vb = attr(tag, "viewBox");
            if (!vb.empty()) {
                char* p = vb.data();
                s->vx = std::strtof(p, &p);
                s->vy = std::strtof(p, &p);
                s->vw = std::strtof(p, &p);
                s->vh = std::strtof(p, &p);
            }
            s->text = std::make_shared<const std::string>(std::move(*text));
            if (!(s->w > 0 && s->h > 0 && s->vw > 0 && s->vh > 0)) s.reset();
        }
    }
    return (sources_[path] = std::move(s)).get();
}

SDL_Surface* rasteriseSvg(const SvgSource& s, SDL_FRect view, int w, int h, Uint32 format) {
    if (w <= 0 || h <= 0 || view.w <= 0 || view.h <= 0) return nullptr;
    const std::string& text = *s.text;
    size_t root = text.find("<svg"), end = text.find('>', root);
    // The same drawing with its root asked for the view at w x h, stretched freely as the game
    // stretches the screen.
    std::string tag = text.substr(root, end - root);
    for (const char* a : {"width", "height", "viewBox", "preserveAspectRatio"}) dropAttr(tag, a);
    float kx = s.vw / s.w, ky = s.vh / s.h;
    char buf[200];
    std::snprintf(
        buf, sizeof buf,
        " width=\"%d\" height=\"%d\" viewBox=\"%g %g %g %g\" preserveAspectRatio=\"none\"", w, h,
        s.vx + view.x * kx, s.vy + view.y * ky, view.w * kx, view.h * ky);
    std::string sized;
    sized.reserve(text.size() + 200);
    sized.append(text, 0, root).append(tag).append(buf).append(text, end, std::string::npos);
    SDL_RWops* rw = SDL_RWFromConstMem(sized.data(), static_cast<int>(sized.size()));
    if (rw == nullptr) return nullptr;
    SDL_Surface* raw = IMG_LoadSVG_RW(rw);
    SDL_RWclose(rw);
    if (raw == nullptr) return nullptr;
    // Always through SDL's own conversion, even where the rasteriser's R, G, B, A bytes are the
    // format already (the browser's): the surface's format is SDL's shared record, read safely
    // only inside SDL while another raster is being made on another thread.
    SDL_Surface* out = SDL_ConvertSurfaceFormat(raw, format, 0);
    SDL_FreeSurface(raw);
    if (out != nullptr && (out->w != w || out->h != h)) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

}  // namespace qv
