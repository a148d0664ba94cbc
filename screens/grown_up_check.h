// The grown-up check in front of the adults' screens while the lock is on: a sum to answer on a
// number pad, which a young child does not pass by tapping at random.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"

namespace qv {

class GrownUpCheck : public Modal, public std::enable_shared_from_this<GrownUpCheck> {
  public:
    // The names under which the adults' choices are kept in the store.
    static constexpr const char* kLockPreference = "grown_up_lock";

    static bool lockOn(AppGlobals& g);
    // Runs onPassed at once when the lock is off; else opens the check, and runs it once a
    // grown-up has answered. Cancelling runs nothing.
    static void ask(AppGlobals& g, std::function<void()> onPassed);
    // The check now open, if any (tests answer it).
    static std::shared_ptr<GrownUpCheck> current(Runtime& rt);

    GrownUpCheck(AppGlobals& g, std::function<void()> onPassed);
    ~GrownUpCheck() override;
    GrownUpCheck(const GrownUpCheck&) = delete;
    GrownUpCheck& operator=(const GrownUpCheck&) = delete;

    int answer() const { return a_ + b_; }
    const std::string& typed() const { return typed_; }
    bool resting() const { return resting_; }
    void press(int digit);
    void cancel();
    // Escape cancels.
    void onKey(Key k) override;

  private:
    void build();
    void newSum();
    void close();
    AppGlobals& g_;
    std::function<void()> onPassed_;
    GroupPtr group_;
    std::shared_ptr<TextObj> question_, shown_, feedback_;
    std::string typed_;
    int a_ = 0, b_ = 0, misses_ = 0;
    bool resting_ = false;
    Handle rest_ = 0;
};

}  // namespace qv
