// Network calls whose total time must stay bounded whatever the peer does:
// the call runs on a thread of its own and the caller waits at most a given
// time. A call given up on finishes alone and must publish nothing; it
// claims the right to publish first, and a claimed call is waited for.
#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace bounded {

class Call {
public:
    // From the work: true when the caller still waits, which then waits for
    // the work to end, so results may be written to the caller's variables.
    // False when the caller has given up: publish nothing.
    bool Claim();
    // From the work: whether the caller has given up (to stop early).
    bool Abandoned() const;

    struct State;
    explicit Call(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

// Runs work on a thread of its own and waits at most limit for it. True when
// the work ended in time or had claimed before the limit; false when the
// caller gave up (the thread is left to end by itself).
bool RunWithin(std::chrono::milliseconds limit, std::function<void(Call&)> work);

}  // namespace bounded
