// Inside the manufacturing library's tool paths (the C routines are in
// cam_path.h): the allocator's registry of blocks, the event record, and
// the paths of operations kept by the operation's tag and undone with the
// model.
//
// Ownership. A block of the allocator is the caller's until it is freed
// (CMEM_private_delete_object) or until a path takes it: MF_output_event
// hands the event and its data block to a HeldEvent, shared by the path and
// by every copy of the path that the journal keeps for undo. The last copy
// to go frees both blocks, so an undo that takes events out of a path frees
// them, and a path undone back to holding them finds them as they were.
#ifndef HOST_APPS_MACHINING_CAM_PATH_STORE_H
#define HOST_APPS_MACHINING_CAM_PATH_STORE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/apps/machining/cam_path.h"
#include "host/base/hook.h"
#include "host/base/model.h"

// The record an event's block holds.
struct CEVENT_s {
    std::uint32_t magic;
    int kind;     // 0 before CEVENT_set_event
    void* data;   // a block of the allocator, or null
    bool held;    // a path holds the event (and its data block)
};

namespace host::cam {

inline constexpr int kFirstPool = 1;
inline constexpr int kLastPool = 15;

// A block of `size` zero bytes counted in `pool`; raises on behalf
// of `call` HOST_ERR_BAD_ARGUMENT for a size < 1 or a pool out of range,
// and the memory service's codes.
void* cmem_alloc(const Call& call, int pool, std::size_t size, int line, const char* module);
// Frees a block of the allocator without any check (an event's data block
// stays; nothing happens for a pointer that is no block of the allocator).
// Never raises.
void cmem_release(void* block) noexcept;
// The size of a block of the allocator, 0 for another pointer.
std::size_t cmem_size(const void* block);

// The event of a pointer (a live event of the allocator); raises on behalf
// of `call` HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG.
CEVENT_s* require_event(const Call& call, CEVENT_t event);
// The data size of an event kind, 0 for an unknown kind.
int kind_size(int kind);

// An event a path holds; frees its data block and its block when the last
// path (or undo copy of a path) lets go of it.
struct HeldEvent {
    explicit HeldEvent(CEVENT_s* e) : event(e) {}
    HeldEvent(const HeldEvent&) = delete;
    HeldEvent& operator=(const HeldEvent&) = delete;
    ~HeldEvent();
    CEVENT_s* event;
};

// The events of an operation's path in the order of output.
struct Path {
    std::vector<std::shared_ptr<const HeldEvent>> events;
};

// The paths of operations by tag (undone with the model; the row of an
// operation that dies goes with it).
TagTable<Path>& paths();

// A new event already held (the part-file reader's): kind known, `data` a
// block of the allocator of the kind's size. Raises as cmem_alloc.
std::shared_ptr<const HeldEvent> make_held_event(const Call& call, int kind, void* data);

// The most events a path holds in a part file.
inline constexpr std::uint32_t kMaxSavedEvents = 1u << 20;

}  // namespace host::cam

#endif
