// The list manager, the model update and the deletion routines.
#include "host/store/entities/entity_delete.h"

#include <algorithm>
#include <map>

#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"

int a6503_[8] = {};  // C linkage from the declaration in the header

namespace host::entity {
namespace {

// Holds all lists by number together with the update counters. Only one list is current at a time,
// and logging and updating act on that one.
struct Lists {
    std::map<int, ListState> lists;
    int current = 1;
    int updates = 0;
    std::vector<unsigned int> deleted;
    int running = 0;  // UPDATE_do_update runs
};
Lists& lm() { return service_state<Lists>("list manager"); }
const bool registered = (lm(), true);

// Indexing the map creates a missing list as closed and empty, so a list number needs no set-up
// before it becomes current.
ListState& cur() { return lm().lists[lm().current]; }

ListState& open_current(const Call& call) {
    ListState& l = cur();
    if (!l.open) call.fail(HOST_ERR_INTERNAL, "list %d is not open", lm().current);
    return l;
}

OM_class_t cso_class() {
    // Registered once, on the first call; later calls reuse the same class. The constant below
    // makes that first call happen at start-up.
    static OM_class_t c = objects::register_class("CSO_c", OM_CLASS_RM_ENTITY);
    return c;
}
const bool cso_registered = (cso_class(), true);

// Deletion of types 32 and 33.
void delete_kind(const Call& call, const unsigned int* object, int* state, int* extra) {
    call.need(object);
    call.need(state);
    call.need(extra);
    call.live(*object);
    // An object in use is left untouched and reported as state 2 with a count of 0.
    if (attrs(*object).in_use) {
        *state = 2;
        *extra = 0;
        return;
    }
    // The count reported afterwards is 1 for the object itself, even when members were deleted
    // along with it.
    destroy_with_dependents(*object);
    *state = 1;
    *extra = 1;
}

}  // namespace

const ListState& list_state(int list) { return lm().lists[list]; }
int current_list() { return lm().current; }
int updates_run() { return lm().updates; }
const std::vector<unsigned int>& deleted_by_update() { return lm().deleted; }

namespace {
// Constant-initialised: a registration made during start-up stays.
bool (*g_kernel_body_faces)(unsigned int, unsigned int*, int*) = nullptr;
}  // namespace

void set_kernel_body_faces(bool (*answer)(unsigned int object, unsigned int* entity, int* faces)) {
    g_kernel_body_faces = answer;
}

void destroy_with_dependents(unsigned int object) {
    const objects::Object* o = objects::find(object);
    // A tag that is already dead is ignored, so callers need not check first.
    if (!o) return;
    // The members are copied before the object is destroyed, because they can no longer be asked
    // for afterwards. Only solids and drawings take their members with them; for other types this
    // stays empty.
    std::vector<unsigned int> held;
    if (o->type == HOST_TYPE_SOLID || o->type == HOST_TYPE_DRAWING) {
        attrs(object);
        held = members_of(object);
    }
    // Must come before destroy, while the object still exists.
    parts::note_change(object);
    objects::destroy(object);
    // The holder is already gone when its members are visited, and each is tested again because an
    // earlier deletion in this loop may have removed it.
    for (unsigned int t : held)
        if (objects::is_alive(t)) destroy_with_dependents(t);
}

}  // namespace host::entity

namespace he = host::entity;

namespace host::update_steps {
namespace {
// A function-local static, so static initialisers in other source files can add steps whatever the
// order in which the files are initialised.
std::vector<void (*)()>& steps() {
    static std::vector<void (*)()> added;
    return added;
}
// Constant-initialised: a registration made during start-up stays.
void (*g_model_update)() = nullptr;
}  // namespace
void add(void (*step)()) { steps().push_back(step); }
void set_model_update(void (*update)()) { g_model_update = update; }
void run_model_update() {
    if (g_model_update) g_model_update();
}
}  // namespace host::update_steps

extern "C" {

int LM_is_list_open(int list) {
    HOST_ENTRY(list);
    // Uses find, not indexing, so that asking about an unknown list does not create it.
    auto it = he::lm().lists.find(list);
    return it != he::lm().lists.end() && it->second.open ? 1 : 0;
}

void LM_open_list(void) {
    auto call = HOST_ENTRY();
    he::ListState& l = he::cur();
    if (l.open) call.fail(HOST_ERR_INTERNAL, "list %d is open", he::lm().current);
    l = he::ListState{};
    l.open = true;
}

void LM_open_list_for_delete(void) {
    auto call = HOST_ENTRY();
    he::ListState& l = he::cur();
    if (l.open) call.fail(HOST_ERR_INTERNAL, "list %d is open", he::lm().current);
    l = he::ListState{};
    l.open = true;
    // Only a mark on the list: UPDATE_log_entity_to_delete accepts a list opened either way.
    l.for_delete = true;
}

int LM_ask_current_list(void) {
    HOST_ENTRY();
    return he::lm().current;
}

int LM_change_current_list(int list) {
    auto call = HOST_ENTRY(list);
    if (list < 1) call.fail(HOST_ERR_BAD_ARGUMENT, "list %d", list);
    const int before = he::lm().current;
    // Neither list is opened or closed by the switch, so a caller can restore the returned number
    // later and find its list as it was.
    he::lm().current = list;
    return before;
}

void LM_abort_list(void) {
    HOST_ENTRY();
    // There is no check that the list is open; aborting a closed one leaves it closed and empty.
    he::cur() = he::ListState{};
}

void UPDATE_log_entity_to_delete(unsigned int object) {
    auto call = HOST_ENTRY(object);
    call.live(object);
    auto& v = he::open_current(call).to_delete;
    // Each object is kept once, in the order first logged, which is also the order of deletion.
    if (std::find(v.begin(), v.end(), object) == v.end()) v.push_back(object);
}

int UPDATE_do_update(void) {
    auto call = HOST_ENTRY();
    int status;
    if (call.status(status)) return status;
    // The list is copied and closed before any work starts, so code run by the update finds the
    // current list closed and may open it anew.
    he::ListState l = he::cur();
    he::cur() = he::ListState{};
    ++he::lm().updates;
    // An object may have died with its holder earlier in the loop. If body 20 is logged before its
    // face 21, deleting 20 removes 21 too, and only 20 enters the deleted record.
    for (unsigned int t : l.to_delete)
        if (host::objects::is_alive(t)) {
            he::lm().deleted.push_back(t);
            he::destroy_with_dependents(t);
        }
    // The destructor lowers the count even when a step raises. A count, not a flag, keeps
    // UPDATE_is_in_update at 1 after a nested update ends. The deletions above run before it is
    // raised.
    struct Running {
        Running() { ++he::lm().running; }
        ~Running() { --he::lm().running; }
    } running;
    host::update_steps::run_model_update();
    for (void (*step)() : host::update_steps::steps()) step();
    // Comes last because the model update and the steps read the pending entries. It marks up to
    // the log's current end, so entries logged by the steps themselves are taken too. If a step
    // raises, this is skipped and the entries stay pending.
    host::edit_log::mark_updated();
    return 0;
}

int UPDATE_is_in_update(void) {
    auto call = HOST_ENTRY();
    return static_cast<int>(call.int_out(0, he::lm().running > 0 ? 1 : 0));
}

int esinsx_(const unsigned int* object) {
    auto call = HOST_ENTRY(object ? *object : 0);
    call.need(object);
    call.live(*object);
    return static_cast<int>(call.int_out(0, he::attrs(*object).in_use ? 1 : 0));
}

void es3290_(const unsigned int* object, int* state, int* extra) {
    auto call = HOST_ENTRY(object ? *object : 0);
    // Types 32 and 33 share one routine; es3390_ behaves identically.
    he::delete_kind(call, object, state, extra);
}

void es3390_(const unsigned int* object, int* state, int* extra) {
    auto call = HOST_ENTRY(object ? *object : 0);
    he::delete_kind(call, object, state, extra);
}

void es7034_(const unsigned int* object, unsigned int* entity, int* faces) {
    auto call = HOST_ENTRY(object ? *object : 0);
    call.need(object);
    call.need(entity);
    call.need(faces);
    call.live(*object);
    // A face or edge of a kernel body: the object is the entity the surface
    // and curve queries take, and its body is the kernel's. The sheet a face
    // object holds is no body of the model: the
    // face's body is its owner, as for a face without a kernel face.
    if (he::g_kernel_body_faces && he::g_kernel_body_faces(*object, entity, faces)) return;
    const unsigned int owner = he::attrs(*object).owner;
    // Reached when no kernel answer applies. A face 31 whose live owner has 6 members gives entity
    // 31 and 6 faces; with no owner or a dead one, both outputs are 0.
    const bool in_body = owner != 0 && host::objects::is_alive(owner);
    *entity = in_body ? *object : 0;
    if (in_body) he::attrs(owner);
    *faces = in_body ? static_cast<int>(he::members_of(owner).size()) : 0;
}

void es1512_(const unsigned int* group, int* context) {
    auto call = HOST_ENTRY(group ? *group : 0, context);
    call.need(group);
    call.need(context);
    call.live(*group);
    he::attrs(*group);
    // Clears the membership only where the group has such a record; the member objects themselves
    // are not deleted. The context is checked for null but otherwise not used.
    if (he::find_rare(*group)) he::rare(*group).members.clear();
}

int CSO_ask_class(void) {
    HOST_ENTRY();
    return he::cso_class();
}

void CSO_delete_object(unsigned int object) {
    auto call = HOST_ENTRY(object);
    // Raises for a live object of another class too, so only smart objects reach the deletion.
    call.live_of_class(object, he::cso_class(), "a smart object");
    he::destroy_with_dependents(object);
}

}  // extern "C"
