// Tapers: the face-based creators through the host's face-taper creation,
// the edge-based and tangent-face creators through its edge-taper
// creation, and the edge taper read back and edited.
#include <cmath>
#include <cstring>
#include <vector>

#include "kx_modl_taper.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_list.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

#include "host/apps/modeling/blend/blend.h"
#include "host/apps/modeling/form/form_slots.h"
#include "host/apps/modeling/sets/instance_sets.h"
#include "host/apps/modeling/taper/taper.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/kernel_surfaces.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/feature.h"
#include "host/model/smart/smart.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/host_lists.h"

namespace {

namespace km = kx::modl;

// The one state of es0022_ that live() accepts; a tag in another state is refused like a null one.
constexpr int kLive = 3;
// Surface classes the face taper takes (pxpsus_): spheres, planes, cylinders.
constexpr int kSphere = 22, kPlane = 16, kCylinder = 17;
// Longest angle text a point record can hold with its terminating zero. The variable taper checks
// against it before its strcpy into the record.
constexpr int kPointChars = TAPER_POINT_TEXT_CHARS - 1;
// The same bound for the angle slot of the edit data, kept apart because the two slots have their
// own sizes.
constexpr int kEditChars = TAPER_EDIT_TEXT_CHARS - 1;

// A null pointer answers false before it is read, so the creators can use this as both the null
// check and the value check of an argument.
bool finite3(const double* v) { return v && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
// Refuses a vector whose components are exactly zero, with no tolerance: (0, 0, 1e-9) passes. The
// vector is not unitised here, so it goes on with the length the caller gave.
bool direction_ok(const double* d) { return finite3(d) && (d[0] != 0 || d[1] != 0 || d[2] != 0); }
// Null is ruled out first, so es0022_ is not asked about NULL_TAG.
bool live(tag t) { return t != NULL_TAG && es0022_(&t) == kLive; }
// The liveness test has to come first: the class is asked of a tag already known to be live.
bool is_feature(tag t) { return live(t) && OM_is_subclass(OM_ask_class(t), OM_CLASS_FEATURE); }

// A host collector, freed on every way out.
struct HeldCollector {
    // 0 stands for no collector, and the destructor then does nothing. The id is assigned after
    // construction, so a holder left early is harmless.
    int id = 0;
    ~HeldCollector() {
        if (id != 0) kx::release([i = id] { SC_free_collector(i); });
    }
};

// The kernel lists of the objects: the objects, then their kernel tags.
struct KernelLists {
    // Both start at 0, meaning not created yet. Being members, they let the destructor free the
    // first list when making the second one fails.
    int objects = 0, kernel = 0;
    ~KernelLists() {
        for (int l : {objects, kernel})
            if (l != 0) kx::release([l] { KI_free_list(l); });
    }
    // Fills the object list completely before it is translated, as the kernel list is derived from
    // it in one call. Call it once per holder: a second call would overwrite both ids, and the
    // first pair would no longer be freed.
    void fill(const std::vector<tag>& items) {
        if (int st = KI_crlist(KI_LIST_FEATURES, &objects)) ERROR_raise("kx_modl_taper", __LINE__, st, "");
        for (tag t : items) KI_ptinli(objects, 0, 1, static_cast<int>(t));
        if (int st = KI_crlist(KI_LIST_KERNEL, &kernel)) ERROR_raise("kx_modl_taper", __LINE__, st, "");
        px_proto_eid_to_tag_list(objects, kernel);
    }
};

// The created feature's tag, or the host's code.
int created(int error, tag* feature) {
    // On an error the output is left alone, so it keeps the null tag the creator's check phase put
    // there.
    if (error != 0) return error;
    // The creation entries return no feature, so the record is asked of the host afterwards. Call
    // this straight after the creation, before anything else can create a record.
    const unsigned int eid = CM_GBL_ask_created_frec();
    *feature = eid == 0 ? NULL_TAG : CM_ask_eid_of_object(eid);
    // A record id of 0 is still success, with NULL_TAG as the feature.
    return 0;
}

// Stops at the first tag that is not a live edge. A count of 0 or less passes without reading the
// array, so callers deal with empty input themselves.
int check_edges(int count, const tag* edges) {
    for (int i = 0; i < count; ++i)
        if (!live(edges[i]) || !ES_solid_is_a_edge(edges[i])) return KX_MODL_ERR_BODY_EDGES_UNAVAILABLE;
    return 0;
}

// The face counterpart of check_edges, with its own code. It accepts a face of whatever surface
// kind; the stricter test is check_taper_face.
int check_faces(int count, const tag* faces) {
    for (int i = 0; i < count; ++i)
        if (!live(faces[i]) || !ES_solid_is_a_face(faces[i])) return KX_MODL_ERR_FACE_DATA;
    return 0;
}

// The face taper's per-face check: surface kind, then kernel face.
int check_taper_face(tag face) {
    // The surface class is asked after the tag is known to be a live face. A tag that is no face
    // and a face of another surface class share one code, while a face without a kernel entity
    // gets a different one.
    int cls = 0;
    if (!live(face) || !ES_solid_is_a_face(face)) return KX_MODL_ERR_NOT_GROOVE_FACE;
    pxpsus_(&face, &cls);
    if (cls != kSphere && cls != kPlane && cls != kCylinder) return KX_MODL_ERR_NOT_GROOVE_FACE;
    if (ES_solid_ask_fermalith_tag(face) == 0) return KX_MODL_ERR_INVALID_FEATURE;
    return 0;
}

// The edge-taper entry with its lists and collector.
int edge_taper(int mode_1, int mode_2, tag split, tag direction, const char* angle, const std::vector<TAPER_point_t>& points,
               const std::vector<tag>& objects, unsigned char flip, double t1, double t2, tag* feature) {
    // The lists and the collector live until this function returns, past the creation call that
    // reads them. Being declared first, the lists are freed last.
    KernelLists lists;
    lists.fill(objects);
    HeldCollector c;
    // mode_2 decides what the objects are: 1 means edges, anything else faces. The collector and
    // the current-body call below must follow the same choice. The tangent-face creator passes 0,
    // the edge creators 1.
    c.id = mode_2 == 1 ? SC_EDGE_c_create_collector(static_cast<int>(objects.size()), objects.data())
                       : SC_FACE_c_create_collector(SC_KIND_FACES, static_cast<int>(objects.size()), objects.data());
    // front() needs at least one object; the creators return before this point when their count is
    // 0 or less.
    if (mode_2 == 1) BREF_set_current_bref_of_edge(objects.front());
    else BREF_set_current_bref_of_face(objects.front());
    int error = 0;
    // The host reports through the error argument, which is why it starts at 0 and is passed to
    // created(). Without points it gets a count of 0 and a null array.
    ui_create_taper_dd(0, mode_1, mode_2, split, direction, angle, static_cast<int>(points.size()),
                       points.empty() ? nullptr : points.data(), 1, c.id, flip, lists.kernel, t1, t2, &error);
    return created(error, feature);
}

// The face-taper entry: a point object at the point and a smart direction,
// both owned by `owner`'s part.
int face_taper(const double* point, const double* direction, const char* angle, int kind,
               const std::vector<tag>& objects, tag owner, tag* feature) {
    // Shared by the face and feature creators, which differ in the collector kind. Both call it
    // inside their undo bracket, so the point and direction made here fall under that mark.
    HeldCollector c;
    c.id = SC_FACE_c_create_collector(kind, static_cast<int>(objects.size()), objects.data());
    // A feature collector holds a feature tag, not a face, so this call is skipped for it. The
    // last face is used, the same one the face creator passes as owner.
    if (kind == SC_KIND_FACES) BREF_set_current_bref_of_face(objects.back());
    unsigned int p = 0;
    ES_create_point(point, &p);
    // The creation entry takes tags, so the caller's coordinates are first turned into a point
    // object and a direction object.
    const unsigned int d = DIRR_create_doubles(owner, 0, nullptr, direction);
    int error = 0;
    // The flip argument is fixed at 1, as these two creators have no flip parameter;
    // KX_MODL_create_taper_from_faces passes the caller's value in the same place. The tolerance
    // is the host's srfc1_[0].
    ui_create_taper_facs1(0, p, d, angle, 1, c.id, 1, srfc1_[0], &error);
    return created(error, feature);
}

// For the two creators that take coordinates: the session check is switched off and every code is
// acknowledged.
const kx::Opts kNoInitCheck{.check_init = false, .acknowledge = kx::every_code};

}  // namespace

KXAPI int KX_MODL_create_face_taper(double point[3], double direction[3], const char* angle, tag_list* faces,
                                    tag* feature) {
    // Declared outside the frame because the check phase fills it and the work phase reads it.
    std::vector<tag> items;
    return kx::frame(
        kNoInitCheck,
        [&] {
            kx::clear(feature);
            // The numbers are argument positions for the parameter codes. Position 4, the face
            // list, is missing because an empty list has a code of its own below.
            if (int st = kx::check({{finite3(point), 1}, {direction_ok(direction), 2}, {angle, 3}, {feature, 5}}))
                return st;
            items = kx::tags_of(faces);
            return items.empty() ? static_cast<int>(KX_MODL_ERR_NO_OBJECT_DATA) : 0;
        },
        [&] {
            // Every face is checked before the mark is set, so one bad face refuses the call with
            // nothing created.
            for (tag f : items)
                if (int st = check_taper_face(f)) return st;
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kCreateTaper},
                                    [&] { return face_taper(point, direction, angle, SC_KIND_FACES, items, items.back(), feature); });
        });
}

KXAPI int KX_MODL_create_feature_taper(double point[3], double direction[3], const char* angle, tag feature_in,
                                       tag* feature) {
    return kx::frame(
        kNoInitCheck,
        [&] {
            kx::clear(feature);
            // Position 4 is absent here: the input feature is tested in the work phase and refused
            // with an object code, not a parameter code.
            return kx::check({{finite3(point), 1}, {direction_ok(direction), 2}, {angle, 3}, {feature, 5}});
        },
        [&] {
            if (!is_feature(feature_in)) return static_cast<int>(KX_MODL_ERR_NO_OBJECT_DATA);
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kCreateTaper}, [&] {
                // The single feature is both the collector's content and the owner of the new
                // direction.
                return face_taper(point, direction, angle, SC_KIND_FEATURE, {feature_in}, feature_in, feature);
            });
        });
}

KXAPI int KX_MODL_create_taper_from_faces(tag point, tag direction, const char* angle, unsigned char flip, int count,
                                          tag* faces, tag* feature) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            kx::clear(feature);
            // A null face array is accepted when the count is 0 or less, since it is then never
            // read.
            return kx::check({{point != NULL_TAG, 1}, {direction != NULL_TAG, 2}, {angle, 3},
                              {count <= 0 || faces != nullptr, 6}, {feature, 7}});
        },
        [&] {
            // Nothing to taper is a success: the call returns 0, sets no mark and leaves the
            // feature null.
            if (count <= 0) return 0;
            if (int st = check_faces(count, faces)) return st;
            const std::vector<tag> items(faces, faces + count);
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kTaperFromEdges}, [&] {
                KernelLists lists;
                lists.fill(items);
                HeldCollector c;
                c.id = SC_FACE_c_create_collector(SC_KIND_FACES, count, faces);
                BREF_set_current_bref_of_face(items.front());
                int error = 0;
                // Point and direction arrive as tags, so unlike face_taper nothing has to be
                // created for them first.
                ui_create_taper_facs1(0, point, direction, angle, 1, c.id, flip, srfc1_[0], &error);
                return created(error, feature);
            });
        });
}

KXAPI int KX_MODL_create_variable_taper_from_edges(tag direction, const char* angle, unsigned char flip,
                                                   int edge_count, tag* edges, int point_count, double* points,
                                                   char** angles, double tolerance_1, double tolerance_2,
                                                   tag* feature) {
    // The feature output is the eleventh argument, past the numbered
    // parameter codes: a null one only declines the feature's tag.
    tag made = NULL_TAG;
    // From here on feature is never null, so the code below can clear and set it without a test.
    if (!feature) feature = &made;
    return kx::frame(
        kx::acknowledging,
        [&] {
            kx::clear(feature);
            // The points and angles matter when there are both edges and points; otherwise their
            // arrays may be null and are not read. A negative point count is refused even without
            // edges.
            const bool with_points = edge_count > 0 && point_count > 0;
            if (int st = kx::check({{direction != NULL_TAG, 1}, {angle, 2}, {edge_count <= 0 || edges != nullptr, 5},
                                    {point_count >= 0, 6},
                                    {!with_points || points != nullptr, 7}, {!with_points || angles != nullptr, 8}}))
                return st;
            if (with_points)
                for (int i = 0; i < point_count; ++i) {
                    // The points lie in one flat array, three doubles each: point 2 is read from
                    // elements 6, 7 and 8.
                    if (!finite3(points + 3 * i)) return kx::param(7);
                    // strnlen looks at no more than one character past the limit, so an overlong
                    // text is refused without reading it to its end. The strcpy into the point
                    // record relies on this check.
                    if (!angles[i] || strnlen(angles[i], kPointChars + 1) > kPointChars) return kx::param(8);
                }
            return 0;
        },
        [&] {
            if (edge_count <= 0) return 0;
            if (int st = check_edges(edge_count, edges)) return st;
            const std::vector<tag> items(edges, edges + edge_count);
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kTaperFromEdges}, [&] {
                std::vector<TAPER_point_t> records(static_cast<std::size_t>(std::max(point_count, 0)));
                for (std::size_t i = 0; i < records.size(); ++i) {
                    TAPER_point_t& r = records[i];
                    std::memset(&r, 0, sizeof r);
                    // The caller gives bare positions; this turns each one into an edge of the
                    // given set and a parameter on it, which is the form the host's record takes.
                    BLEND_find_closest_edge(points + 3 * i, edge_count, edges, &r.edge, &r.parameter);
                    std::strcpy(r.angle, angles[i]);
                    r.end = -1.0;
                }
                return edge_taper(0, 1, NULL_TAG, direction, angle, records, items, flip, tolerance_1, tolerance_2,
                                  feature);
            });
        });
}

KXAPI int KX_MODL_create_taper_from_edges(tag direction, const char* angle, unsigned char flip, int count, tag* edges,
                                          tag* feature) {
    // Refused here with this function's own positions before the variable
    // taper, whose positions differ, sees them.
    if (!kx::session_open()) return KX_ERR_NOT_INITIALIZED;
    // The variable taper would accept a null feature, so it has to be refused here. Its position
    // is 6 in this function, while 6 means the point count there. Direction, angle and edges have
    // the same positions in both, so their checks are left to it.
    if (!feature) return kx::param(6);
    *feature = NULL_TAG;
    // A constant taper is the variable one with no points, the host's srfc1_[0] as first tolerance
    // and 0 as second.
    return KX_MODL_create_variable_taper_from_edges(direction, angle, flip, count, edges, 0, nullptr, nullptr,
                                                    srfc1_[0], 0.0, feature);
}

KXAPI int KX_MODL_create_true_taper_from_edges(tag direction, const char* angle, unsigned char flip, int count,
                                               tag* edges, double tolerance_1, double tolerance_2, tag* feature) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            kx::clear(feature);
            return kx::check({{direction != NULL_TAG, 1}, {angle, 2}, {count <= 0 || edges != nullptr, 5}, {feature, 8}});
        },
        [&] {
            if (count <= 0) return 0;
            if (int st = check_edges(count, edges)) return st;
            const std::vector<tag> items(edges, edges + count);
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kTaperFromEdges}, [&] {
                // mode_1 is 1 here and 0 in the other edge creators; that is what asks the host
                // for this kind of taper.
                return edge_taper(1, 1, NULL_TAG, direction, angle, {}, items, flip, tolerance_1, tolerance_2, feature);
            });
        });
}

KXAPI int KX_MODL_create_taper_split_line(tag split, tag direction, const char* angle, unsigned char flip, int count,
                                          tag* edges, double tolerance_1, double tolerance_2, tag* feature) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            kx::clear(feature);
            return kx::check({{direction != NULL_TAG, 2}, {angle, 3}, {count <= 0 || edges != nullptr, 6},
                              {feature, 9}});
        },
        [&] {
            if (count <= 0) return 0;
            if (int st = check_edges(count, edges)) return st;
            const std::vector<tag> items(edges, edges + count);
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kTaperFromEdges}, [&] {
                // The same modes as the variable taper without points; the split tag makes the
                // difference, where the other creators pass NULL_TAG.
                return edge_taper(0, 1, split, direction, angle, {}, items, flip, tolerance_1, tolerance_2, feature);
            });
        });
}

// Unlike the other creators, with an unnamed mark rolled back on failure.
KXAPI int KX_MODL_create_taper_from_tangent_faces(tag direction, const char* angle, unsigned char flip, int count,
                                                  tag* faces, tag* feature) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            kx::clear(feature);
            return kx::check({{direction != NULL_TAG, 1}, {angle, 2}, {count <= 0 || faces != nullptr, 5},
                              {feature, 6}});
        },
        [&] {
            if (count <= 0) return 0;
            if (int st = check_faces(count, faces)) return st;
            const std::vector<tag> items(faces, faces + count);
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kNone}, [&] {
                // mode_2 is 0, so edge_taper collects the tags as faces and sets the current body
                // from the first face.
                return edge_taper(0, 0, NULL_TAG, direction, angle, {}, items, flip, srfc1_[0], 0.0, feature);
            });
        });
}

KXAPI int KX_MODL_ask_taper_from_edges(tag feature, tag* split, tag* direction, char** angle, unsigned char* flip,
                                       int* count, tag** edges, double* tolerance_1, double* tolerance_2) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            kx::clear(split, direction, angle, flip, count, edges, tolerance_1, tolerance_2);
            return kx::check({{split, 2}, {direction, 3}, {angle, 4}, {flip, 5}, {count, 6}, {edges, 7},
                              {tolerance_1, 8}, {tolerance_2, 9}});
        },
        [&] {
            if (!is_feature(feature)) return static_cast<int>(KX_MODL_ERR_NO_OBJECT_DATA);
            if (!TAPER_is_edge_taper(feature)) return static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
            unsigned int exp = 0, *list = nullptr;
            int n = 0;
            // The host writes split, direction, flip and tolerances straight into the caller's
            // outputs, while expression, count and edge list go to locals first.
            TAPER_ask_edge_parms(feature, split, direction, &exp, flip, &n, &list, tolerance_1, tolerance_2);
            // Holds the edge list while the angle text is fetched, so a failure there frees it. On
            // success release() passes it to the caller, set together with angle and count.
            kx::host_ptr<unsigned int> held(list);
            char* text = nullptr;
            if (int st = EXP_ask_exp_str_of_exp(exp, &text)) return st;
            *angle = text;
            *count = n;
            *edges = held.release();
            return 0;
        });
}

KXAPI int KX_MODL_edit_taper_from_edges(tag feature, tag split, tag direction, const char* angle, unsigned char flip,
                                        int count, tag* edges, double tolerance_1, double tolerance_2) {
    return kx::frame(
        kx::acknowledging,
        [&] {
            if (int st = kx::check({{direction != NULL_TAG, 3}, {angle, 4}, {count <= 0 || edges != nullptr, 7}}))
                return st;
            // Runs after the null check of the angle, which it depends on, and keeps the later
            // strcpy within the edit data's slot.
            return strnlen(angle, kEditChars + 1) > static_cast<std::size_t>(kEditChars) ? kx::param(4) : 0;
        },
        [&] {
            if (!is_feature(feature)) return static_cast<int>(KX_MODL_ERR_NO_OBJECT_DATA);
            if (!TAPER_is_edge_taper(feature)) return static_cast<int>(KX_MODL_ERR_WRONG_OBJECT);
            // A count of 0 or less is valid in an edit: the edges stay as they are and the other
            // values are still replaced.
            if (count > 0)
                if (int st = check_edges(count, edges)) return st;
            return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = km::marks::kNone}, [&] {
                TAPER_edit_data_t data;
                TAPER_init_edit_data(feature, &data);
                // Declared after the data has been initialised, so its destructor never sees an
                // unfilled record; it then runs on success and on error alike.
                struct Freed {
                    TAPER_edit_data_t* d;
                    ~Freed() {
                        kx::release([p = d] { TAPER_free_edit_data(p); });
                    }
                } freed{&data};
                std::strcpy(data.angle, angle);
                // These values replace the old ones outright. A null split therefore clears the
                // split, it does not keep the current one.
                data.split = split;
                data.direction = direction;
                data.sense = flip;
                data.tolerance_1 = tolerance_1;
                data.tolerance_2 = tolerance_2;
                if (count > 0) {
                    // Starts from an empty collector and appends the edges one by one, so that the
                    // collector and the edge array get them in the same order. Without new edges
                    // both stay as TAPER_init_edit_data left them.
                    data.collector = SC_EDGE_c_create_collector(0, nullptr);
                    data.edges = static_cast<unsigned int*>(SM_alloc(static_cast<std::size_t>(count) * sizeof(unsigned int)));
                    for (int i = 0; i < count; ++i) {
                        SC_collector_append(data.collector, edges[i]);
                        data.edges[data.edge_count++] = edges[i];
                    }
                }
                int error = 0;
                TAPER_edit_edge_parms(&data, &error);
                // A failed edit returns before the feature is logged, and the nonzero code makes
                // the unnamed mark roll the change back.
                if (error != 0) return error;
                // Logs the feature for update; this function does not itself call for the update
                // to run.
                UPDATE_log_object_to_update(feature);
                return 0;
            });
        });
}
