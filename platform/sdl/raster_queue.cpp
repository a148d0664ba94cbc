#include "platform/sdl/raster_queue.h"

#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <set>

#ifndef __EMSCRIPTEN__
#include <condition_variable>
#include <thread>
#endif

namespace qv {

RasterRequest& RasterRequest::operator=(RasterRequest&& o) noexcept {
    if (this != &o) {
        cancel();
        queue_ = o.queue_;
        client_ = o.client_;
        key_ = std::move(o.key_);
        o.queue_ = nullptr;
    }
    return *this;
}

void RasterRequest::cancel() {
    if (queue_ != nullptr) queue_->drop(client_, key_);
    queue_ = nullptr;
}

struct RasterQueue::Impl : std::enable_shared_from_this<RasterQueue::Impl> {
    struct Job {
        int client;
        std::string key;
        SvgSource source;
        SDL_FRect view;
        int w, h;
        Uint32 format;
    };
    // A job being made, by its number.
    struct Running {
        int client;
        std::string key;
        std::string path;
        Uint64 since;
        // Nobody waits for it any more: its client went, or it took too long.
        bool dropped = false;
    };
    std::mutex m;
    std::deque<Job> jobs;
    std::vector<std::pair<int, std::pair<std::string, SDL_Surface*>>> done;
    std::map<long, Running> running;
    std::set<std::string> tooSlow;  // drawings given up on, by path: asked again, they fail at once
    int clients = 0;
    long jobCount = 0;
    long made = 0;       // rasters made, wanted or not
    int generation = 0;  // of the worker that takes jobs; one given up on sees it change
    int limitMs = kSvgMaxRasterMs;
    bool stop = false;
    bool threaded = true;  // a worker makes the rasters, not pump()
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
        running.emplace(id, Running{j.client, j.key, j.source.path, SDL_GetTicks64()});
        lock.unlock();
        SDL_Surface* s = rasteriseSvg(j.source, j.view, j.w, j.h, j.format);
        lock.lock();
        ++made;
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
            if (tooSlow.count(it->source.path) != 0) {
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
            if (tooSlow.insert(r.path).second)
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

RasterQueue::RasterQueue(bool worker) : impl_(std::make_shared<Impl>()) {
    impl_->threaded = worker;
}

RasterQueue::~RasterQueue() {
    stop();
}

void RasterQueue::stop() {
    bool making = false;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        if (impl_->stop) return;
        impl_->stop = true;
        making = !impl_->running.empty();
        impl_->jobs.clear();
        for (auto& [_, r] : impl_->done)
            if (r.second != nullptr) SDL_FreeSurface(r.second);
        impl_->done.clear();
    }
#ifndef __EMSCRIPTEN__
    impl_->wake.notify_all();
    // Quitting never waits for a raster: a worker in the middle of one is left to the end of the
    // process (it keeps the state it needs alive); an idle one ends at once.
    if (impl_->worker.joinable()) {
        if (making)
            impl_->worker.detach();
        else
            impl_->worker.join();
    }
#else
    (void)making;
#endif
}

int RasterQueue::newClient() {
    std::lock_guard<std::mutex> lock(impl_->m);
    return ++impl_->clients;
}

RasterRequest RasterQueue::ask(int client, const std::string& key, const SvgSource& s,
                               SDL_FRect view, int w, int h, Uint32 format) {
    Impl& q = *impl_;
    std::lock_guard<std::mutex> lock(q.m);
    if (q.tooSlow.count(s.path) != 0) {
        q.done.push_back({client, {key, nullptr}});
        return RasterRequest(*this, client, key);
    }
    q.jobs.push_back({client, key, s, view, w, h, format});
#ifndef __EMSCRIPTEN__
    if (q.threaded && !q.stop && !q.worker.joinable()) q.startWorker();
    q.wake.notify_one();
#endif
    return RasterRequest(*this, client, key);
}

int RasterQueue::making() {
    std::lock_guard<std::mutex> lock(impl_->m);
    return static_cast<int>(impl_->running.size());
}

long RasterQueue::made() {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->made;
}

void RasterQueue::setTimeLimit(int ms) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->limitMs = ms;
}

bool RasterQueue::busy(int client) {
    Impl& q = *impl_;
    std::lock_guard<std::mutex> lock(q.m);
    q.expire();
    if (q.clientRunning(client)) return true;
    for (const auto& j : q.jobs)
        if (j.client == client) return true;
    for (const auto& d : q.done)
        if (d.first == client) return true;  // done, not yet taken
    return false;
}

void RasterQueue::take(int client, std::vector<std::pair<std::string, SDL_Surface*>>& out) {
    Impl& q = *impl_;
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

void RasterQueue::forget(int client) {
    Impl& q = *impl_;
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

void RasterQueue::drop(int client, const std::string& key) {
    Impl& q = *impl_;
    std::lock_guard<std::mutex> lock(q.m);
    for (auto it = q.jobs.begin(); it != q.jobs.end();)
        it = it->client == client && it->key == key ? q.jobs.erase(it) : it + 1;
    for (auto& [_, r] : q.running)
        if (r.client == client && r.key == key) r.dropped = true;  // its raster is let go
    for (auto it = q.done.begin(); it != q.done.end();) {
        if (it->first == client && it->second.first == key) {
            if (it->second.second != nullptr) SDL_FreeSurface(it->second.second);
            it = q.done.erase(it);
        } else {
            ++it;
        }
    }
}

bool RasterQueue::pump() {
    Impl& q = *impl_;
    std::unique_lock<std::mutex> lock(q.m);
    return q.runOne(lock);
}

}  // namespace qv
