// Crosshatches and area fills: the creators inside boundaries (each under
// its named undo mark), the boundaries of a hatch, an area fill's four
// parameters, the old crosshatch interface (the numbered creator, the
// choice of crosshatch file and material, a hatch's material) and the
// crosshatch made of given lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_hatch.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/cfi/cfi.h"
#include "host/platform/support/support.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/rm.h"

namespace kx::drf {

int crosshatch_status(int host_result) {
    switch (host_result) {
        case 0: return 0;
        case 2: return KX_DRF_ERR_CROSSHATCHING_CANNOT_CREATED;
        case 3: return KX_DRF_ERR_FIRST_OBJECT_CANNOT_POINT;
        case 4: return KX_DRF_ERR_TWO_CONSECUTIVE_POINTS_NOT;
        case 5: return KX_DRF_ERR_INPUT_OBJECT_INVALID;
        case 6: return KX_DRF_ERR_MAXIMUM_BOUNDARY_LIMIT_EXCEEDED;
        case 7: return KX_DRF_ERR_CROSSHATCH_DEFINITION_FILE_NOT;
        case 8: return KX_DRF_ERR_MATERIAL_DEFINITION_NOT_FOUND;
        case 9: return KX_DRF_ERR_DRAWING_ACTIVE;
        default: return KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER;
    }
}

int crosshatch_result(int status) {
    for (int result : {0, 2, 3, 4, 5, 6, 7, 8, 9})
        if (crosshatch_status(result) == status) return result;
    return 1;
}

int xhatch_status(int result) {
    constexpr int kInvalid = 733020, kFirstResult = 733021, kDrawingActive = 733033;
    if (result == 0) return 0;
    if (result >= 2 && result <= 8) return kFirstResult + (result - 2);
    if (result == 9) return kDrawingActive;
    return kInvalid;
}

int xhatch_material_status(int status) {
    constexpr int kFileNotFound = 733032, kMaterialNotFound = 733027;
    if (status <= 0) return status;
    if ((status >= 2 && status <= 8) || status == 21) return kFileNotFound;
    return kMaterialNotFound;
}

namespace {

constexpr const char* kModule = "kx_drf_hatch";
constexpr const char* kCrosshatchMark = "Create Crosshatch";
constexpr const char* kAreaFillMark = "Create Area Fill";
constexpr const char* kFileDefault = "xhatch.chx";
constexpr std::size_t kFileNameMax = 128;  // characters of a crosshatch file name
constexpr std::size_t kFoundMax = 256;     // characters of a found file name
constexpr int kFillMaterialSlot = 92;      // the preferences' fill material
constexpr int kSolidFill = 10;             // that slot's value for a solid fill
constexpr int kLastColor = 216;
constexpr const char* kLinesMaterial = "IRON/GENERAL USE";

// ---- the named undo mark of the creators ----

// Runs `work` under a frame of `opts` and the drafting undo mark named
// `name` (under_mark); *out is NULL_TAG again when the answer is not 0.
template <class Work>
int under_named_mark(const char* name, const kx::Opts& opts, tag* out, Work&& work) {
    const int st = under_mark(name, [&] { return kx::frame(opts, work); });
    if (st != 0 && out) *out = NULL_TAG;
    return st;
}

// ---- boundaries ----

// The caller's boundaries checked in the order of the creators: the
// number of boundaries, the counts (each at least 1), their total (at most
// ANN_XHATCH_MAX_OBJECTS), then the arrays present.
int check_bounds(int n, const int* counts, const tag* objects, long* total) {
    *total = 0;
    if (n < 1) return KX_DRF_ERR_THERE_INVALID_NUMBER_BOUNDS;
    if (!counts) return KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER;
    for (int i = 0; i < n; ++i) {
        if (counts[i] < 1) return KX_DRF_ERR_THERE_INVALID_NUMBER_OBJECTS;
        *total += counts[i];
        if (*total > ANN_XHATCH_MAX_OBJECTS) return KX_DRF_ERR_MAXIMUM_BOUNDARY_LIMIT_EXCEEDED;
    }
    if (!objects) return KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER;
    return 0;
}

// Steps 2 to 4 of the crosshatch creator (without the initialisation
// check): the counts checked, then the host's creator under the mark.
int create_crosshatch(int n, const int* counts, const tag* objects, tag view, tag* out) {
    if (!out) return KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER;
    *out = NULL_TAG;
    long total = 0;
    if (int st = check_bounds(n, counts, objects, &total)) return st;
    return under_named_mark(kCrosshatchMark, kx::no_check, out, [&] {
        int result = 0;
        {
            kx::host_ptr<ANN_XHATCH_bound_t> pairs(kx::alloc_array<ANN_XHATCH_bound_t>(static_cast<std::size_t>(n)));
            const tag* first = objects;
            for (int i = 0; i < n; ++i) {
                pairs.get()[i] = {first, counts[i]};
                first += counts[i];
            }
            ANN_ann_data_t ann;
            ANN_init_ann_data(&ann);
            result = ANN_XHATCH_create(pairs.get(), n, view, &ann, out);
        }
        if (result == 0) {
            DSS_REGEN_regen_object(*out);
            return 0;
        }
        *out = NULL_TAG;
        ERROR_raise(kModule, __LINE__, crosshatch_status(result), "%s", "Crosshatch is invalid.");
    });
}

// The codes of the area-fill creator that the host reports itself and the
// library acknowledges.
bool acknowledged_fill_code(int code) {
    return code == KX_DRF_ERR_THERE_INVALID_NUMBER_BOUNDS || code == KX_DRF_ERR_THERE_INVALID_NUMBER_OBJECTS ||
           code == KX_DRF_ERR_MAXIMUM_BOUNDARY_LIMIT_EXCEEDED;
}
constexpr kx::Opts kFillCreation{.check_init = false, .acknowledge = acknowledged_fill_code};

int create_areafill(int n, const int* counts, const tag* objects, tag view, tag* out) {
    if (n >= 1 && (!counts || !objects)) return KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER;
    return under_named_mark(kAreaFillMark, kFillCreation, out, [&] {
        *out = DRF_create_areafill(n, counts, objects, view);
        DSS_REGEN_regen_object(*out);
        return 0;
    });
}

bool is_hatch(tag object) {
    return DRF_AID_is_crosshatch(object) || DRF_AID_is_solid_fill(object) || DRF_AID_is_area_fill(object);
}

int ask_boundaries(tag hatch, int* count, tag** boundaries) {
    *count = 0;
    if (!is_hatch(hatch)) return KX_DRF_ERR_INPUT_OBJECT_INVALID;
    const int n = ANN_ASSOC_ask_num_assoc(hatch);
    if (n < 1) return KX_DRF_ERR_THERE_NO_BOUNDARIES;
    kx::host_ptr<tag> list(kx::alloc_array<tag>(static_cast<std::size_t>(n)));
    int found = 0;
    for (int i = 1; i <= n; ++i) {
        const tag object = ANN_ASSOC_ask_assoc_obj(hatch, i);
        if (object == NULL_TAG || !host::objects::is_alive(object)) continue;
        int type = 0, subtype = 0;
        RM_ask_entity_type_and_subtype(object, &type, &subtype);
        if (type == HOST_TYPE_BOUNDARY) list.get()[found++] = object;
    }
    *boundaries = list.release();
    *count = found;
    return 0;
}

// ---- area fills ----

// The area fill checked: 1105004 for NULL_TAG (the prologue), 733043 for
// any object that is no live area fill.
int check_fill(tag fill) { return DRF_AID_is_area_fill(fill) ? 0 : static_cast<int>(ANN_ERR_NOT_AREA_FILL); }

// One of the four parameters changed, the other three kept as the host
// reports them.
template <class Change>
int change_fill(tag fill, Change&& change) {
    if (int st = check_fill(fill)) return st;
    int material = 0;
    double scale = 0, angle = 0, third = 0;
    ANN_FILL_ask_parameters(fill, &material, &scale, &angle, &third);
    change(material, scale, angle);
    ANN_FILL_set_parameters(fill, material, scale, angle, third);
    return 0;
}

// A setter of one parameter: the null tag refused first (1105004), then
// under the frame the area fill checked, the value's own refusal (0: none)
// and the change.
template <class Refusal, class Change>
int fill_setter(tag fill, Refusal&& refusal, Change&& change) {
    return kx::frame(
        kx::acknowledging, [&] { return kx::check({{fill != NULL_TAG, 1}}); },
        [&] {
            if (int st = check_fill(fill)) return st;
            if (int st = refusal()) return st;
            return change_fill(fill, change);
        });
}

// ---- the old interface ----

// The numbered creator: the host's, with the boundaries in model space or
// a member view as the host takes them (view 0). The host makes the
// boundaries before the hatch: its steps go under the library's invisible
// mark, so that an error half way leaves nothing.
void old_create(const int* n, const int* counts, const tag* objects, tag* hatch, int* status) {
    if (!n || !hatch) {
        *status = 1;
        return;
    }
    const tag none = NULL_TAG;
    kx::edit_with_tail([&] { k25p08_(n, counts, objects, &none, hatch, status); });
}

// Method 3: the old creator with the preferences' fill material set to a
// solid fill for the call, put back afterwards whatever the creator
// answered. A host error, or a preference write that fails, takes the
// whole call back.
int create_solid_xhatch(const int* n, const int* counts, const tag* objects, tag* hatch, int* result) {
    int ints[KX_DRF_INT_PREFERENCES] = {};
    double reals[KX_DRF_REAL_PREFERENCES] = {};
    char radius[KX_DRF_SYMBOL_TEXT_SIZE] = {}, diameter[KX_DRF_SYMBOL_TEXT_SIZE] = {};
    if (uc5520(ints, reals, radius, diameter) != 0) {
        *result = 1;
        return 0;
    }
    const int saved = ints[kFillMaterialSlot];
    return kx::edit_with_tail([&] {
        ints[kFillMaterialSlot] = kSolidFill;
        if (int st = uc5521(ints, reals, radius, diameter)) return st;
        struct PutBack {
            int* ints;
            double* reals;
            char *radius, *diameter;
            int saved;
            ~PutBack() {
                ints[kFillMaterialSlot] = saved;
                kx::release([&] {
                    if (int st = uc5521(ints, reals, radius, diameter))
                        ERROR_raise(kModule, __LINE__, st, "%s", "The drafting preferences cannot be put back.");
                });
            }
        } put_back{ints, reals, radius, diameter, saved};
        old_create(n, counts, objects, hatch, result);
        return 0;
    });
}

// A counted text of at most `max` characters of the C text.
CMSG_t counted(const std::string& text, std::size_t max) {
    CMSG_t out{};
    const std::size_t n = std::min({text.size(), max, static_cast<std::size_t>(CMSG_MAX_CHARS)});
    std::memcpy(out.text, text.data(), n);
    out.length = static_cast<int>(n);
    return out;
}

std::string text_of(const CMSG_t& c, std::size_t max) {
    const std::size_t n = std::min(static_cast<std::size_t>(std::clamp(c.length, 0, CMSG_MAX_CHARS)), max);
    return std::string(c.text, n);
}

void put_file(const std::string& name) {
    std::memset(xhatch_.file, 0, sizeof xhatch_.file);
    std::memcpy(xhatch_.file, name.data(), std::min(name.size(), sizeof xhatch_.file - 1));
}

void put_material(const std::string& name) {
    std::memset(xhatch_.name, 0, sizeof xhatch_.name);
    std::memcpy(xhatch_.name, name.data(), std::min(name.size(), sizeof xhatch_.name - 1));
}

// The crosshatch file and material of the old interface (see the steps in
// the header); answers the status before its final mapping.
int set_xhatch_material(const char* file, const char* material, int search) {
    const bool given = file && *file;
    std::string name = given ? file : kFileDefault;
    if (name.size() > kFileNameMax) name.resize(kFileNameMax);
    const CMSG_t wanted = counted(name, kFileNameMax);

    // A host error on the way leaves the block as it was.
    const XHATCH_block_t before = xhatch_;
    std::string saved;
    bool have_saved = false;
    int unit = -1;
    try {
        // The block is part of the drafting settings: its before-image is
        // kept for undo before it is written.
        ANN_PREF_begin_edit();
        const int kind = SUPPORT_FILE_KIND_CROSSHATCH;
        CMSG_t found{};
        int st = 0;
        if (search == 0) l2002_(&wanted, &kind, &found, &st);
        else l2002a_(&wanted, &kind, &found, &st);
        if (given) {
            saved = std::string(xhatch_.file, strnlen(xhatch_.file, sizeof xhatch_.file));
            have_saved = true;
        }
        if (st > 0) st += 20;
        if (st == 0) {
            char path[kFoundMax + 1] = {};
            const int length = std::clamp(found.length, 0, static_cast<int>(kFoundMax));
            movch_(found.text, path, &length);
            put_file(path);
            int mode = 1;
            unit = DPREF_CROSSHATCH_UNIT;
            fm1010_(path, &mode, &unit);
            if (unit < 0) st = 1;
        }
        if (st == 0) {
            std::string chosen;
            if (material && *material) {
                chosen = material;
                if (chosen.size() > ANN_XHATCH_MATERIAL_MAX) chosen.resize(ANN_XHATCH_MATERIAL_MAX);
            } else {
                if (xhatch_.name[0] == '\0') {
                    int first = 0;
                    k25h7b_(&unit, &first);
                }
                chosen = std::string(xhatch_.name, strnlen(xhatch_.name, sizeof xhatch_.name));
            }
            // The material is loaded by its place in the file.
            int place = 0;
            k25h7pb_(&unit, chosen.c_str(), &place);
            const int pattern = xhatch_.pattern;
            const std::string current(xhatch_.name, strnlen(xhatch_.name, sizeof xhatch_.name));
            xhatch_.pattern = place;
            int read = 1;
            if (place > 0) k25h7p_(&unit, &read);
            if (read == 0) {
                // Chosen by name from now on, as the caller spelled it.
                xhatch_.pattern = 0;
                put_material(chosen);
                st = 0;
            } else {
                xhatch_.pattern = pattern;
                put_material(current);
                st = read != 0 ? read : 1;
            }
        }
        if (unit >= 0) {
            int close_mode = 0, closed = 0;
            int open = std::exchange(unit, -1);
            fm1400_(&open, &close_mode, &closed);
        }
        if (st > 0 && have_saved) put_file(saved);
        return st;
    } catch (...) {
        if (unit >= 0) {
            kx::release(
                [&] {
                    int close_mode = 0, closed = 0;
                    fm1400_(&unit, &close_mode, &closed);
                },
                true);
        }
        xhatch_ = before;
        throw;
    }
}

bool finite3(const double* p, int n) {
    for (int i = 0; i < 3 * n; ++i)
        if (!std::isfinite(p[i])) return false;
    return true;
}

// The crosshatch of the given lines: made, framed, its lines, parameters
// and display written, as one edit (a failure on the way takes it back).
int create_non_assoc_hatch(const double* starts, const double* ends, tag matrix, tag view, int color, int n, tag* out) {
    return kx::edit_with_tail([&] {
        const tag hatch = ES_create_drafting_entity(HOST_TYPE_NOTE, ANN_SUBTYPE_CROSSHATCH, 0);
        // Without a matrix given, the work coordinate system's; with none
        // of those either, the hatch stays in absolute coordinates.
        tag frame = matrix;
        if (frame == NULL_TAG)
            if (const tag wcs = WCS_ask_tag(); wcs != NULL_TAG) ES_ask_matrix_tag_of_entity(wcs, &frame);
        if (frame != NULL_TAG) ES_set_matrix_of_entity(hatch, frame);
        ANN_XHATCH_write_line_to_db(hatch, 1, n, starts, ends);
        const CMSG_t material = counted(kLinesMaterial, ANN_XHATCH_MATERIAL_MAX);
        int ints[ANN_XHATCH_INTS] = {5, n, 1, color, 0, 1};
        double reals[ANN_XHATCH_REALS] = {0.025, 0.025, 0, 0, 0, 0.025, 0, 0, 0, 0.01};
        es2581_(&hatch, &material, ints, reals);
        const int from = 0, count = 1;
        int words[ANN_XHATCH_DISPLAY_WORDS] = {1};
        es2598_(&hatch, &from, &count, words);
        ANN_XHATCH_set_associative(hatch, 0);
        ES_VDG_remove(hatch, view);
        if (view != NULL_TAG) ES_VDG_make_dependent(hatch, view);
        ANN_XHATCH_display(hatch, color >= 1 && color <= kLastColor ? color : 1, 1, n);
        *out = hatch;
        return 0;
    });
}

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_create_areafill(int num_bounds, const int* num_objects, const tag* objects, tag view, tag* areafill) {
    return kx::frame(
        kx::no_frame, kx::before_check([&] {
            kx::clear(areafill);
            return 0;
        }),
        [&] { return areafill ? 0 : static_cast<int>(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER); },
        [&] { return kd::create_areafill(num_bounds, num_objects, objects, view, areafill); });
}

KXAPI int KX_DRF_create_crosshatch(int num_bounds, const int* num_objects, const tag* objects, tag view,
                                   tag* crosshatch) {
    return kx::frame(kx::no_frame,
                     [&] { return kd::create_crosshatch(num_bounds, num_objects, objects, view, crosshatch); });
}

KXAPI int KX_DRF_ask_boundaries(tag hatch, int* count, tag** boundaries) {
    return kx::frame(
        kx::no_check,
        [&] {
            kx::clear(count, boundaries);
            if (!count || !boundaries) return static_cast<int>(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
            if (hatch == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_TAG_NULL);
            if (!host::objects::is_alive(hatch)) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
            return 0;
        },
        [&] { return kd::ask_boundaries(hatch, count, boundaries); });
}

KXAPI int KX_DRF_ask_areafill_data(tag areafill, areafill_data* data) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            return kx::check({{areafill != NULL_TAG, 1}, {data, 2}});
        },
        [&] {
            if (int st = kd::check_fill(areafill)) return st;
            areafill_data read{};
            ANN_FILL_ask_parameters(areafill, &read.material, &read.scale, &read.angle, &read.third);
            *data = read;
            return 0;
        });
}

KXAPI int KX_DRF_set_areafill_material(tag areafill, int material) {
    return kd::fill_setter(
        areafill,
        [&] { return material < 1 || material > ANN_FILL_MATERIALS ? static_cast<int>(ANN_ERR_FILL_MATERIAL) : 0; },
        [&](int& m, double&, double&) { m = material; });
}

KXAPI int KX_DRF_set_areafill_scale(tag areafill, double scale) {
    return kd::fill_setter(
        areafill,
        [&] {
            if (!(scale > 0.0)) return static_cast<int>(ANN_ERR_FILL_SCALE);
            return std::isfinite(scale) ? 0 : static_cast<int>(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
        },
        [&](int&, double& s, double&) { s = scale; });
}

KXAPI int KX_DRF_set_areafill_angle(tag areafill, double angle) {
    return kd::fill_setter(
        areafill, [&] { return std::isfinite(angle) ? 0 : static_cast<int>(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER); },
        [&](int&, double&, double& a) { a = angle; });
}

KXAPI void kx5547_(const int* num_bounds, const int* num_objects, const tag* objects, tag* hatch, int* status) {
    if (!status) return;
    const int st = kx::frame(kx::no_check, [&] {
        kd::old_create(num_bounds, num_objects, objects, hatch, status);
        return 0;
    });
    if (st != 0) *status = st;
}

KXAPI void KX_DRF_create_xhatch(const int* method, const int* num_bounds, const int* num_objects, const tag* objects,
                                tag* hatch, int* status) {
    if (!status) return;
    const int st = kx::frame([&] {
        int result = 1;
        *status = 0;
        switch (method ? *method : 0) {
            case 1:
                if (num_bounds) {
                    const int made = kd::create_crosshatch(*num_bounds, num_objects, objects, NULL_TAG, hatch);
                    result = kd::crosshatch_result(made);
                }
                break;
            case 2: kd::old_create(num_bounds, num_objects, objects, hatch, &result); break;
            case 3:
                if (int failed = kd::create_solid_xhatch(num_bounds, num_objects, objects, hatch, &result))
                    return failed;
                break;
            default: break;
        }
        return kd::xhatch_status(result);
    });
    *status = st;
}

KXAPI void KX_DRF_set_xhatch_mat(const char* file, const char* material, const int* search, int* status) {
    if (!status) return;
    *status = kx::frame(
        [&] { return kd::xhatch_material_status(kd::set_xhatch_material(file, material, search ? *search : 0)); });
}

KXAPI void KX_DRF_get_xhatch_parms(const tag* hatch, char* material, double* first, double* second, int* status) {
    if (!status) return;
    *status = kx::frame([&] {
        constexpr int kNotCrosshatch = 733031;
        if (!hatch || (!DRF_AID_is_crosshatch(*hatch) && !DRF_AID_is_solid_fill(*hatch))) return kNotCrosshatch;
        if (!material || !first || !second) return static_cast<int>(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
        CMSG_t name{};
        double a = 0, b = 0;
        es2681_(hatch, &name, &a, &b);
        const std::string text = kd::text_of(name, ANN_XHATCH_MATERIAL_MAX);
        kx::copy_cut(material, text.c_str(), ANN_XHATCH_MATERIAL_MAX);
        *first = a;
        *second = b;
        return 0;
    });
}

KXAPI int KX_DRF_create_non_assoc_hatch(const double* starts, const double* ends, tag matrix, tag view, int color,
                                        int num_lines, tag* hatch) {
    return kx::frame(
        kx::Opts{.check_init = false, .acknowledge = kx::every_code},
        [&] {
            kx::clear(hatch);
            const bool lines = num_lines >= 1 && starts && ends;
            if (!hatch || !lines || !kd::finite3(starts, num_lines) || !kd::finite3(ends, num_lines))
                return static_cast<int>(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER);
            return 0;
        },
        [&] { return kd::create_non_assoc_hatch(starts, ends, matrix, view, color, num_lines, hatch); });
}

}  // extern "C"
