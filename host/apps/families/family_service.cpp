// The family service (host/apps/families/family_service.h).
#include "host/apps/families/family_service.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/apps/assembly/assembly.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/host_messages.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

// Keeps the attributes and instances of part families, and answers the C calls that define
// families, edit their member rows, search them and place members in assemblies. Families and
// member rows live behind the hf functions; attributes and placed instances live in two tag tables
// here, which are saved and loaded as part file sections. Entry points check their input, then
// change the model inside atomically, so a failure restores the earlier state. Placing a member
// copies the template's saved file, applies the row's values to the copy, saves it and adds it as
// a component. Query results are built aside and released with the matching free call.
HOST_CODE_TEXTS(HOST_FAMILY_SERVICE_CODES);

namespace {

using tag_t = unsigned int;
namespace objects = host::objects;
namespace hf = host::families;
namespace pf = host::part_file;
namespace fs = std::filesystem;

const OM_class_t kAttrClass = objects::register_class(FAM_ATTR_CLASS_NAME, OM_CLASS_OBJECT);
const OM_class_t kInstanceClass = objects::register_class(FAM_INSTANCE_CLASS_NAME, OM_CLASS_OBJECT);
// The comma expression runs both registrations while the file's statics are initialised. It must
// stay below the two class constants, since statics of one file are initialised in the order they
// are written.
const bool kinds_known = (host::part_rules::register_known_kind(kAttrClass, 0, 0, 0, "FAMA"),
                          host::part_rules::register_known_kind(kInstanceClass, 0, 0, 0, "FAMO"), true);

// The table entry behind an attribute object. For an expression attribute the name is looked up in
// the attribute's own part; for a part-name attribute it is just the column's title.
struct Attr {
    int kind = FAM_ATTR_EXPRESSION;
    std::string name;
};
host::TagTable<Attr> attrs("family attributes");

// Remembers the template file, family name and member name as text instead of tags or an index, so
// the member is found again by name after rows are inserted or removed before it. The component is
// a tag, 0 for none.
struct InstanceRow {
    tag_t component = 0;
    std::string template_file;
    std::string family;
    std::string member;
};
host::TagTable<InstanceRow> instances("family instances");

struct ClassRow {
    const char* name;
    const char* description;
};
constexpr ClassRow kClasses[] = {{"PART_FAMILY", "Families of a template part whose members are parts"}};
// The bound for class indexes. The valid range is 0 to kClassCount - 1, which with one row leaves
// 0 alone.
constexpr int kClassCount = static_cast<int>(sizeof kClasses / sizeof kClasses[0]);

// The copy is a block of its own that the record's holder must give back through SM_free, as the
// release functions below do.
char* dup(const std::string& s) { return SM_string_copy(s.c_str()); }

std::string file_of(tag_t part) {
    const objects::PartInfo* p = objects::part_info(part);
    return p ? p->file : std::string();
}

// Compares without regard to case, so "Dia" equals "DIA". The sizes are compared first because
// std::equal reads b for the full length of a.
bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast keeps characters above 127 from reaching toupper as negative values, for
               // which its behaviour is undefined.
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Checks both the object's class and its table entry, as an object of the class may exist without
// a row. The reference points into the table.
const Attr& require_attr(const host::Call& call, tag_t t) {
    call.live_of_class(t, kAttrClass, "family attribute");
    const Attr* a = attrs.find(t);
    // The dereference below relies on call.fail not returning.
    if (!a) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no family attribute", t);
    return *a;
}

// The gate for calls that take a family tag. What it returns is for reading; changes go through
// hf::edit, inside atomically.
const hf::Family& require_family(const host::Call& call, tag_t t) {
    call.live_of_class(t, hf::family_class(), "family");
    const hf::Family* f = hf::find(t);
    if (!f) call.fail(PART_ERR_NO_FAMILY, "tag %u is no family", t);
    return *f;
}

// The kind of a column: of its attribute object, else an expression's
// name given by name (a family built by name).
int column_kind(const hf::Family& f, std::size_t c) {
    // A family may have more columns than attribute objects, so the index is checked before use.
    // The -1 given otherwise equals neither kind: such a column's values are not evaluated in
    // value_status and not applied in member_part.
    if (c < f.attribute_objects.size())
        if (const Attr* a = attrs.find(f.attribute_objects[c])) return a->kind;
    return -1;
}

// Gives the first part-name column, or -1 when the family has none; callers test for that before
// they index with it.
int part_name_column(const hf::Family& f) {
    for (std::size_t c = 0; c < f.attributes.size(); ++c)
        if (column_kind(f, c) == FAM_ATTR_PART_NAME) return static_cast<int>(c);
    return -1;
}

// The row must already have a value for each column, since the part-name column is used as an
// index into it. check_row compares the sizes before it calls this.
std::string member_name(const hf::Family& f, const std::vector<std::string>& values) {
    const int pn = part_name_column(f);
    if (pn >= 0) return values[static_cast<std::size_t>(pn)];
    std::string name;
    // Without a part-name column the values are joined: "10" and "20" give "10_20". No separator
    // is put while the name is still empty, so "" and "20" give "20".
    for (const std::string& v : values) name += (name.empty() ? "" : "_") + v;
    return name;
}

// 0 when the value of column c evaluates in the template, else the code.
int value_status(const hf::Family& f, std::size_t c, const std::string& value) {
    const int kind = column_kind(f, c);
    // The part name is text and is not evaluated; it just must not be empty, as it names the
    // member and its file.
    if (kind == FAM_ATTR_PART_NAME) return value.empty() ? HOST_ERR_BAD_ARGUMENT : 0;
    if (kind != FAM_ATTR_EXPRESSION) return 0;
    double v = 0;
    // The value is evaluated in the template part, so it is judged against what that part holds
    // now. A row accepted earlier can fail later, which is why member_status asks again.
    return EXP_ask_value_of_exp_str(f.template_part, value.c_str(), &v) == 0 ? 0 : FAM_ERR_ROW_NOT_EVALUATED;
}

// Copies the caller's texts into strings of our own, so the later steps don't depend on the
// caller's record.
std::vector<std::string> values_of(const host::Call& call, const FAM_member_data_t* data) {
    call.need(data, "the member record");
    std::vector<std::string> values;
    // The array is demanded only when there are values to read. A count of 0 or less gives an
    // empty row, which check_row then judges by its size.
    if (data->n_values > 0) call.need(data->values, "the member's values");
    for (int k = 0; k < data->n_values; ++k) {
        call.need(data->values[k], "a member value");
        values.emplace_back(data->values[k]);
    }
    return values;
}

// 0 when the row fits the family (other members than `skip` by name).
int check_row(const hf::Family& f, const std::vector<std::string>& values, int skip) {
    // Must come first: the steps below index the row by column.
    if (values.size() != f.attributes.size()) return FAM_ERR_ROW_SIZE;
    for (std::size_t c = 0; c < values.size(); ++c)
        if (const int st = value_status(f, c, values[c]); st != 0) return st;
    // A slash is refused because the part-name value also serves as the leaf of the member's file,
    // and a slash would lead into another directory.
    const std::string name = member_name(f, values);
    if (name.empty() || name.find('/') != std::string::npos) return HOST_ERR_BAD_ARGUMENT;
    // Names must be unique within the family, as placed instances find their member by name.
    // Adding passes -1 to compare with all rows; editing row 2 passes 2, so the row may keep its
    // own name.
    for (std::size_t m = 0; m < f.members.size(); ++m)
        if (static_cast<int>(m) != skip && f.members[m].name == name) return HOST_ERR_BAD_ARGUMENT;
    return 0;
}

// The test for negatives comes before an index is cast to std::size_t, where -1 would become a
// huge number.
bool bad_member(const hf::Family& f, int member) {
    return member < 0 || member >= static_cast<int>(f.members.size());
}

// The part-name value of a member's row names its file.
std::string file_leaf(tag_t family, int member) {
    const hf::Family* f = hf::find(family);
    const int pn = f ? part_name_column(*f) : -1;
    // An empty leaf tells that there is no name to take: no such family, no part-name column, or
    // an index out of range.
    if (pn < 0 || member < 0 || member >= static_cast<int>(f->members.size())) return {};
    return f->members[static_cast<std::size_t>(member)].values[static_cast<std::size_t>(pn)];
}
// Hands file_leaf to the family code at start-up; the constant exists just to run that call.
const bool leaf_registered = (hf::set_file_leaf(file_leaf), true);

std::string row_file(tag_t family, int member) { return hf::instance_file(family, member); }

// True only when both times could be read and the first is strictly earlier. A missing file or
// equal times count as not older, so callers that care about existence test it themselves.
bool older(const std::string& file, const std::string& than) {
    std::error_code a, b;
    const auto tf = fs::last_write_time(file, a), tt = fs::last_write_time(than, b);
    return !a && !b && tf < tt;
}

// The family and the index must have been checked by the caller; neither is tested here. Whatever
// code value_status gives, the answer for a bad value is FAM_ERR_ROW_NOT_EVALUATED.
int member_status(tag_t family, int member) {
    const hf::Family& f = *hf::find(family);
    const hf::Member& m = f.members[static_cast<std::size_t>(member)];
    for (std::size_t c = 0; c < m.values.size(); ++c)
        if (const int st = value_status(f, c, m.values[c]); st != 0) return FAM_ERR_ROW_NOT_EVALUATED;
    const std::string file = row_file(family, member), tfile = file_of(f.template_part);
    std::error_code ec;
    // A member whose file was not made yet is in order. An existing file is out of date once the
    // template was written after it.
    if (fs::exists(file, ec) && older(file, tfile)) return FAM_ERR_MEMBER_OUT_OF_DATE;
    return 0;
}

// The attribute must be in the table, as it is dereferenced untested; callers check that first. An
// expression can vanish after the attribute was made, so it is looked up anew.
int attr_status(tag_t attribute) {
    const Attr& a = *attrs.find(attribute);
    if (a.kind != FAM_ATTR_EXPRESSION) return 0;
    return host::expr::lookup(objects::require(attribute).part, a.name) ? 0 : FAM_ERR_NO_ATTRIBUTE;
}

// Runs f; a host error, or a code that f answers, takes the model back to
// what it was.
template <class F>
int atomically(F&& f) {
    // The snapshot covers the model and not files on disk, which is why FAM_create_instance adds a
    // FileGuard around its call.
    const host::ModelSnapshot before = host::snapshot_model();
    int st = 0;
    try {
        st = f();
    } catch (...) {
        host::restore_model(before);
        throw;
    }
    // An error code is treated like an exception: an entry point can return early from the middle
    // of its changes and leave nothing half done.
    if (st != 0) host::restore_model(before);
    return st;
}

// Compares the file names as exact text, so the name given must be spelled as the loaded part has
// it.
tag_t loaded_of(const std::string& file) {
    for (const tag_t t : host::parts::loaded_parts())
        if (file_of(t) == file) return t;
    return 0;
}

// Opens a part file behind the displayed and work parts (0: it failed).
tag_t open_behind(const std::string& file) {
    // Both parts are noted before the open, since opening can change them.
    const tag_t display = CONTEXT_ask_root_part(), work = CONTEXT_ask_work_part();
    PART_load_status_t status{};
    const tag_t part = BASE_open_part_quietly(file.c_str(), &status);
    // The names are freed before the array that holds them.
    for (int k = 0; k < status.n_parts; ++k) SM_free(status.file_names[k]);
    SM_free(status.file_names);
    SM_free(status.statuses);
    if (CONTEXT_ask_root_part() != display) PART_set_displayed_part(display);
    // Asked after the displayed part was put back, so a work part moved by that step is put back
    // too.
    if (CONTEXT_ask_work_part() != work) CONTEXT_set_work_part_quietly(work);
    return part;
}

// A part is current when its record names this family and row, the values it was made with equal
// the row's present ones, and its file is not older than the template's. Editing a row from "10"
// to "12" thus makes the part be built again.
bool is_current(tag_t part, tag_t family, int member, const std::string& file, const std::string& tfile) {
    const tag_t record = hf::record_of_part(part);
    tag_t of = 0;
    int m = -1;
    std::vector<std::string> values;
    // A part without a readable record counts as not current, so it is made again instead of being
    // trusted by its file name.
    if (!record || !hf::record_data(record, &of, &m) || !hf::record_values(record, &values)) return false;
    return of == family && m == member &&
           values == hf::find(family)->members[static_cast<std::size_t>(member)].values && !older(file, tfile);
}

// Reads the part again from its file (its changes not saved are dropped):
// the part that takes its place, 0 when the file could not be read. The
// reopen's result is scratch: its blocks go back to a mark, also when the
// reopen fails half-way.
tag_t reopen(tag_t part) {
    const int mark = SM_set_mark();
    tag_t fresh = 0;
    try {
        PART_reopen_result_t r{};
        base_Part_Reopen(part, 0, 1, &r);
        // Read before the mark is freed, because the entries are part of the scratch memory. Any
        // count other than 1 is taken as a failure.
        fresh = r.count == 1 && !r.entries[0]->failed ? r.entries[0]->part : 0;
    } catch (...) {
        SM_free_to_mark(mark);
        throw;
    }
    SM_free_to_mark(mark);
    return fresh;
}

// The member's part: reused while current, else made (again) from the
// template's saved file as it stands now (its features, expressions and
// attributes), the row's values taken, updated and saved. A loaded part
// that is not current is read again from the new copy in its place, so
// the components that show it show the part made again.
int member_part(tag_t family, int member, tag_t* part) {
    // Runs inside atomically in its caller: the early returns below may leave a part opened or
    // half edited, and the restored snapshot undoes that. The member's file is overwritten too,
    // which the caller's FileGuard covers.
    const hf::Family& f = *hf::find(family);
    const std::string tfile = file_of(f.template_part), file = row_file(family, member);
    std::error_code ec;
    // The copy is made from the file, not from the loaded template, so a template never saved has
    // nothing to copy.
    if (!fs::exists(tfile, ec)) return FAM_ERR_TEMPLATE_NOT_SAVED;
    tag_t p = loaded_of(file);
    // An existing file is opened before it is judged, because the record that is_current reads
    // lies in the part.
    if (!p && fs::exists(file, ec)) {
        p = open_behind(file);
        if (!p) return PART_ERR_CORRUPT;
    }
    if (p && is_current(p, family, member, file, tfile)) {
        *part = p;
        return 0;
    }
    // From here on the old contents of the member's file are gone from its own path.
    fs::copy_file(tfile, file, fs::copy_options::overwrite_existing, ec);
    if (ec) return PART_ERR_WRITE;
    if (p) {
        // The record of the old contents goes before the part is read again; bind makes a new one
        // once the values are in.
        hf::delete_record(hf::record_of_part(p));
        p = reopen(p);
    } else {
        p = open_behind(file);
    }
    if (!p) return PART_ERR_CORRUPT;
    // The copy is no template: its families, attributes and instances go.
    for (tag_t t : objects::objects_of_part(p)) {
        const OM_class_t cls = objects::require(t).cls;
        if (cls == hf::family_class() || cls == kAttrClass || cls == kInstanceClass) objects::destroy(t);
    }
    // The family is looked up again instead of using f, since parts were opened or reopened and
    // objects destroyed in between.
    const hf::Family& now = *hf::find(family);
    const hf::Member& m = now.members[static_cast<std::size_t>(member)];
    for (std::size_t c = 0; c < now.attributes.size(); ++c) {
        // A part-name column has no expression to set; its value went into the name of the file.
        if (column_kind(now, c) != FAM_ATTR_EXPRESSION) continue;
        // The expression is looked up by name in the copy, as the template's tags don't belong to
        // it. The attribute object itself is still the template's.
        const tag_t q = host::expr::lookup(p, attrs.find(now.attribute_objects[c])->name);
        if (!q) return FAM_ERR_NO_ATTRIBUTE;
        if (const int st = host::expr::edit(q, m.values[c]); st != 0) return st;
    }
    // Comes after all values are set and before the save, so the saved file holds the model built
    // from the whole row.
    host::feature::update();
    // The record must exist before the save: it is what lets is_current recognise the file when it
    // is opened later.
    hf::bind(p, family, member);
    int components = 0, mode = 0, code = 0;
    // A separate variable, because the save takes a pointer and p is still needed as the result.
    unsigned int saved = p;
    base_save_part(&saved, &components, &mode, &code);
    if (code != 0) return code;
    *part = p;
    return 0;
}

// Keeps a file as it was: a copy is taken at once; unless released, the
// file is put back (or removed, when there was none) when the guard goes.
class FileGuard {
public:
    // The copy's name is built from file_, which works because file_ is declared before copy_ and
    // so is initialised first.
    explicit FileGuard(std::string file) : file_(std::move(file)), copy_(file_ + ".kept~") {
        std::error_code ec;
        existed_ = fs::exists(file_, ec);
        if (existed_) fs::copy_file(file_, copy_, fs::copy_options::overwrite_existing, ec);
    }
    // Two guards of one file would both put it back and remove the copy, so copying is ruled out.
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;
    ~FileGuard() {
        // The calls that take an error code are used because the destructor may run while an
        // exception passes, and a second one would end the program.
        std::error_code ec;
        if (!released_) {
            // Renaming puts the old contents back over the new ones. When there was no file
            // before, the one made since is removed.
            if (existed_) fs::rename(copy_, file_, ec);
            else fs::remove(file_, ec);
        }
        // Clears the copy after a release. After a rename there is no copy left, and removing a
        // missing file is no error.
        fs::remove(copy_, ec);
    }
    void release() { released_ = true; }

private:
    std::string file_, copy_;
    bool existed_ = false, released_ = false;
};

// Accepts placed instances alone. The records that hf::bind makes are of another kind, so calls
// that take both ask hf first.
const InstanceRow& require_instance(const host::Call& call, tag_t t) {
    call.live_of_class(t, kInstanceClass, "family instance");
    const InstanceRow* i = instances.find(t);
    if (!i) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no family instance", t);
    return *i;
}

// ---- Saved with the parts ----
//   "FAMA": a row per attribute: u32 kind, str name.
//   "FAMO": a row per instance: u32 number of its component (0: none),
//     str template file, str family, str member.
void write_attrs(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    // The table holds attributes of all loaded parts; going through the context's objects picks
    // those of the part being saved.
    for (tag_t t : ctx.objects)
        if (attrs.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const Attr& a = *attrs.find(t);
        // The order of the fields must match read_attrs, as the rows carry no field names.
        row.u32(static_cast<std::uint32_t>(a.kind));
        row.str(a.name);
    });
}

void read_attrs(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are gathered first and put in the table after the last one was read, so a format error
    // part-way leaves the table as it was.
    std::vector<std::pair<tag_t, Attr>> read;
    pf::read_rows(in, ctx, {"family attributes", 8 + 4 + 4, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).cls != kAttrClass) throw pf::FormatError("an attribute row of another object");
        Attr a;
        const std::uint32_t kind = row.u32();
        // Tested as unsigned, before the cast to int, so no unknown kind gets into the table.
        if (kind != FAM_ATTR_EXPRESSION && kind != FAM_ATTR_PART_NAME) throw pf::FormatError("bad attribute kind");
        a.kind = static_cast<int>(kind);
        a.name = row.str();
        read.emplace_back(t, std::move(a));
    });
    for (auto& [t, a] : read) attrs[t] = std::move(a);
}

void write_instances(pf::Writer& out, const pf::SaveContext& ctx) {
    std::vector<tag_t> rows;
    for (tag_t t : ctx.objects)
        if (instances.find(t) && objects::is_alive(t)) rows.push_back(t);
    pf::write_rows(out, ctx, rows, [&](pf::Writer& row, tag_t t) {
        const InstanceRow& i = *instances.find(t);
        // A component that was deleted, or is not written with this part, is saved as 0. The part
        // then loads with an instance that has no component instead of a number that leads
        // nowhere.
        row.u32(i.component != 0 && objects::is_alive(i.component) && ctx.written(i.component) ? ctx.index(i.component)
                                                                                                 : 0);
        row.str(i.template_file);
        row.str(i.family);
        row.str(i.member);
    });
}

void read_instances(pf::Reader& in, pf::LoadContext& ctx) {
    std::vector<std::pair<tag_t, InstanceRow>> read;
    pf::read_rows(in, ctx, {"family instances", 8 + 4 + 12, false}, [&](tag_t t, pf::Reader& row) {
        if (objects::require(t).cls != kInstanceClass) throw pf::FormatError("an instance row of another object");
        InstanceRow i;
        const std::uint32_t c = row.u32();
        // 0 stands for no component and is not looked up; other numbers are turned into tags of
        // the loaded objects.
        i.component = c == 0 ? 0 : ctx.tag_of(c);
        i.template_file = row.str();
        i.family = row.str();
        i.member = row.str();
        read.emplace_back(t, std::move(i));
    });
    // As with attributes, the table changes only once the whole section was read.
    for (auto& [t, i] : read) instances[t] = std::move(i);
}

// Ties each section's name to its writer and reader at start-up, so saving and loading parts
// reaches them without a call from here.
const bool sections_registered = (pf::register_section({{'F', 'A', 'M', 'A'}, write_attrs, read_attrs}),
                                  pf::register_section({{'F', 'A', 'M', 'O'}, write_instances, read_instances}),
                                  true);

bool numeric(const std::string& s, double* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    // The whole text must be a number: "10" passes, "10mm" does not, as the parse stops at the m.
    return end && *end == '\0';
}

bool same_value(const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    // Numbers are compared by value, so "10" equals "10.0". The tolerance is 1e-9 for values up to
    // 1 and grows with size: at 1000 it is 0.000001, so 1000 and 1000.0000005 are the same. If
    // either text is no number, the texts must match exactly.
    if (numeric(a, &x) && numeric(b, &y)) return std::abs(x - y) <= 1e-9 * std::max({1.0, std::abs(x), std::abs(y)});
    return a == b;
}

// What a query allocated inside a record goes and the record is cleared.
// Each field is cleared once its block is freed, so that a release that
// fails half-way leaves a record that can be released again.
template <class T>
void release_field(T*& field) {
    SM_free(field);
    field = nullptr;
}
void release(FAM_class_data_t& d) {
    release_field(d.name);
    release_field(d.description);
    d = FAM_class_data_t{};
}
void release(FAM_attr_data_t& d) {
    release_field(d.name);
    release_field(d.value);
    d = FAM_attr_data_t{};
}
void release(FAM_family_data_t& d) {
    release_field(d.name);
    release_field(d.attributes);
    d = FAM_family_data_t{};
}
void release(FAM_member_data_t& d) {
    // The texts go before the array that holds them. The test of d.values covers a record with a
    // count but no array.
    for (int k = 0; k < d.n_values && d.values; ++k) release_field(d.values[k]);
    release_field(d.values);
    d = FAM_member_data_t{};
}

// Fills the caller's record whole or not at all: built aside, it is
// handed over complete; what a failed fill had allocated goes again.
template <class Record, class Fill>
void fill_whole(Record* data, Fill fill) {
    // Starts as an empty record, so that release finds null pointers in the fields the fill had
    // not reached when it failed.
    Record r{};
    try {
        fill(r);
    } catch (...) {
        release(r);
        throw;
    }
    *data = r;
}

// n_values texts in a record's array, allocated one by one (the count
// follows what is allocated).
template <class Text>
void fill_values(FAM_member_data_t& r, std::size_t n, Text text) {
    // At least one slot is allocated, so an empty result still has an array of its own to free.
    r.values = static_cast<char**>(SM_alloc(std::max<std::size_t>(1, n) * sizeof(char*)));
    for (std::size_t k = 0; k < n; ++k) {
        r.values[k] = dup(text(k));
        // Raised after the copy succeeded, so a failure at the third text leaves a count of 2 and
        // release frees just those two. The slots beyond hold no valid pointers.
        r.n_values = static_cast<int>(k + 1);
    }
}

}  // namespace

extern "C" {

// The init calls overwrite the record without freeing what it points to, so a filled record must
// go through its free call first.
void FAM_init_class_data(FAM_class_data_t* data) {
    auto call = HOST_ENTRY(data);
    *call.need(data, "the class record") = FAM_class_data_t{};
}
void FAM_init_attr_data(FAM_attr_data_t* data) {
    auto call = HOST_ENTRY(data);
    *call.need(data, "the attribute record") = FAM_attr_data_t{};
}
void FAM_init_family_data(FAM_family_data_t* data) {
    auto call = HOST_ENTRY(data);
    *call.need(data, "the family record") = FAM_family_data_t{};
}
void FAM_init_member_data(FAM_member_data_t* data) {
    auto call = HOST_ENTRY(data);
    *call.need(data, "the member record") = FAM_member_data_t{};
}

// The free calls accept null and leave the record empty, ready to be filled again.
void FAM_free_class_data(FAM_class_data_t* data) {
    HOST_ENTRY(data);
    if (data) release(*data);
}
void FAM_free_attr_data(FAM_attr_data_t* data) {
    HOST_ENTRY(data);
    if (data) release(*data);
}
void FAM_free_family_data(FAM_family_data_t* data) {
    HOST_ENTRY(data);
    if (data) release(*data);
}
void FAM_free_member_data(FAM_member_data_t* data) {
    HOST_ENTRY(data);
    if (data) release(*data);
}

int FAM_ask_n_classes(void) {
    HOST_ENTRY();
    return kClassCount;
}

const char* FAM_ask_class_name(int index) {
    auto call = HOST_ENTRY(index);
    if (index < 0 || index >= kClassCount) call.fail(FAM_ERR_NO_CLASS, "no family class %d", index);
    // Points to constant text, which the caller must not free, unlike the copies in the class
    // record.
    return kClasses[index].name;
}

void FAM_ask_convrtd_data_of_class(int index, FAM_class_data_t* data) {
    auto call = HOST_ENTRY(index, data);
    call.need(data, "the class record");
    if (index < 0 || index >= kClassCount) call.fail(FAM_ERR_NO_CLASS, "no family class %d", index);
    fill_whole(data, [&](FAM_class_data_t& r) {
        r.name = dup(kClasses[index].name);
        r.description = dup(kClasses[index].description);
        r.n_attribute_kinds = 2;
    });
}

unsigned int FAM_establish_attr(unsigned int part, const FAM_attr_data_t* data) {
    auto call = HOST_ENTRY(part, data);
    call.need(data, "the attribute record");
    // The class is checked because other live objects have tags too, and an attribute belongs to a
    // part.
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    Attr a;
    a.kind = data->kind;
    if (a.kind == FAM_ATTR_EXPRESSION) {
        call.need(data->name, "the attribute's name");
        a.name = data->name;
        if (!host::expr::lookup(part, a.name))
            call.fail(FAM_ERR_NO_ATTRIBUTE, "the part has no expression %s", data->name);
    } else if (a.kind == FAM_ATTR_PART_NAME) {
        // A null or empty name falls back to a default title, which FAM_edit_attr uses as well.
        a.name = data->name && *data->name ? data->name : "PART_NAME";
    } else {
        call.fail(HOST_ERR_BAD_ARGUMENT, "attribute kind %d", data->kind);
    }
    // Made whole or not at all (the part's change event may fail).
    tag_t t = 0;
    atomically([&] {
        t = objects::create({.cls = kAttrClass, .type = 0, .subtype = 0, .part = part, .name = {}});
        // The row is stored in the same step as the object is made; if storing fails, the object
        // goes too.
        attrs[t] = std::move(a);
        return 0;
    });
    return t;
}

int FAM_ask_status_of_attr(unsigned int attribute) {
    auto call = HOST_ENTRY(attribute);
    require_attr(call, attribute);
    return attr_status(attribute);
}

int FAM_ask_convrtd_data_of_attr(unsigned int attribute, FAM_attr_data_t* data) {
    auto call = HOST_ENTRY(attribute, data);
    call.need(data, "the attribute record");
    const Attr& a = require_attr(call, attribute);
    const tag_t part = objects::require(attribute).part;
    std::string value;
    if (a.kind == FAM_ATTR_EXPRESSION) {
        // The value is the expression's formula text, not its evaluated number. It stays empty
        // when the expression no longer exists.
        if (const host::expr::Expression* x = host::expr::find(host::expr::lookup(part, a.name))) value = x->formula;
    } else {
        // The file name without directory and extension: "bolts/m8.prt" gives "m8".
        value = fs::path(file_of(part)).stem().string();
    }
    fill_whole(data, [&](FAM_attr_data_t& r) {
        r.kind = a.kind;
        r.name = dup(a.name);
        r.value = dup(value);
    });
    return 0;
}

int FAM_edit_attr(unsigned int attribute, const FAM_attr_data_t* data) {
    auto call = HOST_ENTRY(attribute, data);
    call.need(data, "the attribute record");
    const Attr& a = require_attr(call, attribute);
    // A change of kind would alter how the values already in member rows are read, so it is
    // refused.
    if (data->kind != a.kind) call.fail(HOST_ERR_BAD_ARGUMENT, "an attribute keeps its kind");
    std::string name = data->name ? data->name : "";
    if (a.kind == FAM_ATTR_EXPRESSION && !host::expr::lookup(objects::require(attribute).part, name))
        call.fail(FAM_ERR_NO_ATTRIBUTE, "the part has no expression %s", name.c_str());
    if (a.kind == FAM_ATTR_PART_NAME && name.empty()) name = "PART_NAME";
    return atomically([&] {
        attrs[attribute].name = name;
        // The columns of the attribute take its name.
        for (tag_t t : objects::objects_of_part(objects::require(attribute).part)) {
            const hf::Family* f = objects::require(t).cls == hf::family_class() ? hf::find(t) : nullptr;
            if (!f) continue;
            // Families hold copies of the attribute names, so they are changed along with the
            // attribute. Searching its own part is enough, because families take attributes of
            // their own template part alone.
            for (std::size_t c = 0; c < f->attribute_objects.size(); ++c)
                if (f->attribute_objects[c] == attribute) hf::edit(t).attributes[c] = name;
        }
        return 0;
    });
}

int FAM_create_family(unsigned int part, const FAM_family_data_t* data, unsigned int* family) {
    auto call = HOST_ENTRY(part, data, family);
    call.need(family, "the family output");
    *family = 0;
    call.need(data, "the family record");
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    if (data->family_class < 0 || data->family_class >= kClassCount) return FAM_ERR_NO_CLASS;
    call.need(data->name, "the family's name");
    if (data->n_attributes < 1) return HOST_ERR_BAD_ARGUMENT;
    call.need(data->attributes, "the attributes");
    std::vector<std::string> names;
    std::vector<tag_t> objs;
    // Names and tags are gathered side by side, so entry k of both belongs to column k.
    for (int k = 0; k < data->n_attributes; ++k) {
        const tag_t a = data->attributes[k];
        const Attr& attr = require_attr(call, a);
        // Refuses an attribute of another part or one listed twice. Only the tags already gathered
        // are searched, so the first use passes and the second fails.
        if (objects::require(a).part != part || std::count(objs.begin(), objs.end(), a)) return FAM_ERR_BAD_ATTRIBUTE;
        names.push_back(attr.name);
        objs.push_back(a);
    }
    // One part-name column at most is accepted here, since part_name_column takes the first and
    // would pass over another.
    if (std::count_if(objs.begin(), objs.end(), [](tag_t a) { return attrs.find(a)->kind == FAM_ATTR_PART_NAME; }) > 1)
        return FAM_ERR_BAD_ATTRIBUTE;
    if (!*data->name) return HOST_ERR_BAD_ARGUMENT;
    // Family names are unique within a part and compared exactly, so "Bolt" and "BOLT" can both
    // exist.
    for (tag_t t : objects::objects_of_part(part))
        if (const hf::Family* f = objects::require(t).cls == hf::family_class() ? hf::find(t) : nullptr;
            f && f->name == data->name)
            return PART_ERR_FAMILY_EXISTS;
    return atomically([&] {
        *family = hf::create_family(part, data->name, names, objs);
        return 0;
    });
}

int FAM_edit_family(unsigned int family, const FAM_family_data_t* data) {
    auto call = HOST_ENTRY(family, data);
    call.need(data, "the family record");
    const hf::Family& f = require_family(call, family);
    call.need(data->name, "the family's name");
    if (!*data->name) return HOST_ERR_BAD_ARGUMENT;
    if (data->family_class != 0) return FAM_ERR_NO_CLASS;
    std::vector<tag_t> objs(data->attributes, data->attributes + std::max(0, data->n_attributes));
    std::vector<std::string> names;
    for (tag_t a : objs) {
        const Attr& attr = require_attr(call, a);
        // The list is complete here and contains the attribute itself, so a repeat shows as a
        // count above 1.
        if (objects::require(a).part != f.template_part || std::count(objs.begin(), objs.end(), a) > 1)
            return FAM_ERR_BAD_ATTRIBUTE;
        names.push_back(attr.name);
    }
    if (objs.empty()) return HOST_ERR_BAD_ARGUMENT;
    // Existing rows are laid out by column, so the columns are fixed while there are members; a
    // new order counts as a change. Passing the same list still allows a rename.
    if (objs != f.attribute_objects && !f.members.empty()) return FAM_ERR_HAS_MEMBERS;
    // The family itself is left out, or saving it under its present name would fail.
    for (tag_t t : objects::objects_of_part(f.template_part))
        if (const hf::Family* g = t != family && objects::require(t).cls == hf::family_class() ? hf::find(t) : nullptr;
            g && g->name == data->name)
            return PART_ERR_FAMILY_EXISTS;
    return atomically([&] {
        hf::Family& e = hf::edit(family);
        e.name = data->name;
        // Names and objects are replaced together, which keeps the two lists aligned.
        e.attributes = names;
        e.attribute_objects = objs;
        return 0;
    });
}

int FAM_ask_status_of_family(unsigned int family) {
    auto call = HOST_ENTRY(family);
    const hf::Family& f = require_family(call, family);
    // Attributes come before members, and the first problem found is the answer. Liveness is
    // tested first, because attr_status dereferences the table entry untested.
    for (tag_t a : f.attribute_objects) {
        if (!objects::is_alive(a) || !attrs.find(a)) return FAM_ERR_BAD_ATTRIBUTE;
        if (const int st = attr_status(a); st != 0) return st;
    }
    for (int m = 0; m < static_cast<int>(f.members.size()); ++m)
        if (const int st = member_status(family, m); st != 0) return st;
    return 0;
}

int FAM_ask_data_of_family(unsigned int family, FAM_family_data_t* data) {
    auto call = HOST_ENTRY(family, data);
    call.need(data, "the family record");
    const hf::Family& f = require_family(call, family);
    fill_whole(data, [&](FAM_family_data_t& r) {
        r.family_class = 0;
        r.name = dup(f.name);
        r.attributes =
            static_cast<unsigned int*>(SM_alloc(std::max<std::size_t>(1, f.attributes.size()) * sizeof(unsigned int)));
        r.n_attributes = static_cast<int>(f.attributes.size());
        // A column without an attribute object is reported as tag 0, so the array still has one
        // entry per column.
        for (std::size_t c = 0; c < f.attributes.size(); ++c)
            r.attributes[c] = c < f.attribute_objects.size() ? f.attribute_objects[c] : 0;
        r.n_members = static_cast<int>(f.members.size());
    });
    return 0;
}

int FAM_convert_and_add_member(unsigned int family, const FAM_member_data_t* data, int mode, int position,
                               int* member) {
    auto call = HOST_ENTRY(family, data, mode, position);
    call.need(member, "the member output");
    *member = -1;
    const hf::Family& f = require_family(call, family);
    const std::vector<std::string> values = values_of(call, data);
    if (mode != FAM_CONVERT_TEXTS) return HOST_ERR_BAD_ARGUMENT;
    const int n = static_cast<int>(f.members.size());
    // -1 means the end, and n, one past the last row, is allowed too and means the same.
    if (position < -1 || position > n) return PART_ERR_NO_MEMBER;
    // Done before the name is built and before any change, so a refused row leaves the family
    // untouched.
    if (const int st = check_row(f, values, -1); st != 0) return st;
    hf::Member m{member_name(f, values), values};
    // With three members, position 1 puts the row at index 1 and moves the old rows 1 and 2 to 2
    // and 3. Indexes a caller kept may therefore be stale after an insert.
    const int at = position < 0 ? n : position;
    return atomically([&] {
        hf::Family& e = hf::edit(family);
        e.members.insert(e.members.begin() + at, std::move(m));
        *member = at;
        return 0;
    });
}

int FAM_convert_and_edit_member(unsigned int family, int member, const FAM_member_data_t* data) {
    auto call = HOST_ENTRY(family, member, data);
    const hf::Family& f = require_family(call, family);
    const std::vector<std::string> values = values_of(call, data);
    if (bad_member(f, member)) return PART_ERR_NO_MEMBER;
    if (const int st = check_row(f, values, member); st != 0) return st;
    // Worked out anew from the values, so editing a row can rename its member. An instance placed
    // under the old name then no longer finds it.
    const std::string name = member_name(f, values);
    return atomically([&] {
        hf::Member& m = hf::edit(family).members[static_cast<std::size_t>(member)];
        m.values = values;
        m.name = name;
        return 0;
    });
}

int FAM_ask_status_of_member(unsigned int family, int member) {
    auto call = HOST_ENTRY(family, member);
    const hf::Family& f = require_family(call, family);
    if (bad_member(f, member)) return PART_ERR_NO_MEMBER;
    // member_status dereferences the family and indexes its rows unchecked, hence the two tests
    // above.
    return member_status(family, member);
}

int FAM_ask_convrtd_data_of_member(unsigned int family, int member, FAM_member_data_t* data) {
    auto call = HOST_ENTRY(family, member, data);
    call.need(data, "the member record");
    const hf::Family& f = require_family(call, family);
    if (bad_member(f, member)) return PART_ERR_NO_MEMBER;
    const std::vector<std::string>& v = f.members[static_cast<std::size_t>(member)].values;
    fill_whole(data, [&](FAM_member_data_t& r) { fill_values(r, v.size(), [&](std::size_t k) { return v[k]; }); });
    return 0;
}

int FAM_ask_convrtd_data_of_column(unsigned int family, int column, FAM_member_data_t* data) {
    auto call = HOST_ENTRY(family, column, data);
    call.need(data, "the member record");
    const hf::Family& f = require_family(call, family);
    if (column < 0 || column >= static_cast<int>(f.attributes.size())) return FAM_ERR_BAD_ATTRIBUTE;
    fill_whole(data, [&](FAM_member_data_t& r) {
        // Reads down one column: the count of values is the number of members, and value m belongs
        // to member m.
        fill_values(r, f.members.size(), [&](std::size_t m) { return f.members[m].values[static_cast<std::size_t>(column)]; });
    });
    return 0;
}

int FAM_delete_member(unsigned int family, int member) {
    auto call = HOST_ENTRY(family, member);
    const hf::Family& f = require_family(call, family);
    if (bad_member(f, member)) return PART_ERR_NO_MEMBER;
    return atomically([&] {
        hf::Family& e = hf::edit(family);
        // Later rows move down by one: after row 1 of four is erased, the old rows 2 and 3 are 1
        // and 2. The row alone is erased here; its part file is not touched.
        e.members.erase(e.members.begin() + member);
        return 0;
    });
}

int FAM_evaluate_intent(int mode, const char* input, int* count, FAM_member_ref_t** matches) {
    auto call = HOST_ENTRY_TEXT(input, mode);
    call.need(count, "the count output");
    call.need(matches, "the matches output");
    *count = 0;
    *matches = nullptr;
    call.need(input, "the intent");
    if (mode != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "intent mode %d", mode);
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string text(input);
    // Commas, semicolons, tabs and line ends all become blanks, so "DIA=10; LEN=20" gives the
    // pairs DIA, 10 and LEN, 20. A value that holds one of these characters cannot be asked for.
    for (char& c : text)
        if (c == ',' || c == ';' || c == '\t' || c == '\n') c = ' ';
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        // The first equals sign divides the pair, so "A=B=C" asks for the value "B=C" in column A.
        // "A=" asks for an empty value, while "=5" is refused for want of a name.
        const std::size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "intent pair \"%s\"", pair.c_str());
        pairs.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        at = end;
    }
    if (pairs.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "an intent of no pairs");
    std::vector<FAM_member_ref_t> found;
    // The search covers the families of the work part; with no work part it finds nothing.
    const tag_t work = CONTEXT_ask_work_part();
    for (tag_t t : work ? objects::objects_of_part(work) : std::vector<tag_t>{}) {
        const hf::Family* f = objects::require(t).cls == hf::family_class() ? hf::find(t) : nullptr;
        if (!f) continue;
        for (std::size_t m = 0; m < f->members.size(); ++m) {
            bool all = true;
            // Each pair must be met by some column of the row. A pair that names no column of the
            // family never hits, so it rules out all its members.
            for (const auto& [name, value] : pairs) {
                bool hit = false;
                for (std::size_t c = 0; c < f->attributes.size(); ++c)
                    if (same_name(f->attributes[c], name) && same_value(f->members[m].values[c], value)) hit = true;
                all = all && hit;
            }
            if (all) found.push_back({t, static_cast<int>(m)});
        }
    }
    // No match is a normal answer: the count stays 0 and the pointer null, so there is nothing to
    // free.
    if (found.empty()) return 0;
    *matches = static_cast<FAM_member_ref_t*>(SM_alloc(found.size() * sizeof(FAM_member_ref_t)));
    std::copy(found.begin(), found.end(), *matches);
    *count = static_cast<int>(found.size());
    return 0;
}

int FAM_create_instance(unsigned int part, unsigned int family, int member, int mode, unsigned int* instance) {
    auto call = HOST_ENTRY(part, family, member, mode);
    call.need(instance, "the instance output");
    *instance = 0;
    const hf::Family* f = hf::find(family);
    if (!f) return PART_ERR_NO_FAMILY;
    if (call.live(part).cls != OM_CLASS_PART) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no part", part);
    // Checked before the mode, since both ways of making an instance use the row.
    if (bad_member(*f, member)) return PART_ERR_NO_MEMBER;
    // Mode 0 just records that the given part itself is this member; no file is made and no
    // component added.
    if (mode == 0) {
        *instance = hf::bind(part, family, member);
        return 0;
    }
    if (mode != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "instance mode %d", mode);
    // The member's file as it was comes back when the instance is not made.
    const std::string file = row_file(family, member);
    // Declared outside atomically, so on failure the model is restored first and the file is put
    // back afterwards.
    FileGuard kept(file);
    return atomically([&] {
        tag_t made = 0;
        if (const int st = member_part(family, member, &made); st != 0) return st;
        // A part cannot be placed in itself. This is known only once the member's part has been
        // found or made.
        if (made == part) return HOST_ERR_BAD_ARGUMENT;
        // The identity matrix: the component is placed without rotation, shift or scaling.
        const double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        tag_t component = 0;
        if (const int st = ASSY_add_part_to_assembly(part, made, "", nullptr, 0, transform, 1, &component); st != 0)
            return st;
        // Looked up again, as making the part and adding the component have changed the model
        // since f was found.
        const hf::Family& now = *hf::find(family);
        const tag_t t = objects::create({.cls = kInstanceClass, .type = 0, .subtype = 0, .part = part, .name = {}});
        instances[t] = InstanceRow{component, file_of(now.template_part), now.name,
                                   now.members[static_cast<std::size_t>(member)].name};
        *instance = t;
        // The last step, once nothing more can fail; any earlier return or exception leaves the
        // guard to put the file back.
        kept.release();
        return 0;
    });
}

int FAM_delete_instance(unsigned int instance) {
    HOST_ENTRY(instance);
    // The tag may be a record made by mode 0 or an instance placed by mode 1. The record is tried
    // first, and its part stays.
    if (hf::delete_record(instance)) return 0;
    const objects::Object* o = objects::find(instance);
    const InstanceRow* i = o && o->cls == kInstanceClass ? instances.find(instance) : nullptr;
    if (!i) return PART_ERR_NO_INSTANCE;
    // Copied out because the row may not outlive the deletions below.
    const tag_t component = i->component;
    return atomically([&] {
        // The component may have been deleted on its own before; the instance can still be removed
        // then.
        if (component != 0 && objects::is_alive(component)) host::entity::destroy_with_dependents(component);
        objects::destroy(instance);
        return 0;
    });
}

void FAM_ask_data_of_instance(unsigned int instance, unsigned int* family, int* member) {
    auto call = HOST_ENTRY(instance, family, member);
    call.need(family, "the family output");
    call.need(member, "the member output");
    // For a record, hf fills both outputs directly; the rest deals with placed instances.
    if (hf::record_data(instance, family, member)) return;
    const objects::Object* o = objects::find(instance);
    const InstanceRow* i = o && o->cls == kInstanceClass ? instances.find(instance) : nullptr;
    if (!i) call.fail(PART_ERR_NO_INSTANCE, "tag %u is no family instance", instance);
    *family = hf::family_of_file(i->template_file, i->family);
    *member = -1;
    // The outputs stay 0 and -1 when the family is not found, and the family is given with -1 when
    // the member was renamed or deleted. Neither case is an error.
    if (const hf::Family* f = *family ? hf::find(*family) : nullptr)
        for (std::size_t m = 0; m < f->members.size(); ++m)
            if (f->members[m].name == i->member) *member = static_cast<int>(m);
}

void FAM_ask_part_of_instance(unsigned int instance, unsigned int* part, unsigned int* component) {
    auto call = HOST_ENTRY(instance, part, component);
    call.need(part, "the part output");
    call.need(component, "the component output");
    const InstanceRow& i = require_instance(call, instance);
    *component = objects::is_alive(i.component) ? i.component : 0;
    *part = 0;
    if (*component) {
        char* file = nullptr;
        char* set = nullptr;
        char* name = nullptr;
        double transform[16];
        ASSY_ask_component_data(*component, &file, &set, &name, transform);
        // The part is found by the component's file name; without a name it stays 0.
        if (file) *part = PART_ask_part_of_filename(file);
        SM_free(file);
        SM_free(set);
        SM_free(name);
    }
}

}  // extern "C"
