// Part families: families of template parts, their members and the
// instance parts made of them.
#include "host/store/families/families.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"

namespace {

namespace pf = host::part_file;
namespace fs = std::filesystem;
using tag_t = unsigned int;

using host::families::Family;
using host::families::Member;

// Families are objects of the store with a class of their own, while instance records are only
// rows in the state below. This must stand before kind_known, which uses it: statics of one file
// are initialised in the order they are defined.
const OM_class_t kFamilyClass = host::objects::register_class(FAM_FAMILY_CLASS_NAME, OM_CLASS_OBJECT);
const bool kind_known = (host::part_rules::register_known_kind(kFamilyClass, 0, 0, 0, "FAMS"), true);

// Names its family by template file and family name instead of by tag, so the record keeps its
// meaning while the template is not loaded. The values are a copy of the member's row at the time
// of binding; comparing them with the present row tells whether the instance is current.
struct Instance {
    tag_t part = 0;
    std::string template_file;
    std::string family;
    std::string member;
    std::vector<std::string> values;
};

// Families are keyed by the tag of their store object, instances by record tags counted up from
// FAM_TAG_BASE. Rows may outlast their parts, so readers go through family_of and instance_of,
// which filter by what is alive.
struct Families {
    std::map<tag_t, Family> families;
    std::map<tag_t, Instance> instances;
    std::string inst_save_dir;
    tag_t next = FAM_TAG_BASE;
};
Families& state() { return host::model_state<Families>("part families"); }
// Gives the same state as state(), but const, so a lookup cannot change or add a row by accident.
const Families& read() { return const_cast<const Families&>(state()); }

bool live_part(tag_t part) { return host::objects::part_info(part) != nullptr; }
// Empty for a part that is not live.
std::string file_of(tag_t part) {
    const host::objects::PartInfo* p = host::objects::part_info(part);
    return p ? p->file : std::string();
}

// A family whose template is alive (null: none).
const Family* family_of(tag_t family) {
    // A row alone is not enough: the family object and its template part must both still be alive.
    // The pointer leads into the map, so it must not be kept past an erase of the row or a restore
    // of the model.
    const auto found = read().families.find(family);
    return found != read().families.end() && host::objects::is_alive(family) &&
                   live_part(found->second.template_part)
               ? &found->second
               : nullptr;
}

const Instance* instance_of(tag_t instance) {
    const auto found = read().instances.find(instance);
    return found != read().instances.end() && live_part(found->second.part) ? &found->second : nullptr;
}

// The instance record of a part (0: none).
tag_t record_of_part(tag_t part) {
    // Searches all rows, since records are keyed by their own tag and not by part. bind reuses the
    // record found here, which keeps a part to one record.
    for (const auto& [t, i] : read().instances)
        if (i.part == part) return t;
    return 0;
}

// The family an instance record belongs to: by the template's file and the
// family's name, among the families of loaded templates (0: not loaded).
tag_t family_of_instance(const Instance& i) {
    // The file text must match exactly. family_of comes first, so rows of dead families are passed
    // over before their names are compared.
    for (const auto& [t, f] : read().families)
        if (family_of(t) && f.name == i.family && file_of(f.template_part) == i.template_file) return t;
    return 0;
}

int member_index(const Family& f, const std::string& name) {
    for (std::size_t m = 0; m < f.members.size(); ++m)
        if (f.members[m].name == name) return static_cast<int>(m);
    return -1;
}

// Selects a member by number (0 or more) or by name (member -1): its
// number, or -1.
int select(const Family& f, int member, const char* name) {
    // A number of 0 or more wins and the name is then ignored. In a family of three members, 2
    // gives 2, while 3 gives -1 even with a valid name beside it. A negative number without a name
    // also gives -1.
    if (member >= 0) return member < static_cast<int>(f.members.size()) ? member : -1;
    return name ? member_index(f, name) : -1;
}

// The file leaf a member's row names (empty: none), from the family
// service of the apps floor when it has registered its rule.
host::families::FileLeaf file_leaf = nullptr;

// The family must be live and the member number in range; callers check both. The family's own
// directory comes first, then the common one, then the template's folder. With neither directory
// set and no leaf, template /parts/bolt.prt and member M8 give /parts/bolt_M8.prt.
std::string instance_file(tag_t family, int member) {
    const Family& f = *family_of(family);
    const fs::path template_file = file_of(f.template_part);
    fs::path dir = !f.save_dir.empty()             ? fs::path(f.save_dir)
                   : !read().inst_save_dir.empty() ? fs::path(read().inst_save_dir)
                                                   : template_file.parent_path();
    const std::string leaf_text = file_leaf ? file_leaf(family, member) : std::string();
    // The leaf gets .prt only when it has no extension, and an absolute one ignores the directory
    // chosen above.
    if (!leaf_text.empty()) {
        fs::path leaf(leaf_text);
        if (!leaf.has_extension()) leaf += ".prt";
        return leaf.is_absolute() ? leaf.string() : (dir / leaf).string();
    }
    return (dir / (template_file.stem().string() + "_" + f.members[static_cast<std::size_t>(member)].name + ".prt"))
        .string();
}

tag_t loaded_of(const std::string& file) {
    for (const tag_t t : host::parts::loaded_parts())
        if (file_of(t) == file) return t;
    return 0;
}

// The counter is part of the model state, so restoring a snapshot takes it back together with the
// records it numbered.
tag_t new_tag() { return state().next++; }

// Runs f; when a host error comes through, the model goes back to what it
// was before (a part made or opened on the way goes again).
template <class F>
int atomically(F&& f) {
    // Only an exception brings the snapshot back. An error code returned by f passes through and
    // leaves the model as f left it.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        return f();
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

// Makes (or renews) the instance record of a part for the member.
tag_t bind(tag_t part, tag_t family, int member) {
    const Family& f = *family_of(family);
    Instance i;
    i.part = part;
    i.template_file = file_of(f.template_part);
    i.family = f.name;
    i.member = f.members[static_cast<std::size_t>(member)].name;
    i.values = f.members[static_cast<std::size_t>(member)].values;
    // A part that already has a record keeps its tag, so tags handed out earlier still lead to it
    // after a rebind.
    tag_t t = record_of_part(part);
    if (!t) t = new_tag();
    state().instances[t] = std::move(i);
    return t;
}

// The loaded instance part of a member (0: none), opening its file or
// making it when asked to. *made: it was made now.
int instance_part(tag_t family, int member, bool load, tag_t* part, bool* made) {
    *part = 0;
    *made = false;
    // The file path identifies the instance. It is looked for among the loaded parts, then on
    // disk, and only then made. With load false and nothing loaded the answer is 0 with *part 0:
    // not an error, just no part.
    const std::string file = instance_file(family, member);
    if (const tag_t t = loaded_of(file)) {
        *part = t;
    } else if (load) {
        // With an error code passed, exists does not throw; a path that cannot be examined counts
        // as absent and leads to making the part.
        std::error_code ec;
        if (fs::exists(file, ec)) {
            PART_load_status_t status{};
            *part = BASE_open_part_quietly(file.c_str(), &status);
            // The names go before the array that holds them, and all of it goes before the test
            // for a failed open, so both outcomes release the status.
            for (int k = 0; k < status.n_parts; ++k) SM_free(status.file_names[k]);
            SM_free(status.file_names);
            SM_free(status.statuses);
            if (!*part) return PART_ERR_CORRUPT;
        } else {
            // The new part takes its units from the template.
            const int units = PART_ask_units(family_of(family)->template_part);
            *part = host::parts::create(file, units);
            *made = true;
        }
    }
    if (*part) {
        // A part opened from a file made elsewhere gets its record here.
        const tag_t record = record_of_part(*part);
        // A record that already leads to this family is left alone, even when its values are out
        // of date, because PART_update_family_instance needs the old values to count the changes.
        // One whose family is not loaded, or is another, is bound anew.
        if (!record || family_of_instance(*instance_of(record)) != family) bind(*part, family, member);
    }
    return 0;
}

void need_live_part(const host::Call& call, tag_t part) {
    if (!live_part(part)) call.fail(HOST_ERR_DEAD_TAG, "tag %u is no live part", part);
}

// The caller's buffer must have room for the whole directory and its ending null.
int copy_dir(char* buffer, const std::string& dir) {
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return 0;
}

// A null directory passes, since the setters take it as clearing the directory. A name of exactly
// PART_MAX_NAME_CHARS characters is still accepted.
int check_dir(const char* directory) {
    return directory && std::strlen(directory) > PART_MAX_NAME_CHARS ? PART_ERR_NAME_TOO_LONG : 0;
}

// ---- Saved with the parts ----

// "FAMS": a row per family object of the part: str name, str save
// directory, u32 count and per column str name and u32 the number of its
// attribute object (0: none), u32 count and per member str name and a str
// value per column.
void write_families(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (family_of(t) && read().families.at(t).template_part == ctx.part) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Family& f = read().families.at(t);
        row.str(f.name);
        row.str(f.save_dir);
        row.u32(static_cast<std::uint32_t>(f.attributes.size()));
        for (std::size_t a = 0; a < f.attributes.size(); ++a) {
            row.str(f.attributes[a]);
            // The list of attribute objects may be empty while there are columns, so a missing
            // entry is written as 0.
            const tag_t object = a < f.attribute_objects.size() ? f.attribute_objects[a] : 0;
            // An object that is dead or not saved with this part has no number the reader could
            // resolve, so it becomes 0 too.
            row.u32(object != 0 && host::objects::is_alive(object) && ctx.written(object) ? ctx.index(object) : 0);
        }
        row.u32(static_cast<std::uint32_t>(f.members.size()));
        for (const Member& m : f.members) {
            row.str(m.name);
            // No count is written per member: the reader takes as many values as there are
            // columns. Each member must therefore hold exactly one value per column, or the rows
            // after it are misread.
            for (const std::string& v : m.values) row.str(v);
        }
    });
}

// A count that cannot exceed the bytes left (each item takes at least
// `least` bytes).
std::uint32_t count(pf::Reader& in, std::size_t least) {
    // With 100 bytes left and at least 8 per item, 12 passes and 13 is refused, so a damaged count
    // cannot drive the loops that follow.
    const std::uint32_t n = in.u32();
    if (n > in.left() / least) throw pf::FormatError("a count beyond the section");
    return n;
}

// Families are gathered in read_back and enter the state only after the last row, so a FormatError
// adds none of them.
void read_families(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, Family>> read_back;
    pf::read_rows(in, ctx, {"families", 8 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (host::objects::require(t).cls != kFamilyClass) throw pf::FormatError("a family row of another object");
        Family f;
        f.template_part = ctx.part;
        f.name = row.str();
        f.save_dir = row.str();
        // A column takes at least 8 bytes: four for the string's length and four for the object
        // number.
        const std::uint32_t na = count(row, 8);
        bool with_objects = false;
        for (std::uint32_t a = 0; a < na; ++a) {
            f.attributes.push_back(row.str());
            const std::uint32_t object = row.u32();
            f.attribute_objects.push_back(object == 0 ? 0 : ctx.tag_of(object));
            with_objects = with_objects || object != 0;
        }
        // A family made without attribute objects gets its empty list back instead of a list of
        // zeros.
        if (!with_objects) f.attribute_objects.clear();
        // A member takes at least four bytes for its name and four per column: 16 with three
        // columns.
        const std::uint32_t nm = count(row, 4 + 4 * na);
        for (std::uint32_t m = 0; m < nm; ++m) {
            Member member;
            member.name = row.str();
            for (std::uint32_t a = 0; a < na; ++a) member.values.push_back(row.str());
            f.members.push_back(std::move(member));
        }
        // These are the rules create_family keeps as well. Instances find their family by name
        // within the template, so an empty or repeated name would make that search ambiguous.
        if (f.name.empty()) throw pf::FormatError("a family without a name");
        for (const auto& g : read_back)
            if (g.second.name == f.name) throw pf::FormatError("two families of one name");
        read_back.emplace_back(t, std::move(f));
    });
    for (auto& [t, f] : read_back) state().families[t] = std::move(f);
}

void write_instance(pf::Writer& out, const pf::SaveContext& ctx) {
    // A part has at most one record, so the section holds no count and no record tag. For a part
    // that is no instance nothing is written.
    const tag_t record = record_of_part(ctx.part);
    if (!record) return;
    const Instance& i = read().instances.at(record);
    out.str(i.template_file);
    out.str(i.family);
    out.str(i.member);
    out.u32(static_cast<std::uint32_t>(i.values.size()));
    for (const std::string& v : i.values) out.str(v);
}

void read_instance(pf::Reader& in, pf::LoadContext& ctx) {
    Instance i;
    i.part = ctx.part;
    i.template_file = in.str();
    i.family = in.str();
    i.member = in.str();
    const std::uint32_t n = count(in, 4);
    for (std::uint32_t k = 0; k < n; ++k) i.values.push_back(in.str());
    // Record tags are not saved; an instance gets a new one each time its part is read.
    state().instances[new_tag()] = std::move(i);
}

const bool registered = (state(), pf::register_section({{'F', 'A', 'M', 'S'}, write_families, read_families}),
                         pf::register_section({{'F', 'A', 'M', 'I'}, write_instance, read_instance}), true);

// Raises a host error, where the PART_ calls below answer PART_ERR_NO_FAMILY as their result. The
// dereference relies on fail not returning.
const Family& require_family(const host::Call& call, tag_t family) {
    const Family* f = family_of(family);
    if (!f) call.fail(PART_ERR_NO_FAMILY, "tag %u is no family", family);
    return *f;
}

int require_member(const host::Call& call, const Family& f, int member) {
    if (member < 0 || member >= static_cast<int>(f.members.size()))
        call.fail(PART_ERR_NO_MEMBER, "the family %s has no member %d", f.name.c_str(), member);
    return member;
}

}  // namespace

extern "C" {

// The member is checked and built completely before the family is touched, so a refused value
// leaves the family unchanged. On success *member is the new last number: 3 in a family that had
// three members.
void FAM_add_member(unsigned int family, const char* name, const char* const values[], int* member) {
    auto call = HOST_ENTRY(family, name, values, member);
    call.need(member, "the member output");
    *member = -1;
    const Family& f = require_family(call, family);
    call.need(name, "the member's name");
    // The name can become part of the instance's file name in instance_file, where a slash would
    // split it into a directory and a leaf.
    if (!*name || std::strchr(name, '/')) call.fail(HOST_ERR_BAD_ARGUMENT, "the member name \"%s\"", name);
    // Instance records and selection by name find a member by its name alone, so it must be unique
    // in the family.
    if (member_index(f, name) >= 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the family has a member %s already", name);
    // A family without columns needs no values, so null is accepted then. Otherwise the array must
    // hold one pointer per column.
    if (!f.attributes.empty()) call.need(values, "the member's values");
    Member m;
    m.name = name;
    for (std::size_t a = 0; a < f.attributes.size(); ++a) {
        call.need(values[a], "a member's value");
        m.values.emplace_back(values[a]);
    }
    Family& edited = state().families.at(family);
    edited.members.push_back(std::move(m));
    *member = static_cast<int>(edited.members.size()) - 1;
    host::parts::mark_modified(edited.template_part);
}

void FAM_set_member_value(unsigned int family, int member, int attribute, const char* value) {
    auto call = HOST_ENTRY(family, member, attribute, value);
    const Family& f = require_family(call, family);
    require_member(call, f, member);
    call.need(value, "the value");
    if (attribute < 0 || attribute >= static_cast<int>(f.attributes.size()))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the family has no attribute %d", attribute);
    Family& edited = state().families.at(family);
    // Every member has one value per column, so an attribute number checked against the columns
    // also fits the member's values. Instance parts are not touched: they stop being current until
    // PART_update_family_instance.
    edited.members[static_cast<std::size_t>(member)].values[static_cast<std::size_t>(attribute)] = value;
    host::parts::mark_modified(edited.template_part);
}

// The name and the values point into the family's own strings and are not copies, so they end when
// the member is changed or the family goes.
void FAM_ask_member(unsigned int family, int member, const char** name, int* n_values, const char* const** values) {
    auto call = HOST_ENTRY(family, member, name, n_values);
    call.need(name, "the name output");
    call.need(n_values, "the count output");
    call.need(values, "the values output");
    const Family& f = require_family(call, family);
    const Member& m = f.members[static_cast<std::size_t>(require_member(call, f, member))];
    // The pointers go into a table kept with the call's thread until the next call.
    static thread_local std::vector<const char*> held;
    held.clear();
    for (const std::string& v : m.values) held.push_back(v.c_str());
    *name = m.name.c_str();
    *n_values = static_cast<int>(held.size());
    *values = held.data();
}

int FAM_ask_member_count(unsigned int family) {
    auto call = HOST_ENTRY(family);
    return static_cast<int>(require_family(call, family).members.size());
}

unsigned int FAM_ask_part(unsigned int family) {
    HOST_ENTRY(family);
    // An unknown family answers 0 here instead of raising an error.
    const Family* f = family_of(family);
    return f ? f->template_part : 0;
}

int PART_find_family_instance(unsigned int family, int member, const char* name, int load, unsigned int* part,
                              unsigned char* made) {
    auto call = HOST_ENTRY(family, member, name, load);
    call.need(part, "the part output");
    *part = 0;
    if (made) *made = 0;
    const Family* f = family_of(family);
    if (!f) return PART_ERR_NO_FAMILY;
    // Selects by number or by name; PART_create_family_instance and PART_update_family_instance
    // take a number only.
    const int m = select(*f, member, name);
    if (m < 0) return PART_ERR_NO_MEMBER;
    bool was_made = false;
    // Opening or making a part can raise a host error halfway, and the rollback then removes what
    // was begun. A separate bool takes the result because made may be null.
    const int st = atomically([&] { return instance_part(family, m, load != 0, part, &was_made); });
    if (made) *made = was_made;
    return st;
}

// An instance that is loaded or on file already is given back instead of being made again. The
// record exists on success, because instance_part binds each part it answers.
int PART_create_family_instance(unsigned int family, int member, int mode, unsigned int* part, unsigned int* instance) {
    auto call = HOST_ENTRY(family, member, mode, part);
    call.need(part, "the part output");
    *part = 0;
    if (instance) *instance = 0;
    const Family* f = family_of(family);
    if (!f) return PART_ERR_NO_FAMILY;
    if (member < 0 || member >= static_cast<int>(f->members.size())) return PART_ERR_NO_MEMBER;
    bool made = false;
    if (const int st = atomically([&] { return instance_part(family, member, true, part, &made); }); st != 0) return st;
    if (instance) *instance = record_of_part(*part);
    return 0;
}

// Brings the instance's record up to the family's present row, counts the differing values and
// saves the part on request. Only the record changes here, together with the part's modified mark.
int PART_update_family_instance(unsigned int family, int member, int save, unsigned char* scratch,
                                unsigned char* save_failed, PART_save_failures_t* failures, int* changed,
                                unsigned int* part) {
    auto call = HOST_ENTRY(family, member, save, scratch);
    call.need(save_failed, "the save-failed output");
    call.need(failures, "the failure record");
    call.need(changed, "the changed output");
    call.need(part, "the part output");
    *save_failed = 0;
    *failures = PART_save_failures_t{};
    *changed = 0;
    *part = 0;
    if (scratch) *scratch = 0;
    const Family* f = family_of(family);
    if (!f) return PART_ERR_NO_FAMILY;
    if (member < 0 || member >= static_cast<int>(f->members.size())) return PART_ERR_NO_MEMBER;
    return atomically([&] {
        bool made = false;
        if (const int st = instance_part(family, member, true, part, &made); st != 0) return st;
        const tag_t record = record_of_part(*part);
        const std::vector<std::string> now = family_of(family)->members[static_cast<std::size_t>(member)].values;
        const std::vector<std::string> had = read().instances.at(record).values;
        // Columns added since the last binding count as changes. A record of 8, 20 against a row
        // of 8, 25, zinc gives 2. A part made just now was bound to this same row and gives 0.
        for (std::size_t a = 0; a < now.size(); ++a)
            if (a >= had.size() || had[a] != now[a]) ++*changed;
        if (*changed > 0) {
            // Must follow the count, since binding overwrites the old values.
            bind(*part, family, member);
            host::parts::mark_modified(*part);
        }
        if (save) {
            // This code stays when the part has no modification to save, so such a request is also
            // reported through *save_failed and the failure record.
            int code = PART_ERR_SAVE_NOT_DONE;
            if (PART_ask_modified(*part)) {
                unsigned int p = *part;
                int components = 0, mode = 0;
                base_save_part(&p, &components, &mode, &code);
            }
            if (code != 0) {
                *save_failed = 1;
                // Both arrays pass to the caller, who releases them with PART_free_save_failures.
                // The result is still 0: a save that failed shows only in the outputs.
                failures->parts = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int)));
                failures->codes = static_cast<int*>(SM_alloc(sizeof(int)));
                failures->count = 1;
                failures->parts[0] = *part;
                failures->codes[0] = code;
            }
        }
        return 0;
    });
}

void PART_free_save_failures(PART_save_failures_t* failures) {
    HOST_ENTRY(failures);
    // Null is accepted. The record is reset after the arrays are freed, so it keeps no pointers to
    // released memory.
    if (!failures) return;
    SM_free(failures->parts);
    SM_free(failures->codes);
    *failures = PART_save_failures_t{};
}

int PART_is_family_instance(unsigned int part, unsigned char* is) {
    auto call = HOST_ENTRY(part, is);
    call.need(is, "the output");
    need_live_part(call, part);
    *is = record_of_part(part) != 0;
    return 0;
}

int PART_is_family_instance_current(unsigned int part, unsigned char* is) {
    auto call = HOST_ENTRY(part, is);
    call.need(is, "the output");
    need_live_part(call, part);
    *is = 0;
    // Current means that the template is loaded, the family still has a member of the recorded
    // name, and its row equals the recorded values. If one of these fails the answer is 0, the
    // same as for a part that is no instance.
    const tag_t record = record_of_part(part);
    if (!record) return 0;
    const Instance& i = read().instances.at(record);
    const tag_t family = family_of_instance(i);
    if (!family) return 0;
    const Family& f = *family_of(family);
    const int m = member_index(f, i.member);
    *is = m >= 0 && f.members[static_cast<std::size_t>(m)].values == i.values;
    return 0;
}

int PART_is_family_template(unsigned int part, unsigned char* is) {
    auto call = HOST_ENTRY(part, is);
    call.need(is, "the output");
    need_live_part(call, part);
    *is = 0;
    for (const auto& [t, f] : read().families)
        if (family_of(t) && f.template_part == part) *is = 1;
    return 0;
}

// Families come in the order of their tags, as the map keeps them. The outputs are cleared before
// the part is checked, and a part without families leaves them at 0 and null with nothing
// allocated.
int PART_ask_families(unsigned int part, int* count, unsigned int** families) {
    auto call = HOST_ENTRY(part, count, families);
    call.need(count, "the count output");
    call.need(families, "the families output");
    *count = 0;
    *families = nullptr;
    need_live_part(call, part);
    std::vector<tag_t> own;
    for (const auto& [t, f] : read().families)
        if (family_of(t) && f.template_part == part) own.push_back(t);
    if (own.empty()) return 0;
    *families = static_cast<unsigned int*>(SM_alloc(own.size() * sizeof(unsigned int)));
    std::copy(own.begin(), own.end(), *families);
    *count = static_cast<int>(own.size());
    return 0;
}

int PART_ask_family_instance(unsigned int part, unsigned int* instance) {
    auto call = HOST_ENTRY(part, instance);
    call.need(instance, "the instance output");
    // A part that is no instance is no error: the answer is then 0.
    need_live_part(call, part);
    *instance = record_of_part(part);
    return 0;
}

char* PART_ask_filename_of_tag(unsigned int tag) {
    auto call = HOST_ENTRY(tag);
    std::string file;
    // The tag is tried as a family first, which answers its template's file, and then as a part.
    // The text returned is a copy from SM_alloc that the caller owns.
    if (const Family* f = family_of(tag)) file = file_of(f->template_part);
    else if (live_part(tag)) file = file_of(tag);
    else call.fail(HOST_ERR_DEAD_TAG, "tag %u is no part or family", tag);
    char* out = static_cast<char*>(SM_alloc(file.size() + 1));
    std::memcpy(out, file.c_str(), file.size() + 1);
    return out;
}

int PART_set_family_inst_save_dir(const char* directory) {
    HOST_ENTRY(directory);
    if (const int st = check_dir(directory)) return st;
    // Null clears the directory, and instances then go to the template's folder unless their
    // family has its own. No part is marked as modified, since neither saved section holds this
    // directory.
    state().inst_save_dir = directory ? directory : "";
    return 0;
}

int PART_ask_family_inst_save_dir(char* buffer) {
    auto call = HOST_ENTRY(buffer);
    call.need(buffer, "the buffer");
    return copy_dir(buffer, read().inst_save_dir);
}

int PART_set_family_save_dir(unsigned int family, const char* directory) {
    HOST_ENTRY(family, directory);
    if (!family_of(family)) return PART_ERR_NO_FAMILY;
    if (const int st = check_dir(directory)) return st;
    Family& f = state().families.at(family);
    f.save_dir = directory ? directory : "";
    // Unlike the common directory, this one is saved with the template part, so the part has to
    // count as modified.
    host::parts::mark_modified(f.template_part);
    return 0;
}

int PART_ask_family_save_dir(unsigned int family, char* buffer) {
    auto call = HOST_ENTRY(family, buffer);
    call.need(buffer, "the buffer");
    // Emptied first, so the buffer holds a valid text even when the family is unknown.
    buffer[0] = '\0';
    const Family* f = family_of(family);
    if (!f) return PART_ERR_NO_FAMILY;
    return copy_dir(buffer, f->save_dir);
}

}  // extern "C"

namespace host::families {

OM_class_t family_class() { return kFamilyClass; }

tag_t create_family(tag_t template_part, const std::string& name, const std::vector<std::string>& attributes,
                    const std::vector<tag_t>& attribute_objects) {
    auto call = HOST_ENTRY(template_part, name.c_str(), static_cast<int>(attributes.size()));
    need_live_part(call, template_part);
    if (name.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "a family needs a name");
    // Either no attribute objects at all or exactly one per column, so that both lists can be read
    // with the same index.
    if (!attribute_objects.empty() && attribute_objects.size() != attributes.size())
        call.fail(HOST_ERR_BAD_ARGUMENT, "%zu attribute objects for %zu columns", attribute_objects.size(),
                  attributes.size());
    // Names must be unique within one template part only. Another part may have a family of the
    // same name, because instances also match on the template's file.
    for (const auto& [t, f] : read().families)
        if (family_of(t) && f.template_part == template_part && f.name == name)
            call.fail(PART_ERR_FAMILY_EXISTS, "the part has a family %s already", name.c_str());
    Family f;
    f.template_part = template_part;
    f.name = name;
    f.attributes = attributes;
    f.attribute_objects = attribute_objects;
    // Created after the checks, so a refused call leaves no object behind. Its tag is the key of
    // the family's row.
    const tag_t family =
        host::objects::create({.cls = kFamilyClass, .type = 0, .subtype = 0, .part = template_part, .name = {}});
    state().families[family] = std::move(f);
    host::parts::mark_modified(template_part);
    return family;
}

const Family* find(tag_t family) { return family_of(family); }

// Marks the template as modified before the caller has changed anything, so ask for it only in
// order to edit. A tag without a row makes at() throw. The caller must keep one value per column
// in each member.
Family& edit(tag_t family) {
    host::parts::mark_modified(state().families.at(family).template_part);
    return state().families.at(family);
}

tag_t family_of_file(const std::string& template_file, const std::string& name) {
    // A record with only the two fields that family_of_instance compares, so both searches follow
    // one rule.
    Instance i;
    i.template_file = template_file;
    i.family = name;
    return family_of_instance(i);
}

// The leading :: picks the routine defined above; without it the function would call itself. The
// same holds for record_of_part and bind below.
std::string instance_file(tag_t family, int member) { return ::instance_file(family, member); }

// Null brings back the default leaf of template stem and member name. The rule belongs to the
// process, so undo does not change it.
void set_file_leaf(FileLeaf rule) { file_leaf = rule; }

tag_t record_of_part(tag_t part) { return ::record_of_part(part); }

tag_t bind(tag_t part, tag_t family, int member) { return ::bind(part, family, member); }

// Answers true for a live record even when its family is not loaded: *family is then 0 and *member
// -1. The member is also -1 when the family no longer has one of that name.
bool record_data(tag_t record, tag_t* family, int* member) {
    const Instance* i = instance_of(record);
    if (!i) return false;
    *family = family_of_instance(*i);
    *member = *family ? member_index(*family_of(*family), i->member) : -1;
    return true;
}

// These are the values from the last binding, which may differ from the family's present row.
bool record_values(tag_t record, std::vector<std::string>* values) {
    const Instance* i = instance_of(record);
    if (!i) return false;
    *values = i->values;
    return true;
}

// Only the record goes: the part stays and is no longer a family instance. A record whose part is
// no longer live answers false and is left in place.
bool delete_record(tag_t record) {
    if (!instance_of(record)) return false;
    state().instances.erase(record);
    return true;
}

}  // namespace host::families
