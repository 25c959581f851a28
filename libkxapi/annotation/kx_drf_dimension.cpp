// The dimension creators: horizontal, vertical, parallel, cylindrical,
// perpendicular, concentric circle, angular, arc length, radius, diameter,
// hole and folded radius; and the distribution of a dimension's texts into
// the drafting text arrays of the old entity-file road.
#include "libkxapi/annotation/kx_drf_dimension.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/store/entities/display.h"

namespace kx::drf {
namespace {

// The characters a text line may hold.
constexpr int kLineChars = KX_DRF_LINE_SIZE - 1;

// A caller's text line at index i of the array: up to its zero, at most 132
// characters.
std::string line_at(const drf_text_line* lines, int i) {
    const char* p = lines[i];
    return {p, strnlen(p, kLineChars)};
}

// A host text of the caller's string in the session's text mode; a null
// string gives an empty text. Host errors go to the creator's frame.
TEXT_p_t make_text(const char* string) {
    if (!string) return TEXT_init_string("");
    return kx::text_mode() == 1 ? TEXT_create_string(string) : TEXT_init_string(string);
}

// The host records of one creation and what was converted into them. The
// destructor gives back exactly what was made, on every way out, in this
// order: the associations (first, then second), the main text, each
// appended text converted, the array of appended texts.
struct Creation {
    DIM_dim_data_t dim{};
    ANN_ann_data_t ann{};
    void* assoc[2] = {nullptr, nullptr};
    TEXT_p_t main_text = nullptr;
    TEXT_p_t* lines = nullptr;
    int lines_made = 0;

    Creation() = default;
    Creation(const Creation&) = delete;
    Creation& operator=(const Creation&) = delete;
    ~Creation() {
        for (void* a : assoc)
            if (a) kx::release([a] { SM_free(a); });
        if (main_text) kx::release([t = main_text] { TEXT_free(t); });
        for (int i = 0; i < lines_made; ++i) kx::release([t = lines[i]] { TEXT_free(t); });
        if (lines) kx::release([p = lines] { SM_free(p); });
    }

    // The caller's texts into the dimension data: the main text, then the
    // array of appended lines and each line in order.
    void convert_texts(const dimension_text& text) {
        main_text = make_text(text.main_text);
        dim.main_text = main_text;
        const int n = text.num_lines;
        if (n > 0) {
            lines = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t) * static_cast<std::size_t>(n)));
            dim.appended = lines;
        }
        dim.n_appended = n;
        for (int i = 0; i < n; ++i) {
            lines[i] = make_text(line_at(text.appended_lines, i).c_str());
            lines_made = i + 1;
        }
    }
};

using HostAssoc = const ANN_assoc_object_t*;

// One creation request: the arguments of a creator and the positions its
// pointers have in the creator's argument list.
struct Request {
    int n_objects = 2;
    const annotation_assoc* objects[2] = {nullptr, nullptr};
    int object_position[2] = {1, 2};
    const dimension_text* text = nullptr;
    int text_position = 3;
    const double* origin = nullptr;
    tag* dimension = nullptr;
    int tag_position = 5;
    int form = 0;  // the angular form
    bool folded = false;
    const double* fold_location = nullptr;
    double fold_angle = 0;
};

// The host creator of a kind, called with the converted records.
using HostCreator = int (*)(const Request& r, HostAssoc first, HostAssoc second, const DIM_dim_data_t* dim,
                            const ANN_ann_data_t* ann, unsigned int* dimension);

// The checks before the frame, the first that fails: the origin, a folded
// radius's fold location, then each pointer by its position.
int check_request(const Request& r) {
    if (!r.origin) return KX_DRF_ERR_ORIGIN_NOT_SPECIFIED;
    if (r.folded && !r.fold_location) return KX_DRF_ERR_FOLD_LOCATION_NOT_SPECIFIED;
    for (int i = 0; i < r.n_objects; ++i)
        if (!r.objects[i]) return kx::param(r.object_position[i]);
    if (!r.text) return kx::param(r.text_position);
    // A record whose lines cannot be read as its count says.
    if (r.text->num_lines < 0 || (r.text->num_lines > 0 && !r.text->appended_lines))
        return kx::param(r.text_position);
    if (!r.dimension) return kx::param(r.tag_position);
    return 0;
}

int create(const Request& r, HostCreator host) {
    return kx::frame(
        kx::standard, kx::before_check([] {
            // The creators work on the host's current temporary data.
            ANN_template_t tmp{};
            ANN_TMP_ask_current_temp_data(&tmp);
            return 0;
        }),
        [&] { return check_request(r); },
        [&] {
            Creation c;
            DIM_init_dim_data(&c.dim);
            ANN_init_ann_data(&c.ann);
            c.convert_texts(*r.text);
            for (int i = 0; i < r.n_objects; ++i) c.assoc[i] = cast_to_ann_object(*r.objects[i]);
            ANN_TMP_set_dimension_type(0);
            std::memcpy(c.ann.origin, r.origin, sizeof c.ann.origin);
            if (r.folded) {
                c.dim.fold_angle = r.fold_angle;
                std::memcpy(c.dim.fold_location, r.fold_location, sizeof c.dim.fold_location);
            }
            const int st = host(r, static_cast<HostAssoc>(c.assoc[0]), static_cast<HostAssoc>(c.assoc[1]), &c.dim,
                                &c.ann, r.dimension);
            if (st == 0 && *r.dimension != NULL_TAG) DSS_REGEN_regen_object(*r.dimension);
            return st;
        });
}

// Requests of the three argument shapes.
Request two_objects(const annotation_assoc* first, const annotation_assoc* second, const dimension_text* text,
                    const double* origin, tag* dimension) {
    Request r;
    r.objects[0] = first, r.objects[1] = second;
    r.text = text, r.origin = origin, r.dimension = dimension;
    return r;
}

Request one_object(const annotation_assoc* object, const dimension_text* text, const double* origin, tag* dimension) {
    Request r;
    r.n_objects = 1;
    r.objects[0] = object;
    r.text = text, r.text_position = 2;
    r.origin = origin;
    r.dimension = dimension, r.tag_position = 4;
    return r;
}

// A whole number as the dimension block holds it; what is not a number of
// the int's range reads as 0.
int preference(int slot) {
    const double v = dimspc_[DIMSPC_INT(slot)];
    if (!std::isfinite(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(std::lround(v));
}

constexpr int kTextEntryModeSlot = 7;
constexpr int kAppendedArrangementSlot = 8;
// The arrangement that splits the first appended line from the others.
constexpr int kFirstLineApart = 5;

// n lines into an area (its count, then its array).
void fill_area(int n, const char* lines, int* area) {
    if (!area) return;
    area[0] = 0;
    convert_text_lines(0, n, lines, &area[0], area + 1);
}

#define KX_DRF_TWO_OBJECT_CREATOR(name, host_creator)                                                            \
    int name(const annotation_assoc* first, const annotation_assoc* second, const dimension_text* text,          \
             const double* origin, tag* dimension) {                                                              \
        return create(two_objects(first, second, text, origin, dimension),                                       \
                      [](const Request&, HostAssoc a, HostAssoc b, const DIM_dim_data_t* d, const ANN_ann_data_t* n, \
                         unsigned int* t) { return host_creator(a, b, d, n, t); });                               \
    }
KX_DRF_TWO_OBJECT_CREATOR(create_horizontal_dim, DIM_HORIZ_create_dimension)
KX_DRF_TWO_OBJECT_CREATOR(create_vertical_dim, DIM_VERT_create_dimension)
KX_DRF_TWO_OBJECT_CREATOR(create_parallel_dim, DIM_PARA_create_dimension)
KX_DRF_TWO_OBJECT_CREATOR(create_cylindrical_dim, DIM_CYL_create_dimension)
KX_DRF_TWO_OBJECT_CREATOR(create_perpendicular_dim, DIM_PERP_create_dimension)
KX_DRF_TWO_OBJECT_CREATOR(create_concir_dim, DIM_CONCIR_create_dimension)
#undef KX_DRF_TWO_OBJECT_CREATOR

int create_angular_dim(int form, const annotation_assoc* first, const annotation_assoc* second,
                       const dimension_text* text, const double* origin, tag* dimension) {
    Request r = two_objects(first, second, text, origin, dimension);
    r.form = form;
    r.object_position[0] = 2, r.object_position[1] = 3;
    r.text_position = 4, r.tag_position = 6;
    return create(r, [](const Request& q, HostAssoc a, HostAssoc b, const DIM_dim_data_t* d, const ANN_ann_data_t* n,
                        unsigned int* t) { return DIM_ANG_create_dimension(q.form, a, b, d, n, t); });
}

#define KX_DRF_ONE_OBJECT_CREATOR(name, call)                                                                     \
    int name(const annotation_assoc* object, const dimension_text* text, const double* origin, tag* dimension) { \
        return create(one_object(object, text, origin, dimension),                                               \
                      [](const Request&, HostAssoc a, HostAssoc, const DIM_dim_data_t* d, const ANN_ann_data_t* n, \
                         unsigned int* t) { return call; });                                                      \
    }
KX_DRF_ONE_OBJECT_CREATOR(create_arclength_dim, DIM_ARCLEN_create_dimension(a, d, n, t))
// The radius is drawn from the centre: the host's only leader form.
KX_DRF_ONE_OBJECT_CREATOR(create_radius_dim, DIM_RAD_create_dimension(a, d, n, 1, t))
KX_DRF_ONE_OBJECT_CREATOR(create_diameter_dim, DIM_DIAM_create_dimension(a, d, n, t))
KX_DRF_ONE_OBJECT_CREATOR(create_hole_dim, DIM_HOLE_create_dimension(a, d, n, t))
#undef KX_DRF_ONE_OBJECT_CREATOR

int create_foldedradius_dim(const annotation_assoc* first, const annotation_assoc* second,
                            const double* fold_location, double fold_angle, const dimension_text* text,
                            const double* origin, tag* dimension) {
    Request r = two_objects(first, second, text, origin, dimension);
    r.folded = true;
    r.fold_location = fold_location, r.fold_angle = fold_angle;
    r.text_position = 5, r.tag_position = 7;
    return create(r, [](const Request&, HostAssoc a, HostAssoc b, const DIM_dim_data_t* d, const ANN_ann_data_t* n,
                        unsigned int* t) { return DIM_FRAD_create_dimension(a, b, d, n, t); });
}

}  // namespace
}  // namespace kx::drf

extern "C" {

void set_dimension_texts(const char* main_text, int n, const char* lines, int* main_area, int* first_area,
                         int* second_area) {
    kx::guarded([&] {
        using namespace kx::drf;
        const int mode = preference(kTextEntryModeSlot);
        if (mode == 3 || mode == 4) {
            // At most 132 characters and the terminator.
            char line[KX_DRF_LINE_SIZE] = {};
            if (main_text) std::strncpy(line, main_text, KX_DRF_LINE_SIZE);
            line[KX_DRF_LINE_SIZE - 1] = '\0';
            fill_area(1, line, main_area);
        }
        if (mode == 2 || mode == 4) {
            const int count = lines ? std::max(n, 0) : 0;
            if (preference(kAppendedArrangementSlot) == kFirstLineApart) {
                fill_area(std::min(count, 1), lines, first_area);
                fill_area(count - 1, count > 1 ? lines + KX_DRF_LINE_SIZE : nullptr, second_area);
            } else {
                fill_area(count, lines, first_area);
            }
        }
    });
}

}  // extern "C"

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_create_horizontal_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                       const dimension_text* text, const double origin[3], tag* dimension) {
    return kd::create_horizontal_dim(object1, object2, text, origin, dimension);
}

KXAPI int KX_DRF_create_vertical_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                     const dimension_text* text, const double origin[3], tag* dimension) {
    return kd::create_vertical_dim(object1, object2, text, origin, dimension);
}

KXAPI int KX_DRF_create_parallel_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                     const dimension_text* text, const double origin[3], tag* dimension) {
    return kd::create_parallel_dim(object1, object2, text, origin, dimension);
}

KXAPI int KX_DRF_create_cylindrical_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                        const dimension_text* text, const double origin[3], tag* dimension) {
    return kd::create_cylindrical_dim(object1, object2, text, origin, dimension);
}

KXAPI int KX_DRF_create_perpendicular_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                          const dimension_text* text, const double origin[3], tag* dimension) {
    return kd::create_perpendicular_dim(object1, object2, text, origin, dimension);
}

KXAPI int KX_DRF_create_concir_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                   const dimension_text* text, const double origin[3], tag* dimension) {
    return kd::create_concir_dim(object1, object2, text, origin, dimension);
}

KXAPI int KX_DRF_create_angular_dim(int form, const annotation_assoc* object1, const annotation_assoc* object2,
                                    const dimension_text* text, const double origin[3], tag* dimension) {
    return kd::create_angular_dim(form, object1, object2, text, origin, dimension);
}

KXAPI int KX_DRF_create_arclength_dim(const annotation_assoc* object, const dimension_text* text,
                                      const double origin[3], tag* dimension) {
    return kd::create_arclength_dim(object, text, origin, dimension);
}

KXAPI int KX_DRF_create_radius_dim(const annotation_assoc* object, const dimension_text* text, const double origin[3],
                                   tag* dimension) {
    return kd::create_radius_dim(object, text, origin, dimension);
}

KXAPI int KX_DRF_create_diameter_dim(const annotation_assoc* object, const dimension_text* text,
                                     const double origin[3], tag* dimension) {
    return kd::create_diameter_dim(object, text, origin, dimension);
}

KXAPI int KX_DRF_create_hole_dim(const annotation_assoc* object, const dimension_text* text, const double origin[3],
                                 tag* dimension) {
    return kd::create_hole_dim(object, text, origin, dimension);
}

KXAPI int KX_DRF_create_foldedradius_dim(const annotation_assoc* object1, const annotation_assoc* object2,
                                         const double fold_location[3], double fold_angle,
                                         const dimension_text* text, const double origin[3], tag* dimension) {
    return kd::create_foldedradius_dim(object1, object2, fold_location, fold_angle, text, origin, dimension);
}

}  // extern "C"
