// Releases of several blocks that give back every block they can before
// they report the one they could not: each step runs, also after one of them
// raised, and then the first error met is raised. Inside of the host only
// (C++).
#ifndef HOST_SERVICES_RELEASE_ALL_H
#define HOST_SERVICES_RELEASE_ALL_H

#include <exception>

namespace host {

// Runs every step, then raises the first error met.
template <class... Steps>
void each_then_raise(Steps&&... steps) {
    std::exception_ptr failed;
    const auto run = [&failed](auto& step) {
        try {
            step();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    };
    (run(steps), ...);
    if (failed) std::rethrow_exception(failed);
}

// The same over every item of a range: step(item) for each.
template <class Range, class Step>
void each_item_then_raise(Range& items, Step&& step) {
    std::exception_ptr failed;
    for (auto& item : items) try {
            step(item);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    if (failed) std::rethrow_exception(failed);
}

// The same for releases laid out step by step: every step given to run()
// runs, also after one raised; raise() then raises the first error met.
class ReleaseAll {
public:
    template <class Step>
    void run(Step&& step) {
        try {
            step();
        } catch (...) {
            if (!failed_) failed_ = std::current_exception();
        }
    }
    void raise() const {
        if (failed_) std::rethrow_exception(failed_);
    }

private:
    std::exception_ptr failed_;
};

}  // namespace host

#endif
