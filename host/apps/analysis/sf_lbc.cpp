// Load cases and combined load cases (sf_lbc.h): the store, the routines
// and the part file's section "SFLC":
//
//   one row per load case and per combined load case (part_file.h's rows;
//   never the part), beginning with u8 kind:
//     1, a load case: str name, u32 n, n object numbers (its members in
//        the order they joined);
//     2, a combined load case: str name, u32 n, n members of u32 load
//        case number and f64 scale.
//   Fields after these are passed over (a later version may append some).
//
// The file is corrupt for: a kind other than 1 or 2; a row of an object of
// another class than its kind; a name that creation refuses (two load
// cases or two combined cases of a name included); a member that is no
// load or boundary condition, or one listed twice; a combined member that
// is no load case or whose scale is not finite. The part rule (asked
// whether the file has "SFLC" or not) makes a case or combined case
// without its row corrupt. (A part without an analysis master may hold
// cases read back: an export of some objects leaves the master out.)
//
// A member (a combined member) is written only with its object (its case):
// an export of some objects leaves the others out of the lists.
#include "host/apps/analysis/sf_lbc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/apps/analysis/sf.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::analysis {
namespace {

namespace pf = host::part_file;

constexpr std::size_t kLbcNameChars = 132;

struct LbcCase {
    tag_t part = 0;
    std::string name;
    std::vector<tag_t> members;  // in the order they joined
};
struct LbcCombMember {
    tag_t lbc_case = 0;
    double scale = 0;
};
// The master of a combined case is its part's (a part holds one).
struct LbcCombined {
    std::string name;
    std::vector<LbcCombMember> members;  // numbered from 1
};

TagTable<LbcCase>& lbc_case_rows() {
    static auto* t = new TagTable<LbcCase>("load cases");  // lives as long as the process
    return *t;
}
// The cases an object is a member of, ascending (tags ascend with
// creation, so the first is the first made).
TagTable<std::vector<tag_t>>& lbc_cases_of_member() {
    static auto* t = new TagTable<std::vector<tag_t>>("load cases of member");
    return *t;
}
TagTable<LbcCombined>& lbc_combined_rows() {
    static auto* t = new TagTable<LbcCombined>("combined load cases");
    return *t;
}
const bool lbc_tables_registered = (lbc_case_rows(), lbc_cases_of_member(), lbc_combined_rows(), true);

OM_class_t lbc_case_class() { return sf_class("SFEM_lbc_case_c"); }
OM_class_t lbc_combined_class() { return sf_class("SFEM_comb_load_case_c"); }

const bool lbc_kinds_known = [] {
    part_rules::register_known_kind(lbc_case_class(), SF_TYPE_LBC_CASE, 0, 0, "SFLC");
    part_rules::register_known_kind(lbc_combined_class(), SF_TYPE_COMB_LOAD_CASE, 0, 0, "SFLC");
    return true;
}();

bool lbc_is_case(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->cls == lbc_case_class() && lbc_case_rows().find(t) != nullptr;
}
bool lbc_is_combined(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->alive && o->cls == lbc_combined_class() && lbc_combined_rows().find(t) != nullptr;
}
// A load or boundary condition (by class: what it keeps is the load
// module's).
bool lbc_member_kind(const objects::Object& o) {
    return objects::is_subclass(o.cls, sf_class("SFEM_load_c")) ||
           objects::is_subclass(o.cls, sf_class("SFEM_bndcond_c"));
}

// A name a case (combined case) may have: 1 to 132 characters, none a
// control character.
bool lbc_name_valid(std::string_view name) {
    if (name.empty() || name.size() > kLbcNameChars) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// The live objects of the type and part in creation order.
std::vector<tag_t> lbc_objects_of(tag_t part, int type, bool (*is)(tag_t)) {
    std::vector<tag_t> out;
    for (tag_t t : objects::objects_of_type(type)) {
        const objects::Object* o = objects::find(t);
        if (o && o->part == part && is(t)) out.push_back(t);
    }
    return out;
}

tag_t lbc_named_case(tag_t part, std::string_view name) {
    for (tag_t t : lbc_objects_of(part, SF_TYPE_LBC_CASE, lbc_is_case))
        if (lbc_case_rows().find(t)->name == name) return t;
    return 0;
}

// The part a routine works in: the given one, or the work part for 0.
tag_t lbc_part_of(const Call& call, tag_t part) {
    const tag_t p = part != 0 ? part : parts::work_part();
    if (p == 0 || !objects::part_info(p)) call.fail(HOST_ERR_DEAD_TAG, "no live part %u", part);
    return p;
}

const LbcCase& lbc_need_case(const Call& call, tag_t t) {
    if (!lbc_is_case(t)) call.fail(SF_LBC_ERR_NOT_CASE, "%u is no load case", t);
    return *lbc_case_rows().find(t);
}
const LbcCombined& lbc_need_combined(const Call& call, tag_t t) {
    if (!lbc_is_combined(t)) call.fail(SF_LBC_ERR_NOT_COMBINED, "%u is no combined load case", t);
    return *lbc_combined_rows().find(t);
}
tag_t lbc_need_master(const Call& call, tag_t master) {
    const objects::Object* o = objects::find(master);
    if (!o || !o->alive || master_of(o->part) != master)
        call.fail(SF_ERR_NOT_ANALYSIS_OBJECT, "%u is no analysis master", master);
    return master;
}

// An array of the tags from SM_alloc (null for none).
unsigned int* lbc_handed_out(const std::vector<tag_t>& tags) {
    if (tags.empty()) return nullptr;
    auto* out = static_cast<unsigned int*>(SM_alloc(tags.size() * sizeof(unsigned int)));
    std::copy(tags.begin(), tags.end(), out);
    return out;
}

void lbc_join(tag_t lbc_case, tag_t object) {
    std::vector<tag_t>& members = lbc_case_rows().edit(lbc_case)->members;
    if (std::find(members.begin(), members.end(), object) != members.end()) return;
    members.push_back(object);
    std::vector<tag_t>& cases = lbc_cases_of_member()[object];
    cases.insert(std::lower_bound(cases.begin(), cases.end(), lbc_case), lbc_case);
    parts::note_change(lbc_case);
}

void lbc_leave(tag_t lbc_case, tag_t object) {
    if (LbcCase* c = lbc_case_rows().edit(lbc_case)) std::erase(c->members, object);
    if (const std::vector<tag_t>* cases = lbc_cases_of_member().find(object)) {
        if (cases->size() == 1 && cases->front() == lbc_case) {
            lbc_cases_of_member().erase(object);
        } else if (std::find(cases->begin(), cases->end(), lbc_case) != cases->end()) {
            std::erase(*lbc_cases_of_member().edit(object), lbc_case);
        }
    }
}

// A member that dies leaves its cases; a case that dies leaves its
// members and every combined case; a combined case takes only its row.
const int lbc_deaths = objects::add_destroy_listener([](tag_t t) {
    if (const std::vector<tag_t>* cases = lbc_cases_of_member().find(t)) {
        const std::vector<tag_t> of = *cases;
        for (tag_t c : of)
            if (LbcCase* row = lbc_case_rows().edit(c)) std::erase(row->members, t);
        lbc_cases_of_member().erase(t);
    }
    const LbcCase* dying = lbc_case_rows().find(t);
    if (!dying) return;
    const std::vector<tag_t> members = dying->members;
    const tag_t part = dying->part;
    for (tag_t m : members) lbc_leave(t, m);  // (the dying case's own row goes with it)
    for (tag_t clc : lbc_objects_of(part, SF_TYPE_COMB_LOAD_CASE, lbc_is_combined)) {
        const LbcCombined& row = *lbc_combined_rows().find(clc);
        const bool holds = std::any_of(row.members.begin(), row.members.end(),
                                       [t](const LbcCombMember& m) { return m.lbc_case == t; });
        if (holds)
            std::erase_if(lbc_combined_rows().edit(clc)->members,
                          [t](const LbcCombMember& m) { return m.lbc_case == t; });
    }
});

// ---- the section ----

void write_lbc_rows(pf::Writer& out, const pf::SaveContext& ctx) {
    bool any = false;
    for (std::size_t i = 0; !any && i < ctx.objects.size(); ++i)
        any = lbc_case_rows().find(ctx.objects[i]) || lbc_combined_rows().find(ctx.objects[i]);
    if (!any) return;
    pf::write_object_rows(out, ctx, false, [&](pf::Writer& row, tag_t t) {
        if (lbc_is_case(t)) {
            const LbcCase& c = *lbc_case_rows().find(t);
            row.u8(1);
            row.str(c.name);
            std::vector<std::uint32_t> numbers;
            for (tag_t m : c.members)
                if (ctx.written(m)) numbers.push_back(ctx.index(m));
            row.u32(static_cast<std::uint32_t>(numbers.size()));
            for (std::uint32_t n : numbers) row.u32(n);
        } else if (lbc_is_combined(t)) {
            const LbcCombined& c = *lbc_combined_rows().find(t);
            row.u8(2);
            row.str(c.name);
            std::vector<LbcCombMember> kept;
            for (const LbcCombMember& m : c.members)
                if (ctx.written(m.lbc_case)) kept.push_back(m);
            row.u32(static_cast<std::uint32_t>(kept.size()));
            for (const LbcCombMember& m : kept) {
                row.u32(ctx.index(m.lbc_case));
                row.f64(m.scale);
            }
        }
    });
}

void read_lbc_rows(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, LbcCase>> cases;
    std::vector<std::pair<tag_t, LbcCombined>> combined;
    pf::read_rows(in, ctx, {"load cases", 8 + 1 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        const std::uint8_t kind = row.u8();
        if (kind != 1 && kind != 2) throw pf::FormatError("a load case row of an unknown kind");
        const objects::Object* o = objects::find(t);
        if (!o || o->cls != (kind == 1 ? lbc_case_class() : lbc_combined_class()))
            throw pf::FormatError("a load case row of another object");
        std::string name = row.str();
        if (!lbc_name_valid(name)) throw pf::FormatError("a load case name that creation refuses");
        const std::uint32_t n = row.u32();
        if (n > row.left() / (kind == 1 ? 4 : 12)) throw pf::FormatError("more load case members than the row holds");
        if (kind == 1) {
            for (const auto& c : cases)
                if (c.second.name == name) throw pf::FormatError("two load cases of a name");
            LbcCase c{ctx.part, std::move(name), {}};
            for (std::uint32_t i = 0; i < n; ++i) {
                const tag_t m = ctx.tag_of(row.u32());
                const objects::Object* mo = objects::find(m);
                if (m == ctx.part || !mo || !lbc_member_kind(*mo))
                    throw pf::FormatError("a load case member that is no load or boundary condition");
                if (std::find(c.members.begin(), c.members.end(), m) != c.members.end())
                    throw pf::FormatError("a load case member listed twice");
                c.members.push_back(m);
            }
            cases.emplace_back(t, std::move(c));
        } else {
            for (const auto& c : combined)
                if (c.second.name == name) throw pf::FormatError("two combined load cases of a name");
            LbcCombined c{std::move(name), {}};
            for (std::uint32_t i = 0; i < n; ++i) {
                const tag_t lc = ctx.tag_of(row.u32());
                const double scale = row.f64();
                const objects::Object* lo = objects::find(lc);
                if (lc == ctx.part || !lo || lo->cls != lbc_case_class())
                    throw pf::FormatError("a combined load case member that is no load case");
                if (!std::isfinite(scale)) throw pf::FormatError("a combined load case member's scale not finite");
                c.members.push_back({lc, scale});
            }
            combined.emplace_back(t, std::move(c));
        }
    });
    for (auto& [t, c] : cases) {
        for (tag_t m : c.members) {
            std::vector<tag_t>& of = lbc_cases_of_member()[m];
            of.insert(std::lower_bound(of.begin(), of.end(), t), t);
        }
        lbc_case_rows()[t] = std::move(c);
    }
    for (auto& [t, c] : combined) lbc_combined_rows()[t] = std::move(c);
}

// Every case and combined case of the part has its row.
const char* lbc_rows_problem(tag_t part) {
    for (int type : {SF_TYPE_LBC_CASE, SF_TYPE_COMB_LOAD_CASE}) {
        for (tag_t t : objects::objects_of_type(type)) {
            const objects::Object* o = objects::find(t);
            if (!o || o->part != part) continue;
            const bool row =
                type == SF_TYPE_LBC_CASE ? lbc_case_rows().find(t) != nullptr : lbc_combined_rows().find(t) != nullptr;
            if (!row) return "a load case or combined load case without its row";
        }
    }
    return nullptr;
}
const bool lbc_rule_registered = (part_rules::register_rule(lbc_rows_problem), true);

const bool lbc_section_registered = (pf::register_section({{'S', 'F', 'L', 'C'}, write_lbc_rows, read_lbc_rows}), true);

}  // namespace

const std::vector<tag_t>& lbc_members(tag_t lbc_case) {
    static const std::vector<tag_t> none;
    if (!lbc_is_case(lbc_case)) return none;
    return lbc_case_rows().find(lbc_case)->members;
}

std::vector<tag_t> lbc_cases(tag_t part) {
    if (!objects::part_info(part)) return {};
    return lbc_objects_of(part, SF_TYPE_LBC_CASE, lbc_is_case);
}

}  // namespace host::analysis

namespace ha = host::analysis;

// ---- load cases ----

extern "C" void SFOM_locate_lbc_cases(unsigned int part, int* count, unsigned int** cases) {
    auto call = HOST_ENTRY(part, count, cases);
    call.need(count, "the count output");
    *count = 0;
    if (cases) *cases = nullptr;
    const ha::tag_t p = ha::lbc_part_of(call, part);
    const std::vector<ha::tag_t> found = ha::lbc_cases(p);
    *count = static_cast<int>(found.size());
    if (cases) *cases = ha::lbc_handed_out(found);
}

extern "C" void SFOM_create_lbc_case(const char* name, unsigned int* lbc_case) {
    auto call = HOST_ENTRY_TEXT(name, lbc_case);
    call.need(lbc_case, "the case output");
    *lbc_case = 0;
    const ha::tag_t part = ha::lbc_part_of(call, 0);
    if (ha::master_of(part) == 0) call.fail(SF_ERR_NO_MASTER, "the work part holds no analysis master");
    if (!name || !ha::lbc_name_valid(name))
        call.fail(SF_LBC_ERR_BAD_NAME, "a load case name of 1 to %zu characters is needed", ha::kLbcNameChars);
    if (ha::lbc_named_case(part, name) != 0) call.fail(SF_LBC_ERR_BAD_NAME, "the load case \"%s\" exists", name);
    const ha::tag_t made = host::objects::create({ha::lbc_case_class(), SF_TYPE_LBC_CASE, 0, part, ""});
    ha::lbc_case_rows()[made] = ha::LbcCase{part, name, {}};
    *lbc_case = made;
}

extern "C" void SFOM_locate_named_lbc_case(const char* name, unsigned int* lbc_case) {
    auto call = HOST_ENTRY_TEXT(name, lbc_case);
    call.need(lbc_case, "the case output");
    *lbc_case = 0;
    const ha::tag_t part = host::parts::work_part();
    if (!name || part == 0 || !host::objects::part_info(part)) return;
    *lbc_case = ha::lbc_named_case(part, name);
}

extern "C" void SFOM_ask_lbc_name(unsigned int lbc_case, char name[133]) {
    auto call = HOST_ENTRY(lbc_case, name);
    call.need(name, "the name buffer");
    const ha::LbcCase& c = ha::lbc_need_case(call, lbc_case);
    std::snprintf(name, ha::kLbcNameChars + 1, "%s", c.name.c_str());
}

namespace host::analysis {
namespace {
// Adds the objects to the case on behalf of the routine.
void lbc_copy_to_case(const Call& call, tag_t lbc_case, int count, const unsigned int* objects) {
    const LbcCase& c = lbc_need_case(call, lbc_case);
    if (count <= 0) return;
    call.need(objects, "the object array");
    // Every object is checked before any joins: all or none.
    for (int i = 0; i < count; ++i) {
        const objects::Object* o = objects::find(objects[i]);
        if (!o || !o->alive || !lbc_member_kind(*o) || o->part != c.part)
            call.fail(SF_LBC_ERR_NOT_MEMBER_KIND, "%u is no load or boundary condition of the case's part", objects[i]);
    }
    for (int i = 0; i < count; ++i) lbc_join(lbc_case, objects[i]);
}
}  // namespace
}  // namespace host::analysis

extern "C" void SFOM_cp_lbc_to_case(unsigned int lbc_case, int count, const unsigned int* objects) {
    auto call = HOST_ENTRY(lbc_case, count, objects);
    ha::lbc_copy_to_case(call, lbc_case, count, objects);
}

extern "C" void SFOM_add_to_lbc_case(unsigned int object, unsigned int lbc_case) {
    auto call = HOST_ENTRY(object, lbc_case);
    ha::lbc_copy_to_case(call, lbc_case, 1, &object);
}

extern "C" void SFOM_remove_from_lbc_case(unsigned int object, unsigned int lbc_case) {
    auto call = HOST_ENTRY(object, lbc_case);
    ha::lbc_need_case(call, lbc_case);
    const host::objects::Object* o = host::objects::find(object);
    if (!o || !o->alive || !ha::lbc_member_kind(*o))
        call.fail(SF_LBC_ERR_NOT_MEMBER_KIND, "%u is no load or boundary condition", object);
    const std::vector<ha::tag_t>& members = ha::lbc_case_rows().find(lbc_case)->members;
    if (std::find(members.begin(), members.end(), object) == members.end()) return;  // not a member: nothing
    ha::lbc_leave(lbc_case, object);
    host::parts::note_change(lbc_case);
}

extern "C" void SFOM_lbc_locate_members(unsigned int lbc_case, int* count, unsigned int** members) {
    auto call = HOST_ENTRY(lbc_case, count, members);
    call.need(count, "the count output");
    *count = 0;
    if (members) *members = nullptr;
    const ha::LbcCase& c = ha::lbc_need_case(call, lbc_case);
    *count = static_cast<int>(c.members.size());
    if (members) *members = ha::lbc_handed_out(c.members);
}

extern "C" int SFOM_lbc_ask_lbc_case(unsigned int object, unsigned int* lbc_case) {
    auto call = HOST_ENTRY(object, lbc_case);
    call.need(lbc_case, "the case output");
    *lbc_case = 0;
    int scripted = 0;
    if (call.status(scripted)) return scripted;
    const host::objects::Object* o = host::objects::find(object);
    if (!o || !o->alive) return 0;
    const std::vector<ha::tag_t>* cases = ha::lbc_cases_of_member().find(object);
    if (!cases) return 0;
    for (ha::tag_t c : *cases)
        if (ha::lbc_is_case(c)) {
            *lbc_case = c;
            return 1;
        }
    return 0;
}

// ---- the master and combined load cases ----

extern "C" unsigned int SFOM_locate_master(unsigned int part) {
    auto call = HOST_ENTRY(part);
    const ha::tag_t p = ha::lbc_part_of(call, part);
    const ha::tag_t m = ha::master_of(p);
    if (m == 0) call.fail(SF_ERR_NO_MASTER, "part %u holds no analysis master", p);
    return m;
}

extern "C" void SFEM_main_ask_comb_load_cases(unsigned int master, int* count, unsigned int** cases) {
    auto call = HOST_ENTRY(master, count, cases);
    call.need(count, "the count output");
    *count = 0;
    if (cases) *cases = nullptr;
    ha::lbc_need_master(call, master);
    const std::vector<ha::tag_t> found =
        ha::lbc_objects_of(host::objects::find(master)->part, SF_TYPE_COMB_LOAD_CASE, ha::lbc_is_combined);
    *count = static_cast<int>(found.size());
    if (cases) *cases = ha::lbc_handed_out(found);
}

extern "C" unsigned int SFEM_main_create_comb_load_case(unsigned int master, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, master);
    ha::lbc_need_master(call, master);
    // A name that the master cannot take makes no case (0).
    if (!name || !ha::lbc_name_valid(name)) return 0;
    const ha::tag_t part = host::objects::find(master)->part;
    for (ha::tag_t t : ha::lbc_objects_of(part, SF_TYPE_COMB_LOAD_CASE, ha::lbc_is_combined))
        if (ha::lbc_combined_rows().find(t)->name == name) return 0;
    const ha::tag_t made = host::objects::create({ha::lbc_combined_class(), SF_TYPE_COMB_LOAD_CASE, 0, part, ""});
    ha::lbc_combined_rows()[made] = ha::LbcCombined{name, {}};
    return made;
}

extern "C" void SFEM_main_delete_comb_load_case(unsigned int master, unsigned int clc) {
    auto call = HOST_ENTRY(master, clc);
    ha::lbc_need_master(call, master);
    ha::lbc_need_combined(call, clc);
    if (host::objects::find(clc)->part != host::objects::find(master)->part)
        call.fail(SF_LBC_ERR_NOT_COMBINED, "%u is no combined load case of master %u", clc, master);
    host::parts::note_change(master);
    host::objects::destroy(clc);
}

extern "C" char* SFEM_CLC_ask_name(unsigned int clc) {
    auto call = HOST_ENTRY(clc);
    const ha::LbcCombined& c = ha::lbc_need_combined(call, clc);
    return SM_string_copy(c.name.c_str());
}

extern "C" int SFEM_CLC_ask_num_members(unsigned int clc) {
    auto call = HOST_ENTRY(clc);
    return static_cast<int>(ha::lbc_need_combined(call, clc).members.size());
}

extern "C" void SFEM_CLC_ask_member(unsigned int clc, int index, unsigned int* lbc_case, double* scale) {
    auto call = HOST_ENTRY(clc, index, lbc_case, scale);
    const ha::LbcCombined& c = ha::lbc_need_combined(call, clc);
    if (index < 1 || static_cast<std::size_t>(index) > c.members.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "member %d of a combined load case of %zu", index, c.members.size());
    const ha::LbcCombMember& m = c.members[static_cast<std::size_t>(index) - 1];
    if (lbc_case) *lbc_case = m.lbc_case;
    if (scale) *scale = m.scale;
}

extern "C" void SFEM_CLC_add_member(unsigned int clc, unsigned int lbc_case, double scale) {
    auto call = HOST_ENTRY(clc, lbc_case, scale);
    const ha::LbcCombined& c = ha::lbc_need_combined(call, clc);
    const ha::LbcCase& lc = ha::lbc_need_case(call, lbc_case);
    if (lc.part != host::objects::find(clc)->part)
        call.fail(SF_LBC_ERR_NOT_CASE, "%u is no load case of the combined case's part", lbc_case);
    if (!std::isfinite(scale)) call.fail(SF_LBC_ERR_BAD_SCALE, "the scale %g is not finite", scale);
    (void)c;
    ha::lbc_combined_rows().edit(clc)->members.push_back({lbc_case, scale});
    host::parts::note_change(clc);
}
