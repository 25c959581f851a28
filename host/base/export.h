/* What libkxhost.so exports.
 *
 * The host's interface is its C routines and common blocks, the names the
 * library calls: every header declares them inside its extern "C" block
 * between
 *     #pragma GCC visibility push(default)  ...  #pragma GCC visibility pop
 * which marks them as the interface (and keeps them exported should the
 * host be compiled with hidden visibility). host/kxhost.map keeps exactly
 * the unmangled names (and what HOST_API marks) in the shared library's
 * interface and drops every other C++ name.
 *
 * HOST_API marks the few C++ functions that the library's shared object
 * calls in the host (its error frames' hand-over to a user's jump buffer,
 * the frame depth its guards check, liveness of blocks and tags, the curve
 * records of an evaluator); host/kxhost.map lists them by name. Tests link
 * the host's objects through a library of their own that exports
 * everything. */
#ifndef HOST_EXPORT_H
#define HOST_EXPORT_H

#define HOST_API __attribute__((visibility("default")))

#endif
