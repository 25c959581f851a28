// Opening a component as another part file, and upgrading old-style
// components to instances (host/apps/assembly/load_as.h).
#include "host/apps/assembly/load_as.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/apps/assembly/assembly_state.h"
#include "host/apps/assembly/old_components.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/support/support.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/component_names.h"

// Replaces the child of every instance that places a part, and turns old-style components into
// instances of the files they came from. Both entry points check the arguments, load the needed
// files through load_fully, check all targets and only then edit, so a refusal by these checks
// leaves the assembly as it was. Load failures are not raised: they gather as name and code pairs,
// which fill turns into the caller's load status. Nothing here closes a file opened on the way,
// even when a later check refuses.
HOST_CODE_TEXTS(HOST_LOADAS_CODES);

namespace {

using namespace host::assembly::detail;
namespace hp = host::parts;

using Entries = std::vector<std::pair<std::string, int>>;

// *status as an open fills it: the failed flag, a name and a code per
// entry (arrays from SM_alloc, null for none).
void fill(PART_load_status_t* status, const Entries& entries) {
    *status = PART_load_status_t{entries.empty() ? 0 : 1, 0, nullptr, nullptr};
    if (entries.empty()) return;
    const std::size_t n = entries.size();
    status->file_names = static_cast<char**>(SM_alloc(n * sizeof(char*)));
    std::fill(status->file_names, status->file_names + n, nullptr);
    status->statuses = static_cast<int*>(SM_alloc(n * sizeof(int)));
    for (std::size_t k = 0; k < n; ++k) {
        status->file_names[k] = SM_string_copy(entries[k].first.c_str());
        status->statuses[k] = entries[k].second;
        // The count rises with each finished entry, so it covers only slots whose name and code
        // are both set.
        status->n_parts = static_cast<int>(k + 1);
    }
}

// The open's report taken into entries (its arrays freed).
void take_report(PART_load_status_t& report, Entries& entries) {
    for (int k = 0; k < report.n_parts; ++k) {
        // Either array may be null in a report: a missing name becomes an empty string, a missing
        // code reads as file not found.
        entries.emplace_back(report.file_names && report.file_names[k] ? report.file_names[k] : "",
                             report.statuses ? report.statuses[k] : PART_ERR_FILE_NOT_FOUND);
        if (report.file_names) SM_free(report.file_names[k]);
    }
    SM_free(report.file_names);
    SM_free(report.statuses);
    report = PART_load_status_t{};
}

// The loaded part of the file, opened behind the displayed part when it is
// not loaded; 0 when it does not load fully (its report in entries, or the
// file's own failure when the report names none).
tag_t load_fully(const std::string& file, Entries& entries) {
    if (const tag_t loaded = PART_ask_part_of_filename(file.c_str()); loaded != 0 && hp::is_loaded(loaded)) {
        if (hp::load_state(loaded) == PART_FULLY_LOADED) return loaded;
    }
    PART_load_status_t report{};
    const tag_t part = open_behind(file.c_str(), &report);
    // A returned tag is not enough: with the report's failed flag set the answer is still 0.
    const bool failed = part == 0 || report.failed != 0;
    // Entries may already hold failures of earlier components, so only a growth in length shows
    // that this open named a file.
    const std::size_t before = entries.size();
    take_report(report, entries);
    if (!failed) return part;
    if (entries.size() == before) entries.emplace_back(file, PART_ERR_FILE_NOT_FOUND);
    return 0;
}

// The old-style components a call works on, checked.
std::vector<tag_t> targets(const host::Call& call, tag_t part, int count, const unsigned int* components) {
    if (count < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "negative component count %d", count);
    std::vector<tag_t> out;
    // Count 0 takes only components without a parent; nested ones are deleted along with the
    // component that holds them.
    if (count == 0) {
        for (tag_t c : host::assembly::old_components_of(part))
            if (host::assembly::old_component(c)->parent == 0) out.push_back(c);
        return out;
    }
    call.need(components, "the components");
    for (int k = 0; k < count; ++k) {
        const tag_t c = components[k];
        if (call.live(c).part != part || !host::assembly::old_component(c))
            call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no old-style component of part %u", c, part);
        // A tag given twice is kept once, so 7, 9, 7 becomes 7, 9. The upgrade deletes each
        // component as it converts it, and a repeat would find no record.
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    return out;
}

// The component, its members and the old-style components inside it.
void delete_old_component(tag_t component) {
    std::vector<tag_t> inside;
    const tag_t part = host::objects::require(component).part;
    for (tag_t c : host::assembly::old_components_of(part)) {
        // Climbs from c until a parent is the component or the chain ends. With C in B and B in A,
        // deleting A: C's parent is B, B's parent is A, so C is collected.
        for (tag_t up = c; up != 0;) {
            const host::assembly::OldComponent* o = host::assembly::old_component(up);
            if (!o) break;
            if (o->parent == component) {
                inside.push_back(c);
                break;
            }
            up = o->parent;
        }
    }
    // The whole list is gathered before anything is destroyed, because the search reads parent and
    // member records of the objects that are to go.
    std::vector<tag_t> doomed;
    for (tag_t c : inside) {
        for (tag_t m : host::assembly::old_component(c)->members) doomed.push_back(m);
        doomed.push_back(c);
    }
    for (tag_t m : host::assembly::old_component(component)->members) doomed.push_back(m);
    doomed.push_back(component);
    // Destroying one object with its dependents may take later ones in the list along, hence the
    // test before each.
    for (tag_t t : doomed)
        if (host::objects::is_alive(t)) host::entity::destroy_with_dependents(t);
}

}  // namespace

extern "C" {

// Finds the users among the instances of all loaded parts, not only in the displayed tree. The
// answer is 0 also when the new file does not load fully; the caller learns that from the status
// alone.
int PART_load_part_as(unsigned int part, const char* name, const char* new_name, PART_load_status_t* status) {
    auto call = HOST_ENTRY_TEXT(new_name, part);
    int scripted;
    if (call.status(scripted)) {
        // A scripted answer: the record's failed flag is the first output.
        if (status) *status = PART_load_status_t{static_cast<int>(call.int_out(0, 0)), 0, nullptr, nullptr};
        return scripted;
    }
    call.need(name, "the file name");
    call.need(new_name, "the new file name");
    call.need(status, "the load status");
    *status = PART_load_status_t{};
    require_loaded_part(call, part);
    if (PART_ask_part_of_filename(name) != part)
        call.fail(ASSY_ERR_NOT_COMPONENT_FILE, "%s is not the file of part %u", name, part);
    if (RTENV_ask_jqmanager_active())
        call.fail(PART_ERR_LOAD_AS_MANAGED, "the product-data manager replaces its own parts");
    if (hp::state(part)->modified) call.fail(PART_ERR_LOAD_AS_MODIFIED, "part %u has unsaved changes", part);
    if (PART_ask_part_of_filename(new_name) == part) return 0;
    Entries entries;
    const tag_t now = load_fully(new_name, entries);
    if (now == 0) {
        fill(status, entries);
        return 0;
    }
    if (hp::state(now)->units != hp::state(part)->units)
        call.fail(PART_ERR_LOAD_AS_UNITS, "part %u and part %u have other units", now, part);
    // Every instance of a loaded part that places the old part.
    std::vector<tag_t> users;
    for (tag_t p : hp::loaded_parts())
        for (tag_t i : instances_of(p))
            if (child_of(i) == part) users.push_back(i);
    // Every parent is tested before the first edit, so a cycle found at the last instance leaves
    // the earlier ones untouched. If the new part already leads down to a parent P, placing it in
    // P would make P contain itself.
    for (tag_t i : users) {
        const tag_t parent = host::objects::require(i).part;
        if (reaches(now, parent)) call.fail(ASSY_ERR_CYCLE, "part %u lies above part %u", now, parent);
    }
    // A set, because one parent may hold several instances: four in one parent are four edits but
    // one relist and one modified mark.
    std::set<tag_t> parents;
    for (tag_t t : users) {
        const tag_t parent = host::objects::require(t).part;
        Instance& i = *instances().edit(t);
        // File and identifier change with the child, or the instance would place the new part
        // while still recording the old one.
        i.child = now;
        i.file = hp::listed_name(parent, now);
        i.uid = hp::part_uid(now);
        parents.insert(parent);
    }
    for (tag_t p : parents) {
        relist(p);
        hp::mark_modified(p);
    }
    refresh_tree();
    return 0;
}

// Converts the components whose child loads and reports the others, so the status can show a
// failure after some were converted. Any mode other than 1 acts as 0.
int PART_upgrade_to_instances(unsigned int part, int count, const unsigned int* components, const char* refset_name,
                              int option, int mode, PART_load_status_t* status) {
    auto call = HOST_ENTRY_TEXT(refset_name, part, count, option, mode);
    int scripted;
    if (call.status(scripted)) return scripted;
    call.need(status, "the load status");
    *status = PART_load_status_t{};
    require_loaded_part(call, part);
    check_name(call, refset_name);
    if (option != 0 && option != -1) call.fail(ASSY_ERR_BAD_OPTION, "option %d", option);
    const std::vector<tag_t> todo = targets(call, part, count, components);
    // The children first: a component whose child does not load stays.
    Entries entries;
    std::vector<std::pair<tag_t, tag_t>> ready;  // component, child
    for (tag_t c : todo) {
        const host::assembly::OldComponent& o = *host::assembly::old_component(c);
        if (o.file.empty()) {
            entries.emplace_back(host::objects::require(c).name.str(), PART_ERR_BAD_NAME);
            continue;
        }
        if (const tag_t child = load_fully(o.file, entries)) ready.emplace_back(c, child);
    }
    const std::string set = set_name(refset_name);
    // Checked in a pass of its own because the next pass deletes: a reference set missing for the
    // third component must be found while the first still stands.
    for (const auto& [c, child] : ready) {
        check_name(call, host::objects::require(c).name.str().c_str());
        if (reaches(child, part)) call.fail(ASSY_ERR_CYCLE, "part %u lies above part %u", child, part);
        if (!names_no_set(set) && find_set(child, set) == 0)
            call.fail(ASSY_ERR_NO_REF_SET, "part %u has no reference set %s", child, set.c_str());
    }
    for (const auto& [c, child] : ready) {
        const host::assembly::OldComponent o = *host::assembly::old_component(c);
        // Name and transform are both read from the component and used after it is deleted, so
        // they are taken out first.
        const std::string name = host::objects::require(c).name.str();
        double t16[16];
        to_transform(o.rows, o.origin, t16);
        delete_old_component(c);
        unsigned int instance = 0;
        ASSY_add_part_to_assembly(part, child, refset_name, name.c_str(), option, t16, mode == 1 ? 1 : 0, &instance);
    }
    fill(status, entries);
    return 0;
}

}  // extern "C"
