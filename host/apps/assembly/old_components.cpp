// Old-style components (host/apps/assembly/old_components.h).
#include "host/apps/assembly/old_components.h"

#include <algorithm>
#include <utility>

#include "host/apps/assembly/assembly_state.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"

namespace {

using tag_t = unsigned int;
namespace pf = host::part_file;
using host::assembly::OldComponent;

// Allocated on the first call and not deleted, so no destructor takes the table away at exit while
// other code may still look into it.
host::TagTable<OldComponent>& table() {
    static auto* const t = new host::TagTable<OldComponent>("old-style components");
    return *t;
}
// The comma expression builds the table during static initialisation, so it does not wait for a
// first lookup.
const bool made = (table(), true);

// The order matters: the pointer is checked before it is read, and a dead tag is refused before
// the table is asked, so it raises its own error and not the wrong-class one.
const OldComponent& require(const host::Call& call, const unsigned int* component) {
    call.need(component, "the component");
    call.live(*component);
    const OldComponent* c = table().find(*component);
    if (!c) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no old-style component", *component);
    return *c;
}

// Section "OCMP": a row per old-style component: u32 parent (0: none),
// str file, 9 f64 rows, 3 f64 origin, u32 member count, the members.
void write_components(pf::Writer& out, const pf::SaveContext& ctx) {
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const OldComponent* c = table().find(t);
        if (!c) return;
        // 0 means no parent, also when the parent is not written with the part; read_components
        // takes 0 back as no parent without asking tag_of.
        row.u32(c->parent != 0 && ctx.written(c->parent) ? ctx.index(c->parent) : 0);
        row.str(c->file);
        for (double v : c->rows) row.f64(v);
        for (double v : c->origin) row.f64(v);
        // The numbers are gathered first because their count goes in front of them: of members 5,
        // 8 and 9 with 8 not written, the row says 2 and then the numbers of 5 and 9.
        std::vector<std::uint32_t> kept;
        for (tag_t m : c->members)
            if (ctx.written(m)) kept.push_back(ctx.index(m));
        row.u32(static_cast<std::uint32_t>(kept.size()));
        for (std::uint32_t m : kept) row.u32(m);
    });
}

void read_components(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows wait here until the whole section is read, so a FormatError midway leaves the table as
    // it was.
    std::vector<std::pair<tag_t, OldComponent>> read;
    pf::read_rows(in, ctx, {"old-style components", 4 + 4 + 12 * 8 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).type != HOST_TYPE_COMPONENT)
            throw pf::FormatError("an old-style component of no component object");
        OldComponent c;
        const std::uint32_t parent = row.u32();
        c.parent = parent == 0 ? 0 : ctx.tag_of(parent);
        c.file = row.str();
        for (double& v : c.rows) v = row.f64();
        for (double& v : c.origin) v = row.f64();
        // These serve the test for a rigid placement; the component keeps the values read from the
        // row.
        double t16[16], rows[9], origin[3];
        host::assembly::detail::to_transform(c.rows, c.origin, t16);
        if (!host::assembly::detail::rigid(t16, rows, origin))
            throw pf::FormatError("an old-style component's place is no rigid placement");
        const std::uint32_t n = row.u32();
        // Refuses a damaged count before the loop runs on it.
        if (n > ctx.objects.size()) throw pf::FormatError("more members than objects");
        for (std::uint32_t k = 0; k < n; ++k) c.members.push_back(ctx.tag_of(row.u32()));
        if (std::find(c.members.begin(), c.members.end(), 0u) != c.members.end())
            throw pf::FormatError("the part as a member");
        read.emplace_back(t, std::move(c));
    });
    std::vector<tag_t> tags;
    for (auto& [t, c] : read) {
        table()[t] = std::move(c);
        tags.push_back(t);
    }
    // A parent's row may come after its child's, so parents are checked when the sections are
    // read. The tags move into the closure because it runs after this function has returned; it
    // answers an error text, or null when the parents are good.
    ctx.after_sections([tags = std::move(tags)]() -> const char* {
        for (tag_t t : tags)
            if (const OldComponent* c = table().find(t); c && c->parent != 0 && !table().find(c->parent))
                return "an old-style component's parent is no old-style component";
        return nullptr;
    });
}

const bool registered = (pf::register_section({{'O', 'C', 'M', 'P'}, write_components, read_components}), true);

}  // namespace

namespace host::assembly {

unsigned int make_old_component(unsigned int part, const std::string& name, const OldComponent& data) {
    auto call = HOST_ENTRY_TEXT(name.c_str(), part);
    call.live_of_class(part, OM_CLASS_PART, "part");
    // The checks on members, parent and placement all come before the object is created, so a
    // refused call leaves nothing behind.
    for (tag_t m : data.members)
        if (call.live(m).part != part) call.fail(HOST_ERR_WRONG_CLASS, "member %u is of another part", m);
    if (data.parent != 0) {
        if (call.live(data.parent).part != part || !table().find(data.parent))
            call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no old-style component of the part", data.parent);
    }
    double t16[16], rows[9], origin[3];
    detail::to_transform(data.rows, data.origin, t16);
    detail::require_rigid(call, t16, rows, origin);
    // The object alone is no old-style component yet: lookups go through the table, so the entry
    // below has to follow.
    const tag_t t = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_COMPONENT, HOST_SUBTYPE_COMPONENT, part});
    host::objects::set_name(t, detail::upper(name));
    table()[t] = data;
    return t;
}

const OldComponent* old_component(unsigned int component) { return table().find(component); }

std::vector<unsigned int> old_components_of(unsigned int part) {
    std::vector<unsigned int> out;
    if (!host::objects::part_info(part)) return out;
    for (tag_t t : host::objects::objects_of_part(part))
        if (table().find(t)) out.push_back(t);
    return out;
}

}  // namespace host::assembly

extern "C" {

void es6310_(const unsigned int* component, int* count) {
    // The entry is recorded before the pointer is checked, so a null one is passed as 0 instead of
    // being read.
    auto call = HOST_ENTRY(component ? *component : 0u);
    call.need(count, "the count");
    *count = static_cast<int>(require(call, component).members.size());
}

void es6311_(const unsigned int* component, const int* index, unsigned int* member) {
    auto call = HOST_ENTRY(component ? *component : 0u, index ? *index : 0);
    call.need(index, "the index");
    call.need(member, "the member");
    // The index is 1-based: with three members, 3 reads members[2], while 0 and 4 give 0.
    const OldComponent& c = require(call, component);
    *member = *index >= 1 && static_cast<std::size_t>(*index) <= c.members.size() ? c.members[*index - 1] : 0;
}

void es6312_(const unsigned int* component, int* has_parent) {
    auto call = HOST_ENTRY(component ? *component : 0u);
    call.need(has_parent, "the answer");
    // The stored tag can outlive the parent, so its life and its table entry are tested at each
    // question; es6313_ applies the same test.
    const OldComponent& c = require(call, component);
    *has_parent = c.parent != 0 && host::objects::is_alive(c.parent) && table().find(c.parent) ? 1 : 0;
}

void es6313_(const unsigned int* component, unsigned int* parent) {
    auto call = HOST_ENTRY(component ? *component : 0u);
    call.need(parent, "the parent");
    const OldComponent& c = require(call, component);
    *parent = c.parent != 0 && host::objects::is_alive(c.parent) && table().find(c.parent) ? c.parent : 0;
}

}  // extern "C"
