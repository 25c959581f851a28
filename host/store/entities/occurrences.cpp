// Occurrences, their prototypes and their places (host/store/entities/occurrences.h).
#include "host/store/entities/occurrences.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/component_names.h"
#include "host/store/parts/parts.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

namespace {

using tag_t = unsigned int;
namespace ho = host::occurrences;

struct Occurrence {
    tag_t part_occurrence = 0;    // itself for a part occurrence; 0 for one made on its own
    ho::Place place;              // prototype: the component part for a part occurrence
    std::map<tag_t, tag_t> made;  // of a part occurrence: prototype -> occurrence
    // With its prototype in another part: that part's name as the
    // occurrence's part lists it and the prototype's entity id there (0:
    // the part itself), by which the prototype is found whenever it is not
    // live (its part not loaded yet, or loaded again) and saved meanwhile.
    std::string file;
    std::uint32_t eid = 0;
    // Of such a part occurrence: the entity ids of the prototypes of the
    // occurrences under it, with those occurrences.
    std::map<std::uint32_t, tag_t> under;
};

host::TagTable<Occurrence>& table() {
    static host::TagTable<Occurrence>* const t = new host::TagTable<Occurrence>("occurrences");
    return *t;
}
const bool made = (table(), true);

// The root part occurrence of each assembly part.
struct Root {
    tag_t occurrence = 0;
};
host::TagTable<Root>& roots() {
    static host::TagTable<Root>* const t = new host::TagTable<Root>("root occurrences");
    return *t;
}
const bool made_roots = (roots(), true);

// The prototype that a read occurrence names, once its part is loaded: an
// object of the occurrence's own type and subtype there (the part itself
// for a part occurrence); 0 while there is none.
tag_t find_read_prototype(tag_t occurrence, const std::string& file, std::uint32_t eid) {
    const host::objects::Object* self = host::objects::find(occurrence);
    const tag_t part = self && !file.empty() ? host::parts::find_listed(self->part, file) : 0;
    if (part == 0 || !host::parts::is_loaded(part)) return 0;
    if (eid == 0) return self->cls == OM_CLASS_OCC_LW ? part : 0;
    const tag_t t = host::objects::tag_of_eid(eid, part);
    const host::objects::Object* p = host::objects::find(t);
    return p && p->part == part && p->cls != OM_CLASS_PART && p->type == self->type && p->subtype == self->subtype
               ? t
               : 0;
}

// The occurrence's row, its prototype found again first when it lies in
// another part and is not live (through its part occurrence, which finds
// those of all occurrences under it). Null for no occurrence.
const Occurrence* bound(tag_t occurrence) {
    const Occurrence* o = table().find(occurrence);
    if (!o || o->file.empty() || host::objects::is_alive(o->place.prototype)) return o;
    if (o->part_occurrence != 0 && o->part_occurrence != occurrence) {
        bound(o->part_occurrence);
        return table().find(occurrence);
    }
    const tag_t prototype = find_read_prototype(occurrence, o->file, o->eid);
    if (prototype == 0) return o;
    Occurrence* e = table().edit(occurrence);
    e->place.prototype = prototype;
    if (e->part_occurrence == occurrence) {
        for (const auto& [eid, under] : e->under) {
            Occurrence* u = table().edit(under);
            const tag_t p = u ? find_read_prototype(under, e->file, eid) : 0;
            if (p == 0) continue;
            u->place.prototype = p;
            e->made[p] = under;
        }
    }
    return e;
}

const Occurrence& require(const host::Call& call, tag_t occurrence) {
    call.live(occurrence);
    const Occurrence* o = bound(occurrence);
    if (!o) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not an occurrence", occurrence);
    return *o;
}

// A new occurrence object of the kind given, placed; its directions turn
// the same way for OCC_transform_direction_p.
tag_t add(const host::objects::NewObject& spec, Occurrence o) {
    const tag_t t = host::entity::create(spec);
    host::entity::attrs(t).occurrence = true;
    if (o.part_occurrence == 0 && spec.cls == OM_CLASS_OCC_LW) o.part_occurrence = t;
    table()[t] = std::move(o);
    return t;
}

// Section "OCCS": a row per occurrence written with the part:
//   u32 number of its part occurrence (its own for a part occurrence;
//       not-written for one made on its own), u8 1 for the part's root
//       occurrence, 9 f64 rows and 3 f64 origin of its place, then where
//       its prototype lies: u8 0 and the u32 number of an object of this
//       file (0: the part), or u8 1, the str name of another part as this
//       part lists its components, and the u32 entity id of the prototype
//       there (0: that part itself).
// A prototype in another part is found once that part is loaded (opening
// the part loads the components it lists): until then the occurrence
// answers no prototype and no place, and a save writes what was read.
// Every part occurrence of a part has its row (part_rules::register_rule).
namespace pf = host::part_file;

constexpr std::uint8_t kHere = 0, kElsewhere = 1;

void write_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    const Root* root = roots().find(ctx.part);
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        const Occurrence* o = bound(t);
        if (!o) return;
        std::string file;
        std::uint32_t at = 0;
        const tag_t proto = o->place.prototype;
        if (host::objects::is_alive(proto)) {
            const host::objects::Object& p = host::objects::require(proto);
            const tag_t part = p.cls == OM_CLASS_PART ? proto : p.part;
            if (part == ctx.part) {
                if (!ctx.written(proto)) return;  // left out of an export
                at = ctx.index(proto);
            } else {
                if (!host::objects::part_info(part)) return;
                file = host::parts::listed_name(ctx.part, part);
                at = part == proto ? 0 : p.eid;
            }
        } else if (!o->file.empty()) {
            file = o->file;
            at = o->eid;
        } else {
            return;
        }
        const tag_t po = o->part_occurrence;
        row.u32(po != 0 && ctx.written(po) ? ctx.index(po) : pf::SaveContext::kNotWritten);
        row.u8(root && root->occurrence == t ? 1 : 0);
        for (double v : o->place.rows) row.f64(v);
        for (double v : o->place.origin) row.f64(v);
        row.u8(file.empty() ? kHere : kElsewhere);
        if (!file.empty()) row.str(file);
        row.u32(at);
    });
}

// True for rows that are orthonormal (as a place's are) within what a
// file's doubles keep.
bool orthonormal(const double r[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double dot = r[3 * i] * r[3 * j] + r[3 * i + 1] * r[3 * j + 1] + r[3 * i + 2] * r[3 * j + 2];
            if (!(std::abs(dot - (i == j ? 1.0 : 0.0)) <= 1e-9)) return false;
        }
    return true;
}

void read_rows(pf::Reader& in, pf::LoadContext& ctx) {
    struct Read {
        tag_t occurrence = 0;
        std::uint32_t part_occurrence = 0;
        bool root = false;
        Occurrence o;
    };
    std::vector<Read> read;
    std::map<tag_t, std::size_t> by_tag;
    pf::read_rows(in, ctx, {"occurrences", 8 + 4 + 1 + 12 * 8 + 1 + 4, false}, [&](tag_t t, pf::Reader& row) {
        Read r;
        r.occurrence = t;
        r.part_occurrence = row.u32();
        r.root = row.u8() != 0;
        for (double& v : r.o.place.rows) v = row.f64();
        for (double& v : r.o.place.origin) v = row.f64();
        if (!orthonormal(r.o.place.rows) || !std::isfinite(r.o.place.origin[0]) ||
            !std::isfinite(r.o.place.origin[1]) || !std::isfinite(r.o.place.origin[2]))
            throw pf::FormatError("an occurrence's place is no rotation and origin");
        const std::uint8_t where = row.u8();
        if (where == kHere) {
            r.o.place.prototype = ctx.tag_of(row.u32());
            if (r.o.place.prototype == t) throw pf::FormatError("an occurrence of itself");
        } else if (where == kElsewhere) {
            r.o.file = row.str();
            r.o.eid = row.u32();
            if (r.o.file.empty() || r.o.file.size() > PART_MAX_NAME_CHARS) throw pf::FormatError("bad component name");
        } else {
            throw pf::FormatError("bad prototype place of an occurrence");
        }
        by_tag[t] = read.size();
        read.push_back(std::move(r));
    });
    // Part occurrences are the rows that name themselves; the others name
    // one of them, or none.
    for (Read& r : read) {
        const host::objects::Object& self = host::objects::require(r.occurrence);
        if (r.part_occurrence == pf::SaveContext::kNotWritten) {
            if (self.cls == OM_CLASS_OCC_LW || r.root) throw pf::FormatError("a part occurrence of no part");
            continue;
        }
        r.o.part_occurrence = ctx.tag_of(r.part_occurrence);
        const bool part_occurrence = r.o.part_occurrence == r.occurrence;
        if (part_occurrence != (self.cls == OM_CLASS_OCC_LW)) throw pf::FormatError("a part occurrence's kind");
        if (r.root && !(part_occurrence && r.o.place.prototype == ctx.part))
            throw pf::FormatError("a root occurrence of another part");
        if (!part_occurrence) {
            const auto it = by_tag.find(r.o.part_occurrence);
            if (it == by_tag.end() || read[it->second].o.part_occurrence != read[it->second].occurrence ||
                host::objects::require(r.o.part_occurrence).cls != OM_CLASS_OCC_LW)
                throw pf::FormatError("an occurrence under no part occurrence");
        }
    }
    for (Read& r : read) {
        if (r.o.part_occurrence != 0 && r.o.part_occurrence != r.occurrence) {
            Occurrence& po = read[by_tag.at(r.o.part_occurrence)].o;
            if (r.o.file.empty()) {
                if (host::objects::find(r.o.place.prototype)->part != po.place.prototype)
                    throw pf::FormatError("an occurrence of an object of another part");
                po.made[r.o.place.prototype] = r.occurrence;
            } else {
                // Found through its part occurrence, in that one's part.
                po.under[r.o.eid] = r.occurrence;
            }
        }
    }
    bool rooted = false;
    for (Read& r : read) {
        if (r.root) {
            if (rooted) throw pf::FormatError("two root occurrences");
            rooted = true;
            roots()[ctx.part] = Root{r.occurrence};
        }
        table()[r.occurrence] = std::move(r.o);
    }
}

// A part occurrence without its row (a file of no occurrence section).
const char* occurrence_rule(tag_t part) {
    for (tag_t t : host::objects::objects_of_part(part))
        if (host::objects::require(t).cls == OM_CLASS_OCC_LW && table().find(t) == nullptr)
            return "a part occurrence without its place";
    return nullptr;
}

const bool section_registered = [] {
    pf::register_section({{'O', 'C', 'C', 'S'}, write_rows, read_rows});
    host::part_rules::register_known_kind(OM_CLASS_OCC_LW, 0, 0, 0, "ENTS OCCS");
    host::part_rules::register_rule(&occurrence_rule);
    return true;
}();

}  // namespace

namespace host::occurrences {

void Place::point(const double in[3], double out[3]) const {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = in[0] * rows[i] + in[1] * rows[3 + i] + in[2] * rows[6 + i] + origin[i];
    std::copy(r, r + 3, out);
}

void Place::direction(const double in[3], double out[3]) const {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = in[0] * rows[i] + in[1] * rows[3 + i] + in[2] * rows[6 + i];
    std::copy(r, r + 3, out);
}

Place Place::within(const Place& outer) const {
    Place out;
    out.prototype = prototype;
    for (int i = 0; i < 3; ++i) outer.direction(rows + 3 * i, out.rows + 3 * i);
    outer.point(origin, out.origin);
    return out;
}

unsigned int make_part_occurrence(unsigned int part, unsigned int component, const Place& place) {
    objects::require(part);
    objects::require(component);
    Occurrence o;
    o.place = place;
    o.place.prototype = component;
    return add({OM_CLASS_OCC_LW, 0, 0, part}, std::move(o));
}

bool set_place(unsigned int part_occurrence, const double rows[9], const double origin[3]) {
    const Occurrence* o = bound(part_occurrence);
    if (!o || o->part_occurrence != part_occurrence) return false;
    const auto move = [rows, origin](tag_t t) {
        if (Occurrence* e = table().edit(t)) {
            std::copy(rows, rows + 9, e->place.rows);
            std::copy(origin, origin + 3, e->place.origin);
        }
    };
    move(part_occurrence);
    for (const auto& [prototype, made] : table().find(part_occurrence)->made) move(made);
    return true;
}

unsigned int part_occurrence_of(unsigned int occurrence) {
    const Occurrence* o = table().find(occurrence);
    return o ? o->part_occurrence : 0;
}

unsigned int create_part_occurrence(unsigned int assembly, unsigned int component, const double rows[9],
                                    const double origin[3]) {
    objects::require(assembly);
    objects::require(component);
    // The assembly's root occurrence comes with its first component.
    if (roots().find(assembly) == nullptr) {
        Occurrence r;
        r.place.prototype = assembly;
        roots()[assembly] = Root{add({OM_CLASS_OCC_LW, 0, 0, assembly}, std::move(r))};
    }
    Occurrence o;
    o.place.prototype = component;
    if (rows) std::copy(rows, rows + 9, o.place.rows);
    if (origin) std::copy(origin, origin + 3, o.place.origin);
    // Opening the assembly loads the components it lists.
    if (component != assembly && host::parts::is_loaded(assembly) && host::parts::is_loaded(component)) {
        o.file = host::parts::listed_name(assembly, component);
        host::parts::add_component(assembly, o.file);
    }
    return add({OM_CLASS_OCC_LW, 0, 0, assembly}, std::move(o));
}

unsigned int make_occurrence_of(unsigned int part, unsigned int prototype, const double rows[9],
                                const double origin[3]) {
    const objects::Object* p = objects::find(prototype);
    if (!p) ERROR_raise(__func__, 0, HOST_ERR_DEAD_TAG, "tag %u is not a live object", prototype);
    Occurrence o;
    o.place.prototype = prototype;
    std::copy(rows, rows + 9, o.place.rows);
    std::copy(origin, origin + 3, o.place.origin);
    if (p->part != part && p->cls != OM_CLASS_PART && host::parts::is_loaded(part) &&
        host::parts::is_loaded(p->part)) {
        o.file = host::parts::listed_name(part, p->part);
        o.eid = p->eid;
    }
    const host::objects::NewObject spec{OM_CLASS_RM_ENTITY, p->type, p->subtype, part};
    return add(spec, std::move(o));
}

bool set_rows(unsigned int occurrence, const double rows[9]) {
    const Occurrence* o = bound(occurrence);
    if (!o) return false;
    const auto turn = [rows](tag_t t) {
        if (Occurrence* e = table().edit(t)) std::copy(rows, rows + 9, e->place.rows);
    };
    turn(occurrence);
    if (o->part_occurrence == occurrence) {
        for (const auto& [prototype, made] : table().find(occurrence)->made) turn(made);
        for (const auto& [eid, under] : table().find(occurrence)->under) turn(under);
    }
    return true;
}

const Place* place_of(unsigned int occurrence) {
    if (!objects::is_alive(occurrence)) return nullptr;
    const Occurrence* o = bound(occurrence);
    return o && objects::is_alive(o->place.prototype) ? &o->place : nullptr;
}

}  // namespace host::occurrences

extern "C" {

unsigned int OCC_ask_part_occurrence(unsigned int occurrence) {
    auto call = HOST_ENTRY(occurrence);
    const Occurrence& o = require(call, occurrence);
    if (o.part_occurrence == 0) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no occurrence of a part", occurrence);
    return o.part_occurrence;
}

unsigned int OCC_ask_prototype_of_occ(unsigned int occurrence) {
    auto call = HOST_ENTRY(occurrence);
    const Occurrence* o = host::objects::is_alive(occurrence) ? bound(occurrence) : nullptr;
    return static_cast<unsigned int>(call.int_out(0, o ? o->place.prototype : 0));
}

unsigned int OCC_find_occurrence(unsigned int part_occurrence, unsigned int prototype) {
    auto call = HOST_ENTRY(part_occurrence, prototype);
    const Occurrence& p = require(call, part_occurrence);
    const host::objects::Object& proto = call.live(prototype);
    if (p.part_occurrence != part_occurrence || proto.part != p.place.prototype) return 0;
    const auto it = p.made.find(prototype);
    if (it != p.made.end() && host::objects::is_alive(it->second)) return it->second;
    const tag_t assembly = host::objects::require(part_occurrence).part;
    Occurrence o;
    o.part_occurrence = part_occurrence;
    o.place = p.place;
    o.place.prototype = prototype;
    o.file = p.file;
    o.eid = proto.eid;
    const std::uint32_t eid = proto.eid;
    const tag_t t = add({OM_CLASS_RM_ENTITY, proto.type, proto.subtype, assembly}, std::move(o));
    Occurrence* e = table().edit(part_occurrence);
    e->made[prototype] = t;
    if (!e->file.empty()) e->under[eid] = t;
    return t;
}

int TAG_ask_tag_loaded(unsigned int object) {
    auto call = HOST_ENTRY(object);
    const host::objects::Object& o = call.live(object);
    const tag_t part = o.cls == OM_CLASS_PART ? object : o.part;
    return static_cast<int>(call.int_out(0, host::parts::load_state(part) == PART_FULLY_LOADED ? 1 : 0));
}

void OCC_transform_point(unsigned int occurrence, const double point[3], double out[3]) {
    auto call = HOST_ENTRY(occurrence, point, out);
    call.need(point);
    call.need(out);
    require(call, occurrence).place.point(point, out);
}

void OCC_untransform_point(unsigned int occurrence, const double point[3], double out[3]) {
    auto call = HOST_ENTRY(occurrence, point, out);
    call.need(point);
    call.need(out);
    const ho::Place& p = require(call, occurrence).place;
    // The rows are orthonormal: the way back is their transpose.
    const double q[3] = {point[0] - p.origin[0], point[1] - p.origin[1], point[2] - p.origin[2]};
    for (int i = 0; i < 3; ++i) out[i] = q[0] * p.rows[3 * i] + q[1] * p.rows[3 * i + 1] + q[2] * p.rows[3 * i + 2];
}

void OCC_transform_direction(unsigned int occurrence, const double direction[3], double out[3]) {
    auto call = HOST_ENTRY(occurrence, direction, out);
    call.need(direction);
    call.need(out);
    require(call, occurrence).place.direction(direction, out);
}

int OCC_is_part_occurrence(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    const Occurrence* o = table().find(object);
    return static_cast<int>(call.int_out(0, o && o->part_occurrence == object ? 1 : 0));
}

unsigned int OCC_ask_part_of_occ_part(unsigned int prototype) {
    auto call = HOST_ENTRY(prototype);
    const host::objects::Object& o = call.live(prototype);
    return o.cls == OM_CLASS_PART ? prototype : o.part;
}

unsigned int OCC_ask_root_part_of_part_occ(unsigned int part_occurrence) {
    auto call = HOST_ENTRY(part_occurrence);
    const Occurrence& o = require(call, part_occurrence);
    if (o.part_occurrence != part_occurrence)
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part occurrence", part_occurrence);
    return host::objects::require(part_occurrence).part;
}

unsigned int OCC_ask_root_of_occ_part(unsigned int part) {
    auto call = HOST_ENTRY(part);
    call.live(part);
    const Root* root = roots().find(part);
    const tag_t t = root && host::objects::is_alive(root->occurrence) ? root->occurrence : 0;
    return static_cast<unsigned int>(call.int_out(0, t));
}

}  // extern "C"
