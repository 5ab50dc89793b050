/*
 * Two threads share one reference-counted State, and its phase, guarded by the mutex, decides what
 * happens when the limit expires. The worker moves it to Claimed or Done, the caller to Abandoned,
 * and whichever leaves Running first settles the outcome. The detached worker holds its own
 * reference, so the state outlives a caller that has left.
 */
#include "bounded_call.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace bounded {

enum class Phase { Running, Claimed, Done, Abandoned };

struct Call::State {
    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::Running;
};

bool Call::Claim() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->phase != Phase::Running) return false;
    state_->phase = Phase::Claimed;
    return true;
}

bool Call::Abandoned() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->phase == Phase::Abandoned;
}

bool RunWithin(std::chrono::milliseconds limit, std::function<void(Call&)> work) {
    auto state = std::make_shared<Call::State>();
    std::thread([state, work = std::move(work)] {
        Call call(state);
        work(call);
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->phase != Phase::Abandoned) state->phase = Phase::Done;
        state->changed.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(state->mutex);
    state->changed.wait_for(lock, limit, [&] { return state->phase == Phase::Done; });
    // The lock is held again after the wait, so no claim can slip in between this test and the
    // change to Abandoned.
    if (state->phase == Phase::Running) {
        state->phase = Phase::Abandoned;
        return false;
    }
    // Done, or claimed and about to publish: that part is short, wait for it.
    state->changed.wait(lock, [&] { return state->phase == Phase::Done; });
    return true;
}

}  // namespace bounded
