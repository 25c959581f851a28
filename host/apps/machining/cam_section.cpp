// The part file's section "CAMS": the manufacturing session of the part
// and the rows of its manufacturing objects.
//
//   one row per object (part_file.h's rows); object numbers are u32,
//   kNone (0xFFFFFFFF) for none or an object the file does not hold:
//   the part (number 0), when it has a session:
//     u32 n, i32 x n   integer preferences in the order of cam.h's list
//     u32 n, u8 x n    logical preferences (0 or 1), likewise
//     u8 macro only, u8 tool path only, f64 x 3 RCS origin, f64 x 9 RCS
//     matrix, str template set (at most 1,024 bytes)
//     u32 OPT object, u32 setup, u32 x 5 library objects (in the order of
//     their class names)
//     str post template, str shop-documentation template, str CLSF
//     template, str configuration file (at most 4,096 bytes each)
//   a manufacturing object:
//     str type name, str subtype name (at most 4,096 bytes each)
//     u32 template it was made from (a PARAM_c object), u32 parent (a
//     manufacturing object; none for an operation)
//     an operation only: u32 x 4 its parent groups in the program, method,
//     geometry and machine-tool views (each a group of that view); u8
//     states (bit 0 edited since generated, bit 1 output since generated,
//     bit 2 self-IPW; other bits refused); u32 n, u32 x n part bodies (solid
//     bodies of the file; a body the file does not hold is left out)
//     u32 n, u32 x n members (manufacturing objects)
//     u32 n, per parameter: str name (1 to 30 bytes), u8 kind, then by
//       kind (kParamCodecs): 0 integer i64, 1 real f64 (finite), 2 text
//       str (at most 131,072), 3 logical u8 (0 or 1), 4 tag u32 (an
//       object of the file, kNone for none), 5 sub-object str (its
//       record, at most 4,096 bytes)
//     str lookup class, str made class (names of manufacturing classes, or
//       "" for an object that is no template)
//     u32 n, per type of an OPT object: str name (1 to 30 bytes), u32 m,
//       u32 x m templates (PARAM_c objects)
//     appended parts (rows of older files end before them), each a u8
//       kind and its data, those a row has in the order of kRowAppendices
//       (the writer and the reader share it), each at most once:
//       1 starting groups of a setup template: u32 n (at most 64), per
//         group: str class name, str subtype, str name (cam_opt.h's
//         starting_group_problem holds them as the OPT reader does)
// A row the reader cannot take makes the file corrupt; so does a part with
// a manufacturing object without a row, and rows that do not agree: each
// member's parent (an operation's parent in the group's view) is the object
// that lists it and the other way round, no member listed twice, a group's
// members are groups of its view or operations, the setup's its roots,
// and no chain of parents comes back to where it began.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/machining/cam_opt.h"
#include "host/apps/machining/cam_session.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

namespace host::cam {
namespace {

namespace pf = host::part_file;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::uint32_t number_of(const pf::SaveContext& ctx, tag_t t) {
    if (t == 0 || !objects::is_alive(t) || !ctx.written(t)) return kNone;
    return ctx.index(t);
}

void write_class(pf::Writer& out, OM_class_t cls) {
    const char* name = cls ? OM_ask_class_name(cls) : nullptr;
    out.str(name ? name : "");
}

void write_session(pf::Writer& out, const pf::SaveContext& ctx, const Session& s) {
    out.u32(kIntPrefCount);
    for (int v : s.prefs.ints) out.i32(v);
    out.u32(kLogicalPrefCount);
    for (int v : s.prefs.logicals) out.u8(static_cast<std::uint8_t>(v));
    out.u8(static_cast<std::uint8_t>(s.prefs.macro_only));
    out.u8(static_cast<std::uint8_t>(s.prefs.toolpath_only));
    for (double v : s.prefs.rcs_origin) out.f64(v);
    for (double v : s.prefs.rcs_matrix) out.f64(v);
    out.str(s.prefs.template_set);
    out.u32(number_of(ctx, s.opt));
    out.u32(number_of(ctx, s.setup));
    for (tag_t t : s.libraries) out.u32(number_of(ctx, t));
    for (const std::string* f : {&s.post_template, &s.doc_template, &s.clsf_template, &s.config_file}) out.str(*f);
}

// Longest sub-object record a file holds.
constexpr std::size_t kMaxRecord = 4096;

std::string text(pf::Reader& in, std::size_t max, const char* what);
template <class Accept>
tag_t object_numbered(const pf::LoadContext& ctx, std::uint32_t n, Accept accept, const char* what);

// How each kind of parameter value is written and read (the writer and
// the reader share it).
struct ParamCodec {
    void (*write)(pf::Writer& out, const pf::SaveContext& ctx, const Param& p);
    void (*read)(pf::Reader& in, const pf::LoadContext& ctx, Param& p);
};
const ParamCodec kParamCodecs[Param::kKinds] = {
    {[](pf::Writer& out, const pf::SaveContext&, const Param& p) { out.u64(static_cast<std::uint64_t>(p.i)); },
     [](pf::Reader& in, const pf::LoadContext&, Param& p) { p.i = static_cast<std::int64_t>(in.u64()); }},
    {[](pf::Writer& out, const pf::SaveContext&, const Param& p) { out.f64(p.r); },
     [](pf::Reader& in, const pf::LoadContext&, Param& p) {
         p.r = in.f64();
         if (!std::isfinite(p.r)) throw pf::FormatError("a parameter that is not finite");
     }},
    {[](pf::Writer& out, const pf::SaveContext&, const Param& p) { out.str(p.s); },
     [](pf::Reader& in, const pf::LoadContext&, Param& p) { p.s = text(in, kMaxOptText, "a parameter text"); }},
    {[](pf::Writer& out, const pf::SaveContext&, const Param& p) { out.u8(p.i != 0 ? 1 : 0); },
     [](pf::Reader& in, const pf::LoadContext&, Param& p) {
         p.i = in.u8();
         if (p.i > 1) throw pf::FormatError("a logical parameter that is neither 0 nor 1");
     }},
    {[](pf::Writer& out, const pf::SaveContext& ctx, const Param& p) {
         out.u32(number_of(ctx, static_cast<tag_t>(p.i)));
     },
     [](pf::Reader& in, const pf::LoadContext& ctx, Param& p) {
         p.i = object_numbered(ctx, in.u32(), [](OM_class_t) { return true; }, "a tag parameter");
     }},
    {[](pf::Writer& out, const pf::SaveContext&, const Param& p) { out.str(p.s); },
     [](pf::Reader& in, const pf::LoadContext&, Param& p) { p.s = text(in, kMaxRecord, "a sub-object record"); }},
};

OM_class_t read_class(pf::Reader& in, bool (*allowed)(OM_class_t));
bool any_group_class(OM_class_t cls) { return view_of_class(cls) >= 0; }

// The parts appended to an object's row, by kind (see the head of the
// file): whether a row has one, and how it is written and read.
struct RowAppendix {
    std::uint8_t kind;
    bool (*has)(const Row& r);
    void (*write)(pf::Writer& out, const Row& r);
    void (*read)(pf::Reader& in, Row& r);
};
const RowAppendix kRowAppendices[] = {
    {1, [](const Row& r) { return !r.starting_groups.empty(); },
     [](pf::Writer& out, const Row& r) {
         out.u32(static_cast<std::uint32_t>(r.starting_groups.size()));
         for (const StartingGroup& g : r.starting_groups) {
             write_class(out, g.cls);
             out.str(g.subtype);
             out.str(g.name);
         }
     },
     [](pf::Reader& in, Row& r) {
         const std::uint32_t n = in.u32();
         if (n == 0 || n > kMaxStartingGroups) throw pf::FormatError("a count of starting groups out of range");
         for (std::uint32_t i = 0; i < n; ++i) {
             StartingGroup g;
             g.cls = read_class(in, any_group_class);
             g.subtype = text(in, kMaxName, "a starting group's subtype");
             g.name = text(in, kMaxName, "a starting group's name");
             if (const char* problem = starting_group_problem(r.lookup_class, r.starting_groups, g.cls, g.subtype, g.name))
                 throw pf::FormatError(problem);
             r.starting_groups.push_back(std::move(g));
         }
     }},
};

void write_object(pf::Writer& out, const pf::SaveContext& ctx, OM_class_t cls, const Row& r) {
    const bool operation = is_operation_class(cls);
    out.str(r.type_name);
    out.str(r.subtype_name);
    out.u32(number_of(ctx, r.made_from));
    out.u32(operation ? kNone : number_of(ctx, r.parent));
    if (operation) {
        for (tag_t v : r.views) out.u32(number_of(ctx, v));
        out.u8(static_cast<std::uint8_t>((r.edited ? 1 : 0) | (r.output ? 2 : 0) | (r.self_ipw ? 4 : 0)));
        std::vector<std::uint32_t> bodies;
        for (tag_t b : r.part_bodies)
            if (const std::uint32_t n = number_of(ctx, b); n != kNone) bodies.push_back(n);
        out.u32(static_cast<std::uint32_t>(bodies.size()));
        for (std::uint32_t n : bodies) out.u32(n);
    }
    std::vector<std::uint32_t> members;
    for (tag_t m : r.members)
        if (const std::uint32_t n = number_of(ctx, m); n != kNone) members.push_back(n);
    out.u32(static_cast<std::uint32_t>(members.size()));
    for (std::uint32_t n : members) out.u32(n);
    out.u32(static_cast<std::uint32_t>(r.params.size()));
    for (const Param& p : r.params) {
        out.str(p.name);
        out.u8(p.kind);
        kParamCodecs[p.kind].write(out, ctx, p);
    }
    write_class(out, r.lookup_class);
    write_class(out, r.makes);
    out.u32(static_cast<std::uint32_t>(r.types.size()));
    for (const OptType& t : r.types) {
        std::vector<std::uint32_t> kept;
        for (tag_t p : t.templates)
            if (const std::uint32_t n = number_of(ctx, p); n != kNone) kept.push_back(n);
        out.str(t.name);
        out.u32(static_cast<std::uint32_t>(kept.size()));
        for (std::uint32_t n : kept) out.u32(n);
    }
    for (const RowAppendix& a : kRowAppendices)
        if (a.has(r)) {
            out.u8(a.kind);
            a.write(out, r);
        }
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    const Session* s = session_of_part(ctx.part);
    bool any = s != nullptr;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i) any = find_row(ctx.objects[i]) != nullptr;
    if (!any) return;
    pf::write_object_rows(out, ctx, true, [&](pf::Writer& row, tag_t t) {
        if (t == ctx.part) {
            if (s) write_session(row, ctx, *s);
            return;
        }
        if (!is_cam_object(t)) return;
        if (const Row* r = find_row(t)) write_object(row, ctx, objects::find(t)->cls, *r);
    });
}

// ---- reading ---------------------------------------------------------------

std::string text(pf::Reader& in, std::size_t max, const char* what) {
    std::string s = in.str();
    if (s.size() > max) throw pf::FormatError(std::string(what) + " is too long");
    return s;
}

std::uint32_t count_in(pf::Reader& in, std::size_t min_each) {
    const std::uint32_t n = in.u32();
    if (static_cast<std::uint64_t>(n) * min_each > in.left()) throw pf::FormatError("a count the row cannot hold");
    return n;
}

// A body object of the kernel (an operation's part body).
bool is_solid_body(tag_t t) {
    const objects::Object& o = objects::require(t);
    return o.type == HOST_TYPE_SOLID && o.subtype == HOST_SUBTYPE_BODY;
}

// The object of a number (kNone: 0) that passes `accept`.
template <class Accept>
tag_t object_numbered(const pf::LoadContext& ctx, std::uint32_t n, Accept accept, const char* what) {
    if (n == kNone) return 0;
    if (n == 0) throw pf::FormatError(std::string(what) + " names the part");
    const tag_t t = ctx.tag_of(n);
    if (!accept(objects::require(t).cls)) throw pf::FormatError(std::string(what) + " is of another class");
    return t;
}

bool of_class(OM_class_t cls, OM_class_t want) { return objects::is_subclass(cls, want); }

Session read_session(pf::Reader& in, const pf::LoadContext& ctx) {
    Session s;
    if (in.u32() != kIntPrefCount) throw pf::FormatError("a session with another count of preferences");
    for (int i = 0; i < kIntPrefCount; ++i) {
        s.prefs.ints[static_cast<std::size_t>(i)] = in.i32();
        if (int_pref_problem(i, s.prefs.ints[static_cast<std::size_t>(i)]))
            throw pf::FormatError("a preference out of its range");
    }
    if (in.u32() != kLogicalPrefCount) throw pf::FormatError("a session with another count of preferences");
    auto flag = [&] {
        const std::uint8_t v = in.u8();
        if (v > 1) throw pf::FormatError("a logical preference that is neither 0 nor 1");
        return static_cast<int>(v);
    };
    for (int& v : s.prefs.logicals) v = flag();
    s.prefs.macro_only = flag();
    s.prefs.toolpath_only = flag();
    for (double& v : s.prefs.rcs_origin) v = in.f64();
    for (double& v : s.prefs.rcs_matrix) v = in.f64();
    for (double v : s.prefs.rcs_origin)
        if (!std::isfinite(v)) throw pf::FormatError("an RCS origin that is not finite");
    for (double v : s.prefs.rcs_matrix)
        if (!std::isfinite(v)) throw pf::FormatError("an RCS matrix that is not finite");
    s.prefs.template_set = text(in, CAM_TEMPLATE_SET_MAX, "the template set");
    const Classes& c = classes();
    s.opt = object_numbered(ctx, in.u32(), [&](OM_class_t k) { return k == c.opt; }, "the OPT object");
    s.setup = object_numbered(ctx, in.u32(), [&](OM_class_t k) { return k == c.setup; }, "the setup");
    for (tag_t& t : s.libraries)
        t = object_numbered(ctx, in.u32(), [&](OM_class_t k) { return of_class(k, c.dbc); }, "a library object");
    for (std::string* f : {&s.post_template, &s.doc_template, &s.clsf_template, &s.config_file})
        *f = text(in, kMaxTypeName, "a file name");
    return s;
}

OM_class_t read_class(pf::Reader& in, bool (*allowed)(OM_class_t)) {
    const std::string name = text(in, 64, "a class name");
    if (name.empty()) return 0;
    const OM_class_t cls = class_named(name);
    if (!allowed(cls)) throw pf::FormatError("a template's class is not allowed");
    return cls;
}

bool lookup_allowed(OM_class_t cls) {
    const Classes& c = classes();
    for (OM_class_t k : {c.setup, c.opr, c.nctask, c.ncmct, c.ncmthd, c.ncgeom})
        if (cls && objects::is_subclass(cls, k)) return true;
    return false;
}
bool makes_allowed(OM_class_t cls) {
    const Classes& c = classes();
    return cls && cls != c.opt && cls != c.param && cls != c.untagged && (is_tagged_class(cls) || is_untagged_class(cls));
}

Row read_object(pf::Reader& in, const pf::LoadContext& ctx, OM_class_t cls) {
    const Classes& c = classes();
    Row r;
    r.type_name = text(in, kMaxTypeName, "a type name");
    r.subtype_name = text(in, kMaxTypeName, "a subtype name");
    r.made_from = object_numbered(ctx, in.u32(), [&](OM_class_t k) { return k == c.param; }, "a template");
    r.parent = object_numbered(ctx, in.u32(), is_tagged_class, "a parent");
    if (is_operation_class(cls)) {
        if (r.parent != 0) throw pf::FormatError("an operation with a parent outside its views");
        for (int v = 0; v < CAM_VIEW_COUNT; ++v)
            r.views[static_cast<std::size_t>(v)] = object_numbered(
                ctx, in.u32(), [v](OM_class_t k) { return view_of_class(k) == v; }, "a parent in a view");
        const std::uint8_t states = in.u8();
        if (states & ~7u) throw pf::FormatError("an operation with states of no meaning");
        r.edited = (states & 1) != 0;
        r.output = (states & 2) != 0;
        r.self_ipw = (states & 4) != 0;
        for (std::uint32_t i = 0, n = count_in(in, 4); i < n; ++i) {
            const tag_t b = object_numbered(ctx, in.u32(), [](OM_class_t) { return true; }, "a part body");
            if (b == 0 || !is_solid_body(b)) throw pf::FormatError("a part body that is no solid body");
            if (std::find(r.part_bodies.begin(), r.part_bodies.end(), b) != r.part_bodies.end())
                throw pf::FormatError("a part body listed twice");
            r.part_bodies.push_back(b);
        }
    }
    for (std::uint32_t i = 0, n = count_in(in, 4); i < n; ++i)
        r.members.push_back(object_numbered(ctx, in.u32(), is_tagged_class, "a member"));
    for (std::uint32_t i = 0, n = count_in(in, 7); i < n; ++i) {
        Param p;
        p.name = text(in, kMaxName, "a parameter name");
        if (p.name.empty()) throw pf::FormatError("a parameter without a name");
        const std::uint8_t kind = in.u8();
        if (kind >= Param::kKinds) throw pf::FormatError("a parameter of no kind");
        p.kind = static_cast<Param::Kind>(kind);
        kParamCodecs[kind].read(in, ctx, p);
        r.params.push_back(std::move(p));
    }
    r.lookup_class = read_class(in, lookup_allowed);
    r.makes = read_class(in, makes_allowed);
    if ((r.lookup_class == 0) != (r.makes == 0) || (r.makes != 0 && cls != c.param))
        throw pf::FormatError("template classes on an object that is no template");
    for (std::uint32_t i = 0, n = count_in(in, 8); i < n; ++i) {
        if (cls != c.opt) throw pf::FormatError("a table of types on an object that is no OPT object");
        OptType t;
        t.name = text(in, kMaxName, "a type name");
        if (t.name.empty()) throw pf::FormatError("a type without a name");
        for (std::uint32_t j = 0, m = count_in(in, 4); j < m; ++j)
            t.templates.push_back(object_numbered(ctx, in.u32(), [&](OM_class_t k) { return k == c.param; }, "a template"));
        r.types.push_back(std::move(t));
    }
    // The appended parts: in the table's order, each at most once.
    std::size_t next = 0;
    while (!in.done()) {
        const std::uint8_t kind = in.u8();
        while (next < std::size(kRowAppendices) && kRowAppendices[next].kind != kind) ++next;
        if (next == std::size(kRowAppendices)) throw pf::FormatError("an appended part of no kind or out of order");
        kRowAppendices[next++].read(in, r);
    }
    return r;
}

// The rows of the section agree with one another (see the head of the
// file); else the file is corrupt.
void check_hierarchy(const std::vector<std::pair<tag_t, Row>>& rows) {
    std::map<tag_t, const Row*> by_tag;
    for (const auto& [t, r] : rows) by_tag[t] = &r;
    auto cls_of = [](tag_t t) { return objects::require(t).cls; };
    std::set<std::pair<tag_t, tag_t>> listed;  // (holder, member)
    for (const auto& [t, r] : rows) {
        const OM_class_t cls = cls_of(t);
        const int view = view_of_class(cls);
        for (tag_t m : r.members) {
            if (!listed.insert({t, m}).second) throw pf::FormatError("a member listed twice");
            const auto it = by_tag.find(m);
            if (it == by_tag.end()) throw pf::FormatError("a member without its row");
            const OM_class_t mc = cls_of(m);
            if (is_operation_class(mc)) {
                if (view < 0 || it->second->views[static_cast<std::size_t>(view)] != t)
                    throw pf::FormatError("an operation listed where it has no parent");
            } else if (it->second->parent != t) {
                throw pf::FormatError("a member whose parent is another");
            } else if (cls == classes().setup ? view_of_class(mc) < 0 : view_of_class(mc) != view) {
                throw pf::FormatError("a member of another hierarchy");
            }
        }
    }
    for (const auto& [t, r] : rows) {
        // A template's parent is its OPT object, which lists it among its
        // types instead.
        const bool of_table = r.parent != 0 && cls_of(r.parent) == classes().opt;
        if (of_table && cls_of(t) != classes().param) throw pf::FormatError("an OPT object's child that is no template");
        if (r.parent != 0 && !of_table && !listed.count({r.parent, t}))
            throw pf::FormatError("a parent that does not list its member");
        for (tag_t v : r.views)
            if (v != 0 && !listed.count({v, t})) throw pf::FormatError("a view's parent that does not list its member");
        std::size_t steps = 0;
        for (tag_t p = r.parent; p != 0; ++steps) {
            if (steps > rows.size()) throw pf::FormatError("a chain of parents that loops");
            const auto it = by_tag.find(p);
            p = it == by_tag.end() ? 0 : it->second->parent;
        }
    }
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Row>> rows;
    std::vector<Session> session;
    pf::read_rows(in, ctx, {"manufacturing row", 8, true}, [&](tag_t t, pf::Reader& row) {
        if (t == ctx.part) {
            session.push_back(read_session(row, ctx));
        } else {
            const OM_class_t cls = objects::require(t).cls;
            if (!is_tagged_class(cls)) throw pf::FormatError("a manufacturing row of another object");
            rows.emplace_back(t, read_object(row, ctx, cls));
        }
        if (!row.done()) throw pf::FormatError("a manufacturing row with bytes left over");
    });
    check_hierarchy(rows);
    for (auto& [t, r] : rows) edit_row(t) = std::move(r);
    if (!session.empty()) edit_session(ctx.part) = std::move(session.front());
}

// Every manufacturing object of a part has its row (they are of entity
// type 0, operations of CAM_OPERATION_TYPE: the objects of those types are
// looked at, not the whole part).
const char* rows_rule(tag_t part) {
    for (int type : {0, CAM_OPERATION_TYPE})
        for (tag_t t : objects::objects_of_type(type)) {
            const objects::Object* o = objects::find(t);
            if (o && o->part == part && is_tagged_class(o->cls) && !find_row(t))
                return "a manufacturing object without its row";
        }
    return nullptr;
}

const bool registered = (pf::register_section({{'C', 'A', 'M', 'S'}, write_section, read_section}),
                         part_rules::register_rule(rows_rule), true);

}  // namespace
}  // namespace host::cam
