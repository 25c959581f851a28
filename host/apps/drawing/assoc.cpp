// Association records and the drafting entity file (assoc.h).
#include "host/apps/drawing/assoc.h"

#include <array>
#include <cmath>
#include <cstring>

#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/service_state.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"

int drfcom_[2] = {0, 0};

namespace {

struct EntityFile {
    int state = 0;
    int type = 0, form = 0;
};
EntityFile& ef() { return host::service_state<EntityFile>("drafting entity file"); }

bool is_member_view(unsigned int view) {
    return view != 0 && host::objects::is_alive(view) && host::objects::require(view).type == HOST_TYPE_VIEW &&
           DMV_ask_drawing_of_view(view) != 0 && VIEW_is_drafting_member(view) != 0;
}

}  // namespace

extern "C" {

void ANN_ASSOC_init_assoc_line(ANN_assoc_line_t* line) {
    auto call = HOST_ENTRY(line);
    call.need(line, "the line");
    std::memset(line, 0, sizeof *line);
}

void MAP_drawing_to_view(const double point[3], unsigned int drawing, unsigned int view, double out[3]) {
    auto call = HOST_ENTRY(drawing, view);
    call.need(point, "the point");
    call.need(out, "the output");
    call.live_of_type(drawing, HOST_TYPE_DRAWING);
    if (!std::isfinite(point[0]) || !std::isfinite(point[1])) call.fail(HOST_ERR_BAD_ARGUMENT, "a point");
    std::array<double, 2> p{point[0], point[1]};
    if (is_member_view(view)) p = host::drawing::sheet_point_to_view(view, p);
    out[0] = p[0], out[1] = p[1], out[2] = 0;
}

void map515_(const unsigned int* view, const double in[3], double out[2]) {
    auto call = HOST_ENTRY(view);
    call.need(view, "the view");
    call.need(in, "the point");
    call.need(out, "the output");
    std::array<double, 2> p{in[0], in[1]};
    if (is_member_view(*view)) p = host::drawing::view_point_to_sheet(*view, p);
    out[0] = p[0], out[1] = p[1];
}

int k26700_(const unsigned int* object) {
    auto call = HOST_ENTRY(object);
    call.need(object, "the object");
    if (!host::objects::is_alive(*object) || host::objects::require(*object).type != HOST_TYPE_SOLID) return 0;
    return PX_curve_ask_type(*object) == PX_CURVE_CIRCLE ? 1 : 0;
}

void ANN_EF_open_entity_file(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    ef() = EntityFile{};
    ef().state = 1;
}

void k2619_(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    if (ef().state != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file is not open");
    const int type = drfcom_[0];
    if (type != 25 && type != 198 && type != 200 && type != 202)
        call.fail(HOST_ERR_BAD_ARGUMENT, "entity type %d is not a drafting entity", type);
    ef().type = type, ef().form = drfcom_[1];
}

void k2610_(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    if (ef().state != 1 || ef().type == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity is not set");
    if (DWG_ask_current_drawing() == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no current drawing");
}

void ANN_EF_init_entity_file(void) {
    [[maybe_unused]] auto call = HOST_ENTRY();
    if (ef().state != 1 || ef().type == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file is not prepared");
    ef().state = 2;
}

void ANN_MATRIX_ask_matrix(int mode, double matrix[9]) {
    auto call = HOST_ENTRY(mode, matrix);
    call.need(matrix, "the matrix");
    if (mode != 0) call.fail(HOST_ERR_BAD_ARGUMENT, "matrix mode %d", mode);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(matrix, identity, sizeof identity);
}

int ANN_EF_ask_state(void) { return ef().state; }

}  // extern "C"
