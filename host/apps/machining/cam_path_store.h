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

// The events of a path in the order of output. The journal copies a path
// at the first change after each undo mark, and a routine outputs each
// event under a mark of its own: so that a path of n events does not cost
// n copies of up to n events, full chunks of events are shared between the
// copies (they never change) and only the last, open chunk and the list
// of chunks are copied.
class EventList {
public:
    using Event = std::shared_ptr<const HeldEvent>;
    static constexpr std::size_t kChunk = 256;

    EventList() = default;
    // A copy shares the full chunks, never the chunk made ahead.
    EventList(const EventList& o) : chunks_(o.chunks_), open_(o.open_) {}
    EventList& operator=(const EventList& o) {
        if (this != &o) {
            EventList copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    EventList(EventList&&) noexcept = default;
    EventList& operator=(EventList&&) noexcept = default;

    std::size_t size() const { return chunks_.size() * kChunk + open_.size(); }
    bool empty() const { return chunks_.empty() && open_.empty(); }
    const Event& operator[](std::size_t i) const {
        const std::size_t c = i / kChunk;
        return c < chunks_.size() ? (*chunks_[c])[i % kChunk] : open_[i - chunks_.size() * kChunk];
    }
    // Room for one more event: push_back cannot fail after it.
    void reserve_one() {
        open_.reserve(kChunk);
        chunks_.reserve(chunks_.size() + 1);
        if (open_.size() + 1 == kChunk && !spare_) spare_ = std::make_shared<std::vector<Event>>();
    }
    // Appends an event; when it fails (no memory) the list is as it was.
    void push_back(Event e) {
        if (open_.size() + 1 < kChunk) {
            open_.push_back(std::move(e));
            return;
        }
        // The event closes the open chunk: everything that may fail first.
        open_.reserve(kChunk);
        chunks_.reserve(chunks_.size() + 1);
        std::shared_ptr<std::vector<Event>> chunk = spare_ ? std::move(spare_) : std::make_shared<std::vector<Event>>();
        *chunk = std::move(open_);
        chunk->push_back(std::move(e));  // within the capacity moved over
        chunks_.push_back(std::move(chunk));
        open_ = {};
    }

private:
    std::vector<std::shared_ptr<const std::vector<Event>>> chunks_;
    std::vector<Event> open_;
    std::shared_ptr<std::vector<Event>> spare_;  // the next chunk, made ahead
};

// The events of an operation's path in the order of output.
struct Path {
    EventList events;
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
