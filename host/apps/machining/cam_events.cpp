// The manufacturing library's allocator and its events (cam_path.h).
//
// Allocator. Blocks are persistent blocks of the host's memory service
// (SM_alloc_persistent: a general block would go with SM_free_to_mark of a
// mark set before it, behind the registry's back), so they count among the
// host's live blocks. The registry knows each block's pool, size, caller
// (line and module) and whether it is an event's block, and for a data
// block the event it belongs to. The registry and the counts are no model
// state: blocks are real memory, which neither an undo nor a host reset
// takes away (a reset drops the paths, and with them the blocks they hold).
//
// Scratch pools (CMEM_private_create_pool): a pool record of its own, kept
// in a set of live pools; its blocks are blocks of the allocator (counted
// in the pool's kind) that know their pool, so that deleting the pool frees
// the ones left and freeing one alone takes it out of its pool. Pools, like
// blocks, are no model state.
//
// Events. An event is a block of the allocator holding a CEVENT_s record.
// Until MF_output_event the event and its data block are the caller's, each
// freed on its own (freeing either parts them: the event is then without
// data). A held event is the path's: neither it nor its data block may be
// freed, changed (CEVENT_set_event, MCE_init_event) or output again.
//
// Kind sizes: the block sizes of the builders, with these choices of the
// host's:
//   209 (select head) 128 bytes: its command text lies at 48 (80 bytes);
//   220 and 230 96 bytes: no interface builds them; the host keeps room for
//   a double, an integer and a text flag before an 80-byte text at 16 (kinds
//   of one value and a text, as 221 and 222 are, hold 96 too).
//
// Defaults that MCE_init_event sets after clearing the kind's bytes:
//   100 (motion): the tool axis (vector_b, at 80) +Z, byte 201 = 1 (a motion
//                 the host takes); a motion made by MCE_init_event is a line
//                 (vector_d zero) of motion type 0 until it is filled;
//   every other kind: zero bytes only.
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "host/apps/machining/cam.h"
#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_path_store.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"

namespace host::cam {
namespace {

constexpr std::uint32_t kEventMagic = 0x43455654u;  // "CEVT"

struct BlockInfo {
    int pool = 0;
    std::size_t size = 0;
    int line = 0;
    char module[32] = {};
    bool event = false;          // the block holds an event record
    CEVENT_s* owner = nullptr;   // a data block: the event it belongs to
    void* scratch = nullptr;     // a block of a scratch pool: the pool
};

constexpr std::uint32_t kPoolMagic = 0x43504f4cu;  // "CPOL"

struct ScratchPool {
    std::uint32_t magic = kPoolMagic;
    int kind = 0;
    std::string label, module;
    int line = 0;
    std::unordered_set<void*> blocks;
};

struct Registry {
    std::unordered_map<const void*, BlockInfo> blocks;
    long per_pool[kLastPool + 1] = {};
    std::unordered_map<const void*, std::unique_ptr<ScratchPool>> pools;
};
// Outlives every static object: held events may be let go while the
// program ends.
Registry& reg() {
    static Registry* const r = new Registry;
    return *r;
}

// Set once the program's static objects are going: a held event let go then
// frees nothing (the memory service may be gone). Made after the memory
// service's state, so gone before it.
bool exiting = false;
struct ExitGuard {
    ExitGuard() { (void)memory::stats(); }
    ~ExitGuard() { exiting = true; }
};
const ExitGuard exit_guard;

struct KindSize {
    int kind;
    int size;
};
constexpr KindSize kKindSizes[] = {
    {100, 328}, {205, 160}, {206, 112}, {207, 104}, {208, 128}, {209, 128}, {210, 116}, {211, 144},
    {212, 88},  {213, 92},  {214, 88},  {215, 88},  {216, 88},  {217, 88},  {218, 88},  {219, 104},
    {220, 96},  {221, 96},  {222, 96},  {223, 96},  {224, 92},  {225, 120}, {226, 92},  {227, 144},
    {228, 136}, {229, 136}, {230, 96},  {231, 88},  {232, 88},  {233, 112}, {234, 92},  {235, 96},
    {236, 88},  {237, 112}, {238, 96},  {239, 104},
};

// Takes a block out of its scratch pool's list.
void leave_pool(const BlockInfo& info, const void* block) {
    if (!info.scratch) return;
    const auto p = reg().pools.find(info.scratch);
    if (p != reg().pools.end()) p->second->blocks.erase(const_cast<void*>(block));
}

BlockInfo* find_block(const void* block) {
    auto it = reg().blocks.find(block);
    if (it == reg().blocks.end()) return nullptr;
    if (!memory::is_live(block)) {  // freed behind the allocator's back: forget it
        leave_pool(it->second, block);
        --reg().per_pool[it->second.pool];
        reg().blocks.erase(it);
        return nullptr;
    }
    return &it->second;
}

ScratchPool* require_pool(const Call& call, const void* pool) {
    call.need(pool, "the pool");
    const auto it = reg().pools.find(pool);
    if (it == reg().pools.end()) call.fail(HOST_ERR_BAD_ARGUMENT, "%p is no live scratch pool", pool);
    return it->second.get();
}

CEVENT_s* require_free_event(const Call& call, CEVENT_t event) {
    CEVENT_s* e = require_event(call, event);
    if (e->held) call.fail(HOST_ERR_BAD_ARGUMENT, "the event belongs to a tool path");
    return e;
}

// Parts an event and its data block (either may be null).
void part_data(CEVENT_s* event) {
    if (!event || !event->data) return;
    if (BlockInfo* d = find_block(event->data); d && d->owner == event) d->owner = nullptr;
    event->data = nullptr;
}

void put_double(void* data, std::size_t at, double v) { std::memcpy(static_cast<char*>(data) + at, &v, sizeof v); }

}  // namespace

CEVENT_s* require_event(const Call& call, CEVENT_t event) {
    call.need(event, "the event");
    const BlockInfo* b = find_block(event);
    if (!b || !b->event || event->magic != kEventMagic) call.fail(HOST_ERR_DEAD_TAG, "%p is no live event", (void*)event);
    return event;
}

int kind_size(int kind) {
    for (const KindSize& k : kKindSizes)
        if (k.kind == kind) return k.size;
    return 0;
}

namespace {

CEVENT_s* new_event(const Call& call, int line, const char* module) {
    auto* e = static_cast<CEVENT_s*>(cmem_alloc(call, 1, sizeof(CEVENT_s), line, module));
    reg().blocks.at(e).event = true;
    e->magic = kEventMagic;
    e->kind = 0;
    e->data = nullptr;
    e->held = false;
    return e;
}

}  // namespace

void* cmem_alloc(const Call& call, int pool, std::size_t size, int line, const char* module) {
    if (pool < kFirstPool || pool > kLastPool) call.fail(HOST_ERR_BAD_ARGUMENT, "pool %d is not 1 to 15", pool);
    if (size < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "a block of no bytes");
    void* block = SM_alloc_persistent(size);
    std::memset(block, 0, size);  // no heap leftovers in events and the files that keep them
    BlockInfo info;
    info.pool = pool;
    info.size = size;
    info.line = line;
    if (module) std::strncpy(info.module, module, sizeof info.module - 1);
    try {
        reg().blocks[block] = info;
    } catch (...) {
        memory::take_back(block);
        throw;
    }
    ++reg().per_pool[pool];
    return block;
}

void cmem_release(void* block) noexcept {
    if (!block) return;
    auto it = reg().blocks.find(block);
    if (it == reg().blocks.end()) return;
    leave_pool(it->second, block);
    --reg().per_pool[it->second.pool];
    reg().blocks.erase(it);
    memory::take_back(block);
}

std::size_t cmem_size(const void* block) {
    const BlockInfo* b = find_block(block);
    return b ? b->size : 0;
}

HeldEvent::~HeldEvent() {
    if (exiting || !event) return;
    cmem_release(event->data);
    cmem_release(event);
}

std::shared_ptr<const HeldEvent> make_held_event(const Call& call, int kind, void* data) {
    CEVENT_s* e = new_event(call, __LINE__, "cam_events");
    try {
        auto held = std::make_shared<const HeldEvent>(e);
        e->kind = kind;
        e->data = data;
        e->held = true;
        if (BlockInfo* d = find_block(data)) d->owner = e;
        return held;
    } catch (...) {
        cmem_release(e);
        throw;
    }
}

}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

void* CMEM_private_alloc_persistent(int pool, size_t size, int line, const char* module) {
    auto call = HOST_ENTRY_TEXT(module, pool, size, line);
    return hc::cmem_alloc(call, pool, size, line, module);
}

void CMEM_private_delete_object(void* block, int line, const char* module) {
    auto call = HOST_ENTRY_TEXT(module, block, line);
    if (!block) return;
    hc::BlockInfo* b = hc::find_block(block);
    if (!b) call.fail(HOST_ERR_BAD_ARGUMENT, "%p is no block of the manufacturing allocator", block);
    if (b->event) {
        auto* e = static_cast<CEVENT_s*>(block);
        if (e->held) call.fail(HOST_ERR_BAD_ARGUMENT, "the event belongs to a tool path");
        hc::part_data(e);
    } else if (b->owner) {
        if (b->owner->held) call.fail(HOST_ERR_BAD_ARGUMENT, "the block is the data of an event of a tool path");
        hc::part_data(b->owner);
    }
    hc::cmem_release(block);
}

void* CMEM_private_create_pool(int kind, const char* label, int line, const char* module) {
    auto call = HOST_ENTRY_TEXT(label, kind, line, module);
    call.need(label, "the label");
    if (kind < hc::kFirstPool || kind > hc::kLastPool) call.fail(HOST_ERR_BAD_ARGUMENT, "pool kind %d is not 1 to 15", kind);
    auto pool = std::make_unique<hc::ScratchPool>();
    pool->kind = kind;
    pool->label = label;
    pool->module = module ? module : "";
    pool->line = line;
    void* p = pool.get();
    hc::reg().pools.emplace(p, std::move(pool));
    return p;
}

void* CMEM_private_pool_alloc(void* pool, size_t size, int line, const char* module) {
    auto call = HOST_ENTRY_TEXT(module, pool, size, line);
    hc::ScratchPool* p = hc::require_pool(call, pool);
    void* block = hc::cmem_alloc(call, p->kind, size, line, module);
    try {
        p->blocks.insert(block);
    } catch (...) {
        hc::cmem_release(block);
        throw;
    }
    hc::reg().blocks.at(block).scratch = pool;
    return block;
}

void CMEM_private_delete_pool(void* pool) {
    auto call = HOST_ENTRY(pool);
    hc::ScratchPool* p = hc::require_pool(call, pool);
    // Its blocks are scratch: nothing else holds them.
    const std::unordered_set<void*> blocks = std::move(p->blocks);
    p->blocks.clear();
    for (void* b : blocks) hc::cmem_release(b);
    hc::reg().pools.erase(pool);
}

int CMEM_ask_live_pools(void) {
    HOST_ENTRY();
    return static_cast<int>(hc::reg().pools.size());
}

long CMEM_ask_live_blocks(void) {
    HOST_ENTRY();
    long n = 0;
    for (int p = hc::kFirstPool; p <= hc::kLastPool; ++p) n += hc::reg().per_pool[p];
    return n;
}

CEVENT_t CEVENT_create_event(void) {
    auto call = HOST_ENTRY();
    return hc::new_event(call, __LINE__, "cam_events");
}

void CEVENT_set_event(CEVENT_t event, int kind, void* data) {
    auto call = HOST_ENTRY(event, kind, data);
    CEVENT_s* e = hc::require_free_event(call, event);
    call.need(data, "the data block");
    const int size = hc::kind_size(kind);
    if (size == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d is no kind of event", kind);
    hc::BlockInfo* d = hc::find_block(data);
    if (!d || d->event) call.fail(HOST_ERR_BAD_ARGUMENT, "the data is no block of the manufacturing allocator");
    if (d->size < static_cast<std::size_t>(size))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a block of %zu bytes for an event of kind %d (%d bytes)", d->size, kind, size);
    if (d->owner && d->owner != e) call.fail(HOST_ERR_BAD_ARGUMENT, "the data block belongs to another event");
    if (e->data != data) hc::part_data(e);
    e->kind = kind;
    e->data = data;
    d->owner = e;
}

void* CEVENT_ask_data(CEVENT_t event, int kind) {
    auto call = HOST_ENTRY(event, kind);
    const CEVENT_s* e = hc::require_event(call, event);
    if (e->kind != kind) call.fail(HOST_ERR_BAD_ARGUMENT, "an event of kind %d, not %d", e->kind, kind);
    if (!e->data) call.fail(HOST_ERR_BAD_ARGUMENT, "the event has no data block");
    return e->data;
}

int CEVENT_ask_kind(CEVENT_t event) {
    auto call = HOST_ENTRY(event);
    return hc::require_event(call, event)->kind;
}

int CEVENT_kind_size(int kind) {
    HOST_ENTRY(kind);
    return hc::kind_size(kind);
}

void MCE_init_event(CEVENT_t event) {
    auto call = HOST_ENTRY(event);
    CEVENT_s* e = hc::require_free_event(call, event);
    if (e->kind == 0 || !e->data) call.fail(HOST_ERR_BAD_ARGUMENT, "the event has no kind and data block");
    std::memset(e->data, 0, static_cast<std::size_t>(hc::kind_size(e->kind)));
    if (e->kind == CEVENT_KIND_MOTION) {
        hc::put_double(e->data, 80 + 16, 1.0);
        static_cast<unsigned char*>(e->data)[201] = 1;
    }
}

}  // extern "C"
