// Re-association of one end of a dimension (dimension_assoc.h), and the
// entity-type, boundary-member and font-name lookups of the drafting
// interface.
#include "host/apps/annotation/dimension_assoc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/store/entities/boundary.h"
#include "host/store/entities/entity_types.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;

// Moves one end of a dimension to another object and answers the small lookups of the drafting
// interface. An edit is checked in full before the model is touched: the end, the translated
// association, the object, the view, and whether a point results. Then the association is replaced
// and the dimension measured again, with a snapshot to go back to if either step fails. Refusals
// of the edit come back as the codes below, while dead or wrong tags are raised as errors. The
// lookups share no state with the edit.
constexpr int kBadEnd = 1175001;
constexpr int kBadType = 1175011;
constexpr int kBadModifier = 1175014;
constexpr int kOtherView = 1175026;
constexpr int kFirstInvalid = 1175009;
constexpr int kSecondInvalid = 1175010;

int invalid_object(int end) { return end == 1 ? kFirstInvalid : kSecondInvalid; }

// The association of the interface's type and modifier in the host's form
// (annotations.h): 0, or the refusal.
int host_association(int type, int modifier, ANN_assoc_object_t& out) {
    // Curve ends are counted from 1 in the interface and from 0 in the host, so modifier 2 becomes
    // type 6, modifier 1. A percentage is passed on as it is: 25 becomes type 10, modifier 25.
    switch (type) {
        case DIM_ASSOC_END_POINT:
            if (modifier != 1 && modifier != 2) return kBadModifier;
            out.type = 6, out.modifier = modifier == 1 ? 0 : 1;
            return 0;
        case DIM_ASSOC_CENTER: out.type = 8, out.modifier = 0; return 0;
        case DIM_ASSOC_PERCENT:
            if (modifier < 0 || modifier > 100) return kBadModifier;
            out.type = 10, out.modifier = modifier;
            return 0;
        default: return kBadType;
    }
}

int edit_assoc(const Call& call, tag_t t, int end, int type, int modifier, tag_t object, tag_t view) {
    call.live_of_type(t, HOST_TYPE_DIMENSION);
    const DimensionEnds ends = dimension_ends(t);
    // A negative count marks a dimension that the service does not keep. A count of 0 passes this
    // test, but then every end is refused on the next line.
    if (ends.ends < 0) call.fail(HOST_ERR_WRONG_CLASS, "%u is no dimension of the dimension service", t);
    if (end < 1 || end > ends.ends) return kBadEnd;
    ANN_assoc_object_t assoc{};
    // Type and modifier are judged before the object, so a bad type is answered with its code even
    // when the object is dead.
    if (const int bad = host_association(type, modifier, assoc)) return bad;
    call.live(object);
    if (view != 0) {
        call.live_of_type(view, HOST_TYPE_VIEW);
        // A given view has to be the dimension's own. The association is filled from the
        // dimension's view either way, so 0 and that view have the same effect.
        if (view != ends.view) return kOtherView;
    }
    assoc.object = object;
    assoc.view = ends.view;
    if (!denotes_point(assoc)) return invalid_object(end);
    // The other end keeps its object: one that is gone cannot be copied.
    for (int i = 1; i <= ends.ends; ++i) {
        // The code names the end whose object is gone, not the one being edited: moving end 2
        // while the object of end 1 is dead answers 1175009.
        tag_t other = 0;
        if (i != end && assoc_object(t, i, other) && other != 0 && !objects::is_alive(other)) return invalid_object(i);
    }
    // The old object has to be read before the replacement overwrites it; the measuring step takes
    // both.
    tag_t before = 0;
    assoc_object(t, end, before);
    // Taken after the last check and before the first change. A non-zero code and an exception
    // both restore it, so a refused edit leaves the model as it was.
    const host::ModelSnapshot snapshot = host::snapshot_model();
    try {
        if (!replace_assoc(t, end, assoc)) call.fail(HOST_ERR_BAD_ARGUMENT, "association %d of %u", end, t);
        const int code = measure_reassociated(t, ends, end, before, object);
        if (code != 0) host::restore_model(snapshot);
        return code;
    } catch (...) {
        host::restore_model(snapshot);
        throw;
    }
}

}  // namespace
}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

int DIM_ASSOC_edit_assoc(unsigned int dimension, int end, int assoc_type, int assoc_modifier, unsigned int object,
                         unsigned int object_view) {
    auto call = HOST_ENTRY(dimension, end, assoc_type, object);
    int status;
    if (call.status(status)) return status;
    return han::edit_assoc(call, dimension, end, assoc_type, assoc_modifier, object, object_view);
}

int es0001_(const unsigned int* object) {
    // The arguments are recorded before need() can refuse a null pointer, hence the test before
    // reading through it.
    auto call = HOST_ENTRY(object ? *object : 0);
    call.need(object, "the object");
    const host::objects::Object* o = host::objects::find(*object);
    return o && host::objects::is_alive(*object) ? o->type : 0;
}

void es1420_(const unsigned int* boundary, int* count) {
    auto call = HOST_ENTRY(boundary ? *boundary : 0, count);
    call.need(boundary, "the boundary"), call.need(count, "the count output");
    call.live_of_type(*boundary, HOST_TYPE_BOUNDARY);
    BOUND_data_t data{};
    BOUND_ask_boundary_data(*boundary, &data);
    // Only the count is wanted, so the member list that came with the data is freed unread.
    SM_free(data.members);
    *count = static_cast<int>(call.int_out(0, data.member_count));
}

void JQFONT_ask_font_cmsg(unsigned int table, int font, CMSG_t* name) {
    auto call = HOST_ENTRY(table, font, name);
    call.need(name, "the name output");
    call.live(table);
    // With a count of 4, for example, the valid numbers are 1 to 3.
    const int fonts = host::tabnot::font_count(table) - 1;  // font 0 is not counted
    if (font < 1 || font > fonts) call.fail(HOST_ERR_BAD_ARGUMENT, "font %d of %d", font, fonts);
    const std::string text = call.text_out(0, host::tabnot::font_name(table, font).c_str());
    // A longer name is cut to the limit. The length field alone tells where the text ends, as no
    // terminator is written.
    const std::size_t n = std::min<std::size_t>(text.size(), JQFONT_NAME_MAX);
    name->length = static_cast<int>(n);
    std::memcpy(name->text, text.data(), n);
}

}  // extern "C"
