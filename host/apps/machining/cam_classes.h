// The manufacturing classes and the rows their objects keep (the C
// routines are in cam.h). Each class has its table of operations: what a
// new object of it starts as and how it takes a template's values.
#ifndef HOST_APPS_MACHINING_CAM_CLASSES_H
#define HOST_APPS_MACHINING_CAM_CLASSES_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/apps/machining/cam.h"
#include "host/base/hook.h"
#include "host/base/services/objects.h"

namespace host::cam {

using tag_t = unsigned int;

// A parameter value of a template or an object: i holds an integer, a
// logical (0 or 1) or a tag, r a real, s a text or a sub-object's record
// (its bytes).
struct Param {
    enum Kind : std::uint8_t { Int = 0, Real = 1, Text = 2, Logical = 3, Tag = 4, Sub = 5 };
    static constexpr int kKinds = 6;
    std::string name;
    Kind kind = Int;
    std::int64_t i = 0;
    double r = 0;
    std::string s;
    bool operator==(const Param&) const = default;
};

// A type of an OPT object: its name and its templates (PARAM_c objects) in
// file order.
struct OptType {
    std::string name;
    std::vector<tag_t> templates;
    bool operator==(const OptType&) const = default;
};

// Longest type or subtype name an object keeps (and a part file holds).
inline constexpr std::size_t kMaxTypeName = 4096;

// A group that a setup template makes beneath a new setup's roots (its
// GROUP lines, cam_setup.h): the group's class (NCTASK_c, NCMCT_c,
// NCMTHD_c, NCGEOM_c or beneath), the subtype of its template and its name.
struct StartingGroup {
    OM_class_t cls = 0;
    std::string subtype, name;
    bool operator==(const StartingGroup&) const = default;
};

// What a manufacturing object keeps beyond its row in the object store.
struct Row {
    std::string type_name, subtype_name;
    tag_t made_from = 0;          // the template it was made from
    tag_t parent = 0;             // a group: the group (or setup) that holds it
    std::vector<tag_t> members;   // a group's members, a setup's roots
    // An operation: its parent group in each view (CAM_VIEW_*), 0 for none.
    std::array<tag_t, CAM_VIEW_COUNT> views{};
    // An operation: edited / output since its path was generated, its
    // self-IPW flag, and the body objects its gouge check measures.
    bool edited = false;
    bool output = false;
    bool self_ipw = false;
    std::vector<tag_t> part_bodies;
    std::vector<Param> params;    // values (a template's defaults)
    OM_class_t lookup_class = 0;  // a template: the class it is found by
    OM_class_t makes = 0;         // a template: the class of what it makes
    std::vector<OptType> types;   // an OPT object: its table
    // A setup template: the groups it starts a setup with, in file order.
    std::vector<StartingGroup> starting_groups;
    bool operator==(const Row&) const = default;
};

// The classes (registered when the host library loads).
struct Classes {
    OM_class_t tagged, untagged;
    OM_class_t setup, opr, mmcop, lmcop, wemcop, param, ncgrp, nctask, ncmct, ncmthd, ncgeom;
    OM_class_t opt, dbc, dbc_mold, rset, qry_trans, mom, mom_tcl, ude_set, ude;
};
const Classes& classes();
// True for a class beneath OM_tagged_object_c (itself not) or
// CAM_untagged_object_c.
bool is_tagged_class(OM_class_t cls);
bool is_untagged_class(OM_class_t cls);
// The class of a name among the manufacturing classes, 0 for another.
OM_class_t class_named(std::string_view name);

// The operations of a class.
struct ClassOps {
    const char* name;
    const char* parent;
    // The base of default names of an object of the class without a
    // subtype.
    const char* default_base;
    // Gives a new object of the class its starting row.
    void (*start)(Row& row);
    // Takes a template's values into the object's row.
    void (*take_template)(Row& row, const Row& tmpl);
};
// The operations of a class or of its nearest ancestor that has some.
const ClassOps& ops_of(OM_class_t cls);

// The rows of tagged objects (undone with the model).
const Row* find_row(tag_t object);
Row& edit_row(tag_t object);  // made when there is none
void drop_row(tag_t object);

// Makes a tagged object of a manufacturing class in `part` with a fresh
// row; answers its tag.
tag_t make_object(OM_class_t cls, tag_t part, std::string_view name);

// Untagged objects: made by pointer, kept until the host's reset; an undo
// to a mark set before one was made takes it away.
void* make_untagged(OM_class_t cls, tag_t part, std::string_view name);
bool is_untagged(const void* object);
// Takes an untagged object away (its pointer reads as no object from then
// on; an undo to a mark set before brings it back). Nothing for a pointer
// of no untagged object.
void drop_untagged(const void* object);

// Loose objects: host-held objects of a manufacturing class that are no
// model state (result sets, moulds): no tag, no row, not undone, kept until
// they are forgotten or the host's reset. OM_ask_object_class answers their
// class; the pointer is never read.
void register_loose(const void* object, OM_class_t cls);
void forget_loose(const void* object);
// The class of a loose object, 0 for a pointer of none.
OM_class_t loose_class(const void* object);

// The row of an object by pointer, to read or change, with the class and
// tag (0 for untagged) of the object; raises (on behalf of `call`)
// HOST_ERR_NULL_ARGUMENT, HOST_ERR_DEAD_TAG, HOST_ERR_WRONG_CLASS for an
// object of no manufacturing class.
struct Pointed {
    OM_class_t cls;
    tag_t tag;
    Row* row;
};
Pointed pointed(const Call& call, const void* object, bool to_change);

// The view (CAM_VIEW_*) of a group class's hierarchy, -1 for a class that
// is no group of one; the group class of a view, 0 for another view.
int view_of_class(OM_class_t cls);
OM_class_t class_of_view(int view);
// True for OPR_c and the classes beneath it.
bool is_operation_class(OM_class_t cls);

// Notes a change of an operation's parameters or placement: it counts as
// an edit since generation when the operation has a tool path
// (cam_operations.cpp). Does nothing for another object.
void note_operation_edit(tag_t object);

// After a generation of the operation's path: clears its edited and
// output states.
void note_operation_generated(tag_t object);
// An operation by pointer (pointed, then HOST_ERR_WRONG_CLASS for an
// object that is no tagged operation).
Pointed operation(const Call& call, const void* oper, bool to_change);
// The parameter of a row by name, null for none.
const Param* find_param(const Row& row, std::string_view name);

// True for a manufacturing object of the store (tagged), alive.
bool is_cam_object(tag_t object);

}  // namespace host::cam

#endif
