// Leaders of tolerancing annotations (tolerance-feature instances, datum
// identifier and datum target instances): adding, removing, counting and
// reading them; the tags a tolerance-feature instance refers to, the datum
// identifier instances associated with it, and how a datum identifier
// instance is associated.
#include <cmath>
#include <cstddef>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/hatches.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/product_defs.h"
#include "host/apps/tolerancing/tolerance_instances.h"
#include "host/apps/tolerancing/tolerance_leaders.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/views.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"
#include "kx_gdt.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/annotation/kx_gdt_leader_convert.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

namespace gdt = kx::gdt;

namespace {

constexpr const char* kModule = "kx_gdt_leader";

// The associativity of a datum identifier instance that hangs on leaders,
// and the association type of one of associativity 0 on an associative
// dimension.
constexpr int kOnLeaders = 1;
constexpr int kOnAssociativeDimension = 5;

// A release made on the way failed: its code becomes the status, so
// nothing may be handed to the caller any more.
bool release_failed() { return kx::detail::g_release_failure != 0; }

bool finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// 0, or 1830043 for a record that cannot be added: the two-segment form, a
// negative count, points missing, or a point, the attach point or a size
// that is not finite.
int record_refusal(const KX_GDT_leader& r) {
    if (r.two_segment_form) return TOL_ERR_BAD_LEADER;
    if (r.num_points < 0 || (r.num_points > 0 && !r.points)) return TOL_ERR_BAD_LEADER;
    for (int i = 0; i < r.num_points; ++i)
        if (!finite(r.points[i], 3)) return TOL_ERR_BAD_LEADER;
    const double sizes[] = {r.value_a, r.dot_size, r.arrow_length, r.arrow_angle, r.value_b};
    if (!finite(r.attach_point, 3) || !finite(sizes, 5)) return TOL_ERR_BAD_LEADER;
    return 0;
}

// Whether the object's leaders are counted: a tolerance-feature instance
// that is not attached, a datum target instance, a datum identifier
// instance on leaders.
bool counts_leaders(tag object) {
    if (gdt::is_target_instance(object)) return true;
    if (gdt::is_ident_instance(object)) return TOL_FEAT_ask_ident_associativity(object) == kOnLeaders;
    if (gdt::is_plain_instance(object)) return TOL_FEAT_ask_attached_object(object) == NULL_TAG;
    return false;
}

// 0, or 1830044 for an annotation that takes no leader.
int leader_refusal(tag object) {
    bool refused = false;
    if (gdt::is_target_instance(object)) refused = true;
    else if (gdt::is_ident_instance(object)) refused = TOL_FEAT_ask_ident_associativity(object) != kOnLeaders;
    else if (gdt::is_plain_instance(object))
        refused = TOL_FEAT_ask_attached_object(object) != NULL_TAG || TOL_FEAT_has_profile_leader(object) != 0;
    return refused ? static_cast<int>(TOL_ERR_TAKES_NO_LEADERS) : 0;
}

// The leaders of an annotation that counts them (a host block).
struct Leaders {
    int count = 0;
    kx::host_ptr<unsigned int> tags;
    explicit Leaders(tag annotation) {
        unsigned int* raw = nullptr;
        TOL_FEAT_ask_instance_leaders(annotation, &count, &raw);
        tags.reset(raw);
    }
};

int leader_count(tag annotation) { return counts_leaders(annotation) ? Leaders(annotation).count : 0; }

// The number of leaders under a scratch mark and the frame; a status.
int num_leaders(tag annotation, int* count) {
    return gdt::tolerancing_frame({.scratch = true}, [&] {
        *count = leader_count(annotation);
        return 0;
    });
}

bool is_view(tag object) {
    if (!gdt::live(object)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    return type == HOST_TYPE_VIEW;
}

int view_type(tag view) {
    int type = 0;
    VIEW_ask_type(view, &type);
    return type;
}

// The view check of a leader to add: an annotation in no view, in a model
// view or in a member view takes the leader in no view (the record's view
// becomes NULL_TAG); one on a drawing's sheet needs a member view of that
// drawing (else 1830047).
int check_view(tag annotation, KX_GDT_leader& record) {
    tag first = NULL_TAG;
    if (gdt::is_instance(annotation)) {
        TOL_FEAT_instance_data_t data;
        TOL_FEAT_ask_instance_data(annotation, &data);
        first = data.placement.view;
    }
    const tag drawing = first != NULL_TAG ? DMV_ask_drawing_of_view(first) : NULL_TAG;
    if (drawing == NULL_TAG || view_type(first) != HOST_VIEW_TYPE_SHEET) {
        record.view = NULL_TAG;
        return 0;
    }
    const bool member = is_view(record.view) && view_type(record.view) != HOST_VIEW_TYPE_SHEET &&
                        DMV_ask_drawing_of_view(record.view) == drawing;
    return member ? 0 : static_cast<int>(TOL_ERR_BAD_LEADER_VIEW);
}

// The host leader of the record, made for the annotation from its origin
// with its orientation and added to it.
void make_leader(tag annotation, const KX_GDT_leader& record) {
    double matrix[9];
    TOL_FEAT_ask_instance_matrix(annotation, matrix);
    TOL_FEAT_instance_data_t data;
    TOL_FEAT_ask_instance_data(annotation, &data);
    LEADER_point_t origin{};
    LEADER_create_origin_point(annotation, data.placement.view, data.placement.origin, &origin);
    LEADER_spec_t spec{};
    gdt::leader_to_host(record, matrix, &spec);
    bool freed = false;
    gdt::OnFailure drop([&] {
        if (!freed) LEADER_free_specs(&spec, 1, 1);
    });
    const tag leader = LEADER_create(annotation, &spec, &origin);
    TOL_FEAT_add_instance_leader(annotation, leader);
    freed = true;
    LEADER_free_specs(&spec, 1, 1);
}

// A host tag set, deleted on every way out.
class TagSet {
public:
    TagSet() : set_(OM_create_tag_set()) {}
    TagSet(const TagSet&) = delete;
    TagSet& operator=(const TagSet&) = delete;
    ~TagSet() {
        if (set_ != 0) kx::release([set = set_] { OM_delete_tag_set(set); });
    }
    void add(unsigned int object) { OM_add_to_tag_set(set_, object); }
    // The members in the order added (a host block).
    std::vector<unsigned int> members() const {
        int n = 0;
        unsigned int* raw = nullptr;
        OM_flatten_tag_set(set_, &n, &raw);
        const kx::host_ptr<unsigned int> held(raw);
        return raw ? std::vector<unsigned int>(raw, raw + n) : std::vector<unsigned int>{};
    }
    void remove() {
        const unsigned int set = set_;
        set_ = 0;
        OM_delete_tag_set(set);
    }

private:
    unsigned int set_;
};

// A copy in caller memory of the tags (null for none).
tag* caller_copy(const std::vector<unsigned int>& tags) {
    if (tags.empty()) return nullptr;
    return static_cast<tag*>(gdt::gdt_copy_array(0, tags.data(), tags.size(), sizeof(tag)));
}

// List 1 or 2 of the instance, copied into caller memory.
tag* instance_list(tag instance, int list, int* count) {
    unsigned int* raw = nullptr;
    TOL_FEAT_ask_instance_list(instance, list, count, &raw);
    return gdt::caller_tags(*count, raw);
}

void fill_annotation_tags(tag instance, KX_GDT_annotation_tags& out) {
    out.tags_1 = instance_list(instance, 1, &out.num_tags_1);
    out.tags_2 = instance_list(instance, 2, &out.num_tags_2);
    TagSet referred;
    for (int i = 0; i < out.num_tags_2; ++i) {
        unsigned char flags[TOL_FEAT_LIST_REFERENCES] = {};
        unsigned int objects[TOL_FEAT_LIST_REFERENCES] = {};
        TOL_FEAT_ask_list_member_refs(out.tags_2[i], flags, objects);
        for (int k = 0; k < TOL_FEAT_LIST_REFERENCES; ++k)
            if (flags[k] != 0) referred.add(objects[k]);
    }
    const std::vector<unsigned int> members = referred.members();
    out.tags_3 = caller_copy(members);
    out.num_tags_3 = static_cast<int>(members.size());
    referred.remove();
}

// The datum identifier instances associated with the instance: those it
// names, and, when it is attached to an object, the identifier instances
// related to it whose associative dimension has that object first.
std::vector<unsigned int> associated_datums(tag instance) {
    TagSet found;
    {
        int n = 0;
        unsigned int* raw = nullptr;
        TOL_FEAT_ask_associated_objects(instance, &n, &raw);
        const kx::host_ptr<unsigned int> named(raw);
        for (int i = 0; i < n; ++i) found.add(raw[i]);
    }
    if (const tag attached = TOL_FEAT_ask_attached_object(instance); attached != NULL_TAG) {
        int n = 0;
        unsigned int* raw = nullptr;
        TOL_FEAT_ask_related_objects(instance, &n, &raw);
        const kx::host_ptr<unsigned int> related(raw);
        for (int i = 0; i < n; ++i) {
            if (!gdt::is_ident_instance(raw[i])) continue;
            unsigned int dimension = 0;
            if (ANN_DATUM_is_assoc_dim(raw[i], &dimension) == 0) continue;
            if (ANN_ASSOC_ask_num_assoc(dimension) >= 1 && ANN_ASSOC_ask_assoc_obj(dimension, 1) == attached)
                found.add(raw[i]);
        }
    }
    std::vector<unsigned int> datums;
    for (unsigned int t : found.members())
        if (gdt::is_ident_instance(t)) datums.push_back(t);
    found.remove();
    return datums;
}

}  // namespace

extern "C" {

KXAPI int KX_GDT_add_leader(tag annotation, KX_GDT_leader* leader) {
    return kx::frame(
        kx::standard,
        [&] {
            if (const int st = gdt::check_part_release(annotation)) return st;
            if (const int st = kx::check({{leader, 2}})) return st;
            return record_refusal(*leader);
        },
        [&] {
            // The scratch mark is set inside the edit, so that a release of
            // it that fails takes the new leader back too.
            return kx::edit_with_tail([&] {
                const kx::MemoryMark scratch;
                TOL_FEAT_ensure_initialized(CONTEXT_ask_work_part());
                if (const int st = leader_refusal(annotation)) return st;
                if (const int st = check_view(annotation, *leader)) return st;
                make_leader(annotation, *leader);
                return 0;
            });
        });
}

KXAPI int KX_GDT_remove_leader(tag annotation, int index) {
    return kx::frame(
        kx::standard, [&] { return gdt::check_part_release(annotation); },
        [&] {
            return kx::edit_with_tail([&] {
                const kx::MemoryMark scratch;
                TOL_FEAT_ensure_initialized(CONTEXT_ask_work_part());
                int count = 0;
                if (const int st = num_leaders(annotation, &count)) return st;
                if (count < 2) return static_cast<int>(TOL_ERR_LAST_LEADER);
                if (index < 0 || index >= count) return static_cast<int>(TOL_ERR_BAD_LEADER_INDEX);
                const bool opened = LM_is_list_open(LM_ask_current_list()) == 0;
                if (opened) LM_open_list_for_delete();
                gdt::OnFailure close([opened] {
                    if (opened) LM_abort_list();
                });
                TOL_FEAT_remove_instance_leader(annotation, index);
                UPDATE_do_update();
                return 0;
            });
        });
}

KXAPI int KX_GDT_ask_leader(tag annotation, int index, KX_GDT_leader* leader) {
    return kx::frame(
        kx::standard,
        [&] {
            if (const int st = kx::check({{leader, 3}})) return st;
            int count = 0;
            if (const int st = num_leaders(annotation, &count)) return st;
            return index < 0 || index >= count ? static_cast<int>(TOL_ERR_BAD_LEADER_INDEX) : 0;
        },
        [&] {
            const kx::MemoryMark scratch;
            tag chosen = NULL_TAG;
            {
                const Leaders leaders(annotation);
                if (index >= leaders.count) return static_cast<int>(TOL_ERR_BAD_LEADER_INDEX);
                chosen = leaders.tags.get()[index];
            }
            if (release_failed()) return 0;
            gdt::leader_from_host(chosen, leader);
            return 0;
        });
}

KXAPI int KX_GDT_ask_num_leaders(tag annotation, int* count) {
    if (count) *count = 0;
    return kx::frame(
        kx::standard, [&] { return kx::check({{count, 2}}); }, [&] { return num_leaders(annotation, count); });
}

KXAPI int KX_GDT_ask_annotation_tags(tag instance, KX_GDT_annotation_tags* tags) {
    if (tags) *tags = KX_GDT_annotation_tags{};
    return kx::frame(kx::standard, [&] { return kx::check({{tags, 2}}); }, [&] {
        TOL_FEAT_ensure_initialized(CONTEXT_ask_work_part());
        if (!gdt::is_plain_instance(instance)) return static_cast<int>(TOL_ERR_NOT_TOL_FEAT_INSTANCE);
        // Built aside and handed over whole: on any failure what was made
        // is released and the caller's record stays cleared.
        KX_GDT_annotation_tags out{};
        gdt::OnFailure drop([&] { gdt::release_record(KX_GDT_ANNOTATION_TAGS_RECORD, &out); });
        fill_annotation_tags(instance, out);
        if (out.num_tags_1 == 0) {
            if (const int st = num_leaders(instance, &out.num_leaders)) {
                gdt::release_record(KX_GDT_ANNOTATION_TAGS_RECORD, &out);
                return st;
            }
        }
        if (release_failed()) {
            gdt::release_record(KX_GDT_ANNOTATION_TAGS_RECORD, &out);
            return 0;
        }
        *tags = out;
        return 0;
    });
}

KXAPI int KX_GDT_ask_associated_datums(tag instance, tag** datums, int* count) {
    if (datums) *datums = nullptr;
    if (count) *count = 0;
    return kx::frame(kx::no_check, [&] { return kx::check({{datums, 2}, {count, 3}}); }, [&] {
        if (!gdt::is_plain_instance(instance)) return static_cast<int>(TOL_ERR_NOT_TOL_FEAT_INSTANCE);
        const std::vector<unsigned int> found = associated_datums(instance);
        if (release_failed()) return 0;
        tag* copy = caller_copy(found);
        *datums = copy;
        *count = static_cast<int>(found.size());
        return 0;
    });
}

KXAPI int KX_GDT_ask_association_type(tag instance, int* type) {
    return kx::frame(kx::no_check, [&] { return kx::check({{type, 2}}); }, [&] {
        if (!gdt::is_ident_instance(instance)) return static_cast<int>(TOL_ERR_NOT_IDENT_INSTANCE);
        const int associativity = TOL_FEAT_ask_ident_associativity(instance);
        if (associativity < 0 || associativity > TOL_FEAT_MAX_ASSOCIATIVITY)
            ERROR_raise(kModule, __LINE__, TOL_ERR_BAD_ASSOCIATIVITY, "Invalid associativity %d encountered!",
                        associativity);
        int answer = associativity;
        unsigned int dimension = 0;
        if (associativity == 0 && ANN_DATUM_is_assoc_dim(instance, &dimension) != 0) answer = kOnAssociativeDimension;
        *type = answer;
        return 0;
    });
}

}  // extern "C"
