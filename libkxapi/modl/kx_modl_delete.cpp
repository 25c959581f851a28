// Removing the parameters of bodies and of curves and points: the objects
// keep their geometry and lose the features that made them.
#include <algorithm>
#include <vector>

#include "kx_modl.h"
#include "kx_part.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_list.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/manage.h"
#include "host/base/services/objects.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

constexpr const char* kModule = "kx_modl_delete";

// Selects both the entity types accepted and the removal used: bodies go to the kernel, objects to
// their features.
enum class Kinds { bodies, objects };

// Takes the line from the caller, so the error names the check that failed and not this helper. It
// relies on ERROR_raise not returning: running past it would be undefined behaviour.
[[noreturn]] void refuse(int line, int code, const char* text, tag object) {
    ERROR_raise(kModule, line, code, text, object);
    __builtin_unreachable();
}

bool taken(Kinds kinds, int type, int subtype) {
    if (kinds == Kinds::bodies) return type == 70 && subtype == 0;
    return type == 2 || type == 3 || type == 5 || type == 6 || type == 9;
}

// The checks of one object; each refusal ends the whole call.
void check_object(Kinds kinds, tag object) {
    // First, because the checks below ask the host about the object behind the tag.
    if (!TAG_ask_pointer_of_tag(object)) refuse(__LINE__, KX_MODL_ERR_NO_OBJECT_DATA, "Error %d object invalid", object);
    if (OCC_is_occurrence(object)) refuse(__LINE__, KX_MODL_ERR_OCCURRENCE, "Error %d object invalid", object);
    // The host's own answer: the owning-part export checks the session,
    // which this removal does not.
    const kx::host_ptr<char> name(PART_ask_filename_of_part(PART_ask_part_of_object(object)));
    // An object whose part gives no file name is refused without asking for the load state, and
    // only the answer 1 counts as loaded.
    if (!name || KX_PART_is_loaded(name.get()) != 1)
        refuse(__LINE__, KX_MODL_ERR_NOT_LOADED, "Error %d object is not loaded", object);
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    if (!taken(kinds, type, subtype))
        refuse(__LINE__, kinds == Kinds::bodies ? KX_MODL_ERR_NOT_A_BODY : KX_MODL_ERR_WRONG_OBJECT,
               "Error %d invalid input", object);
}

// Works in two passes: the whole list is checked and collected before a removal starts. If the
// third of five objects is refused, the first two still have their parameters.
int delete_parms(Kinds kinds, const tag_list* list) {
    const int count = kx::ask_list_count(list);
    return kx::frame(kx::no_check, [&] {
        return kx::undo_bracket(1, nullptr, [&] {
            std::vector<int> bodies;
            std::vector<unsigned int> records;
            for (int i = 0; i < count; ++i) {
                tag object = NULL_TAG;
                if (int st = kx::ask_list_item(list, i, &object))
                    ERROR_raise(kModule, __LINE__, st, "Error %d creating a list", st);
                check_object(kinds, object);
                if (kinds == Kinds::bodies) {
                    // A body without a kernel tag is passed over without an error.
                    if (const int entity = ES_solid_ask_fermalith_tag(object)) bodies.push_back(entity);
                } else if (const unsigned int f = MODL_ask_feature_of_rm_entity(object)) {
                    // Several objects can come from one feature, so each feature is kept once, in
                    // the order first met: three curves of one feature give one record.
                    if (std::find(records.begin(), records.end(), f) == records.end()) records.push_back(f);
                }
            }
            int st = 0;
            // Only one of the two vectors can be filled in a call, so at most one removal runs,
            // and an empty list ends with 0. A failed feature removal is returned as a status, a
            // failed kernel removal is raised.
            if (!records.empty()) st = ECP_remove_parms(static_cast<int>(records.size()), records.data());
            if (st == 0 && !bodies.empty())
                if (int code = CM__flatten_recipe_of_bodies(static_cast<int>(bodies.size()), bodies.data()))
                    ERROR_raise(kModule, __LINE__, code, "Error %d removing parameters", code);
            return st;
        });
    });
}

}  // namespace

KXAPI int KX_MODL_delete_body_parms(tag_list* bodies) {
    return kx::guarded([&] { return delete_parms(Kinds::bodies, bodies); });
}

KXAPI int KX_MODL_delete_object_parms(tag_list* objects) {
    return kx::guarded([&] { return delete_parms(Kinds::objects, objects); });
}
