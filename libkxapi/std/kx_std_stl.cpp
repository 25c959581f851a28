// STL output through the host's STL library, and the ICAD entry points.
#include "kx_std_stl.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kx_codes.h"
#include "kx_csys.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/csys/kx_csys_internal.h"

#include "host/apps/exchange/stl_write.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/checks.h"
#include "host/kernel/engine/kernel.h"
#include "host/platform/support/support.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/wcs.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace {

constexpr int kStlSolidSubtypeAsIs = 1;  // a coordinate system of this subtype is used as it stands
constexpr int kStlFacetForm = 3;

// The handles open now: a handle is read only when it is one of them.
std::set<const KX_STD_stl_file_t*>& stl_open_handles() {
    static std::set<const KX_STD_stl_file_t*> handles;
    return handles;
}

// A session reset forgets the handles: their records went with the host.
const kx::session_member stl_registered{"std_stl", 90, [] {}, [] { stl_open_handles().clear(); }};

// The stamp of a record at this address: its four low address bytes in
// memory order read as a big-endian word v, then v/7 + v/3.
int stl_stamp(const KX_STD_stl_file_t* record) {
    const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record));
    unsigned char bytes[4];
    std::memcpy(bytes, &address, 4);
    const auto v = static_cast<std::int32_t>(std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                                             std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]));
    return v / 7 + v / 3;
}

bool stl_valid(const KX_STD_stl_file_t* handle) {
    return handle && stl_open_handles().count(handle) && handle->stamp == stl_stamp(handle);
}

// The name the host is given: the caller's, without a trailing ".txt"
// (text) or ".stl" (binary) when something comes before it.
std::string stl_base_name(const char* name, bool text) {
    std::string base(name);
    const char* ext = text ? ".txt" : ".stl";
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ext) == 0) base.resize(base.size() - 4);
    return base;
}

int stl_open(const char* name, logical append, const char* header, bool text, KX_STD_stl_file* file) {
    return kx::frame([&] { return file ? 0 : kx::param(1); },
                     [&] {
                         *file = nullptr;
                         if (!name || !*name) return kx::param(1);
                         const std::string base = stl_base_name(name, text);
                         const int mode = append ? 2 : 1, is_text = text ? 1 : 0;
                         int number = 0, position[2] = {0, 0}, status = 0;
                         sla111_open(&mode, base.c_str(), text ? nullptr : header, &is_text, &number, position,
                                     &status);
                         if (status != 0) return status;
                         auto* record = static_cast<KX_STD_stl_file_t*>(SM_alloc_persistent(sizeof(KX_STD_stl_file_t)));
                         record->file = number;
                         record->kind = is_text;
                         record->position[0] = position[0];
                         record->position[1] = position[1];
                         record->stamp = stl_stamp(record);
                         stl_open_handles().insert(record);
                         *file = record;
                         return 0;
                     });
}

// Limits of the output's numbers by the part's units.
struct StlLimits {
    double tol_min, tol_max, len_min, len_max, factor;
    double sheet_tol_max, adj_tol_max;
};

StlLimits stl_limits(tag part) {
    if (PART_ask_units(part) == PART_UNITS_MM) return {0.0025, 2.5, 2.5, 2500.0, 1.0 / 25.4, 2.0, 1.2};
    return {0.0001, 0.1, 0.1, 100.0, 1.0, 0.1, 0.05};
}

double stl_clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// What an output call changes for its duration and always gives back.
struct StlOutput {
    int conv[3] = {0, 0, 0};
    bool conv_saved = false;
    int context = 0;
    bool context_started = false;
    tag old_wcs = NULL_TAG;
    bool wcs_swapped = false;
    bool log_started = false;
    bool frame_given = false;  // the coordinate system's frame, given to the host
    double origin[3] = {}, rows[9] = {};

    void begin_conversion() {
        NUMCONV_ask(&conv[0], &conv[1], &conv[2]);
        conv_saved = true;
        NUMCONV_set(NUMCONV_LOCAL, NUMCONV_MACHINE, NUMCONV_LITTLE);
    }
    // The clean-up that every way out takes: status is the call's so far.
    int finish(int status) {
        if (log_started) {
            log_started = false;
            hl_end_errlog();
        }
        if (context_started) {
            context_started = false;
            const int end = 1;
            sla199_(&end, &context);
        }
        if (wcs_swapped) {
            wcs_swapped = false;
            int st = 0;
            {
                kx::frame_scope scope;
                try {
                    st = KX_CSYS_set_wcs(old_wcs);
                } catch (const host::HostError& e) {
                    if (!scope.caught(e)) throw;
                    st = e.code();
                }
            }
            if (st != 0) {
                // The display steps failed: the work coordinate system itself
                // still comes back.
                kx::frame_scope scope;
                try {
                    WCS_set(old_wcs);
                } catch (const host::HostError& e) {
                    if (!scope.caught(e)) throw;
                }
            }
            if (status == 0) status = st;
        }
        if (conv_saved) {
            conv_saved = false;
            NUMCONV_set(conv[0], conv[1], conv[2]);
        }
        return status;
    }
};

// Step 4: the coordinate system the facets are written in.
// NULL_TAG: the work coordinate system as it stands (the absolute frame
// while the part has none). Without a work coordinate system to come back
// to, the host is given the system's frame instead of a swap.
int stl_use_csys(StlOutput& out, tag csys) {
    if (csys == NULL_TAG) return 0;
    if (!host::objects::is_alive(csys)) return KX_STL_ERR_CSYS_ARGUMENT_NOT_TAG;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(csys, &type, &subtype);
    if (type != HOST_TYPE_CSYS) return KX_STL_ERR_CSYS_ARGUMENT_NOT_TAG;
    if (subtype == kStlSolidSubtypeAsIs) return 0;
    out.old_wcs = kx::csys::ask_wcs();
    if (out.old_wcs == NULL_TAG) {
        unsigned int matrix = 0;
        ES_ask_csys_origin(csys, out.origin);
        ES_ask_matrix_tag_of_entity(csys, &matrix);
        ES_ask_elements_of_matrix(matrix, out.rows);
        out.frame_given = true;
        return 0;
    }
    if (out.old_wcs == csys) return 0;
    if (const int st = KX_CSYS_set_wcs(csys)) return st;
    out.wcs_swapped = true;
    return 0;
}

bool stl_body_of_type(tag body, int body_type) {
    if (!host::objects::is_alive(body)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(body, &type, &subtype);
    if (type != HOST_TYPE_SOLID || subtype != 0) return false;
    const int kernel_body = ES_solid_ask_fermalith_tag(body);
    if (kernel_body <= 0) return false;
    int kind = 0;
    ZQ_BODY_ask_type(kernel_body, &kind);
    return kind == body_type;
}

int stl_map_status(int status) {
    if (status <= 0) return status;
    if (status == 1) return 903;
    if (status == 11 || status == 12) return KX_STL_ERR_FACE_FACET_DATA_COULD;
    if (status == 999) return KX_STL_ERR_USER_ABORT_STL_FILE;
    return status;
}

// The log's errors into 64-byte entries.
void stl_walk_errors(int* count, KX_STD_stl_error_p_t* list) {
    *count = 0;
    *list = nullptr;
    const int logged = hl_ask_if_errors();
    if (logged <= 0) return;
    struct Logged {
        int kind;
        unsigned int object;
        double points[6];
        int related;
    };
    std::vector<Logged> entries;
    Logged e{};
    while (hl_next_error(&e.kind, &e.object, e.points)) {
        e.related = hl_ask_if_related();
        entries.push_back(e);
    }
    auto* out = static_cast<KX_STD_stl_error_t*>(SM_alloc_persistent(sizeof(KX_STD_stl_error_t) * logged));
    std::memset(out, 0, sizeof(KX_STD_stl_error_t) * logged);
    int n = 0;
    for (std::size_t i = 0; i < entries.size() && n < logged;) {
        const Logged& first = entries[i];
        int code = 0;
        bool grouped = true;
        switch (first.kind) {
            case 2:
            case 3:
            case 5: code = KX_STL_ERR_FACE_COULD_NOT_ACCESSED; break;
            case 7:
                code = KX_STL_ERR_FACE_COULD_NOT_ACCESSED;
                grouped = false;
                break;
            case 8: code = KX_STL_ERR_EDGE_HAS_MORE_THAN; break;
            case 9:
                code = KX_STL_ERR_NEGATIVE_COORDINATES_DETECTED_OUTPUT;
                grouped = false;
                break;
            case 15: code = KX_STL_ERR_EDGE_DOES_NOT_HAVE; break;
            case 16: code = KX_STL_ERR_SHEET_BODY_DISJOINT_NORMAL; break;
            default: ++i; continue;
        }
        const int group = grouped && first.related > 1 ? first.related : 1;
        for (int k = 0; k < group && i < entries.size() && n < logged; ++k, ++i) {
            KX_STD_stl_error_t& r = out[n++];
            r.code = code;
            r.object = first.kind == 9 ? NULL_TAG : entries[i].object;
            r.group = group - k;
            if (code == KX_STL_ERR_EDGE_HAS_MORE_THAN) {
                std::memcpy(r.point1, entries[i].points, sizeof r.point1);
                std::memcpy(r.point2, entries[i].points + 3, sizeof r.point2);
            }
        }
    }
    *count = n;
    *list = out;
}

void stl_walk_non_errors(int* count, tag** list) {
    *count = 0;
    *list = nullptr;
    const int logged = hl_ask_if_nonerrors();
    if (logged <= 0) return;
    auto* out = static_cast<tag*>(SM_alloc_persistent(sizeof(tag) * logged));
    int kind = 0, n = 0;
    unsigned int object = 0;
    double points[6];
    while (hl_next_error(&kind, &object, points))
        if (kind == -17 && n < logged) out[n++] = object;
    *count = n;
    *list = out;
}

struct StlPut {
    KX_STD_stl_file file;
    tag csys;
    std::vector<tag> bodies;
    bool sheets;
    double length_limit, tolerance, sheet_tolerance;
};

// Writing a solid or sheets: the steps the two put functions share.
int stl_put(const StlPut& put, StlOutput& out, int* num_errors, KX_STD_stl_error_p_t* errors, int* num_non_errors,
            tag** non_errors) {
    out.begin_conversion();
    const tag part = CONTEXT_ask_work_part();
    if (part == NULL_TAG) return KX_PART_ERR_NOT_LOADED;
    if (const int st = stl_use_csys(out, put.csys)) return st;
    const StlLimits lim = stl_limits(part);
    const double tol_max = put.sheets ? lim.sheet_tol_max : lim.tol_max;
    const double tolerance = stl_clamp(put.tolerance, lim.tol_min, tol_max);
    const double sheet_tolerance = stl_clamp(put.sheet_tolerance, lim.tol_min, lim.adj_tol_max);
    const int in_use = put.length_limit != 0.0 ? 1 : 0;
    const double length_limit = stl_clamp(put.length_limit, lim.len_min, lim.len_max);
    if (!stl_valid(put.file)) return KX_STL_ERR_FILE_HANDLE_NOT_VALID;
    const int start = 0;
    sla199_(&start, &out.context);
    out.context_started = true;
    for (const tag b : put.bodies)
        if (!stl_body_of_type(b, put.sheets ? ZQ_BODY_SHEET : ZQ_BODY_SOLID)) return KX_STL_ERR_OBJECT_HAS_TOO_MANY;
    const int n = static_cast<int>(put.bodies.size());
    int status = 0;
    sla114_(&out.context, &n, put.bodies.data(), &status);
    if (status != 0) return KX_STL_ERR_OBJECT_HAS_TOO_MANY;
    int count = 0;
    if (!put.sheets) sla111_read_count(&put.file->kind, &put.file->file, put.file->position, &count);
    const int zero = 0;
    hl0895_(&zero, &zero, &put.file->file, &put.file->kind, put.file->position, &count, &in_use, &length_limit);
    const int global = MACH__checking_level;
    hl9910_(&global);
    hl080a_(&lim.factor);
    int indicator = 0;
    if (put.sheets) {
        int nf = 0;
        int* faces = nullptr;
        ZQ_BODY_ask_faces(ES_solid_ask_fermalith_tag(put.bodies[0]), &nf, &faces);
        const kx::host_ptr<int> held(faces);
        unsigned int face = 0;
        if (nf > 0) pxlook_(&faces[0], &face);
        indicator = face ? PX_face_ask_normal_direction(face) : 0;
        if (indicator == 0) indicator = -1;
    }
    if (out.frame_given) hl0896_(out.origin, out.rows);
    hl_start_errlog();
    out.log_started = true;
    const int form = kStlFacetForm;
    const double first = put.sheets ? sheet_tolerance : tolerance;
    hl0800_(&out.context, &form, &first, &tolerance, &indicator, &zero, &status);
    status = stl_map_status(status);
    stl_walk_errors(num_errors, errors);
    if (put.sheets) stl_walk_non_errors(num_non_errors, non_errors);
    return status;
}

int stl_put_framed(const StlPut& put, int* num_errors, KX_STD_stl_error_p_t* errors, int* num_non_errors,
                   tag** non_errors) {
    StlOutput out;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            // The caught error is the status; the clean-up still runs,
            // and the lists made before it go.
            kx::frame_scope scope;
            try {
                out.finish(1);
                if (errors && *errors) kx::free_and_clear(*errors);
                if (num_errors) *num_errors = 0;
                if (non_errors && *non_errors) kx::free_and_clear(*non_errors);
                if (num_non_errors) *num_non_errors = 0;
            } catch (const host::HostError& e) {
                if (!scope.caught(e)) throw;
            }
        }),
        [&] {
            kx::clear(num_errors, errors, num_non_errors, non_errors);
            return num_errors && errors ? 0 : kx::param(1);
        },
        [&] {
            const int st = stl_put(put, out, num_errors, errors, num_non_errors, non_errors);
            const int status = out.finish(st);
            if (st == 0 && status != 0) {
                // The clean-up failed: the call failed, its lists go.
                kx::free_and_clear(*errors);
                *num_errors = 0;
                if (non_errors) kx::free_and_clear(*non_errors);
                if (num_non_errors) *num_non_errors = 0;
            }
            return status;
        });
}

void stl_icad_line() {
    std::fputs("Tolvix is currently not supported on this platform\n", stdout);
    std::fflush(stdout);
}

}  // namespace

KXAPI int KX_STD_open_text_stl_file(const char* file_name, logical append, KX_STD_stl_file* file) {
    return stl_open(file_name, append, nullptr, true, file);
}

KXAPI int KX_STD_open_binary_stl_file(const char* file_name, logical append, const char* header,
                                      KX_STD_stl_file* file) {
    return stl_open(file_name, append, header, false, file);
}

KXAPI int KX_STD_close_stl_file(KX_STD_stl_file file) {
    return kx::frame([&]() -> int {
        if (!stl_valid(file)) return KX_STL_ERR_FILE_HANDLE_NOT_VALID;
        // The record goes whatever the close answers.
        stl_open_handles().erase(file);
        const int number = file->file;
        std::memset(file, 0, sizeof *file);
        SM_free(file);
        int status = 0;
        sla111_close(&number, &status);
        return status;
    });
}

KXAPI int KX_STD_put_solid_in_stl_file(KX_STD_stl_file file, tag csys, tag body, double, double max_edge_len,
                                       double facet_toler, int* num_errors, KX_STD_stl_error_p_t* error_info) {
    const StlPut put{file, csys, {body}, false, max_edge_len, facet_toler, facet_toler};
    return stl_put_framed(put, num_errors, error_info, nullptr, nullptr);
}

KXAPI int KX_STD_put_sheets_in_stl_file(KX_STD_stl_file file, tag csys, int num_sheets, const tag* sheets, double,
                                        double max_edge_len, double facet_toler, double sheet_toler,
                                        int* num_non_errors, tag** non_errors, int* num_errors,
                                        KX_STD_stl_error_p_t* error_info) {
    if (num_sheets < 1 || !sheets || !num_non_errors || !non_errors) {
        return kx::frame([&] {
            kx::clear(num_non_errors, non_errors, num_errors, error_info);
            if (!num_non_errors || !non_errors) return kx::param(1);
            return kx::param(2);
        });
    }
    const StlPut put{file,        csys,       std::vector<tag>(sheets, sheets + num_sheets), true, max_edge_len,
                     facet_toler, sheet_toler};
    return stl_put_framed(put, num_errors, error_info, num_non_errors, non_errors);
}

KXAPI int KX_STD_export_icad_geometry(void) {
    stl_icad_line();
    return 0;
}

KXAPI int KX_STD_import_icad_geometry(void) {
    stl_icad_line();
    return 0;
}
