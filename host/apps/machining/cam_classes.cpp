// The manufacturing classes, their tables of operations, the rows of their
// objects, and the object routines of cam.h that work by pointer.
#include "host/apps/machining/cam_classes.h"

#include <cstring>
#include <deque>
#include <map>

#include "host/apps/machining/cam_session.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/store/parts/part_rules.h"
#include "host/store/parts/parts.h"

namespace host::cam {
namespace {

// Adds nothing, so a new row keeps the initial values that Row declares: 0 in made_from, parent
// and the views, empty lists and false flags.
void start_plain(Row&) {}
// Every class takes a template's values and nothing else.
void take_values(Row& row, const Row& tmpl) { row.params = tmpl.params; }

// The classes in the order they are registered (a parent before its
// children).
const ClassOps kOps[] = {
    {"OM_tagged_object_c", "", "OBJECT", start_plain, take_values},
    {"CAM_untagged_object_c", "", "OBJECT", start_plain, take_values},
    {"SETUP_c", "OM_tagged_object_c", "SETUP", start_plain, take_values},
    {"PARAM_c", "OM_tagged_object_c", "PARAM", start_plain, take_values},
    // Operations and groups are parameter objects.
    {"OPR_c", "PARAM_c", "OPERATION", start_plain, take_values},
    {"MMCOP_c", "OPR_c", "OPERATION", start_plain, take_values},
    {"LMCOP_c", "OPR_c", "OPERATION", start_plain, take_values},
    {"WEMCOP_c", "OPR_c", "OPERATION", start_plain, take_values},
    {"NCGRP_c", "PARAM_c", "GROUP", start_plain, take_values},
    {"NCTASK_c", "NCGRP_c", "PROGRAM", start_plain, take_values},
    {"NCMCT_c", "NCGRP_c", "MACHINE", start_plain, take_values},
    {"NCMTHD_c", "NCGRP_c", "METHOD", start_plain, take_values},
    {"NCGEOM_c", "NCGRP_c", "GEOMETRY", start_plain, take_values},
    {"OPT_c", "OM_tagged_object_c", "OPT", start_plain, take_values},
    {"DBC_c", "OM_tagged_object_c", "LIBRARY", start_plain, take_values},
    {"DBC_MOLD_c", "DBC_c", "MOLD_LIBRARY", start_plain, take_values},
    {"RSET_c", "OM_tagged_object_c", "RESULT_SET", start_plain, take_values},
    {"QRY_trans_c", "OM_tagged_object_c", "QUERY", start_plain, take_values},
    {"MOM_c", "OM_tagged_object_c", "MOM", start_plain, take_values},
    {"MOM_TCL_c", "MOM_c", "MOM", start_plain, take_values},
    // Event sets are tagged (an object keeps a set's tag); events are held
    // by their set and reached by pointer.
    {"PATH_ud_entity_c", "OM_tagged_object_c", "UDE_SET", start_plain, take_values},
    {"PATH_base_ude_c", "CAM_untagged_object_c", "UDE", start_plain, take_values},
    {"PATH_ude_c", "PATH_base_ude_c", "UDE", start_plain, take_values},
};
// Sizes Registered::ids, so a class added to kOps gets its slot by itself. A field in Classes and
// its place in the list in registered() have to be added by hand.
constexpr std::size_t kClassCount = sizeof kOps / sizeof kOps[0];

// ids runs parallel to kOps: ids[i] is the class registered for kOps[i]. The lookups below search
// one array and answer from the other at the same index.
struct Registered {
    OM_class_t ids[kClassCount];
    Classes named;
};

// Registers the classes on the first call and keeps the result in a local static, so that
// initializers running at load time, such as kinds_known, can already use it and no class is
// registered twice.
const Registered& registered() {
    static const Registered r = [] {
        Registered out{};
        for (std::size_t i = 0; i < kClassCount; ++i) {
            // Only rows before i are searched, as later ids are not filled yet. PARAM_c at index 3
            // finds its parent at index 0; an empty parent name matches no row and leaves
            // OM_CLASS_OBJECT.
            OM_class_t parent = OM_CLASS_OBJECT;
            for (std::size_t j = 0; j < i; ++j)
                if (std::strcmp(kOps[j].name, kOps[i].parent) == 0) parent = out.ids[j];
            out.ids[i] = objects::register_class(kOps[i].name, parent);
        }
        // Answers 0 for a name that is not in the table, so a misspelt name in the list below
        // shows up as class 0 and not as an error.
        auto id = [&](const char* name) {
            for (std::size_t i = 0; i < kClassCount; ++i)
                if (std::strcmp(kOps[i].name, name) == 0) return out.ids[i];
            return OM_class_t{0};
        };
        // The values are matched to the fields of Classes by position: a name put in at another
        // place than its field shifts the ids that follow it.
        out.named = {id("OM_tagged_object_c"), id("CAM_untagged_object_c"), id("SETUP_c"), id("OPR_c"),
                     id("MMCOP_c"), id("LMCOP_c"), id("WEMCOP_c"), id("PARAM_c"), id("NCGRP_c"), id("NCTASK_c"),
                     id("NCMCT_c"), id("NCMTHD_c"), id("NCGEOM_c"), id("OPT_c"), id("DBC_c"), id("DBC_MOLD_c"),
                     id("RSET_c"), id("QRY_trans_c"), id("MOM_c"), id("MOM_TCL_c"), id("PATH_ud_entity_c"), id("PATH_ude_c")};
        return out;
    }();
    return r;
}

// Tagged objects go into part files with their rows (section "CAMS").
const bool kinds_known = [] {
    // Runs at load time and registers the classes first through registered(). Operation classes
    // are announced with CAM_OPERATION_TYPE and the others with 0, the same choice that
    // make_object writes into the store, so the two have to change together.
    const Registered& r = registered();
    for (std::size_t i = 0; i < kClassCount; ++i)
        if (is_tagged_class(r.ids[i]))
            part_rules::register_known_kind(r.ids[i], is_operation_class(r.ids[i]) ? CAM_OPERATION_TYPE : 0, 0, 0,
                                            "CAMS");
    return true;
}();

TagTable<Row>& rows() {
    static TagTable<Row> table("manufacturing objects");
    return table;
}
// The comma expression builds the table during static initialization and not at the first
// manufacturing object.
const bool rows_registered = (rows(), true);

// Untagged objects by their pointer: an object's head is the store's row
// kind with tag 0. Heads stay for the life of the process, so that a
// pointer of an object that an undo took away still reads as no object;
// which heads are objects, and their manufacturing rows, are the model's
// (an undo puts them back).
std::deque<objects::Object>& heads() {
    // Growing a deque at its end leaves the addresses of its elements as they are, so a head's
    // address can serve as the object's pointer and as its key in UntaggedSet. A vector would move
    // the heads.
    static std::deque<objects::Object> all;
    return all;
}
// Both maps are keyed by the head's address and are filled and emptied together. pointed() relies
// on that: it finds the object in one and takes its row from the other with at(), which throws for
// a missing key.
struct UntaggedSet {
    std::map<const void*, const objects::Object*> objects;
    std::map<const void*, Row> rows;
};
ModelValue<UntaggedSet>& untagged_set() { return model_value<UntaggedSet>("manufacturing untagged objects"); }
const bool untagged_registered = (untagged_set(), true);

}  // namespace

const Classes& classes() { return registered().named; }

bool is_tagged_class(OM_class_t cls) {
    const Classes& c = classes();
    return cls != c.tagged && cls > 0 && objects::is_subclass(cls, c.tagged);
}

bool is_untagged_class(OM_class_t cls) { return cls > 0 && objects::is_subclass(cls, classes().untagged); }

OM_class_t class_named(std::string_view name) {
    const Registered& r = registered();
    for (std::size_t i = 0; i < kClassCount; ++i)
        if (name == kOps[i].name) return r.ids[i];
    return 0;
}

const ClassOps& ops_of(OM_class_t cls) {
    const Registered& r = registered();
    for (std::size_t i = 0; i < kClassCount; ++i)
        if (r.ids[i] == cls) return kOps[i];
    return kOps[0];
}

const Row* find_row(tag_t object) { return rows().find(object); }
Row& edit_row(tag_t object) { return rows()[object]; }
void drop_row(tag_t object) { rows().erase(object); }

// Tests by ancestry, so a class registered beneath one of the four group classes has that one's
// view. NCGRP_c is beneath none of them and gives -1, as operations do.
int view_of_class(OM_class_t cls) {
    const Classes& c = classes();
    if (cls <= 0) return -1;
    if (objects::is_subclass(cls, c.nctask)) return CAM_VIEW_PROGRAM;
    if (objects::is_subclass(cls, c.ncmthd)) return CAM_VIEW_METHOD;
    if (objects::is_subclass(cls, c.ncgeom)) return CAM_VIEW_GEOMETRY;
    if (objects::is_subclass(cls, c.ncmct)) return CAM_VIEW_MACHINE_TOOL;
    return -1;
}

OM_class_t class_of_view(int view) {
    const Classes& c = classes();
    switch (view) {
        case CAM_VIEW_PROGRAM: return c.nctask;
        case CAM_VIEW_METHOD: return c.ncmthd;
        case CAM_VIEW_GEOMETRY: return c.ncgeom;
        case CAM_VIEW_MACHINE_TOOL: return c.ncmct;
        default: return 0;
    }
}

bool is_operation_class(OM_class_t cls) { return cls > 0 && objects::is_subclass(cls, classes().opr); }

// Looks the tag up in the object store and judges by class alone; whether the object has a
// manufacturing row is not asked.
bool is_cam_object(tag_t object) {
    const objects::Object* o = objects::find(object);
    return o && is_tagged_class(o->cls);
}

// The row is made together with the object, since pointed() refuses to read a tagged object that
// has none. Template values are not taken here; that is left to CAM_object_init_from_template.
tag_t make_object(OM_class_t cls, tag_t part, std::string_view name) {
    const tag_t t = objects::create({cls, is_operation_class(cls) ? CAM_OPERATION_TYPE : 0, 0, part, std::string(name)});
    Row& row = rows()[t];
    ops_of(cls).start(row);
    return t;
}

// The head goes into heads(), which only grows, while membership and row go into the model value,
// so an undo takes the object away but leaves its address valid.
void* make_untagged(OM_class_t cls, tag_t part, std::string_view name) {
    objects::Object& made = heads().emplace_back();
    made.tag = 0;
    made.cls = cls;
    made.part = part;
    made.name = name;
    Row row;
    ops_of(cls).start(row);
    UntaggedSet& set = untagged_set().write();
    set.objects.emplace(&made, &made);
    set.rows.emplace(&made, std::move(row));
    return &made;
}

namespace {
// Kept as service state and not as a model value, which is why a snapshot or an undo does not
// touch it.
struct LooseObjects {
    std::map<const void*, OM_class_t> classes;
};
LooseObjects& loose_objects() { return service_state<LooseObjects>("manufacturing loose objects"); }
}  // namespace

void register_loose(const void* object, OM_class_t cls) { loose_objects().classes[object] = cls; }
void forget_loose(const void* object) { loose_objects().classes.erase(object); }
OM_class_t loose_class(const void* object) {
    const auto& all = loose_objects().classes;
    const auto it = all.find(object);
    return it == all.end() ? 0 : it->second;
}

bool is_untagged(const void* object) { return untagged_set().read().objects.count(object) != 0; }

// Asks for write access only once the object is known to be there. The head itself stays in
// heads().
void drop_untagged(const void* object) {
    if (!is_untagged(object)) return;
    UntaggedSet& set = untagged_set().write();
    set.objects.erase(object);
    set.rows.erase(object);
}

// Looks among the untagged objects first and in the object store second. With to_change false the
// row comes from read access and its const is only cast away to fit Pointed, so a caller must not
// write through it.
Pointed pointed(const Call& call, const void* object, bool to_change) {
    call.need(object, "the object");
    const auto& set = untagged_set().read().objects;
    if (auto it = set.find(object); it != set.end()) {
        // The head lives in heads() and not in the map, so this reference stays good after the
        // call of write() below.
        const objects::Object& head = *it->second;
        if (!objects::is_alive(head.part)) call.fail(HOST_ERR_DEAD_TAG, "the object's part is gone");
        Row* row = to_change ? &untagged_set().write().rows.at(object)
                             : const_cast<Row*>(&untagged_set().read().rows.at(object));
        return {head.cls, 0, row};
    }
    const objects::Object* o = objects::find_address(object);
    if (!o) call.fail(HOST_ERR_DEAD_TAG, "the pointer is no live object");
    if (!is_tagged_class(o->cls)) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no manufacturing object", o->tag);
    // To change, a missing row is made; to read, a missing row gives null and raises below.
    Row* row = to_change ? &rows()[o->tag] : const_cast<Row*>(rows().find(o->tag));
    if (!row) call.fail(HOST_ERR_WRONG_CLASS, "tag %u has no manufacturing row", o->tag);
    return {o->cls, o->tag, row};
}

}  // namespace host::cam

namespace hc = host::cam;

extern "C" {

OM_class_t OM_ask_object_class(const void* object) {
    auto call = HOST_ENTRY(object);
    call.need(object, "the object");
    // Loose objects are asked first, by address alone, because they are in neither the untagged
    // set nor the object store.
    if (const OM_class_t loose = hc::loose_class(object)) return loose;
    const auto& set = hc::untagged_set().read().objects;
    if (auto it = set.find(object); it != set.end()) {
        if (!host::objects::is_alive(it->second->part)) call.fail(HOST_ERR_DEAD_TAG, "the object's part is gone");
        return it->second->cls;
    }
    const host::objects::Object* o = host::objects::find_address(object);
    if (!o) call.fail(HOST_ERR_DEAD_TAG, "the pointer is no live object");
    return o->cls;
}

unsigned int OM_ask_object_tag(const void* object) {
    auto call = HOST_ENTRY(object);
    call.need(object, "the object");
    if (hc::is_untagged(object)) call.fail(HOST_ERR_DEAD_TAG, "the object has no tag");
    const host::objects::Object* o = host::objects::find_address(object);
    if (!o) call.fail(HOST_ERR_DEAD_TAG, "the pointer is no live object");
    return o->tag;
}

// Makes an object of the class in the template's `makes`, in the work part. It neither records the
// template nor copies its values: the caller goes on with CAM_object_set_template and then
// CAM_object_init_from_template, as CLSF_import does.
void* PARAM_create_object(void* template_object, const char* name) {
    auto call = HOST_ENTRY_TEXT(name, template_object);
    call.need(name, "the name");
    const hc::Pointed t = hc::pointed(call, template_object, false);
    if (!host::objects::is_subclass(t.cls, hc::classes().param) || t.row->makes == 0)
        call.fail(HOST_ERR_WRONG_CLASS, "the object is no template");
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > host::part_rules::kMaxObjectName || !host::part_rules::valid_name(name))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a name of %zu characters", length);
    const hc::tag_t part = host::parts::work_part();
    if (!hc::session_of_part(part)) call.fail(CAM_ERR_NO_SESSION, "the work part has no manufacturing session");
    const OM_class_t makes = t.row->makes;
    // The class decides the kind of object: an untagged one is answered by its head, a tagged one
    // by its address in the object store.
    if (hc::is_untagged_class(makes)) return hc::make_untagged(makes, part, name);
    return const_cast<host::objects::Object*>(host::objects::find(hc::make_object(makes, part, name)));
}

void CAM_object_set_type_names(void* object, const char* type_name, const char* subtype_name) {
    auto call = HOST_ENTRY_TEXT(type_name, object);
    call.need(type_name, "the type name");
    call.need(subtype_name, "the subtype name");
    if (std::strlen(type_name) > hc::kMaxTypeName || std::strlen(subtype_name) > hc::kMaxTypeName)
        call.fail(HOST_ERR_BAD_ARGUMENT, "a type or subtype name longer than %zu", hc::kMaxTypeName);
    const hc::Pointed o = hc::pointed(call, object, true);
    o.row->type_name = type_name;
    o.row->subtype_name = subtype_name;
}

void CAM_object_set_template(void* object, void* template_object) {
    auto call = HOST_ENTRY(object, template_object);
    const hc::Pointed t = hc::pointed(call, template_object, false);
    // An untagged template is refused because made_from keeps a tag, and 0 there means no
    // template. The test comes before the object is opened for change, so a refused template
    // leaves it untouched.
    if (t.tag == 0 || !host::objects::is_subclass(t.cls, hc::classes().param) || t.row->makes == 0)
        call.fail(HOST_ERR_WRONG_CLASS, "the object is no template");
    hc::pointed(call, object, true).row->made_from = t.tag;
}

// Needs CAM_object_set_template to have run: the template is found through made_from. With
// take_values the object's whole parameter list is replaced, including values set earlier.
void CAM_object_init_from_template(void* object) {
    auto call = HOST_ENTRY(object);
    const hc::Pointed o = hc::pointed(call, object, false);
    const hc::Row* tmpl = o.row->made_from ? hc::find_row(o.row->made_from) : nullptr;
    if (!tmpl || !host::objects::is_alive(o.row->made_from))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the object has no live template");
    // Copied before the object's row is opened for change, so that the values do not hang on a
    // reference into the table that is about to be written.
    const hc::Row copy = *tmpl;
    hc::ops_of(o.cls).take_template(*hc::pointed(call, object, true).row, copy);
}

}  // extern "C"
