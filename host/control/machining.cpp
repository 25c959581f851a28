/*
 * Lets tests change manufacturing data directly in the host's own tables. The parameter setters
 * build a value marked with its kind and pass it to one shared helper, which checks the object,
 * notes the edit and then replaces or appends the value in the object's row. The setters for an
 * operation's bodies and flag check the tag first and write to its row in the same way. The
 * remaining functions hand their arguments to the manufacturing store or library tables, which
 * keep the records and scripted answers; only the size of a drive position's data area is checked
 * here.
 */
#include "host/control/machining.h"

#include <algorithm>
#include <utility>

#include "host/apps/machining/cam_classes.h"
#include "host/apps/machining/cam_generate.h"
#include "host/apps/machining/cam_library_store.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_types.h"

namespace host::control {
namespace {

void set_param(unsigned int object, const std::string& name, host::cam::Param value) {
    // Both tests are needed: the tag must be of a manufacturing class and also have a row, since
    // the parameters live in the row.
    if (!host::cam::is_cam_object(object) || !host::cam::find_row(object))
        ERROR_raise("control", __LINE__, HOST_ERR_DEAD_TAG, "tag %u is no live manufacturing object", object);
    if (name.empty()) ERROR_raise("control", __LINE__, HOST_ERR_BAD_ARGUMENT, "an empty parameter name");
    value.name = name;
    // Comes after the checks, so a refused call notes no edit, and before the row is changed.
    host::cam::note_operation_edit(object);
    for (host::cam::Param& p : host::cam::edit_row(object).params)
        if (p.name == name) {
            // The whole value is replaced, kind included: a text parameter set again as an integer
            // becomes an integer and keeps none of its old text.
            p = std::move(value);
            return;
        }
    // Reached only when no parameter has the name, so setting one repeatedly never makes a second
    // entry.
    host::cam::edit_row(object).params.push_back(std::move(value));
}

}  // namespace

void set_cam_param_text(unsigned int object, const std::string& name, const std::string& value) {
    host::cam::Param p;
    // The kind tells which field carries the value: s for text, r for a real, i for an integer.
    // The others keep their defaults.
    p.kind = host::cam::Param::Text;
    p.s = value;
    set_param(object, name, std::move(p));
}

void set_cam_param_real(unsigned int object, const std::string& name, double value) {
    host::cam::Param p;
    p.kind = host::cam::Param::Real;
    p.r = value;
    set_param(object, name, std::move(p));
}

void set_cam_param_int(unsigned int object, const std::string& name, std::int64_t value) {
    host::cam::Param p;
    p.kind = host::cam::Param::Int;
    p.i = value;
    set_param(object, name, std::move(p));
}

unsigned int make_drive_position(int data_capacity) {
    // Both ends of the range are allowed; 0 gives a record without a user-data area.
    if (data_capacity < 0 || data_capacity > host::cam::kMaxDriveUserData)
        ERROR_raise("control", __LINE__, HOST_ERR_BAD_ARGUMENT, "a user-data area of %d bytes", data_capacity);
    return host::cam::new_drive_position(data_capacity);
}

void drop_drive_position(unsigned int id) { host::cam::drop_drive_position(id); }

int live_drive_positions() { return host::cam::live_drive_positions(); }

namespace {

// Raises unless the tag is a live object of an operation class that has a row, so callers may edit
// the row straight after it.
void require_operation(unsigned int operation) {
    const host::objects::Object* o = host::objects::find(operation);
    if (!o || !host::cam::is_operation_class(o->cls) || !host::cam::find_row(operation))
        ERROR_raise("control", __LINE__, HOST_ERR_DEAD_TAG, "tag %u is no live operation", operation);
}

}  // namespace

void set_oper_part_bodies(unsigned int operation, const std::vector<unsigned int>& bodies) {
    require_operation(operation);
    // All bodies are checked before the row is touched, so one bad tag at the end of the list
    // leaves the operation's old bodies in place.
    for (unsigned int b : bodies) {
        const host::objects::Object* o = host::objects::find(b);
        if (!o || o->type != HOST_TYPE_SOLID || o->subtype != HOST_SUBTYPE_BODY)
            ERROR_raise("control", __LINE__, HOST_ERR_BAD_ARGUMENT, "tag %u is no live body", b);
    }
    // Repeated bodies are dropped and the first place of each is kept: 7, 9, 7 becomes 7, 9. An
    // empty list leaves the operation without part bodies.
    std::vector<unsigned int> unique;
    for (unsigned int b : bodies)
        if (std::find(unique.begin(), unique.end(), b) == unique.end()) unique.push_back(b);
    host::cam::edit_row(operation).part_bodies = std::move(unique);
}

void set_oper_self_ipw(unsigned int operation, bool has_self_ipw) {
    require_operation(operation);
    host::cam::edit_row(operation).self_ipw = has_self_ipw;
}

void script_oper_answer(unsigned int operation, OperAnswer which, int value) {
    host::cam::script_oper_answer(operation, which, value);
}

void clear_oper_answers() { host::cam::clear_oper_answers(); }

void* make_udop(unsigned int operation, int purpose) { return host::cam::new_udop(operation, purpose); }

void drop_udop(void* udop) { host::cam::drop_udop(udop); }

int live_udops() { return host::cam::live_udops(); }

void* make_exit_param(void* record, int kind, unsigned int operation) {
    return host::cam::new_exit_param(record, kind, operation);
}

void drop_exit_param(void* param) { host::cam::drop_exit_param(param); }

std::string reload_cam_libraries(const std::string& directory) { return host::cam::library::reload(directory); }

void set_cam_library_value(const std::string& library, const std::string& libref, const std::string& attribute,
                           const std::string& value) {
    host::cam::library::set_value(library, libref, attribute, value);
}

void remove_cam_library_record(const std::string& library, const std::string& libref) {
    host::cam::library::remove_record(library, libref);
}

}  // namespace host::control
