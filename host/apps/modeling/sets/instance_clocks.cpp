// The instances of instance sets and their clocks (see instance_clocks.h).
//
// Part-file section "ICLK": rows (part_file::write_rows), one per instance
// set that has instances:
//   u32 count, then per instance in place order:
//     u32 object number of the instance (a feature)
//     i32 row, i32 column
//     u32 flags (1: clocked)
//     f64 x 2 its clock, f64 x 2 the clock its copies were made with
// The reader gives each instance its record (kind "INSTANCE", built on the
// set) and refuses a row of an object that is no feature, an instance that
// is no feature, the set itself or a feature of the time order, a place
// below 0, a clock that is not finite. A set read without a row gets its
// instances at the next update. Where an instance stands among its set's
// places (its master, row and column) goes with section "RPOS" too.
#include "host/apps/modeling/sets/instance_clocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "host/apps/modeling/sets/instance_set_rows.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/positioning.h"
#include "host/model/feature/records.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"

namespace host::feature {
namespace {

// Keeps two linked tables: a set's ordered list of instances, and for each instance its set, place
// and clock. keep_instances matches the list to the pattern's size, making and destroying
// instances as needed. Setting or removing a clock changes the wanted value and marks the set out
// of date, while the applied value stays behind until clocks_applied copies the wanted one over. A
// list and its instances' rows must be written together, since readers follow a live list entry to
// its row without a check.
constexpr const char* kInstance = "INSTANCE";

// Per set: its instances in place order.
struct SetInstances {
    // Can still name instances that have died; instances_of filters them out.
    std::vector<tag_t> instances;
};
TagTable<SetInstances>& set_instances() {
    static auto* const t = new TagTable<SetInstances>("instance set instances");
    return *t;
}
// Per instance: its set, its place and its clock.
struct InstanceRow {
    tag_t set = 0;
    int row = 0, column = 0;
    // Held apart from the values because (0, 0) is a valid clock: an instance clocked by two zeros
    // still counts as clocked.
    bool clocked = false;
    std::array<double, 2> clock{0, 0};
    std::array<double, 2> applied{0, 0};  // the clock its copies were made with
};
TagTable<InstanceRow>& instance_rows() {
    static auto* const t = new TagTable<InstanceRow>("instance set instance rows");
    return *t;
}
// The comma expression builds both tables during static initialisation.
const bool tables_made = (set_instances(), instance_rows(), true);

bool is_set(const Record& r) { return instance_set_head(r.kind) > 0; }

// Raises for a dead tag but returns null for 0 or a live object that is no feature, so the caller
// decides what those mean.
const Record* looked_up(const Call& call, tag_t feature) {
    if (feature != 0 && !objects::is_alive(feature)) call.fail(HOST_ERR_DEAD_TAG, "tag %u is dead", feature);
    return find(feature);
}

// Returns a copy, so callers can edit or destroy instances while they walk it. An object without a
// list gives an empty result.
std::vector<tag_t> instances_of(tag_t set) {
    std::vector<tag_t> out;
    if (const SetInstances* s = set_instances().find(set))
        for (tag_t i : s->instances)
            if (find(i)) out.push_back(i);
    return out;
}

// A new instance of the set at the place, made from the master.
tag_t make_one(tag_t set, tag_t master, int row, int column) {
    const tag_t part = objects::require(set).part;
    const tag_t t = objects::create({OM_CLASS_FEATURE, HOST_TYPE_FEATURE, 0, part, kInstance});
    // The record is filled in by hand here, with the set as its only parent and hidden from the
    // browser. read_instances builds the same record on loading, so the two must be kept alike.
    Record& r = detail::records()[t];
    r.kind = kInstance;
    r.parents = {set};
    r.browseable = false;
    make_instance(t, master, row, column);
    // A new instance starts unclocked, with equal wanted and applied values.
    instance_rows()[t] = InstanceRow{set, row, column, false, {0, 0}, {0, 0}};
    return t;
}

// Needs a live instance whose set is still an instance set. Place (0, 0) is refused; (0, 1) and
// (1, 0) both qualify.
bool clockable(tag_t instance) {
    const InstanceRow* row = instance_rows().find(instance);
    if (!row || !find(instance) || set_of_instance(instance) == 0) return false;
    return row->row != 0 || row->column != 0;
}

bool clocked(tag_t instance) {
    const InstanceRow* row = instance_rows().find(instance);
    return row && find(instance) && row->clocked;
}

bool any_clocked(tag_t set) {
    const std::vector<tag_t> all = instances_of(set);
    return std::any_of(all.begin(), all.end(), clocked);
}

// The set waits for the next update, which makes its copies again.
void log_set(tag_t set) {
    // Does nothing for a dead set or one already waiting, so several clock changes before an
    // update mark it once.
    if (const Record* r = find(set); r && !r->out_of_date) detail::edit(set)->out_of_date = true;
}

}  // namespace

// Checks both ends of the link: a dead instance, a dead set or a feature of another kind in the
// set's place gives 0.
tag_t set_of_instance(tag_t instance) {
    const InstanceRow* row = instance_rows().find(instance);
    if (!row || !find(instance)) return 0;
    const Record* s = find(row->set);
    return s && is_set(*s) ? row->set : 0;
}

// With applied true it gives the clocks the present copies were made with, otherwise those wanted
// next. The two differ between a clock change and clocks_applied.
PlaceClocks instance_clocks(tag_t set, bool applied) {
    PlaceClocks out;
    if (set == 0) return out;
    for (tag_t i : instances_of(set)) {
        const InstanceRow& row = *instance_rows().find(i);
        const std::array<double, 2>& c = applied ? row.applied : row.clock;
        // Zero clocks are left out, so a place missing from the map is one without a shift. An
        // instance at row 0, column 2 clocked by (10, 4.5) gives the entry {0, 2} with those
        // values.
        if (c[0] != 0 || c[1] != 0) out[{row.row, row.column}] = c;
    }
    return out;
}

std::array<double, 2> applied_clock(tag_t instance) {
    const InstanceRow* row = instance_rows().find(instance);
    return row && find(instance) ? row->applied : std::array<double, 2>{0, 0};
}

void keep_instances(tag_t set, int rows, int columns) {
    const std::vector<tag_t> sources = instance_set_sources(set);
    // Without a live master no instance can be made, so the present ones are left as they are.
    if (sources.empty() || !find(sources.front())) return;
    const tag_t master = sources.front();
    const std::vector<tag_t> had = instances_of(set);
    std::vector<tag_t> now;
    // Rows outside and columns inside give the place order: 2 rows of 3 columns run (0,0), (0,1),
    // (0,2), (1,0), (1,1), (1,2).
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // Matching by place lets an instance keep its tag and clock while its place exists,
            // even when the pattern grows or shrinks around it.
            const auto it = std::find_if(had.begin(), had.end(), [&](tag_t t) {
                const InstanceRow& r = *instance_rows().find(t);
                return r.row == j && r.column == i;
            });
            now.push_back(it != had.end() ? *it : make_one(set, master, j, i));
        }
    // Destroys what no place has claimed. One row going from 6 columns to 4 keeps columns 0 to 3
    // and destroys 4 and 5.
    for (tag_t t : had)
        if (std::find(now.begin(), now.end(), t) == now.end()) objects::destroy(t);
    const SetInstances* s = set_instances().find(set);
    // The list is stored only when it differs, so an unchanged pattern does not write to the
    // table.
    if (!s || s->instances != now) set_instances()[set].instances = std::move(now);
}

// To be called once the copies stand at the wanted clocks, since from then on applied_clock
// reports those values as in effect.
void clocks_applied(tag_t set) {
    for (tag_t i : instances_of(set)) {
        const InstanceRow& row = *instance_rows().find(i);
        if (row.applied != row.clock) instance_rows().edit(i)->applied = row.clock;
        if (find(i)->out_of_date) detail::edit(i)->out_of_date = false;
    }
}

}  // namespace host::feature

namespace hf = host::feature;

extern "C" {

int ISET_is_instance_clockable(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    // Called for its raise on a dead tag; the record it returns is not needed.
    hf::looked_up(call, instance);
    return hf::clockable(instance) ? 1 : 0;
}

int ISET_is_instance_clocked(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    hf::looked_up(call, instance);
    return hf::clocked(instance) ? 1 : 0;
}

int ISET_is_iset_clocked(unsigned int set) {
    auto call = HOST_ENTRY(set);
    const hf::Record* r = hf::looked_up(call, set);
    // A live object that is no instance set answers 0 instead of raising.
    return r && hf::is_set(*r) && hf::any_clocked(set) ? 1 : 0;
}

void clock_instance(unsigned int instance, double value1, double value2) {
    auto call = HOST_ENTRY(instance);
    hf::looked_up(call, instance);
    if (!hf::clockable(instance)) call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no instance to clock", instance);
    // Both values are tested before the row is edited, so a refused call keeps the old clock and
    // does not mark the set.
    if (!std::isfinite(value1) || !std::isfinite(value2))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "a clock value is not finite");
    hf::InstanceRow& row = *hf::instance_rows().edit(instance);
    // The applied value is left alone, as the copies still stand where that clock put them.
    row.clocked = true;
    row.clock = {value1, value2};
    hf::log_set(row.set);
}

void unclock_instance(unsigned int instance) {
    auto call = HOST_ENTRY(instance);
    hf::looked_up(call, instance);
    if (!hf::clocked(instance)) call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no clocked instance", instance);
    hf::InstanceRow& row = *hf::instance_rows().edit(instance);
    // Both the flag and the values are reset, because instance_clocks looks at the values and not
    // at the flag.
    row.clocked = false;
    row.clock = {0, 0};
    hf::log_set(row.set);
}

void unclock_iset(unsigned int set) {
    auto call = HOST_ENTRY(set);
    const hf::Record* r = hf::looked_up(call, set);
    // A set without any clock is refused as well, so a second call in a row raises.
    if (!r || !hf::is_set(*r) || !hf::any_clocked(set))
        call.fail(FEAT_ERR_BAD_PARAMETERS, "feature %u is no instance set with clocks", set);
    for (unsigned int i : hf::instances_of(set))
        if (hf::clocked(i)) {
            hf::InstanceRow& row = *hf::instance_rows().edit(i);
            row.clocked = false;
            row.clock = {0, 0};
        }
    // Marked once, after all the clocks are gone.
    hf::log_set(set);
}

void ISET_ask_instances_of_iset(unsigned int set, int* count, unsigned int** instances) {
    auto call = HOST_ENTRY(set, count, instances);
    call.need(count, "the count output");
    call.need(instances, "the instances output");
    *count = 0;
    *instances = nullptr;
    // The outputs were cleared before this lookup, so a dead tag raises with count 0 and a null
    // pointer already in place.
    hf::looked_up(call, set);
    const std::vector<unsigned int> all = hf::instances_of(set);
    if (all.empty()) return;
    *instances = static_cast<unsigned int*>(SM_alloc(all.size() * sizeof(unsigned int)));
    // The count is written after the block is filled, so it does not announce instances before
    // there is a block to hold them.
    std::copy(all.begin(), all.end(), *instances);
    *count = static_cast<int>(all.size());
}

int ISET_ask_instance_clock(unsigned int instance, double values[2]) {
    auto call = HOST_ENTRY(instance, values);
    call.need(values, "the values output");
    values[0] = values[1] = 0;
    hf::looked_up(call, instance);
    // The return value separates an unclocked instance from one clocked by (0, 0): both give zero
    // values, but the second answers 1.
    if (!hf::clocked(instance)) return 0;
    const hf::InstanceRow& row = *hf::instance_rows().find(instance);
    values[0] = row.clock[0];
    values[1] = row.clock[1];
    return 1;
}

}  // extern "C"

namespace {

namespace pf = host::part_file;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// The one flag bit in use; the reader refuses a row with any other bit set.
constexpr std::uint32_t kClocked = 1;

void write_instances(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<unsigned int> sets;
    for (unsigned int f : hf::features_of_part(ctx.part))
        if (!hf::instances_of(f).empty()) sets.push_back(f);
    pf::write_rows(out, ctx, sets, [&](pf::Writer& row, unsigned int t) {
        std::vector<unsigned int> kept;
        // Instances without a usable object number are dropped before the count is written, so the
        // count and the entries agree.
        for (unsigned int i : hf::instances_of(t))
            if (const std::uint32_t n = ctx.index(i); n != kNone && n != 0) kept.push_back(i);
        // Nothing is written when no instance is left, since the reader refuses a count of 0.
        if (kept.empty()) return;
        row.u32(static_cast<std::uint32_t>(kept.size()));
        for (unsigned int i : kept) {
            const hf::InstanceRow& r = *hf::instance_rows().find(i);
            row.u32(ctx.index(i));
            row.i32(r.row);
            row.i32(r.column);
            row.u32(r.clocked ? kClocked : 0);
            for (double v : r.clock) row.f64(v);
            for (double v : r.applied) row.f64(v);
        }
    });
}

void read_instances(pf::Reader& in, pf::LoadContext& ctx) {
    // Parsed rows wait here, so an error in the format of a later row is raised before any record
    // is made.
    std::vector<std::pair<unsigned int, std::vector<std::pair<unsigned int, hf::InstanceRow>>>> rows;
    pf::read_rows(in, ctx, {"instance set instance row", 8, false}, [&](unsigned int t, pf::Reader& row) {
        if (host::objects::require(t).cls != OM_CLASS_FEATURE)
            throw pf::FormatError("an instance row of an object that is no feature");
        const std::uint32_t n = row.u32();
        // An instance takes 48 bytes: four 4-byte fields and four 8-byte doubles. With 100 bytes
        // left, a count of 2 passes and 3 is refused.
        if (n == 0 || n > row.left() / 48) throw pf::FormatError("an instance count beyond its row");
        std::vector<std::pair<unsigned int, hf::InstanceRow>> instances;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t number = row.u32();
            if (number == 0) throw pf::FormatError("an instance is the part");
            const unsigned int i = ctx.tag_of(number);
            const host::objects::Object* o = host::objects::find(i);
            if (!o || o->cls != OM_CLASS_FEATURE || i == t) throw pf::FormatError("an instance is no other feature");
            hf::InstanceRow r;
            // The link back to the set is not saved with the instance; it comes from the row the
            // instance stands in.
            r.set = t;
            r.row = row.i32();
            r.column = row.i32();
            if (r.row < 0 || r.column < 0) throw pf::FormatError("an instance's place is below 0");
            const std::uint32_t flags = row.u32();
            // Flags of 3 leave bit 2 after the mask and are refused, while 0 and 1 pass.
            if (flags & ~kClocked) throw pf::FormatError("an instance's flags are unknown");
            r.clocked = (flags & kClocked) != 0;
            for (double& v : r.clock) v = row.f64();
            for (double& v : r.applied) v = row.f64();
            for (double v : {r.clock[0], r.clock[1], r.applied[0], r.applied[1]})
                if (!std::isfinite(v)) throw pf::FormatError("an instance's clock is not finite");
            instances.emplace_back(i, r);
        }
        rows.emplace_back(t, std::move(instances));
    });
    const unsigned int part = ctx.part;
    for (auto& [set, instances] : rows) {
        std::vector<unsigned int> order;
        for (auto& [i, r] : instances) {
            // The first mention of an instance creates its record and row below, so a second
            // mention, in the same set or another, is caught here.
            if (hf::detail::records().find(i) || hf::instance_rows().find(i))
                throw pf::FormatError("an instance is given twice");
            hf::Record& record = hf::detail::records()[i];
            record.kind = hf::kInstance;
            record.parents = {set};
            record.browseable = false;
            hf::instance_rows()[i] = r;
            order.push_back(i);
        }
        // The saved order is taken as the place order without sorting, so the writer has to keep
        // it.
        hf::set_instances()[set].instances = std::move(order);
        // The set is a set of the time order, its instances are not.
        ctx.after_sections([part, set = set, order = hf::set_instances().find(set)->instances]() -> const char* {
            const hf::Record* s = hf::find(set);
            if (!s || !hf::is_set(*s)) return "instances of a feature that is no instance set";
            const std::vector<unsigned int> listed = hf::features_of_part(part);
            for (unsigned int i : order) {
                const hf::Record* r = hf::find(i);
                // A returned text reports the failure and null means the check passed. An instance
                // must have kept its kind and must not appear among the part's listed features.
                if (!r || r->kind != hf::kInstance || std::find(listed.begin(), listed.end(), i) != listed.end())
                    return "an instance that is a feature of the time order";
            }
            return nullptr;
        });
    }
}

const bool section_registered = (pf::register_section({{'I', 'C', 'L', 'K'}, write_instances, read_instances}), true);

}  // namespace
