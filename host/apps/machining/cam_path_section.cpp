// The part file's section "CAMP": the tool paths of the part's operations.
//
//   one row per operation with a path that is not empty (part_file.h's
//   rows; never the part):
//     u32 n            events, 1 to 1,048,576 (kMaxSavedEvents)
//     per event, in the order of output:
//       u32 kind       100 or 205 to 239
//       u32 size       the kind's data size (CEVENT_kind_size)
//       size bytes     the event's data block
// Only the kind's size of a data block is kept (a block the caller made
// larger keeps its first bytes). A row of an object that is no operation, an
// unknown kind, a size other than the kind's, a count of no events, above
// the limit or beyond the row's bytes, or bytes left over make the file
// corrupt.
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_path_store.h"
#include "host/store/parts/part_file.h"

namespace host::cam {
namespace {

namespace pf = host::part_file;

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    const OM_class_t opr = classes().opr;
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) {
        const Path* p = paths().find(ctx.objects[i]);
        any = p && !p->events.empty();
    }
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const Path* p = paths().find(t);
        if (!p || p->events.empty()) return;
        const objects::Object* o = objects::find(t);
        if (!o || !objects::is_subclass(o->cls, opr)) return;
        row.u32(static_cast<std::uint32_t>(p->events.size()));
        for (std::size_t i = 0; i < p->events.size(); ++i) {
            const auto& held = p->events[i];
            const CEVENT_s* e = held->event;
            const int size = kind_size(e->kind);
            row.u32(static_cast<std::uint32_t>(e->kind));
            row.u32(static_cast<std::uint32_t>(size));
            row.raw(std::string_view(static_cast<const char*>(e->data), static_cast<std::size_t>(size)));
        }
    });
}

Path read_path(pf::Reader& in) {
    const std::uint32_t n = in.u32();
    if (n == 0) throw pf::FormatError("a tool path of no events");
    if (n > kMaxSavedEvents) throw pf::FormatError("a tool path of too many events");
    if (static_cast<std::uint64_t>(n) * 8 > in.left()) throw pf::FormatError("a count the row cannot hold");
    Path path;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t kind = in.u32();
        const std::uint32_t size = in.u32();
        const int want = kind <= 0x7FFFFFFFu ? kind_size(static_cast<int>(kind)) : 0;
        if (want == 0) throw pf::FormatError("an event of no kind the host knows");
        if (size != static_cast<std::uint32_t>(want)) throw pf::FormatError("an event's data of another size than its kind's");
        const std::string_view bytes = in.raw(size);
        const Call call("CAM_PATH_read_section", nullptr);
        void* data = cmem_alloc(call, 1, size, __LINE__, "cam_path_section");
        std::memcpy(data, bytes.data(), size);
        std::shared_ptr<const HeldEvent> held;
        try {
            held = make_held_event(call, static_cast<int>(kind), data);
        } catch (...) {
            cmem_release(data);
            throw;
        }
        path.events.push_back(std::move(held));  // frees the event when it fails
    }
    return path;
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    const OM_class_t opr = classes().opr;
    std::vector<std::pair<tag_t, Path>> rows;
    pf::read_rows(in, ctx, {"tool path", 8 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (!objects::is_subclass(objects::require(t).cls, opr)) throw pf::FormatError("a tool path of no operation");
        rows.emplace_back(t, read_path(row));
        if (!row.done()) throw pf::FormatError("a tool path with bytes left over");
    });
    for (auto& [t, p] : rows) paths()[t] = std::move(p);
}

const bool registered = (pf::register_section({{'C', 'A', 'M', 'P'}, write_section, read_section}), true);

}  // namespace
}  // namespace host::cam
