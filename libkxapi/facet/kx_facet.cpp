// Facetted models: checks of tags and indices, the caller's parameter
// record to the host's and back, lengths between the part's units and the
// host's, and the host's facet service.
#include "kx_facet.h"

#include <cstring>
#include <vector>

#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/entities/display.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "host/kernel/mesh/facet.h"
#include "host/kernel/engine/kernel.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "kx_codes.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace {

constexpr const char* kModule = "kx_facet";
constexpr const char* kNoWorkPart = "No current work part";

// The code list expands into one if for each entry, so a code added to KX_FACET_CODES gets its
// text without a change here. An unknown code gives an empty text, never a null pointer, which the
// %s in raise needs.
const char* text_of(int code) {
#define KX_FACET_TEXT(name, number, text) \
    if (code == (number)) return text;
    KX_FACET_CODES(KX_FACET_TEXT)
#undef KX_FACET_TEXT
    return "";
}

// Raises a code of this module with its text, naming the module and line.
[[noreturn]] void raise(int line, int code) {
    // The text is passed as an argument to %s and not as the format, so a percent sign in a
    // message stays a plain character. ERROR_raise must not return: the statement after it tells
    // the compiler that this point is never reached.
    ERROR_raise(kModule, line, code, "%s", text_of(code));
    __builtin_unreachable();
}

// Codes this module raises and answers itself: acknowledged, so that the
// host does not report them again.
bool own_code(int code) { return code == KX_FACET_ERR_VERSION || code == KX_FACET_ERR_DEGENERATE; }

// ---- checks ----------------------------------------------------------------

// E and M: an occurrence refused when editing; the object (the prototype
// of an occurrence) must be a model.
void check_model(tag model, bool edit) {
    // The tag is tested for null and for being allocated before the occurrence question is put, so
    // a stale tag falls through to the model test below and is refused there.
    const bool occurrence = model != NULL_TAG && TAG_allocated_tag(model) && OCC_is_occurrence(model);
    // This comes before the class test, so when editing, an occurrence of anything at all is
    // answered with the occurrence code. In a query, an occurrence of a non-model gets the invalid
    // model code.
    if (edit && occurrence) raise(__LINE__, KX_FACET_ERR_OCCURRENCE);
    // The prototype serves only for the test. Nothing is returned, and the callers go on with the
    // tag they were given, occurrence or not.
    const tag object = occurrence ? OCC_ask_prototype_of_occ(model) : model;
    const OM_class_t model_class = OM_ask_class_of_name("FACET_topology_c");
    // A class number of 0 means the host does not know the model class, and then no object can be
    // a model. Subclasses of the model class are accepted.
    if (object == NULL_TAG || !TAG_allocated_tag(object) || model_class == 0 ||
        !OM_is_subclass(OM_ask_class(object), model_class))
        raise(__LINE__, KX_FACET_ERR_INVALID_MODEL);
}

// F: a facet id of a facet that has vertices.
void check_facet(tag model, int facet) {
    // An id inside the range is not enough: ids can belong to facets without vertices, and those
    // count as absent. The range is tested first, so the host is asked for vertices only with an
    // id it could have given out.
    if (facet < 0 || facet >= FACET_ask_num_facet_ids(model) || FACET_ask_num_vertices_of_facet(model, facet) < 1)
        raise(__LINE__, KX_FACET_ERR_INVALID_FACET);
}

// V and G: a vertex or edge of the facet.
void check_in_facet(tag model, int facet, int index, int code) {
    // One bound serves vertices and edges, because a closed facet has as many edges as vertices:
    // edge i runs from vertex i to vertex i + 1, and the last one returns to vertex 0. The caller
    // passes the code to raise. The facet must have passed check_facet before.
    if (index < 0 || index >= FACET_ask_num_vertices_of_facet(model, facet)) raise(__LINE__, code);
}

// A: a face id of the model.
void check_face(tag model, int face_id) {
    if (face_id < 0 || face_id >= FACET_ask_num_faces(model)) raise(__LINE__, KX_FACET_ERR_INVALID_FACE);
}

// ---- lengths ------------------------------------------------------------------

struct Scale {
    // The two factors are kept apart so that each call site names its direction. Mixing them up
    // would compile and would show only in parts whose units differ from the host's, since both
    // are 1 otherwise.
    double from_host = 1;  // lengths coming back
    double to_host = 1;    // lengths going to the host
};

// The host gives both factors in one array, the one for lengths coming back first. The factors
// belong to the part of the object passed in, so the tag must be the object whose lengths are
// converted, not simply whatever is current.
Scale scale_of(tag object) {
    double f[2] = {1, 1};
    PART_ask_zr_scale_factors(object, f);
    return {f[0], f[1]};
}

// ---- parameters -----------------------------------------------------------------

facet_parameters defaults() {
    // The braces zero the whole record first, so every field not named below is 0, including the
    // first two components of direction, which leaves it as (0, 0, 1).
    facet_parameters p{};
    p.version = KX_FACET_PARAMETERS_VERSION;
    p.limit_count = 3;
    p.max_length = 1000;
    p.option_1 = 1;
    p.precision_kind = 1;
    p.direction[2] = 1;
    return p;
}

// Decides how the caller's memory is read. The two versions named here share the layout of
// facet_parameters; any other value makes to_host treat the record as facet_parameters_old, so the
// caller must have set version before passing a record in.
bool new_layout(const facet_parameters& p) {
    return p.version == KX_FACET_PARAMETERS_VERSION || p.version == KX_FACET_PARAMETERS_VERSION_V1;
}

// The fields the two layouts share, from limit_count to precision_kind.
template <class Record>
void shared_to_host(const Record& p, double k, FACET_parms_t& h) {
    // Only lengths are multiplied by k; angles, counts and options have no unit to convert. With k
    // = 10, a tolerance_1_distance of 0.05 becomes 0.5 while a tolerance_1_angle of 15 stays 15. A
    // length added to the record needs the factor here and its counterpart in from_host.
    h.limit_count = p.limit_count;
    h.tolerance_1_set = static_cast<unsigned char>(p.tolerance_1_set);
    h.tolerance_1_distance = p.tolerance_1_distance * k;
    h.tolerance_1_angle = p.tolerance_1_angle;
    h.tolerance_2_set = static_cast<unsigned char>(p.tolerance_2_set);
    h.tolerance_2_distance = p.tolerance_2_distance * k;
    h.tolerance_2_angle = p.tolerance_2_angle;
    h.max_length = p.max_length * k;
    h.option_1 = static_cast<unsigned char>(p.option_1);
    h.option_2 = static_cast<unsigned char>(p.option_2);
    h.length_2 = p.length_2 * k;
    h.precision_kind = p.precision_kind;
}

// The caller's record into the host's (which holds the host's values for
// what an older record lacks).
void to_host(const facet_parameters* given, double k, FACET_parms_t& h) {
    if (!new_layout(*given)) {
        // The older record is read through its own type, since its fields need not sit where the
        // newer one has them. Only the shared fields are taken from it.
        shared_to_host(*reinterpret_cast<const facet_parameters_old*>(given), k, h);
        // The old record has no option_3, and here the host's value is overridden instead of kept.
        // The other fields it lacks, option_4, option_5, direction and length_3, stay as the
        // caller of this function loaded them into h.
        h.option_3 = 0;
        return;
    }
    const facet_parameters& p = *given;
    shared_to_host(p, k, h);
    h.option_3 = static_cast<unsigned char>(p.option_3);
    h.option_4 = static_cast<unsigned char>(p.option_4);
    std::memcpy(h.direction, p.direction, sizeof h.direction);
    h.length_3 = p.length_3 * k;
    // option_5 is taken from the record only at the current version. A V1 record turns it on
    // through option_3; with option_3 zero the value already in h remains, so h must be filled
    // before this function is called.
    if (p.version == KX_FACET_PARAMETERS_VERSION) h.option_5 = static_cast<unsigned char>(p.option_5);
    if (p.version == KX_FACET_PARAMETERS_VERSION_V1 && p.option_3) h.option_5 = 1;
}

// The host's record back into the caller's; a record of another version
// is first filled with the defaults.
void from_host(const FACET_parms_t& h, double k, facet_parameters* p) {
    if (!new_layout(*p)) *p = defaults();
    // The assignments mirror to_host with the factor for the way back: with k = 0.1, a host
    // max_length of 10000 gives the caller 1000. Angles and options are again copied unchanged.
    p->limit_count = h.limit_count;
    p->tolerance_1_set = static_cast<char>(h.tolerance_1_set);
    p->tolerance_1_distance = h.tolerance_1_distance * k;
    p->tolerance_1_angle = h.tolerance_1_angle;
    p->tolerance_2_set = static_cast<char>(h.tolerance_2_set);
    p->tolerance_2_distance = h.tolerance_2_distance * k;
    p->tolerance_2_angle = h.tolerance_2_angle;
    p->max_length = h.max_length * k;
    p->option_1 = static_cast<char>(h.option_1);
    p->option_2 = static_cast<char>(h.option_2);
    p->length_2 = h.length_2 * k;
    p->precision_kind = h.precision_kind;
    p->option_3 = static_cast<char>(h.option_3);
    p->option_4 = static_cast<char>(h.option_4);
    std::memcpy(p->direction, h.direction, sizeof h.direction);
    p->length_3 = h.length_3 * k;
    // option_5 is written only for the current version. A V1 record keeps whatever it held there,
    // so its caller sees the setting through option_3 alone.
    if (p->version == KX_FACET_PARAMETERS_VERSION) p->option_5 = static_cast<char>(h.option_5);
}

// The host parameters for faceting `object`'s part: the work part's
// defaults, replaced by the caller's record when given.
FACET_parms_t host_parms(tag object, const facet_parameters* given) {
    // Two different parts can be involved: the starting values come from the work part, while the
    // caller's lengths are scaled by the units of the object's own part. Without a record the work
    // part's values go to the host unscaled, because they are in its units already.
    FACET_parms_t h{};
    FACET_ask_faceting_parms(CONTEXT_ask_work_part(), &h);
    if (given) to_host(given, scale_of(object).to_host, h);
    return h;
}

// ---- frames ------------------------------------------------------------------------

// The steps of adding a facet: the mesh's box, the vertex and normal
// indices, the facet.
int add_facet(tag model, int n, double vertices[][3], double normals[][3], int hints[], int* facet) {
    {
        // The mesh behind the model holds the vertices and normals, and the model's facets refer
        // to them by index. That is why the lookups below take mesh while the facet itself is
        // added to model.
        const tag mesh = FACET_ask_model_of_topol(model);
        // A mesh without a box is given one before its first vertex is looked up. An existing box
        // is left alone, so this happens at most once for a mesh that keeps its box.
        if (!BBOX_has_box(mesh)) {
            const double box[6] = {-10000, -10000, -10000, 10000, 10000, 10000};
            BBOX_create_or_edit_axial(mesh, box);
        }
        const double k = scale_of(model).to_host;
        // One index is kept for each corner. Normal indices start at -1, though the list is handed
        // over only when the caller gave normals.
        std::vector<int> vi(static_cast<std::size_t>(n)), ni(static_cast<std::size_t>(n), -1);
        for (int i = 0; i < n; ++i) {
            const double p[3] = {vertices[i][0] * k, vertices[i][1] * k, vertices[i][2] * k};
            // The last argument 1 lets the host make a vertex where none exists at that point; the
            // edge search further down passes 0 to look without making. Points are converted to
            // host lengths first, while normals are directions and go in as given.
            vi[static_cast<std::size_t>(i)] = FACET_ask_vertex_index(mesh, p, 1);
            if (normals) ni[static_cast<std::size_t>(i)] = FACET_ask_vertex_normal_index(mesh, normals[i]);
        }
        // Two neighbouring corners on the same vertex would make an edge of no length. The modulo
        // closes the ring: indices {4, 7, 4} pass at i = 0 and i = 1, and fail at i = 2, where the
        // last corner meets the first. A vertex repeated by corners that are not neighbours, as in
        // {4, 7, 4, 9}, is let through.
        for (int i = 0; i < n; ++i)
            if (vi[static_cast<std::size_t>(i)] == vi[static_cast<std::size_t>((i + 1) % n)]) {
                *facet = -1;
                // The facet output is set before the raise, because control does not come back
                // from it.
                raise(__LINE__, KX_FACET_ERR_DEGENERATE);
            }
        *facet = FACET_topol_add_fct_with_hints(model, n, vi.data(), normals ? ni.data() : nullptr, hints);
        return 0;
    }
}

// Shared by every entry point here, so that the codes own_code names are acknowledged whichever
// function raised them.
const kx::Opts kFacetOpts{.acknowledge = own_code};

// A query of a model: M (and F when facet is not -2), then the work.
template <class Work>
int model_query(tag model, Work&& work) {
    // The model is checked inside the frame, since the checks report by raising. The work runs
    // only for a valid model and tests the output pointers itself, so a bad model is reported
    // ahead of a null output.
    return kx::frame(kFacetOpts, [&]() -> int {
        check_model(model, false);
        return work();
    });
}

// The model check has to come first, as the facet check asks the model for its number of ids. The
// facet code therefore always refers to a valid model.
template <class Work>
int facet_query(tag model, int facet, Work&& work) {
    return model_query(model, [&]() -> int {
        check_facet(model, facet);
        return work();
    });
}

// The counterpart of model_query for functions that change the model; it differs only in refusing
// occurrences. A new function that writes to the model belongs here, or it would accept an
// occurrence.
template <class Work>
int model_edit(tag model, Work&& work) {
    return kx::frame(kFacetOpts, [&]() -> int {
        check_model(model, true);
        return work();
    });
}

}  // namespace

extern "C" {

KXAPI int KX_FACET_set_default_parameters(facet_parameters* parameters) {
    return kx::frame(kFacetOpts, [&]() -> int {
        if (!parameters) return kx::param(1);
        // The setter accepts the two newer versions only, so the old layout that to_host can read
        // never gets that far from here. The null test above must stay first, as this line reads
        // the record.
        if (!new_layout(*parameters)) raise(__LINE__, KX_FACET_ERR_VERSION);
        const tag work = CONTEXT_ask_work_part();
        if (work == NULL_TAG) ERROR_raise(kModule, __LINE__, KX_PART_ERR_CLEANUP_FAILED, "%s", kNoWorkPart);
        FACET_parms_t h{};
        // The present values are loaded before the caller's go over them, because to_host does not
        // set every field for every version. Starting from the empty record would reset option_5
        // for a V1 caller whose option_3 is off.
        FACET_ask_faceting_parms(work, &h);
        to_host(parameters, scale_of(work).to_host, h);
        FACET_set_faceting_parms(work, &h);
        return 0;
    });
}

// The record is input as well as output: from_host reads its version to decide which fields to
// write, so the caller sets version before the call.
KXAPI int KX_FACET_ask_default_parameters(facet_parameters* parameters) {
    return kx::frame(kFacetOpts, [&]() -> int {
        if (!parameters) return kx::param(1);
        const tag root = CONTEXT_ask_root_part();
        if (root == NULL_TAG) ERROR_raise(kModule, __LINE__, KX_PART_ERR_CLEANUP_FAILED, "%s", kNoWorkPart);
        FACET_parms_t h{};
        FACET_ask_faceting_parms(root, &h);
        from_host(h, scale_of(root).from_host, parameters);
        return 0;
    });
}

// Makes a facetted model from a solid. A null parameters means the work part's settings; otherwise
// the caller's record replaces them, the old layout included.
KXAPI int KX_FACET_facet_solid(tag solid, facet_parameters* parameters, tag* model) {
    return kx::frame(
        kFacetOpts,
        [&] {
            // The output is cleared before the checks, so a call that fails early does not leave
            // an old tag for the caller to mistake for a new model.
            kx::clear(model);
            return kx::check({{model, 3}});
        },
        [&]() -> int {
            // The solid gives the scale, so lengths in the record are read in the units of the
            // solid's part.
            const FACET_parms_t h = host_parms(solid, parameters);
            return kx::create_bracketed(0, model, [&]() -> int {
                int failure = 0;
                // The host reports a faceting failure through its last argument and not by
                // raising. Returning that code from inside the bracket lets create_bracketed see
                // that the creation failed; the model is regenerated for display only after
                // success.
                FACET_facet_body(solid, "", &h, model, &failure);
                if (failure != 0) return failure;
                DSS_REGEN_regen_object(*model);
                return 0;
            });
        });
}

KXAPI int KX_FACET_update_model(tag model, facet_parameters* parameters) {
    return model_edit(model, [&]() -> int {
        FACET_parms_t h{};
        // With a record, the work part's values are the base and the caller's go over them.
        // Without one, the model is faceted again with the parameters it already has, so an update
        // after a change of the solid keeps its settings.
        if (parameters) {
            FACET_ask_faceting_parms(CONTEXT_ask_work_part(), &h);
            to_host(parameters, scale_of(model).to_host, h);
        } else {
            FACET_ask_parms_of_topology(model, &h);
        }
        FACET_refacet_body_with_parms(model, &h);
        return 0;
    });
}

KXAPI int KX_FACET_create_model(tag part, tag* model) {
    return kx::frame(
        kFacetOpts,
        [&] {
            kx::clear(model);
            return kx::check({{part != NULL_TAG, 1}, {model, 2}});
        },
        [&]() -> int {
            // The record is filled only to read precision_kind, which picks the kind of model to
            // create: 2 makes the plain one and any other value the double one. The part's scale
            // touches the lengths, which play no role in this choice.
            facet_parameters p = defaults();
            FACET_parms_t h{};
            FACET_ask_faceting_parms(CONTEXT_ask_root_part(), &h);
            from_host(h, scale_of(part).from_host, &p);
            if (p.precision_kind == 2) FACET_create_model("", part, 0, model);
            else FACET_create_double_model("", part, 0, model);
            return 0;
        });
}

KXAPI int KX_FACET_model_edits_done(tag model) {
    return model_edit(model, [&] {
        // Finishing the topology comes before the regeneration, so that what is regenerated is the
        // completed model. This is the call that closes a series of KX_FACET_add_facet_to_model
        // calls.
        return kx::edit_with_tail([&] {
            FACET_topol_creation_done(model);
            DSS_REGEN_regen_object(model);
            return 0;
        });
    });
}

// Adds one facet of n corners and returns its id. The normals are optional, and hints is passed to
// the host as given.
KXAPI int KX_FACET_add_facet_to_model(tag model, int n, double vertices[][3], double normals[][3], int hints[],
                                      int* facet) {
    return model_edit(model, [&]() -> int {
        // Fewer than three corners enclose no area. The count is tested before the pointers, so it
        // wins when several arguments are wrong, and add_facet can rely on n being at least 3 for
        // its ring of neighbours.
        if (n < 3) raise(__LINE__, KX_FACET_ERR_INSUFFICIENT_VERTICES);
        if (!vertices) return kx::param(3);
        if (!facet) return kx::param(6);
        return kx::edit_with_tail([&] { return add_facet(model, n, vertices, normals, hints, facet); });
    });
}

KXAPI int KX_FACET_del_facet_from_model(tag model, int facet) {
    return model_edit(model, [&] {
        check_facet(model, facet);
        FACET_topol_delete_facet(model, facet);
        return 0;
    });
}

KXAPI int KX_FACET_set_adjacent_facet(tag model, int facet, int edge, int adjacent) {
    return model_edit(model, [&] {
        check_facet(model, facet);
        FACET_set_facet_at_edge(model, facet, edge, adjacent);
        return 0;
    });
}

KXAPI int KX_FACET_rebuild_adjacencies(tag model) {
    return model_edit(model, [&] {
        FACET_rebuild_topology(model);
        return 0;
    });
}

KXAPI int KX_FACET_disassoc_from_solid(tag model) {
    return model_edit(model, [&] {
        FACET_disassociate_from_def(model);
        return 0;
    });
}

// The facet argument carries the state of the walk: -1 asks for the first facet, and a previous
// answer asks for the one after it. The host answers -1 past the last facet, so a caller starts
// with -1 and stops when -1 comes back.
KXAPI int KX_FACET_cycle_facets(tag model, int* facet) {
    return model_query(model, [&]() -> int {
        if (!facet) return kx::param(2);
        *facet = *facet == -1 ? FACET_ask_first_facet_id(model) : FACET_ask_next_facet_id(model, *facet);
        return 0;
    });
}

KXAPI int KX_FACET_ask_n_facets_in_model(tag model, int* count) {
    return model_query(model, [&]() -> int {
        if (!count) return kx::param(2);
        int n = 0;
        // The facets are counted by walking them, because the number of ids can exceed the number
        // of facets: an id may have no vertices, as check_facet allows for. The cost grows with
        // the size of the model.
        for (int f = FACET_ask_first_facet_id(model); f != -1; f = FACET_ask_next_facet_id(model, f)) ++n;
        *count = n;
        return 0;
    });
}

KXAPI int KX_FACET_ask_max_facet_verts(tag model, int* count) {
    return model_query(model, [&]() -> int {
        if (!count) return kx::param(2);
        *count = FACET_ask_max_fct_verts_in_topl(model);
        return 0;
    });
}

KXAPI int KX_FACET_ask_num_verts_in_facet(tag model, int facet, int* count) {
    return facet_query(model, facet, [&]() -> int {
        if (!count) return kx::param(3);
        *count = FACET_ask_num_vertices_of_facet(model, facet);
        return 0;
    });
}

// The caller's array must hold every corner of the facet, as its size is not passed and cannot be
// checked. KX_FACET_ask_num_verts_in_facet tells the number for one facet,
// KX_FACET_ask_max_facet_verts the largest in the model.
KXAPI int KX_FACET_ask_vertices_of_facet(tag model, int facet, int* count, double vertices[][3]) {
    return facet_query(model, facet, [&]() -> int {
        if (!count) return kx::param(3);
        if (!vertices) return kx::param(4);
        *count = FACET_ask_vertices_of_facet(model, facet, vertices);
        // The host has written its own lengths into the caller's array, and they are converted
        // there in place. With a factor of 0.1, a corner at (50, 0, 20) becomes (5, 0, 2).
        const double k = scale_of(model).from_host;
        for (int i = 0; i < *count; ++i)
            for (int c = 0; c < 3; ++c) vertices[i][c] *= k;
        return 0;
    });
}

// Normals are directions, so no scale is applied, unlike the vertices above; the same holds for
// the surface parameters in the next function.
KXAPI int KX_FACET_ask_normals_of_facet(tag model, int facet, int* count, double normals[][3]) {
    return facet_query(model, facet, [&]() -> int {
        if (!count) return kx::param(3);
        if (!normals) return kx::param(4);
        *count = FACET_ask_normals_of_facet(model, facet, normals);
        return 0;
    });
}

KXAPI int KX_FACET_ask_params_of_facet(tag model, int facet, int* count, double params[][2]) {
    return facet_query(model, facet, [&]() -> int {
        if (!count) return kx::param(3);
        if (!params) return kx::param(4);
        *count = FACET_ask_params_of_facet(model, facet, params);
        return 0;
    });
}

KXAPI int KX_FACET_ask_adjacent_facet(tag model, int facet, int edge, int* adjacent, int* adjacent_edge) {
    return facet_query(model, facet, [&]() -> int {
        // The edge is checked ahead of the output pointers, so an invalid edge is reported even
        // when an output is null too.
        check_in_facet(model, facet, edge, KX_FACET_ERR_INVALID_EDGE);
        if (!adjacent) return kx::param(4);
        if (!adjacent_edge) return kx::param(5);
        int other = -1;
        // An edge with no neighbour is a normal result on an open model: both outputs become -1
        // and the call succeeds. Callers must test for -1 before using the answer as a facet id.
        if (!FACET_ask_facet_at_edge(model, facet, edge, &other)) {
            *adjacent = -1;
            *adjacent_edge = -1;
            return 0;
        }
        *adjacent = other;
        *adjacent_edge = FACET_identify_common_edge(model, facet, edge, other);
        return 0;
    });
}

// Finds the edge of a facet between two points and tells which way the facet runs along it. Points
// are turned into vertex indices, so the comparison is between integers, and the host decides when
// a point coincides with a vertex.
KXAPI int KX_FACET_find_edge_in_facet(tag model, int facet, double point_1[3], double point_2[3], int* sense,
                                      int* edge) {
    return facet_query(model, facet, [&]() -> int {
        if (!point_1) return kx::param(3);
        if (!point_2) return kx::param(4);
        if (!sense) return kx::param(5);
        if (!edge) return kx::param(6);
        const double k = scale_of(model).to_host;
        const double a[3] = {point_1[0] * k, point_1[1] * k, point_1[2] * k};
        const double b[3] = {point_2[0] * k, point_2[1] * k, point_2[2] * k};
        // Found, not made: a point of no vertex matches nothing.
        const int va = FACET_ask_vertex_index(model, a, 0), vb = FACET_ask_vertex_index(model, b, 0);
        const int n = FACET_ask_num_vertices_of_facet(model, facet);
        // A flat vector of 3 * n doubles stands in for the array of triples the host expects. The
        // corners come back in host lengths, like a and b after scaling, so they are looked up
        // without another conversion.
        std::vector<double> v(static_cast<std::size_t>(n) * 3);
        FACET_ask_vertices_of_facet(model, facet, reinterpret_cast<double(*)[3]>(v.data()));
        std::vector<int> idx(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) idx[static_cast<std::size_t>(i)] = FACET_ask_vertex_index(model, &v[3 * i], 0);
        // Looks for the first point among the corners, then for the second beside it. For corner
        // indices {5, 8, 2}, the pair 5, 8 matches forwards at i = 0 and gives edge 0, sense 0.
        // The pair 8, 5 is found at i = 1, where the corner before it matches, and gives edge 0
        // with sense 1. A first point that is no vertex skips the loop.
        for (int i = 0; i < n && va != -1; ++i) {
            if (idx[static_cast<std::size_t>(i)] != va) continue;
            if (idx[static_cast<std::size_t>((i + 1) % n)] == vb) {
                *edge = i;
                *sense = 0;
                return 0;
            }
            // Adding n before taking the modulo keeps the index from going negative: at i = 0 with
            // n = 3 the corner before is (0 + 3 - 1) % 3 = 2. The edge is numbered by its starting
            // corner, hence the same expression for the result.
            if (idx[static_cast<std::size_t>((i + n - 1) % n)] == vb) {
                *edge = (i + n - 1) % n;
                *sense = 1;
                return 0;
            }
            // The search ends at the first corner that matches the first point; later corners are
            // not tried.
            break;
        }
        // This code is returned and not raised, and edge and sense keep what the caller had in
        // them.
        return KX_FACET_ERR_EDGE_NOT_FOUND;
    });
}

KXAPI int KX_FACET_ask_vertex_convexity(tag model, int facet, int vertex, int* convexity) {
    return facet_query(model, facet, [&]() -> int {
        check_in_facet(model, facet, vertex, KX_FACET_ERR_INVALID_VERTEX);
        if (!convexity) return kx::param(4);
        *convexity = FACET_ask_vertex_convexity(model, facet, vertex);
        return 0;
    });
}

KXAPI int KX_FACET_ask_edge_convexity(tag model, int facet, int edge, int* convexity) {
    return facet_query(model, facet, [&]() -> int {
        check_in_facet(model, facet, edge, KX_FACET_ERR_INVALID_EDGE);
        if (!convexity) return kx::param(4);
        *convexity = FACET_ask_edge_convexity(model, facet, edge);
        return 0;
    });
}

KXAPI int KX_FACET_is_facet_convex(tag model, int facet, char* convex) {
    return facet_query(model, facet, [&]() -> int {
        if (!convex) return kx::param(3);
        *convex = static_cast<char>(FACET_is_facet_convex(model, facet));
        return 0;
    });
}

KXAPI int KX_FACET_is_model_convex(tag model, char* convex) {
    return model_query(model, [&]() -> int {
        if (!convex) return kx::param(2);
        *convex = static_cast<char>(FACET_is_topol_convex(model));
        return 0;
    });
}

// The plane is a direction and a distance. Only the distance is a length, so d alone is converted
// to the part's units and the normal is left as the host gave it.
KXAPI int KX_FACET_ask_plane_equation(tag model, int facet, double normal[3], double* d) {
    return facet_query(model, facet, [&]() -> int {
        if (!normal) return kx::param(3);
        if (!d) return kx::param(4);
        FACET_ask_facet_plane_eqn(model, facet, normal, d);
        *d *= scale_of(model).from_host;
        return 0;
    });
}

// The host answers the opposite question, whether the model is out of date, so the result is
// inverted: 0 from the host gives 1, and anything else gives 0.
KXAPI int KX_FACET_is_model_up_to_date(tag model, char* up_to_date) {
    return model_query(model, [&]() -> int {
        if (!up_to_date) return kx::param(2);
        *up_to_date = FACET_is_topology_out_of_date(model) == 0 ? 1 : 0;
        return 0;
    });
}

KXAPI int KX_FACET_ask_solid_of_model(tag model, tag* solid) {
    return model_query(model, [&]() -> int {
        if (!solid) return kx::param(2);
        // The definition may have been deleted since the model was made, or be something other
        // than a solid. The null and allocation tests stand before the type question, which needs
        // a live tag. In each of these cases the call succeeds with a null tag.
        const tag s = FACET_ask_definition(model);
        *solid = s != NULL_TAG && TAG_allocated_tag(s) && RM_ask_entity_type(s) == HOST_TYPE_SOLID ? s : NULL_TAG;
        return 0;
    });
}

KXAPI int KX_FACET_ask_available_solid(tag model, tag* solid) {
    // Uses its own frame instead of model_query because the output has to be cleared when an error
    // occurs. The model is therefore checked in the work, after the output pointer, so a null
    // solid is reported before a bad model.
    return kx::frame(
        kFacetOpts, kx::on_error([&] { kx::clear(solid); }),
        [&] {
            return kx::check({{solid, 2}});
        },
        [&]() -> int {
            check_model(model, false);
            *solid = FACET_is_solid_body_available(model) ? FACET_ask_definition(model) : NULL_TAG;
            return 0;
        });
}

KXAPI int KX_FACET_ask_models_of_solid(tag solid, int* count, tag** models) {
    return kx::frame(
        kFacetOpts,
        [&] {
            // Both outputs are cleared ahead of the checks, so a failed call leaves no stale count
            // beside an array that was never made.
            kx::clear(count, models);
            return kx::check({{solid != NULL_TAG, 1}, {count, 2}, {models, 3}});
        },
        [&]() -> int {
            // A tag of no live object is refused by the host's object store
            // before anything is asked of the facet module.
            (void)OM_ask_class(solid);
            int n = 0;
            kx::host_ptr<unsigned int> found;
            unsigned int* raw = nullptr;
            FACET_ask_dependent_topologys(solid, &n, &raw);
            // The host's array is handed to its holder at once, so that an error in the allocation
            // below frees it. raw stays valid for reading until the holder is released.
            found.reset(raw);
            // The caller gets an array of its own, of the interface's tag type, filled element by
            // element, and has to free it. The count is set only at the end, together with the
            // array.
            kx::host_ptr<tag> out(kx::alloc_array<tag>(static_cast<std::size_t>(n)));
            for (int i = 0; i < n; ++i) out.get()[i] = raw[i];
            // The host's array goes back before the copy is handed out: a
            // free that fails then takes the copy back as it unwinds.
            if (found) SM_free(found.release());
            *models = out.release();
            *count = n;
            return 0;
        });
}

// Like the query of the defaults, this reads the version from the caller's record before filling
// it. The lengths come back in the units of the model's part, not of the work part.
KXAPI int KX_FACET_ask_model_parameters(tag model, facet_parameters* parameters) {
    return model_query(model, [&]() -> int {
        if (!parameters) return kx::param(2);
        FACET_parms_t h{};
        FACET_ask_parms_of_topology(model, &h);
        from_host(h, scale_of(model).from_host, parameters);
        return 0;
    });
}

KXAPI int KX_FACET_ask_face_id_of_solid_face(tag model, tag face, int* face_id) {
    return model_query(model, [&]() -> int {
        // An occurrence of a face is judged by its prototype, since the question whether something
        // is a face is put to the prototype object. Other tags, null ones included, pass through
        // unchanged and are sorted out by the test below.
        const tag proto = face != NULL_TAG && TAG_allocated_tag(face) && OCC_is_occurrence(face)
                              ? OCC_ask_prototype_of_occ(face)
                              : face;
        if (proto == NULL_TAG || !TAG_allocated_tag(proto) || !ES_solid_is_a_face(proto))
            raise(__LINE__, KX_FACET_ERR_INVALID_SOLID_FACE);
        if (!face_id) return kx::param(3);
        *face_id = FACET_ask_face_id_of_tag(model, face);
        return 0;
    });
}

KXAPI int KX_FACET_ask_solid_face_of_facet(tag model, int facet, tag* face) {
    return facet_query(model, facet, [&]() -> int {
        if (!face) return kx::param(3);
        *face = FACET_ask_solid_face_of_facet(model, facet);
        return 0;
    });
}

KXAPI int KX_FACET_ask_solid_face_of_face_id(tag model, int face_id, tag* face) {
    return model_query(model, [&]() -> int {
        // The face id is checked before the output pointer. Face ids run from 0 to one less than
        // KX_FACET_ask_num_faces reports, so a caller can loop over that range.
        check_face(model, face_id);
        if (!face) return kx::param(3);
        *face = FACET_ask_tag_of_face_id(model, face_id);
        return 0;
    });
}

KXAPI int KX_FACET_ask_face_id_of_facet(tag model, int facet, int* face_id) {
    return facet_query(model, facet, [&]() -> int {
        if (!face_id) return kx::param(3);
        *face_id = FACET_ask_face_id_of_facet(model, facet);
        return 0;
    });
}

KXAPI int KX_FACET_ask_num_faces(tag model, int* count) {
    return model_query(model, [&]() -> int {
        if (!count) return kx::param(2);
        *count = FACET_ask_num_faces(model);
        return 0;
    });
}

KXAPI int KX_FACET_ask_num_facets_in_face(tag model, int face_id, int* count) {
    return model_query(model, [&]() -> int {
        check_face(model, face_id);
        if (!count) return kx::param(3);
        *count = FACET_ask_facets_in_face(model, face_id);
        return 0;
    });
}

// Walks the facets of one face in the way KX_FACET_cycle_facets walks the whole model, with -1 to
// begin and the previous answer to go on.
KXAPI int KX_FACET_cycle_facets_in_face(tag model, int face_id, int* facet) {
    return model_query(model, [&]() -> int {
        check_face(model, face_id);
        if (!facet) return kx::param(3);
        // The start value has to be handled before check_facet, which would refuse -1 as an
        // invalid id.
        if (*facet == -1) {
            *facet = FACET_ask_first_facet_in_face(model, face_id);
            return 0;
        }
        // The facet comes from the caller, who may have deleted it since the last step, so it is
        // checked again before the host is asked what follows it.
        check_facet(model, *facet);
        *facet = FACET_ask_next_facet_in_face(model, face_id, *facet);
        return 0;
    });
}

}  // extern "C"
