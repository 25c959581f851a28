// Midsurfaces and face pairs: the arguments checked in the order of their
// places, tags turned into the host's kernel entities and lists, the
// host's midsurface service called under an undo mark of each changing
// call, and its answers turned back into tags and lists.
#include "kx_modl_midsrf.h"

#include <vector>

#include "host/apps/modeling/midsrf/midsrf.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/ll_lists.h"
#include "host/store/parts/rm.h"
#include "kx_codes.h"
#include "kx_core.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_list.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/modl/kx_modl_query.h"

namespace {

namespace km = kx::modl;

constexpr int kLive = 3;

// A linked host list (LL_TAG_ or LL_PTR_), given back on every way out.
template <void (*Delete)(int)>
struct LinkedList {
    int id = 0;
    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() {
        if (id != 0) kx::release([list = id] { Delete(list); });
    }
};
using TagList = LinkedList<LL_TAG_delete>;
using RecordList = LinkedList<LL_PTR_delete>;

bool live(tag t) { return t != NULL_TAG && es0022_(&t) == kLive; }

bool of_kind(tag t, int subtype) {
    int type = 0, sub = 0;
    RM_ask_entity_type_and_subtype(t, &type, &sub);
    return type == HOST_TYPE_SOLID && sub == subtype;
}

bool plain_face(tag t) { return live(t) && !OCC_is_occurrence(t) && of_kind(t, HOST_SUBTYPE_FACE); }

bool sheet_body(tag t) {
    if (!live(t) || !of_kind(t, HOST_SUBTYPE_BODY)) return false;
    int kind = 0;
    return KX_MODL_ask_body_type(t, &kind) == 0 && kind == ZQ_BODY_SHEET;
}

bool is_midsurface(tag t) { return live(t) && MIDSRF_is_a(t) == 1; }

// A face list of the midsurface: at least one face, each a live object of
// the midsurface's body and no occurrence.
bool face_list(tag midsurface, const tag_list* list) {
    int count = 0;
    if (KX_MODL_ask_list_count(const_cast<tag_list*>(list), &count) != 0 || count < 1) return false;
    for (int i = 0; i < count; ++i) {
        tag item = NULL_TAG;
        if (KX_MODL_ask_list_item(const_cast<tag_list*>(list), i, &item) != 0) return false;
        if (!live(item) || OCC_is_occurrence(item) || MIDSRF_check_face(midsurface, item) != 0) return false;
    }
    return true;
}

int entity_of(tag t) {
    int entity = 0;
    if (t != NULL_TAG) es7010_occ_(&t, &entity);
    return entity;
}

// The list's faces as kernel entities in a new host list.
void fill(TagList& out, const tag_list* list) {
    out.id = LL_TAG_create();
    for (tag t : kx::tags_of(list)) LL_TAG_add_after(out.id, 0, static_cast<unsigned int>(entity_of(t)));
}

tag object_of(int entity) {
    tag object = NULL_TAG;
    if (entity != 0) pxlook_(&entity, &object);
    return object;
}

// The objects of a host list of kernel entities, in order.
std::vector<tag> objects_of(int list) {
    std::vector<tag> out;
    const int n = LL_TAG_count(list);
    for (int i = 1; i <= n; ++i) out.push_back(object_of(static_cast<int>(LL_TAG_ask_nth(list, i))));
    return out;
}

// Under an unnamed undo mark: the model goes back to it when the work
// fails.
template <class Work>
int under_mark(Work&& work) {
    return kx::undo_bracket(kx::Bracket{.visibility = 1, .name = nullptr, .need_mark = true},
                            [&] { return work(); });
}

// Clears a creator's output when it is given (a null one is refused in its
// place among the checks).
template <class T>
auto clear_given(T* out) {
    return kx::before_check([out] { return kx::clear(out), 0; });
}

// Adds the new pair to the midsurface: 0 or the host's status.
int join(tag midsurface, unsigned int pair) {
    int status = 0;
    MIDSRF_add_facepair_frec(midsurface, pair, &status);
    return status;
}

}  // namespace

KXAPI int KX_MODL_cre_def_facepair_feat(tag midsurface, tag face_1, tag face_2, tag_list* faces_1, tag_list* faces_2,
                                        tag* pair) {
    return kx::frame(kx::standard, clear_given(pair), [] { return 0; }, [&] {
        if (!is_midsurface(midsurface)) return kx::param(1);
        if (!plain_face(face_1)) return kx::param(2);
        if (!plain_face(face_2)) return kx::param(3);
        if (!face_list(midsurface, faces_1)) return kx::param(4);
        if (!face_list(midsurface, faces_2)) return kx::param(5);
        if (!pair) return kx::param(6);
        const int a = entity_of(face_1), b = entity_of(face_2);
        if (a == 0 && b == 0) return kx::param(2);
        // The host lists go back inside the mark: a failure to give them
        // back takes the new pair back too.
        unsigned int made = 0;
        const int st = under_mark([&] {
            TagList one, two;
            fill(one, faces_1);
            fill(two, faces_2);
            int status = 0;
            FACEPAIR_DEF_create_frec(one.id, two.id, a, b, 0, 0, 0, &made, &status, 0);
            if (status == 0) status = join(midsurface, made);
            return status;
        });
        if (st == 0) *pair = made;
        return st;
    });
}

KXAPI int KX_MODL_cre_sel_facepair_feat(tag midsurface, tag object, tag_list* faces_1, tag_list* faces_2, tag* pair) {
    return kx::frame(kx::standard, clear_given(pair), [] { return 0; }, [&] {
        if (!is_midsurface(midsurface)) return kx::param(1);
        const bool face = plain_face(object);
        const bool sheet = !face && sheet_body(object) && !OCC_is_occurrence(object) &&
                           MIDSRF_midsurface_is_a(object) == 0;
        if (!face && !sheet) return kx::param(2);
        if (!face_list(midsurface, faces_1)) return kx::param(3);
        if (!face_list(midsurface, faces_2)) return kx::param(4);
        if (!pair) return kx::param(5);
        const int entity = entity_of(object);
        if (entity == 0) return kx::param(2);
        unsigned int made = 0;
        const int st = under_mark([&] {
            TagList one, two;
            fill(one, faces_1);
            fill(two, faces_2);
            int status = 0;
            FACEPAIR_SEL_create_frec(one.id, two.id, face ? entity : 0, sheet ? entity : 0, &made, &status);
            if (status == 0) status = join(midsurface, made);
            return status;
        });
        if (st == 0) *pair = made;
        return st;
    });
}

KXAPI int KX_MODL_ask_facepair_parms(tag pair, int* how, int reserved, tag* face_1, tag* face_2, tag* sheet,
                                     tag_list** faces_1, tag_list** faces_2, tag* midsurface) {
    (void)reserved;  // not used
    return kx::frame([&] {
        if (!live(pair) || FACEPAIR_is_a(pair) != 1) return kx::param(1);
        if (int st = kx::check({{face_1, 4}, {face_2, 5}, {sheet, 6}, {faces_1, 7}, {faces_2, 8}, {midsurface, 9}}))
            return st;
        int a = 0, b = 0, third = 0;
        std::vector<tag> first, second;
        {
            // The host's lists go back before anything is handed out.
            TagList one, two;
            FACEPAIR_ask_facepair_data(pair, how, &a, &b, &one.id, &two.id, &third);
            first = objects_of(one.id);
            second = objects_of(two.id);
        }
        const tag sheet_of_pair = FACEPAIR_ask_midsurface(pair);
        const tag f1 = object_of(a), f2 = object_of(b), s = object_of(third);
        if (km::release_failed()) return 0;
        kx::TagListHolder held_1(kx::make_tag_list(first));
        kx::TagListHolder held_2(kx::make_tag_list(second));
        *faces_1 = held_1.list;
        *faces_2 = held_2.list;
        held_1.list = held_2.list = nullptr;
        *face_1 = f1;
        *face_2 = f2;
        *sheet = s;
        *midsurface = sheet_of_pair;
        return 0;
    });
}

KXAPI int KX_MODL_create_midsrf_feature(tag body, tag* midsurface) {
    return kx::frame(kx::standard, clear_given(midsurface), [] { return 0; }, [&] {
        if (body == NULL_TAG || !live(body)) return kx::param(1);
        if (!midsurface) return kx::param(2);
        const int entity = entity_of(body);
        if (entity == 0) return static_cast<int>(KX_MODL_ERR_NO_KERNEL_ENTITY);
        return under_mark([&] {
            unsigned int made = 0;
            int status = 0;
            MIDSRF_create_frec(entity, &made, &status);
            if (status != 0) return status;
            *midsurface = made;
            return 0;
        });
    });
}

KXAPI int KX_MODL_auto_midsrf_feature(tag midsurface) {
    return kx::frame([&] {
        MIDSRF_UNDO_init();
        if (!is_midsurface(midsurface)) return kx::param(1);
        return under_mark([&] {
            MIDSRF_auto(midsurface);
            return 0;
        });
    });
}

KXAPI int KX_MODL_ask_midsrf_parms(tag midsurface, tag_list** pairs) {
    return kx::frame(kx::standard, clear_given(pairs), [] { return 0; }, [&] {
        if (!is_midsurface(midsurface)) return kx::param(1);
        if (!pairs) return kx::param(2);
        std::vector<tag> found;
        {
            // The host's list goes back before the list is handed out.
            RecordList records;
            records.id = LL_PTR_create();
            MIDSRF_ask_data(midsurface, records.id);
            const int n = LL_PTR_count(records.id);
            for (int i = 1; i <= n; ++i) found.push_back(LL_PTR_ask_nth(records.id, i));
        }
        return km::hand_out_list(pairs, [&] { return kx::make_tag_list(found); });
    });
}

KXAPI int KX_MODL_trim_midsrf_feature(tag midsurface) {
    return kx::frame([&] {
        if (!is_midsurface(midsurface)) return kx::param(1);
        return under_mark([&] {
            MIDSRF_midsrf_trim(midsurface);
            return 0;
        });
    });
}
