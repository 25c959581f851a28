/* The assembly service's own state and the helpers its modules share:
 * instances, reference sets, the part-occurrence tree and the session.
 * Internal to host/apps/assembly/ (the routines of assembly.h and the
 * modules beside it); nothing outside the folder includes it. */
#ifndef HOST_APPS_ASSEMBLY_STATE_H
#define HOST_APPS_ASSEMBLY_STATE_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/occurrences.h"
#include "host/store/parts/parts.h"

namespace host::assembly::detail {

using tag_t = unsigned int;
namespace ho = host::occurrences;

// An instance: a component object of the parent part placing one child.
struct Instance {
    tag_t child = 0;     // the child part while known live
    std::string file;    // the child as the parent lists it
    std::string refset;  // "" for none
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double origin[3] = {0, 0, 0};
    int option = 0;
    std::string uid;  // the child's part identifier when the instance was made
};

// The tree's change stamp moves on: every change that can alter the tree
// calls it (instances made, edited or gone, part occurrences gone). The
// loaded parts and the displayed part have their own stamp
// (host::parts::generation). refresh_tree makes the tree again only when
// either stamp moved since it was last made.
void tree_changed();

// The instances: every row made, handed out to change or erased moves the
// tree's stamp (an instance whose object dies moves it through the store's
// destroy listener).
class InstanceTable : public host::TagTable<Instance> {
public:
    using host::TagTable<Instance>::TagTable;
    Instance* edit(tag_t instance) {
        tree_changed();
        return TagTable::edit(instance);
    }
    Instance& operator[](tag_t instance) {
        tree_changed();
        return TagTable::operator[](instance);
    }
    void erase(tag_t instance) {
        tree_changed();
        TagTable::erase(instance);
    }
};
InstanceTable& instances();

// A reference set's frame: rows X, Y, Z and origin, in the part.
struct RefSet {
    double rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double origin[3] = {0, 0, 0};
};
host::TagTable<RefSet>& refsets();

// A part occurrence of the tree: its parent occurrence (0 for the root)
// and the instance that made it.
struct Node {
    tag_t parent = 0;
    tag_t instance = 0;
};
host::TagTable<Node>& nodes();

struct Session {
    tag_t root_part = 0;
    tag_t root = 0;  // the root occurrence
    tag_t work = 0;  // the work occurrence (0: the root)
    // The stamps the tree was last made at (tree_changed's and the parts').
    // Undone with the tree: the stamps never go back, so a tree that an
    // undo brought back from before a change is older than them and made
    // again at the next query.
    std::uint64_t built = 0;
    std::uint64_t built_parts = 0;
};
Session& session();

// ---- Transforms ----
// Rows and origin of a component transform; false for one that is no
// rigid motion with a finite origin.
bool rigid(const double t[16], double rows[9], double origin[3]);
void to_transform(const double rows[9], const double origin[3], double t[16]);
ho::Place place_of_instance(const Instance& i);
void require_rigid(const host::Call& call, const double t[16], double rows[9], double origin[3]);

// ---- Names ----
std::string upper(std::string s);
// Raises the name-too-long code for a name over 30 characters.
void check_name(const host::Call& call, const char* name);
// "", "None", "Empty" and "Unknown" name no reference set.
bool names_no_set(const std::string& name);
// A reference-set name as the host keeps it.
std::string set_name(const char* name);
// The part's file name without directory and extension, upper case.
std::string default_name(tag_t part);
// An SM_alloc copy; null for the empty string.
char* copy_out(const std::string& s);

// ---- Instances and parts ----
const host::objects::Object& require_loaded_part(const host::Call& call, tag_t part);
// The child part of an instance (found again by its listed name); 0
// while it is not loaded.
tag_t child_of(tag_t instance);
// The instances of a part, in object order.
std::vector<tag_t> instances_of(tag_t part);
// Whether `part` lies at or below `top` through loaded instances.
bool reaches(tag_t top, tag_t part, int depth = 0);
const Instance& require_instance(const host::Call& call, tag_t instance);
// The parent's component list ("REFS") follows its instances.
void relist(tag_t parent);
// The reference set of the name in the part (0 for none).
tag_t find_set(tag_t part, const std::string& name);

// ---- The tree ----
// The part an occurrence of the tree stands for (0 for none).
tag_t prototype(tag_t occ);
// The child part occurrences of a part occurrence, in object order (the
// tree refreshed first; from an index made with the tree).
std::vector<tag_t> children_of(tag_t occ);
// Makes the tree of the displayed part agree with the instances: nothing
// to do (a look at two stamps) while neither moved since it was made.
void refresh_tree();
// The tree's node of a part occurrence (the tree refreshed first); raises
// HOST_ERR_WRONG_CLASS for a tag that is none.
const Node& require_node(const host::Call& call, tag_t occ);
// Whether an object belongs to the tree (kept out of files).
bool in_tree(tag_t t);

// ---- Mass properties ----
// Adds the bodies of the part occurrence and below, moved to the
// displayed part, to total (ZQ_MP_COUNT values).
void gather_props(tag_t occ, double total[15]);

// ---- Reference sets and suppression (refsets.cpp) ----
// Whether the instance is suppressed (it then has no occurrences).
bool suppressed(tag_t instance);
// Whether a part occurrence shows the object of its part: a component
// shown through a reference set shows only the set's members.
bool shown(tag_t occ, tag_t object);
// The reference set a component of part `child` added to `parent` without
// a set name is shown through: the first of the parent's default names that
// names a set of the child ("" when none does: the whole part).
std::string default_set_for(tag_t parent, tag_t child);

// ---- Files ----
// Opens a component's file behind the displayed assembly.
tag_t open_behind(const char* file, PART_load_status_t* report);

}  // namespace host::assembly::detail

#endif
