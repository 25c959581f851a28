// General pockets and pads: the caller's five records turned into the host's
// general pocket/pad data (one converter serves both kinds) and back, and
// the feature created, read, edited and its records freed. The law,
// parameter and vector converters the family uses live beside it
// (kx_modl_gen_pktpad.cpp).
#include <array>
#include <cstring>

#include "kx_modl_general_pktpad.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_gen_pktpad.h"

#include "host/apps/modeling/gen_pktpad/gen_pktpad.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_types.h"

namespace {

// Moves general pocket and pad definitions between five caller records and one host data block;
// the kind is passed as an argument, so both features share the same create, ask, edit and free
// paths. Create and edit check the records, fill the block through records_to_host and hand it to
// the host. Ask loads the block from the feature and allocates the caller's data in
// host_to_records, which stays the caller's until the free call walks the same records. The entry
// points run inside a frame, and HostData frees the block when its scope ends.
constexpr const char* kModule = "kx_modl_gen_pktpad";
constexpr kx::Opts kOpts = kx::acknowledging;

// Face kinds: the caller's numbering to the host's, and back.
constexpr std::array<int, 5> kFaceKind = {0, 1, 3, 4, 2};
// Must stay the inverse of the table above: caller kind 2 goes to host kind 3, and entry 3 here
// gives 2 again.
constexpr std::array<int, 5> kFaceKindBack = {0, 1, 4, 2, 3};

// Takes the line from the caller so that the error names the place of the check. Being noreturn,
// it can end a branch without a return value.
[[noreturn]] void fail(int line, int code) { ERROR_raise(kModule, line, code, ""); }

// The host's data, released exactly once on every way out.
struct HostData {
    GEN_PKTPAD_data_t data{};
    explicit HostData(int kind) { GEN_PKTPAD_initialize_data(kind, &data); }
    ~HostData() {
        kx::release([&] { GEN_PKTPAD_free_data(&data); });
    }
    // A copy would hold the same pointers and free them a second time.
    HostData(const HostData&) = delete;
    HostData& operator=(const HostData&) = delete;
};

// Even outline types carry one outline and odd types two, which decides whether u.one or u.two is
// read.
bool one_outline(int type) { return type == 0 || type == 2 || type == 4; }
// Types 0 and 1 have no extra parameter, types 2 to 5 need one.
bool has_extra(int type) { return type >= 2; }

// The cheap checks of the records; first is the position of the placement
// argument (1 in create, 2 in edit).
int check_records(int first, const KX_MODL_general_faces* placement, const KX_MODL_general_target* target,
                  const KX_MODL_general_outline* outline, const KX_MODL_parm* p1, const KX_MODL_parm* p2) {
    // The results name the argument at fault by position: with first 1 a missing second parameter
    // is reported as 5, with first 2 as 6.
    if (!placement) return kx::param(first);
    // The expression must end inside its field, because it is copied as a terminated string later.
    if (!target || !std::memchr(target->expression, '\0', KX_MODL_VALUE_TEXT)) return kx::param(first + 1);
    if (!outline || outline->outline_type < 0 || outline->outline_type > 5) return kx::param(first + 2);
    // The extra parameter is looked up in the union member that the outline type selects; the
    // type's range was checked just before.
    if (has_extra(outline->outline_type) &&
        !(one_outline(outline->outline_type) ? outline->u.one.extra_parm : outline->u.two.extra_parm))
        return kx::param(first + 2);
    if (!p1) return kx::param(first + 3);
    if (!p2) return kx::param(first + 4);
    return 0;
}

int face_kind_of(int kind) {
    // The range is checked before the kind is used as an index.
    if (kind < 0 || kind > 4) fail(__LINE__, KX_MODL_ERR_GENPKT_FACE_KIND);
    return kFaceKind[static_cast<std::size_t>(kind)];
}

// Face references of the objects (875288 for one without a kernel face).
unsigned int* frefs_of(int n, const tag* objects) {
    // An empty list may come with a null pointer; a non-empty one may not.
    if (n > 0 && !objects) fail(__LINE__, KX_MODL_ERR_NO_KERNEL_ENTITY);
    auto* out = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * static_cast<std::size_t>(n > 0 ? n : 0)));
    try {
        for (int i = 0; i < n; ++i) {
            // The three tests run in this order so that a null tag is never asked about and a
            // non-face is not asked for its kernel tag.
            if (objects[i] == NULL_TAG || !ES_solid_is_a_face(objects[i]) || ES_solid_ask_fermalith_tag(objects[i]) == 0)
                fail(__LINE__, KX_MODL_ERR_NO_KERNEL_ENTITY);
            out[i] = FREF_ask_fref_of_face(objects[i]);
        }
    } catch (...) {
        // The list has no owner until it is returned, so it is freed here before the error goes
        // on.
        SM_free(out);
        throw;
    }
    return out;
}

// Compares the lists without regard to order: A, B equals B, A, and two empty lists are equal. It
// looks up the objects of a in b and not the reverse, so it presumes lists without duplicates.
bool same_objects(const KX_MODL_general_faces& a, const KX_MODL_general_faces& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        bool found = false;
        for (int k = 0; k < b.count && !found; ++k) found = a.objects[i] == b.objects[k];
        if (!found) return false;
    }
    return true;
}

// Fills one of the host's two outline slots. An outline needs at least one curve, and the flag and
// has_vector must be 0 or 1.
void outline_to_host(const KX_MODL_general_curves* in, int flag, GEN_PKTPAD_outline_t& out) {
    if (flag != 0 && flag != 1) fail(__LINE__, KX_MODL_ERR_GENPKT_OUTLINE_FLAG);
    if (!in || in->count < 1 || !in->curves) fail(__LINE__, KX_MODL_ERR_GENPKT_NO_OUTLINE);
    out.flag = flag;
    // The curves are copied, so the host data does not share the caller's array. The count is set
    // after the copy exists, so it does not describe an array that is not there.
    out.curves = kx::copy_array(in->count, in->curves);
    out.count = in->count;
    if (in->has_vector != 0 && in->has_vector != 1) fail(__LINE__, KX_MODL_ERR_GENPKT_HAS_VECTOR);
    out.has_direction = in->has_vector;
    if (in->has_vector == 1) {
        if (!in->vector) fail(__LINE__, KX_MODL_ERR_GENPKT_HAS_VECTOR);
        kx::law::ask_direction_of_vector(in->vector, out.direction);
    }
}

// A parameter as the host's text or law.
void parm_to_host(const KX_MODL_parm* parm, char* text, host_law** law) {
    // check_records does not look at the side parameter, so a missing one is caught here.
    if (!parm) ERROR_raise(kModule, __LINE__, KX_MODL_ERR_BAD_LAW, "Law not defined in KX_MODL_parm");
    kx::law::create_law_from_parm(parm, text, law);
}

// The records into the host's data (initialised for its kind; an edit's
// data keeps the feature's expressions, which the host rewrites).
void records_to_host(const KX_MODL_general_faces& placement, const KX_MODL_general_target& target,
                     const KX_MODL_general_outline& outline, const KX_MODL_parm& first, const KX_MODL_parm& second,
                     GEN_PKTPAD_data_t& h) {
    // The steps below depend on their order: the outlines come first because the per-curve side
    // laws are counted from them, and the placement comes before the target that is compared with
    // it.
    const int type = outline.outline_type;
    if (type == 4 || type == 5) h.plain = 0;
    // Outlines.
    if (one_outline(type)) {
        // End 0 fills the first slot and ends 1 and 2 the second. Reading back gives 1 for a
        // pocket and 2 for a pad when the second slot is the one in use.
        const int end = outline.u.one.outline_end;
        if (end == 0) outline_to_host(outline.u.one.outline, outline.u.one.outline_flag, h.outline[0]);
        else if (end == 1 || end == 2) outline_to_host(outline.u.one.outline, outline.u.one.outline_flag, h.outline[1]);
    } else {
        // Both outlines are required here, since the converter refuses an empty one.
        outline_to_host(outline.u.two.outline, outline.u.two.outline_flag, h.outline[0]);
        outline_to_host(outline.u.two.second_outline, outline.u.two.second_flag, h.outline[1]);
    }
    // Placement.
    if (placement.count < 0) fail(__LINE__, KX_MODL_ERR_GENPKT_NO_TARGET);
    // No placement faces is accepted and leaves the host's placement as initialised.
    if (placement.count != 0) {
        h.placement = frefs_of(placement.count, placement.objects);
        h.n_placement = placement.count;
        h.placement_kind = face_kind_of(placement.face_kind);
        // Taken from the body of the first face, which frefs_of has already checked.
        h.placement_top = ES_solid_ask_fermalith_tag(ES_solid_ask_body(placement.objects[0]));
    }
    // Target.
    const KX_MODL_general_faces* tf = target.faces;
    if (!tf || tf->count < 0) fail(__LINE__, KX_MODL_ERR_GENPKT_NO_TARGET);
    if (tf->count > 0 && !tf->objects) fail(__LINE__, KX_MODL_ERR_GENPKT_NO_TARGET);
    // A target equal to the placement, as the same record or the same objects, is not stored.
    // host_to_records reads the empty target as this case. The target's own face kind is then not
    // used.
    if (!(tf == &placement || same_objects(*tf, placement))) {
        int planes = 0, faces = 0;
        tag plane = NULL_TAG;
        for (int i = 0; i < tf->count; ++i) {
            // Whatever is not a plane counts as a face here; frefs_of refuses it later if it is
            // not one.
            const int t = ES_ask_entity_type(tf->objects[i]);
            if (t == HOST_TYPE_DATUM_PLANE || t == HOST_TYPE_PLANE) {
                plane = tf->objects[i];
                ++planes;
            } else {
                ++faces;
            }
        }
        // The target is either one plane or a set of faces. Two planes, or a plane together with a
        // face, are refused.
        if (planes > 0 && faces > 0) fail(__LINE__, KX_MODL_ERR_GENPKT_PLANE_AND_FACES);
        if (planes > 1) fail(__LINE__, KX_MODL_ERR_GENPKT_PLANES);
        if (planes == 1) {
            h.target_plane = plane;
        } else if (faces > 0) {
            h.target = frefs_of(tf->count, tf->objects);
            h.n_target = tf->count;
        } else {
            // Reached for an empty target list beside a non-empty placement; two empty lists were
            // already taken as equal above.
            fail(__LINE__, KX_MODL_ERR_GENPKT_NO_TARGET);
        }
        h.target_kind = face_kind_of(tf->face_kind);
    }
    // The one target expression goes into both text slots.
    kx::copy_cut(h.target_text[0], target.expression, KX_MODL_VALUE_TEXT - 1);
    kx::copy_cut(h.target_text[1], target.expression, KX_MODL_VALUE_TEXT - 1);
    // Side parameter.
    if (one_outline(type)) {
        // Kinds 0 and 1 take a single side parameter, 2 and 3 one law per outline curve; the odd
        // kinds add a direction vector.
        const int kind = outline.u.one.side_kind;
        if (kind < 0 || kind > 3) fail(__LINE__, KX_MODL_ERR_GENPKT_SIDE_KIND);
        if (kind <= 1) {
            parm_to_host(outline.u.one.side_parms, h.side_text, &h.side_law);
            // The converter sets either the text or the law, so a null law means that the text
            // applies.
            h.side_mode = h.side_law ? GEN_PKTPAD_SIDE_LAW : GEN_PKTPAD_SIDE_TEXT;
        } else {
            // One of the two slots holds the outline, so the filled one gives the number of curves
            // and thus the number of entries read from side_parms.
            const int n = h.outline[0].count > 0 ? h.outline[0].count : h.outline[1].count;
            const KX_MODL_parm* parms = outline.u.one.side_parms;
            if (!parms) fail(__LINE__, KX_MODL_ERR_GENPKT_SIDE_KIND);
            h.side_laws = static_cast<host_law**>(SM_alloc(sizeof(host_law*) * static_cast<std::size_t>(n > 0 ? n : 0)));
            // The slots are cleared and the count is set before the first conversion. If the third
            // of four laws fails, the data holds two laws and two nulls, a state that can be
            // released.
            for (int i = 0; i < n; ++i) h.side_laws[i] = nullptr;
            h.n_side_laws = n;
            for (int i = 0; i < n; ++i) {
                // Side laws per curve must come with a spine, which is method 1; the text output
                // stays empty for it and is ignored.
                if (parms[i].method != 1) fail(__LINE__, KX_MODL_ERR_GENPKT_SIDE_KIND);
                char ignored[KX_MODL_VALUE_TEXT];
                kx::law::create_law_from_parm(&parms[i], ignored, &h.side_laws[i]);
            }
            h.side_mode = GEN_PKTPAD_SIDE_CURVES;
        }
        if (kind == 1 || kind == 3) {
            if (!outline.u.one.side_vector) fail(__LINE__, KX_MODL_ERR_GENPKT_SIDE_KIND);
            kx::law::ask_direction_of_vector(outline.u.one.side_vector, h.side_direction);
            h.side_has_direction = 1;
        }
    } else {
        // With two outlines the caller gives no side parameter, so the host gets the text "0".
        h.side_mode = GEN_PKTPAD_SIDE_TEXT;
        kx::copy_cut(h.side_text, "0", KX_MODL_VALUE_TEXT - 1);
    }
    // Target direction.
    if (target.use_vector != 0 && target.use_vector != 1) fail(__LINE__, KX_MODL_ERR_GENPKT_USE_VECTOR);
    if (target.use_vector == 1) {
        if (!target.vector) fail(__LINE__, KX_MODL_ERR_GENPKT_USE_VECTOR);
        kx::law::ask_direction_of_vector(target.vector, h.direction);
        h.use_direction = 1;
    }
    // First and second parameters.
    parm_to_host(&first, h.first_text, &h.first_law);
    parm_to_host(&second, h.second_text, &h.second_law);
    // Extra parameter: a text only.
    if (has_extra(type)) {
        const KX_MODL_parm* extra = one_outline(type) ? outline.u.one.extra_parm : outline.u.two.extra_parm;
        // The null law output limits this parameter to an expression; a law record raises an error
        // in the converter.
        kx::law::create_law_from_parm(extra, h.extra_text, nullptr);
        h.has_extra = 1;
    }
}

// ---- reading back -------------------------------------------------------------

KX_MODL_vector* direction_vector(const double d[3]) {
    // Directions come back as plain components, whatever vector type the caller used when creating
    // the feature. The record belongs to the caller.
    auto* v = kx::alloc_zeroed<KX_MODL_vector>();
    kx::law::set_vector_direction(d, v);
    return v;
}

tag* faces_of_frefs(int n, const unsigned int* frefs) {
    // The copy serves to get an array of the right size; its face references are then replaced in
    // place by face tags.
    tag* out = kx::copy_array(n, frefs);
    for (int i = 0; i < n; ++i) out[i] = FREF_ask_face_of_fref(frefs[i]);
    return out;
}

KX_MODL_general_curves* curves_of(const GEN_PKTPAD_outline_t& o) {
    auto* c = kx::alloc_zeroed<KX_MODL_general_curves>();
    c->count = o.count;
    c->curves = kx::copy_array(o.count, o.curves);
    c->has_vector = o.has_direction ? 1 : 0;
    // Without a direction the vector stays null from the zeroed record.
    if (o.has_direction) c->vector = direction_vector(o.direction);
    return c;
}

// A parameter of the host's expression or law, filled by the converter.
void parm_of(unsigned int exp, const host_law* law, KX_MODL_parm* out) { kx::law::ask_law_parm_data(exp, law, out); }

void host_to_records(tag feature, const GEN_PKTPAD_data_t& h, KX_MODL_general_faces* placement,
                     KX_MODL_general_target* target, KX_MODL_general_outline* outline, KX_MODL_parm* first,
                     KX_MODL_parm* second) {
    // Types 4 and 5 are reported when the data is not plain, and also for a root feature record
    // whatever the data says.
    const bool plain = h.plain != 0 && !FREC_is_a_root_frec(feature);
    // Placement.
    placement->count = h.n_placement;
    placement->objects = faces_of_frefs(h.n_placement, h.placement);
    // A host kind outside the table reads back as 0 instead of indexing past its end.
    placement->face_kind = h.placement_kind >= 0 && h.placement_kind <= 4 ? kFaceKindBack[static_cast<std::size_t>(h.placement_kind)] : 0;
    // Target.
    if (h.n_target == 0 && h.target_plane == NULL_TAG) {
        // The target then points at the caller's own placement record. free_records compares the
        // two addresses to avoid freeing the faces twice.
        target->faces = placement;
    } else {
        auto* f = kx::alloc_zeroed<KX_MODL_general_faces>();
        target->faces = f;
        if (h.target_plane != NULL_TAG) {
            f->count = 1;
            f->objects = kx::copy_array(1, &h.target_plane);
        } else {
            f->count = h.n_target;
            f->objects = faces_of_frefs(h.n_target, h.target);
        }
        f->face_kind = h.target_kind >= 0 && h.target_kind <= 4 ? kFaceKindBack[static_cast<std::size_t>(h.target_kind)] : 0;
    }
    // Stays empty if the feature has no target expression.
    target->expression[0] = '\0';
    if (h.target_exp != NULL_TAG) {
        char* a = nullptr;
        if (int st = EXP_ask_assignment_of_exp(h.target_exp, &a)) ERROR_raise(kModule, __LINE__, st, "Expression error");
        kx::copy_cut(target->expression, a, KX_MODL_VALUE_TEXT - 1);  // a longer assignment is cut
        SM_free(a);
    }
    target->use_vector = h.use_direction ? 1 : 0;
    target->vector = h.use_direction ? direction_vector(h.direction) : nullptr;
    // Outline.
    const bool both = h.outline[0].count > 0 && h.outline[1].count > 0;
    if (both) {
        // The reverse of the even and odd rule: two outlines with an extra parameter give 3 and
        // without one 1, while data that is not plain gives 5 either way.
        outline->outline_type = !plain ? 5 : h.has_extra ? 3 : 1;
        outline->u.two.outline = curves_of(h.outline[0]);
        outline->u.two.outline_flag = h.outline[0].flag;
        outline->u.two.second_outline = curves_of(h.outline[1]);
        outline->u.two.second_flag = h.outline[1].flag;
        // A type 5 result can lack the extra parameter; its pointer is then null, which free_parm
        // accepts.
        if (h.has_extra) {
            outline->u.two.extra_parm = kx::alloc_zeroed<KX_MODL_parm>();
            parm_of(h.extra_exp, nullptr, outline->u.two.extra_parm);
        }
    } else {
        outline->outline_type = !plain ? 4 : h.has_extra ? 2 : 0;
        // An empty first slot means that the single outline sits in the second.
        const bool at_target = h.outline[0].count == 0;
        const GEN_PKTPAD_outline_t& o = at_target ? h.outline[1] : h.outline[0];
        outline->u.one.outline = curves_of(o);
        outline->u.one.outline_flag = o.flag;
        outline->u.one.outline_end = !at_target ? 0 : h.kind == GEN_PKTPAD_POCKET ? 1 : 2;
        if (h.side_mode == GEN_PKTPAD_SIDE_CURVES) {
            outline->u.one.side_kind = h.side_has_direction ? 3 : 2;
            // Room for at least one record is taken, so side_parms is set even when there are no
            // laws.
            auto* parms = static_cast<KX_MODL_parm*>(
                SM_alloc(sizeof(KX_MODL_parm) * static_cast<std::size_t>(h.n_side_laws > 0 ? h.n_side_laws : 1)));
            // Zeroed first, so a record that has not been filled reads as method 0 without a law.
            std::memset(parms, 0, sizeof(KX_MODL_parm) * static_cast<std::size_t>(h.n_side_laws > 0 ? h.n_side_laws : 1));
            outline->u.one.side_parms = parms;
            for (int i = 0; i < h.n_side_laws; ++i) parm_of(NULL_TAG, h.side_laws[i], &parms[i]);
        } else {
            outline->u.one.side_kind = h.side_has_direction ? 1 : 0;
            outline->u.one.side_parms = kx::alloc_zeroed<KX_MODL_parm>();
            // With a null law the converter writes the side expression's text instead.
            parm_of(h.side_exp, h.side_law, outline->u.one.side_parms);
        }
        if (h.side_has_direction) outline->u.one.side_vector = direction_vector(h.side_direction);
        if (h.has_extra) {
            outline->u.one.extra_parm = kx::alloc_zeroed<KX_MODL_parm>();
            parm_of(h.extra_exp, nullptr, outline->u.one.extra_parm);
        }
    }
    parm_of(h.first_exp, h.first_law, first);
    parm_of(h.second_exp, h.second_law, second);
}

// Takes the pointer by reference and clears it, so a second call finds nothing to free.
void free_curves(KX_MODL_general_curves*& c) {
    if (!c) return;
    SM_free(c->curves);
    SM_free(c->vector);
    SM_free(c);
    c = nullptr;
}

void free_strings(string_list& s) {
    SM_free(s.per_string);
    SM_free(s.dir);
    SM_free(s.objects);
    // The reset prevents the same arrays from being freed again if the record is walked twice.
    s = string_list{};
}

// What a law read back holds besides its block: the points of a law
// through points, the law curve's strings, a spine's strings; then the
// block itself.
void free_law_data(KX_MODL_parm* p) {
    // An expression parameter keeps its text inside the record, so there is nothing to free for
    // method 0.
    if (!p || (p->method != 1 && p->method != 2) || !p->u.law) return;
    KX_MODL_law* law = nullptr;
    if (p->method == 1) {
        auto* sl = static_cast<spine_law*>(p->u.law);
        // The arrays are freed before the block, because their pointers are read from it. Methods
        // 3 and 4 hold points, method 6 holds curve strings, and the others keep their texts in
        // place.
        free_strings(sl->spine);
        law = &sl->law;
    } else {
        law = static_cast<KX_MODL_law*>(p->u.law);
    }
    if (law->method == 3 || law->method == 4) kx::free_and_clear(law->u.spine_points.points);
    if (law->method == 6) free_strings(law->u.curve.law_curve);
    kx::law::free_law_parm_data(p);
}

// For records that were allocated themselves, such as the extra parameter. The first and second
// parameters are the caller's own records, so for them free_law_data alone is used.
void free_parm(KX_MODL_parm*& p) {
    if (!p) return;
    free_law_data(p);
    SM_free(p);
    p = nullptr;
}

// Frees what ask attached to the records, not the five records themselves. The union is read by
// outline_type and side_kind, so the caller must not have changed these since the records were
// filled.
void free_records(KX_MODL_general_faces* placement, KX_MODL_general_target* target, KX_MODL_general_outline* outline,
                  KX_MODL_parm* first, KX_MODL_parm* second) {
    if (target) {
        // The test is by address, so placement has to be the same record that ask filled; a copy
        // of it would not be recognised as shared.
        if (target->faces && target->faces != placement) {
            SM_free(target->faces->objects);
            SM_free(target->faces);
        }
        target->faces = nullptr;
        // The vector is freed when use_vector is 1, the value ask sets together with an allocated
        // vector.
        if (target->use_vector == 1) SM_free(target->vector);
        target->vector = nullptr;
    }
    if (placement) {
        kx::free_and_clear(placement->objects);
        placement->count = 0;
    }
    if (outline) {
        if (one_outline(outline->outline_type)) {
            auto& o = outline->u.one;
            // A type 0 outline has no extra parameter, so the pointer is not looked at.
            if (outline->outline_type != 0) free_parm(o.extra_parm);
            // The curve count must be read before free_curves clears the outline, because it tells
            // how many side parameters there are.
            const int n = o.outline ? o.outline->count : 0;
            free_curves(o.outline);
            if (o.side_parms) {
                // With 4 curves, side kind 2 or 3 means 4 laws to free, while kind 0 or 1 means a
                // single parameter.
                const int parms = o.side_kind == 2 || o.side_kind == 3 ? n : 1;
                for (int i = 0; i < parms; ++i) free_law_data(&o.side_parms[i]);
                SM_free(o.side_parms);
                o.side_parms = nullptr;
            }
            SM_free(o.side_vector);
            o.side_vector = nullptr;
        } else {
            auto& o = outline->u.two;
            if (outline->outline_type != 1) free_parm(o.extra_parm);
            free_curves(o.outline);
            free_curves(o.second_outline);
        }
    }
    free_law_data(first);
    free_law_data(second);
}

// A general pocket or pad of the kind: 875008 for a tag of no object,
// 875004 for another object.
int check_feature(tag feature, int kind) {
    if (feature == NULL_TAG || TAG_ask_pointer_of_tag(feature) == nullptr) return KX_MODL_ERR_INVALID_FEATURE;
    return GEN_PKTPAD_ask_kind(feature) == kind ? 0 : static_cast<int>(KX_MODL_ERR_WRONG_KIND);
}

// Shared by pocket and pad. The records are converted into host data first and the feature is
// constructed from it afterwards, so a record that does not convert stops the call before
// construction.
int create(int kind, const KX_MODL_general_faces* placement, const KX_MODL_general_target* target,
           const KX_MODL_general_outline* outline, const KX_MODL_parm* first, const KX_MODL_parm* second, tag* feature) {
    kx::FailureMemory memory;
    return kx::frame(
        kOpts, kx::before_check([&] {
            // Runs before the argument checks, so a refused call also leaves NULL_TAG in the
            // output. A null feature pointer is tolerated at this point and reported later as
            // argument 6.
            if (feature) *feature = NULL_TAG;
            return 0;
        }),
        kx::on_error([&] { memory.release(); }),
        [&] { return check_records(1, placement, target, outline, first, second); },
        [&] {
            return memory.run([&] {
                return kx::create_bracketed(1, feature, [&] {
                    HostData host(kind);
                    host.data.tolerance = srfc1_[0];
                    records_to_host(*placement, *target, *outline, *first, *second, host.data);
                    // The output is wanted once the records are known to convert.
                    if (!feature) return kx::param(6);
                    // The tag goes into a local first, so the caller's output changes only after
                    // the construction has returned.
                    tag made = NULL_TAG;
                    GEN_PKTPAD_construct(&host.data, &made);
                    *feature = made;
                    return 0;
                });
            });
        });
}

int ask(int kind, tag feature, KX_MODL_general_faces* placement, KX_MODL_general_target* target,
        KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second) {
    kx::FailureMemory memory;
    // Accepts null records because it runs before the arguments are checked.
    const auto clear = [&] {
        if (placement) *placement = KX_MODL_general_faces{};
        if (target) *target = KX_MODL_general_target{};
        if (outline) *outline = KX_MODL_general_outline{};
        if (first) *first = KX_MODL_parm{};
        if (second) *second = KX_MODL_parm{};
    };
    // A failure after the records were filled takes back what was handed
    // out and clears them.
    const auto forget = [&] {
        memory.release();
        // The records may point into the memory just given back, so they are emptied as well.
        clear();
    };
    // Failures come in two ways: a raised error reaches forget through on_error, a returned status
    // through the test after the run. Both are needed.
    return kx::frame(
        kOpts, kx::on_error(forget), kx::detail::NoPrologue{}, [&] {
            // Clearing before the feature is checked gives the caller empty records even when the
            // tag is refused.
            clear();
            const int st = memory.run([&] {
                return kx::undo_bracket(1, nullptr, [&] {
                    // The feature comes before the records, so a bad tag is reported even if a
                    // record pointer is null too.
                    if (int st = check_feature(feature, kind)) return st;
                    // The records to fill, once the feature is known.
                    if (int st = kx::check({{placement, 2}, {target, 3}, {outline, 4}, {first, 5}, {second, 6}}))
                        return st;
                    HostData host(kind);
                    GEN_PKTPAD__get_frec_parms(feature, &host.data);
                    // The kind is compared again, now with the one in the data that was loaded.
                    if (host.data.kind != kind) return static_cast<int>(KX_MODL_ERR_WRONG_KIND);
                    host_to_records(feature, host.data, placement, target, outline, first, second);
                    return 0;
                });
            });
            if (st != 0) forget();
            return st;
        });
}

// Replaces the whole definition: the host data is built anew from the five records, so a caller
// that wants to change one value must supply the others too.
int edit(int kind, tag feature, const KX_MODL_general_faces* placement, const KX_MODL_general_target* target,
         const KX_MODL_general_outline* outline, const KX_MODL_parm* first, const KX_MODL_parm* second) {
    kx::FailureMemory memory;
    return kx::frame(
        kOpts, kx::on_error([&] { memory.release(); }), kx::detail::NoPrologue{}, [&] {
            return memory.run([&] {
                return kx::undo_bracket(1, nullptr, [&] {
                    if (int st = check_feature(feature, kind)) return st;
                    HostData host(kind);
                    // This first load serves to confirm the kind; its contents are dropped before
                    // the records are converted.
                    GEN_PKTPAD__get_frec_parms(feature, &host.data);
                    if (host.data.kind != kind) return static_cast<int>(KX_MODL_ERR_WRONG_KIND);
                    // The records, once the feature is known to be one of the kind.
                    if (int st = check_records(2, placement, target, outline, first, second)) return st;
                    // The data again for the kind: the feature's own
                    // expressions are rewritten by the host.
                    GEN_PKTPAD_free_data(&host.data);
                    // The block was just freed and must be set up again before it is filled; the
                    // holder's destructor later releases this second content.
                    GEN_PKTPAD_initialize_data(kind, &host.data);
                    host.data.tolerance = srfc1_[0];
                    records_to_host(*placement, *target, *outline, *first, *second, host.data);
                    GEN_PKTPAD__update_frec_parms(feature, 2, &host.data);
                    GEN_PKTPAD__check_data(&host.data, GEN_PKTPAD_CHECK_ALL);
                    // The feature is logged for update once the check has returned; if it raises,
                    // this step is not reached.
                    UPDATE_log_object_to_update(feature);
                    return 0;
                });
            });
        });
}

// All five records must be given here, although free_records itself would accept null ones.
int release(KX_MODL_general_faces* placement, KX_MODL_general_target* target, KX_MODL_general_outline* outline,
            KX_MODL_parm* first, KX_MODL_parm* second) {
    return kx::frame(
        kOpts, [&] { return kx::check({{placement, 1}, {target, 2}, {outline, 3}, {first, 4}, {second, 5}}); },
        [&] {
            return kx::undo_bracket(1, nullptr, [&] {
                free_records(placement, target, outline, first, second);
                return 0;
            });
        });
}

}  // namespace

// On success the new tag is in feature; on a refusal or a raised error it is NULL_TAG.
KXAPI int KX_MODL_create_general_pocket(const KX_MODL_general_faces* placement, const KX_MODL_general_target* target,
                                        const KX_MODL_general_outline* outline, const KX_MODL_parm* first,
                                        const KX_MODL_parm* second, tag* feature) {
    return create(GEN_PKTPAD_POCKET, placement, target, outline, first, second, feature);
}

KXAPI int KX_MODL_create_general_pad(const KX_MODL_general_faces* placement, const KX_MODL_general_target* target,
                                     const KX_MODL_general_outline* outline, const KX_MODL_parm* first,
                                     const KX_MODL_parm* second, tag* feature) {
    return create(GEN_PKTPAD_PAD, placement, target, outline, first, second, feature);
}

// The lists, vectors and laws attached to the records belong to the caller, who gives them back
// with KX_MODL_free_general_pocket and the same five records.
KXAPI int KX_MODL_ask_general_pocket(tag feature, KX_MODL_general_faces* placement, KX_MODL_general_target* target,
                                     KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second) {
    return ask(GEN_PKTPAD_POCKET, feature, placement, target, outline, first, second);
}

KXAPI int KX_MODL_ask_general_pad(tag feature, KX_MODL_general_faces* placement, KX_MODL_general_target* target,
                                  KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second) {
    return ask(GEN_PKTPAD_PAD, feature, placement, target, outline, first, second);
}

// The tag is argument 1 here, so errors about the records count from 2.
KXAPI int KX_MODL_edit_general_pocket(tag feature, const KX_MODL_general_faces* placement,
                                      const KX_MODL_general_target* target, const KX_MODL_general_outline* outline,
                                      const KX_MODL_parm* first, const KX_MODL_parm* second) {
    return edit(GEN_PKTPAD_POCKET, feature, placement, target, outline, first, second);
}

KXAPI int KX_MODL_edit_general_pad(tag feature, const KX_MODL_general_faces* placement,
                                   const KX_MODL_general_target* target, const KX_MODL_general_outline* outline,
                                   const KX_MODL_parm* first, const KX_MODL_parm* second) {
    return edit(GEN_PKTPAD_PAD, feature, placement, target, outline, first, second);
}

// The records do not say whether they describe a pocket or a pad, so this and the pad's call do
// the same work.
KXAPI int KX_MODL_free_general_pocket(KX_MODL_general_faces* placement, KX_MODL_general_target* target,
                                      KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second) {
    return release(placement, target, outline, first, second);
}

KXAPI int KX_MODL_free_general_pad(KX_MODL_general_faces* placement, KX_MODL_general_target* target,
                                   KX_MODL_general_outline* outline, KX_MODL_parm* first, KX_MODL_parm* second) {
    return release(placement, target, outline, first, second);
}
