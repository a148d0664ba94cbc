#include "platform/sdl/svg_art.h"

#include <SDL_image.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <set>

#include "platform/files.h"

#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <thread>
#endif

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

const SvgSource* svgSource(const std::string& path) {
    static std::mutex m;
    static std::map<std::string, std::unique_ptr<SvgSource>> sources;
    std::lock_guard<std::mutex> lock(m);
    auto it = sources.find(path);
    if (it != sources.end()) return it->second.get();
    std::unique_ptr<SvgSource> s;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (!ec && bytes > kSvgMaxBytes) {
        std::cerr << "drawing too big: " << path << " (" << bytes << " bytes, over " << kSvgMaxBytes
                  << "): its PNG is drawn instead\n";
        return (sources[path] = nullptr).get();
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
    return (sources[path] = std::move(s)).get();
}

SDL_Surface* rasteriseSvg(const SvgSource& s, SDL_FRect view, int w, int h) {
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
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (argb != nullptr && (argb->w != w || argb->h != h)) {
        SDL_FreeSurface(argb);
        return nullptr;
    }
    return argb;
}

struct SvgQueue::Impl : std::enable_shared_from_this<SvgQueue::Impl> {
    struct Job {
        int client;
        std::string key;
        SvgSource source;
        SDL_FRect view;
        int w, h;
    };
    // A job being made, by its number.
    struct Running {
        int client;
        std::string key;
        const std::string* drawing;
        std::string path;
        Uint64 since;
        // Nobody waits for it any more: its client went, or it took too long.
        bool dropped = false;
    };
    std::mutex m;
    std::deque<Job> jobs;
    std::vector<std::pair<int, std::pair<std::string, SDL_Surface*>>> done;
    std::map<long, Running> running;
    std::set<const std::string*> tooSlow;  // drawings given up on: asked again, they fail at once
    int clients = 0;
    long jobCount = 0;
    int generation = 0;  // of the worker that takes jobs; one given up on sees it change
    int limitMs = kSvgMaxRasterMs;
    bool stop = false;
#ifndef __EMSCRIPTEN__
    std::condition_variable wake;
    std::thread worker;
#endif

    ~Impl() {
        for (auto& [_, r] : done)
            if (r.second != nullptr) SDL_FreeSurface(r.second);
    }

    // Take the next job and make it, outside the lock; false when there was none.
    bool runOne(std::unique_lock<std::mutex>& lock) {
        if (jobs.empty()) return false;
        Job j = std::move(jobs.front());
        jobs.pop_front();
        const long id = ++jobCount;
        running.emplace(
            id, Running{j.client, j.key, j.source.text.get(), j.source.path, SDL_GetTicks64()});
        lock.unlock();
        SDL_Surface* s = rasteriseSvg(j.source, j.view, j.w, j.h);
        lock.lock();
        auto r = running.find(id);
        if (!r->second.dropped) {
            done.push_back({j.client, {std::move(j.key), s}});
        } else if (s != nullptr) {
            SDL_FreeSurface(s);
        }
        running.erase(r);
        return true;
    }

    bool clientRunning(int client) const {
        for (const auto& [_, r] : running)
            if (r.client == client && !r.dropped) return true;
        return false;
    }

    // Queued jobs of a drawing given up on fail at once (their stand-ins stay).
    void failQueued() {
        for (auto it = jobs.begin(); it != jobs.end();) {
            if (tooSlow.count(it->source.text.get()) != 0) {
                done.push_back({it->client, {std::move(it->key), nullptr}});
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Give up on rasters that have run too long: each fails for its client now, the drawing is
    // not asked of again, and the worker stuck in it is left to finish alone while a new one
    // takes the other jobs.
    void expire() {
        const Uint64 now = SDL_GetTicks64();
        bool stuck = false;
        for (auto& [_, r] : running) {
            if (r.dropped || now - r.since < static_cast<Uint64>(limitMs)) continue;
            r.dropped = true;
            stuck = true;
            if (tooSlow.insert(r.drawing).second)
                std::cerr << "drawing too slow to rasterise: " << r.path << " (over " << limitMs
                          << " ms): its PNG is drawn instead\n";
            done.push_back({r.client, {r.key, nullptr}});
        }
        if (!stuck) return;
        failQueued();
#ifndef __EMSCRIPTEN__
        ++generation;
        if (worker.joinable()) worker.detach();
        if (!jobs.empty()) startWorker();
#endif
    }

#ifndef __EMSCRIPTEN__
    // The worker holds the queue's state for as long as it runs, so one left behind (given up
    // on, or still busy when the process ends) never touches freed memory. Called locked.
    void startWorker() {
        worker = std::thread([self = shared_from_this(), gen = generation] {
            std::unique_lock<std::mutex> lock(self->m);
            while (!self->stop && self->generation == gen) {
                if (!self->runOne(lock)) self->wake.wait(lock);
            }
        });
    }
#endif
};

SvgQueue& SvgQueue::shared() {
    static SvgQueue q;
    return q;
}

SvgQueue::Impl& SvgQueue::impl() {
    if (!impl_) impl_ = std::make_shared<Impl>();
    return *impl_;
}

SvgQueue::~SvgQueue() {
    if (!impl_) return;
#ifndef __EMSCRIPTEN__
    bool making = false;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->stop = true;
        making = !impl_->running.empty();
    }
    impl_->wake.notify_all();
    // Quitting never waits for a raster: a worker in the middle of one is left to the end of the
    // process (it keeps the state it needs alive); an idle one ends at once.
    if (impl_->worker.joinable()) {
        if (making)
            impl_->worker.detach();
        else
            impl_->worker.join();
    }
#endif
}

int SvgQueue::newClient() {
    std::lock_guard<std::mutex> lock(impl().m);
    return ++impl().clients;
}

void SvgQueue::request(int client, const std::string& key, const SvgSource& s, SDL_FRect view,
                       int w, int h) {
    Impl& q = impl();
    std::lock_guard<std::mutex> lock(q.m);
    if (q.tooSlow.count(s.text.get()) != 0) {
        q.done.push_back({client, {key, nullptr}});
        return;
    }
    q.jobs.push_back({client, key, s, view, w, h});
#ifndef __EMSCRIPTEN__
    if (!q.worker.joinable()) q.startWorker();
    q.wake.notify_one();
#endif
}

int SvgQueue::making() {
    std::lock_guard<std::mutex> lock(impl().m);
    return static_cast<int>(impl().running.size());
}

void SvgQueue::setTimeLimit(int ms) {
    std::lock_guard<std::mutex> lock(impl().m);
    impl().limitMs = ms;
}

bool SvgQueue::busy(int client) {
    Impl& q = impl();
    std::lock_guard<std::mutex> lock(q.m);
    q.expire();
    if (q.clientRunning(client)) return true;
    for (const auto& j : q.jobs)
        if (j.client == client) return true;
    for (const auto& d : q.done)
        if (d.first == client) return true;  // done, not yet taken
    return false;
}

void SvgQueue::take(int client, std::vector<std::pair<std::string, SDL_Surface*>>& out) {
    Impl& q = impl();
    std::lock_guard<std::mutex> lock(q.m);
    q.expire();
    for (auto it = q.done.begin(); it != q.done.end();) {
        if (it->first == client) {
            out.push_back(std::move(it->second));
            it = q.done.erase(it);
        } else {
            ++it;
        }
    }
}

void SvgQueue::forget(int client) {
    Impl& q = impl();
    std::lock_guard<std::mutex> lock(q.m);
    for (auto it = q.jobs.begin(); it != q.jobs.end();)
        it = it->client == client ? q.jobs.erase(it) : it + 1;
    for (auto& [_, r] : q.running)
        if (r.client == client) r.dropped = true;
    for (auto it = q.done.begin(); it != q.done.end();) {
        if (it->first == client) {
            if (it->second.second != nullptr) SDL_FreeSurface(it->second.second);
            it = q.done.erase(it);
        } else {
            ++it;
        }
    }
}

void SvgQueue::cancel(int client, const std::string& prefix) {
    Impl& q = impl();
    std::lock_guard<std::mutex> lock(q.m);
    for (auto it = q.jobs.begin(); it != q.jobs.end();)
        it = it->client == client && it->key.starts_with(prefix) ? q.jobs.erase(it) : it + 1;
}

bool SvgQueue::pump() {
    Impl& q = impl();
    std::unique_lock<std::mutex> lock(q.m);
    return q.runOne(lock);
}

}  // namespace qv
