// The sweep of bad arguments: every exported function of the interface
// called with one bad argument at a time (a null pointer, a bad tag, a
// negative count) and before the interface is initialised. The table of
// exports is generated from the headers (exports.py); this header builds a
// call of any of them from the argument values of one case.
#ifndef TESTS_LIBKXAPI_SWEEP_SWEEP_H
#define TESTS_LIBKXAPI_SWEEP_SWEEP_H

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace sweep {

// The values of one call: every argument is good but the one the case
// names.
struct Args {
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    int null_at = -1;           // the pointer given as null
    int tag_at = -1;            // the tag given as bad_tag
    unsigned int bad_tag = 0;
    int count_at = -1;          // the count given as -1
    unsigned int good_tag = 0;  // every other tag

    // A zeroed block of its own for each pointer: an empty string, a
    // zeroed record, room for what a function writes.
    void* buffer() {
        buffers.emplace_back(std::calloc(1, kBufferBytes), &std::free);
        return buffers.back().get();
    }
    std::vector<std::shared_ptr<void>> buffers;
};

// What a call answered: its status when the function answers one.
struct Answer {
    bool has_status = false;
    long status = 0;
};

// An argument of type A at position i (from 0) with role r (T a tag, C a
// count, - other).
template <class A>
A argument(Args& a, int i, char r) {
    if constexpr (std::is_pointer_v<A>) {
        if constexpr (std::is_function_v<std::remove_pointer_t<A>>) {
            return nullptr;  // no callback
        } else {
            if (a.null_at == i) return nullptr;
            using Pointee = std::remove_cv_t<std::remove_pointer_t<A>>;
            return static_cast<A>(static_cast<Pointee*>(a.buffer()));
        }
    } else if constexpr (std::is_enum_v<A>) {
        return static_cast<A>(0);
    } else if constexpr (std::is_integral_v<A>) {
        if (r == 'T') return static_cast<A>(a.tag_at == i ? a.bad_tag : a.good_tag);
        if (r == 'C') return static_cast<A>(a.count_at == i ? -1 : 1);
        return 0;
    } else if constexpr (std::is_floating_point_v<A>) {
        return 1.5;
    } else {
        return A{};
    }
}

// A function of the interface, callable with the arguments of a case.
struct Caller {
    std::function<Answer(Args&, const char* roles)> call;
    std::vector<bool> pointer;        // per argument: an object pointer
    std::size_t arity = 0;
};

template <class R, class... A, std::size_t... I>
Answer call_with(R (*f)(A...), Args& a, const char* roles, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        f(argument<A>(a, static_cast<int>(I), roles[I])...);
        return {};
    } else if constexpr (std::is_same_v<R, int>) {
        return {true, f(argument<A>(a, static_cast<int>(I), roles[I])...)};
    } else {
        static_cast<void>(f(argument<A>(a, static_cast<int>(I), roles[I])...));
        return {};
    }
}

template <class R, class... A>
Caller caller(R (*f)(A...)) {
    Caller c;
    c.arity = sizeof...(A);
    c.pointer = {(std::is_pointer_v<A> && !std::is_function_v<std::remove_pointer_t<A>>)...};
    c.call = [f](Args& a, const char* roles) { return call_with(f, a, roles, std::index_sequence_for<A...>{}); };
    return c;
}

struct Export {
    const char* name;
    const char* header;
    const char* roles;  // T, C or - per argument
    Caller caller;
};

// Every exported function, in the order of the headers.
const std::vector<Export>& exports();

}  // namespace sweep

#endif
