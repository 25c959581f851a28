// Callouts (callouts.h): objects that group annotations in rows with a
// controlling member, their queries, and the part file's section "CALO".
#include "host/apps/annotation/callouts.h"

#include <algorithm>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
using tag_t = unsigned int;
using Rows = std::vector<std::vector<tag_t>>;

// What a callout keeps: its rows as made (members that died stay in them,
// passed over where they are read, so that undo brings them back in place)
// and its controlling member.
struct Callout {
    Rows rows;
    tag_t controlling = 0;
};
host::TagTable<Callout> callouts("callouts");
// The callout of each member.
host::TagTable<tag_t> callout_of_member("callout members");

const OM_class_t kCalloutClass = objects::register_class("CALLOUT_c", OM_CLASS_OBJECT);

bool is_annotation(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && (o->type == HOST_TYPE_NOTE || o->type == HOST_TYPE_DIMENSION);
}

const Callout* callout_row(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && o->cls == kCalloutClass ? callouts.find(t) : nullptr;
}

const Callout& need_callout(const Call& call, tag_t t) {
    const objects::Object& o = call.live(t);
    const Callout* c = o.cls == kCalloutClass ? callouts.find(t) : nullptr;
    if (!c) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no callout", t);
    return *c;
}

// The rows as they read: live members only, rows left empty passed over.
Rows live_rows(const Callout& c) {
    Rows out;
    for (const std::vector<tag_t>& row : c.rows) {
        std::vector<tag_t> live;
        for (tag_t m : row)
            if (objects::is_alive(m)) live.push_back(m);
        if (!live.empty()) out.push_back(std::move(live));
    }
    return out;
}

tag_t controlling_of(const Callout& c) {
    if (c.controlling != 0 && objects::is_alive(c.controlling)) return c.controlling;
    const Rows rows = live_rows(c);
    return rows.empty() ? 0 : rows.front().front();
}

std::vector<tag_t> need_row(const Call& call, const Callout& c, int row) {
    const Rows rows = live_rows(c);
    if (row < 0 || row >= static_cast<int>(rows.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "row %d of %zu", row, rows.size());
    return rows[static_cast<std::size_t>(row)];
}

// Whether the rows are a callout's: members annotations (`alive`: live
// ones) of no other callout than `self`, each once, no row empty, the
// controlling member among them. Null, or what is wrong in words.
const char* broken(const Rows& rows, tag_t controlling, tag_t self) {
    if (rows.empty()) return "a callout without rows";
    std::vector<tag_t> all;
    for (const std::vector<tag_t>& row : rows) {
        if (row.empty()) return "an empty row";
        for (tag_t m : row) {
            if (!is_annotation(m)) return "a member that is no annotation";
            const tag_t* other = callout_of_member.find(m);
            if (other && *other != self && callout_row(*other)) return "a member of another callout";
            all.push_back(m);
        }
    }
    std::sort(all.begin(), all.end());
    if (std::adjacent_find(all.begin(), all.end()) != all.end()) return "a member twice";
    if (controlling != 0 && !std::binary_search(all.begin(), all.end(), controlling))
        return "a controlling member out of the rows";
    return nullptr;
}

void keep(tag_t t, Callout c) {
    for (const std::vector<tag_t>& row : c.rows)
        for (tag_t m : row) callout_of_member[m] = t;
    callouts[t] = std::move(c);
}

// ---- part files ----------------------------------------------------------------
//
// "CALO": one row per callout: u32 the controlling member's object number
// (0: none written), u32 the row count, per row u32 the member count and
// the members' object numbers. Members left out of the file are left out
// of their rows, rows left empty out of the callout.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (callout_row(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Callout& c = *callouts.find(t);
        Rows written;
        for (const std::vector<tag_t>& r : live_rows(c)) {
            std::vector<tag_t> kept;
            for (tag_t m : r)
                if (ctx.written(m)) kept.push_back(m);
            if (!kept.empty()) written.push_back(std::move(kept));
        }
        const tag_t controlling = controlling_of(c);
        row.u32(controlling != 0 && ctx.written(controlling) ? ctx.index(controlling) : 0);
        row.u32(static_cast<std::uint32_t>(written.size()));
        for (const std::vector<tag_t>& r : written) {
            row.u32(static_cast<std::uint32_t>(r.size()));
            for (tag_t m : r) row.u32(ctx.index(m));
        }
    });
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Callout>> read;
    pf::read_rows(in, ctx, {"callouts", 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).cls != kCalloutClass) throw pf::FormatError("a callout row of another object");
        Callout c;
        const std::uint32_t controlling = row.u32();
        c.controlling = controlling == 0 ? 0 : ctx.tag_of(controlling);
        const std::uint32_t n = row.u32();
        if (n > row.left() / 4) throw pf::FormatError("a callout's row count");
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t k = row.u32();
            if (k == 0 || k > row.left() / 4) throw pf::FormatError("a callout row's member count");
            std::vector<tag_t> members;
            for (std::uint32_t j = 0; j < k; ++j) {
                const std::uint32_t number = row.u32();
                if (number == 0) throw pf::FormatError("the part as a callout's member");
                members.push_back(ctx.tag_of(number));
            }
            c.rows.push_back(std::move(members));
        }
        if (!c.rows.empty() || c.controlling != 0)
            if (const char* what = broken(c.rows, c.controlling, t)) throw pf::FormatError(what);
        read.emplace_back(t, std::move(c));
    });
    // No annotation in two callouts of the file.
    std::vector<tag_t> members;
    for (const auto& [t, c] : read)
        for (const std::vector<tag_t>& r : c.rows) members.insert(members.end(), r.begin(), r.end());
    std::sort(members.begin(), members.end());
    if (std::adjacent_find(members.begin(), members.end()) != members.end())
        throw pf::FormatError("an annotation in two callouts");
    for (auto& [t, c] : read) keep(t, std::move(c));
}

// A callout object always has its data.
const char* callouts_have_data(tag_t part) {
    for (tag_t t : objects::objects_of_part(part))
        if (objects::require(t).cls == kCalloutClass && !callouts.find(t)) return "a callout without its data";
    return nullptr;
}

const bool section_registered = (part_rules::register_known_kind(kCalloutClass, 0, 0, 0, "CALO"),
                                 pf::register_section({{'C', 'A', 'L', 'O'}, write_section, read_section}),
                                 part_rules::register_rule(callouts_have_data), true);

}  // namespace

unsigned int build_callout(const CalloutSpec& spec) {
    for (const std::vector<tag_t>& row : spec.rows)
        for (tag_t m : row)
            if (!objects::is_alive(m)) ERROR_raise("callouts", 0, HOST_ERR_DEAD_TAG, "member %u is no live object", m);
    if (const char* what = broken(spec.rows, spec.controlling, 0))
        ERROR_raise("callouts", 0, HOST_ERR_BAD_ARGUMENT, "%s", what);
    Callout c;
    c.rows = spec.rows;
    c.controlling = spec.controlling != 0 ? spec.controlling : spec.rows.front().front();
    const tag_t t = objects::create({kCalloutClass, 0, 0, objects::require(c.controlling).part});
    keep(t, std::move(c));
    return t;
}

}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

OM_class_t CALLOUT_ask_class(void) {
    HOST_ENTRY();
    return han::kCalloutClass;
}

unsigned int CALLOUT_ask_callout_of_annotation(unsigned int annotation) {
    auto call = HOST_ENTRY(annotation);
    call.live(annotation);
    if (!han::is_annotation(annotation)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no annotation", annotation);
    const unsigned int* c = han::callout_of_member.find(annotation);
    return c && han::callout_row(*c) ? *c : 0;
}

unsigned int CALLOUT_ask_controlling_member(unsigned int callout) {
    auto call = HOST_ENTRY(callout);
    return han::controlling_of(han::need_callout(call, callout));
}

int CALLOUT_ask_number_rows(unsigned int callout) {
    auto call = HOST_ENTRY(callout);
    return static_cast<int>(han::live_rows(han::need_callout(call, callout)).size());
}

int CALLOUT_ask_row_member_count(unsigned int callout, int row) {
    auto call = HOST_ENTRY(callout, row);
    return static_cast<int>(han::need_row(call, han::need_callout(call, callout), row).size());
}

void CALLOUT_ask_row_members(unsigned int callout, int row, unsigned int* members) {
    auto call = HOST_ENTRY(callout, row, members);
    call.need(members, "the members output");
    const std::vector<unsigned int> r = han::need_row(call, han::need_callout(call, callout), row);
    std::copy(r.begin(), r.end(), members);
}

}  // extern "C"
