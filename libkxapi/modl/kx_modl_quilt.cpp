// Quilts: the caller's record of a type read field by field, checked in
// order, its texts evaluated in the work part and its strings made host
// profiles; the quilt service makes or changes the feature, and its codes
// become the interface's.
#include <array>
#include <utility>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/apps/modeling/quilt/quilt.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/kernel_surfaces.h"
#include "host/model/expr/expr.h"
#include "host/model/feature/profiles.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_modl_quilt.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

namespace km = kx::modl;

// The record is the second argument of both create and edit, so any field that is refused answers
// with that argument's code. Create adds 1 to it for its third argument (1105005 + 1 = 1105006),
// which relies on the codes being consecutive.
constexpr int kBadRecord = KX_ERR_BAD_PARAM_2;  // 1105005
constexpr int kBsurfaceClass = 43;

// The fields of any type's record, read by type.
struct Fields {
    // The pair (projection, driver_method) stands for the type: 1 is (0, 0), 2 is (1, 0), 3 is (0,
    // 1), 4 is (1, 1) and 5 is (1, 2). read_quilt() turns the host's pair back into a type by the
    // same table, so the two must change together.
    int projection = 0, driver_method = 0;
    int sub_option = 0;
    int num_targets = 0;
    // Borrowed from the caller's record, like the texts and string lists below: nothing here is
    // owned or freed, and the record must outlive this struct.
    const tag* targets = nullptr;
    const char* tolerances[4] = {};
    double vector[3] = {};
    const char* extra = nullptr;  // none: "0"
    const string_list* strings[2] = {};
    tag driver = NULL_TAG;
};

// The record arrives untyped and is cast by type alone, so a type that does not match the record
// would read the wrong layout. Fields that a type does not have keep their defaults, and check()
// skips them by projection and driver_method.
Fields read_fields(int type, const void* record) {
    Fields f;
    // Generic because the four record types share these field names without a common base. Type 5
    // does not go through it: its branch takes just the driver and the tolerances.
    auto common = [&](const auto* r) {
        f.sub_option = r->sub_option;
        f.num_targets = r->num_targets;
        f.targets = r->targets;
        for (int i = 0; i < 4; ++i) f.tolerances[i] = r->tolerance_expressions[i];
    };
    switch (type) {
    case 1: {
        const auto* r = static_cast<const quilt_type1_data*>(record);
        common(r);
        std::memcpy(f.vector, r->vector, sizeof f.vector);
        f.strings[0] = r->first_strings;
        f.strings[1] = r->second_strings;
        break;
    }
    case 2: {
        const auto* r = static_cast<const quilt_type2_data*>(record);
        common(r);
        f.projection = 1;
        f.extra = r->extra_expression;
        f.strings[0] = r->first_strings;
        f.strings[1] = r->second_strings;
        break;
    }
    case 3: {
        const auto* r = static_cast<const quilt_type3_data*>(record);
        common(r);
        f.driver_method = 1;
        std::memcpy(f.vector, r->vector, sizeof f.vector);
        f.driver = r->driver_surface;
        break;
    }
    case 4: {
        const auto* r = static_cast<const quilt_type4_data*>(record);
        common(r);
        f.driver_method = 1;
        f.projection = 1;
        f.extra = r->extra_expression;
        f.driver = r->driver_surface;
        break;
    }
    // Reached for type 5, since the callers turn every type outside 1 to 4 into 5. Projection is 1
    // here, yet check() asks for neither a vector, an extra text nor targets when driver_method is
    // 2.
    default: {
        const auto* r = static_cast<const quilt_type5_data*>(record);
        f.driver_method = 2;
        f.projection = 1;
        f.driver = r->driver_surface;
        for (int i = 0; i < 4; ++i) f.tolerances[i] = r->tolerance_expressions[i];
        break;
    }
    }
    return f;
}

// A host profile, freed with the holder.
struct Profile {
    // 0 means that no profile was made, and the destructor then has nothing to free.
    int id = 0;
    Profile() = default;
    // A copy would free the same host profile twice.
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    ~Profile() {
        // The free runs inside kx::release because a destructor must not let a host error escape;
        // the id is captured by value.
        if (id != 0) kx::release([p = id] { CMP_free_cmp_profile(p); });
    }
};

// Strictly less, to leave room for the terminating zero when the text is copied with strcpy into a
// buffer of QUILT_TEXT_CHARS. A null text does not fit either.
bool text_fits(const char* text) { return text && std::strlen(text) < QUILT_TEXT_CHARS; }

// The checks of the record in their order, filling the host's data; 0 or
// 1105005.
int check(const Fields& f, tag part, QUILT_data_t& d, std::vector<unsigned int>& targets, Profile (&profiles)[2]) {
    // read_fields() sets projection and driver_method itself, within these ranges; of the three
    // range tests, sub_option is the one that depends on the caller's value. Type 5 has no
    // sub_option and keeps 0.
    if (f.projection < 0 || f.projection > 1) return kBadRecord;
    if (f.driver_method < 0 || f.driver_method > 2) return kBadRecord;
    if (f.driver_method != 2 && (f.sub_option < 0 || f.sub_option > 3)) return kBadRecord;
    d.sub_option = f.sub_option;
    if (f.driver_method == 0) {
        // Two of the tolerances are read from the host's globals at each call, so the validation
        // follows their current values.
        const double tolerances[3] = {srfc1_[0], srfc1_[1], 0.02};
        for (int k = 0; k < 2; ++k) {
            const string_list* s = f.strings[k];
            // Both string sets are required and each needs at least two strings: a count of 1 is
            // refused, 2 goes on to the host's validation.
            if (!s || s->count <= 1) return kBadRecord;
            // The id goes straight into the caller's holder, so a return further down, for the
            // second set or a later field, still frees the profiles already made.
            CMP_create_cmp_profile(&profiles[k].id);
            const CMP_strings_t strings{s->count, s->per_string, s->dir, s->objects};
            int error = 0;
            CMP_validate_strings(0, 1, 2, 0, &strings, tolerances, profiles[k].id, &error);
            if (error != 0) return kBadRecord;
        }
    } else {
        // The null and alive tests come first, so that neither the occurrence test nor es7034_ is
        // given a dead tag. An occurrence is refused even when it is alive.
        if (f.driver == NULL_TAG || !host::objects::is_alive(f.driver) || OCC_is_occurrence(f.driver))
            return kBadRecord;
        unsigned int entity = 0;
        int faces = 0;
        es7034_(&f.driver, &entity, &faces);
        // es7034_ reports through its outputs; an entity still 0 means the object has no kernel
        // entity to drive the surface.
        if (entity == 0) return kBadRecord;
        int cls = 0;
        pxpsus_(&entity, &cls);
        if (cls != kBsurfaceClass) return kBadRecord;
        d.driver = entity;
    }
    if (f.projection == 0 && f.driver_method != 2) {
        const double* v = f.vector;
        // The squared length is compared, so the limit on the length itself is 1e-10: (1e-11, 0,
        // 0) gives 1e-22 and is refused, (1e-9, 0, 0) gives 1e-18 and passes. The negated form
        // also refuses a vector holding NaN, for which every comparison is false.
        if (!(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 1e-20)) return kBadRecord;
        std::memcpy(d.vector, v, sizeof d.vector);
    }
    if (f.driver_method != 2) {
        // Type 5 is the one type without targets; for the others an empty list is an error, and a
        // single bad target refuses the whole record.
        if (f.num_targets <= 0 || !f.targets) return kBadRecord;
        // The caller's array keeps its tags: the host's entities go in a copy.
        for (int i = 0; i < f.num_targets; ++i) {
            const unsigned int t = f.targets[i];
            if (t == NULL_TAG || !host::objects::is_alive(t) || OCC_is_occurrence(t)) return kBadRecord;
            unsigned int entity = 0;
            int faces = 0;
            es7034_(&t, &entity, &faces);
            if (entity == 0) return kBadRecord;
            targets.push_back(entity);
        }
        d.n_targets = f.num_targets;
        // Taken after the loop, because push_back may move the vector's storage. The vector
        // belongs to body(), so the pointer stays good through the host call that reads d.
        d.targets = targets.data();
    }
    for (int i = 0; i < 4; ++i) {
        // The length is tested before the copy. The host's data then holds both the text and the
        // value it has in the work part, and a text that cannot be evaluated refuses the record.
        if (!text_fits(f.tolerances[i])) return kBadRecord;
        std::strcpy(d.tolerance_texts[i], f.tolerances[i]);
        if (EXP_ask_value_of_exp_str(part, d.tolerance_texts[i], &d.tolerances[i]) != 0) return kBadRecord;
    }
    // Types 1, 3 and 5 have no extra text; they keep "0" as the text and the zero that body() put
    // in extra_value.
    std::strcpy(d.extra, "0");
    if (f.projection == 1 && f.driver_method != 2) {
        if (!text_fits(f.extra)) return kBadRecord;
        std::strcpy(d.extra, f.extra);
        if (EXP_ask_value_of_exp_str(part, d.extra, &d.extra_value) != 0) return kBadRecord;
    }
    return 0;
}

// Host codes without a case of their own, 1395021 for example, all answer
// KX_MODL_ERR_NAMED_OBJECT, so a new host code needs a case here to be told apart.
int map_host_code(int code) {
    switch (code) {
    case 0: return 0;
    case 1395018: return KX_CURVE_ERR_PROJECTION_FAILED;  // 875124
    case 1395019: return KX_MODL_ERR_BSURF_TRIM_FAILED;   // 875047
    case 1395020: return KX_MODL_ERR_SURFACE_INPUT_BAD;
    case 1395022: return KX_MODL_ERR_LAWEXT_DIRECTION;    // 875126
    case 1395025: return KX_MODL_ERR_SURFACE_FIT_FAILED;
    default: return KX_MODL_ERR_NAMED_OBJECT;             // 875052
    }
}

// The shared body of creation (feature NULL_TAG) and edit.
int body(int type, const quilt_data* data, tag feature, tag* made, tag* sheet) {
    // The frame's check step passes at once: the record is checked in the work step, which needs
    // the work part to evaluate the texts.
    return km::edit_frame(
        km::EditFrame{.opts = kx::acknowledging}, [] { return 0; },
        [&]() -> int {
            if (!data || !data->record) return kBadRecord;
            const Fields f = read_fields(type, data->record);
            // Zeroed, so that fields a type does not use reach the host as 0, such as the driver
            // of type 1.
            QUILT_data_t d{};
            // Declared beside d so that they outlive the host call: d.targets points into the
            // vector, and the profiles are freed when this step returns, whether or not the
            // feature was made.
            std::vector<unsigned int> targets;
            Profile profiles[2];
            const tag part = CONTEXT_ask_work_part();
            if (int st = check(f, part, d, targets, profiles)) return st;
            // Has to follow check(), which computes the four values from their texts.
            if (QUILT_verify_tolerances(d.tolerances) != 0) return KX_MODL_ERR_BAD_TOLERANCE;
            int host = 0;
            if (feature == NULL_TAG) {
                // Taken into locals first, so the caller's outputs are written only when the host
                // answers 0.
                unsigned int record = 0, body = 0;
                host = QUILT_create_frec(f.projection, &d, f.driver_method, profiles[0].id, profiles[1].id, &record,
                                         &body);
                if (host == 0) {
                    *made = record;
                    if (sheet) *sheet = body;
                }
            } else {
                // Types 3 to 5 make no profiles, so both ids are 0 for them, here as in creation.
                host = QUILT_update_frec(feature, f.projection, &d, f.driver_method, profiles[0].id, profiles[1].id);
            }
            return map_host_code(host);
        });
}

// What the host's record of a quilt holds, read, its arrays given back to
// the host before anything is made for the caller (a release that fails
// fails the call first).
struct Read {
    int type = 5;
    QUILT_data_t d{};
    std::vector<unsigned int> targets;
    // One direction's strings, stored flat: per holds the number of objects of each string, and
    // objects holds them all in one run. With per {2, 3}, the first two objects are string 0 and
    // the next three string 1.
    struct Strings {
        std::vector<int> per, dir;
        std::vector<unsigned int> objects;
    } strings[2];
};

int read_quilt(tag feature, Read& out) {
    int projection = 0, driver = 0;
    QUILT_strings_t s[2] = {};
    // The status is kept and not acted on yet: the holders below first take over whatever arrays
    // the host allocated, so a failed read gives them back too.
    const int st = QUILT_read_frec(feature, &projection, &driver, &out.d, &s[0], &s[1]);
    {
        kx::host_ptr<unsigned int> targets(out.d.targets);
        kx::host_ptr<int> per[2] = {kx::host_ptr<int>(s[0].per_string), kx::host_ptr<int>(s[1].per_string)};
        kx::host_ptr<int> dir[2] = {kx::host_ptr<int>(s[0].dir), kx::host_ptr<int>(s[1].dir)};
        kx::host_ptr<unsigned int> objects[2] = {kx::host_ptr<unsigned int>(s[0].objects),
                                                 kx::host_ptr<unsigned int>(s[1].objects)};
        if (st != 0) return st;
        out.targets.assign(out.d.targets, out.d.targets + out.d.n_targets);
        // The holder frees this array at the end of the block; clearing the pointer keeps d, which
        // outlives the block, from pointing at freed memory.
        out.d.targets = nullptr;
        for (int k = 0; k < 2; ++k) {
            int total = 0;
            // The length of the flat object array is not given, so it is summed from the counts:
            // {2, 3} means 5 objects to copy.
            for (int i = 0; i < s[k].count; ++i) total += s[k].per_string[i];
            out.strings[k].per.assign(s[k].per_string, s[k].per_string + s[k].count);
            out.strings[k].dir.assign(s[k].dir, s[k].dir + s[k].count);
            out.strings[k].objects.assign(s[k].objects, s[k].objects + total);
        }
    }
    // Placed after the block on purpose: the holders have released their arrays by now, so a
    // failure among those releases is already recorded and can be raised.
    kx::detail::raise_pending_release_failure();
    // The reverse of read_fields(): driver 1 with projection 0 gives 3, driver 0 with projection 1
    // gives 2. Any driver other than 0 and 1 gives 5, whatever the projection.
    out.type = driver == 0 ? (projection == 0 ? 1 : 2) : driver == 1 ? (projection == 0 ? 3 : 4) : 5;
    return 0;
}

// Copies the host's strings into a new string list record of the caller.
string_list* strings_for_caller(const Read::Strings& s) {
    // Each block stays in a holder until all four exist, so an allocation that fails halfway frees
    // the earlier ones. The pointers move into the record only after the last allocation.
    kx::host_ptr<string_list> out(kx::alloc_zeroed<string_list>());
    kx::host_ptr<int> per(kx::copy_array<int>(std::span<const int>(s.per))),
        dir(kx::copy_array<int>(std::span<const int>(s.dir)));
    kx::host_ptr<tag> objects(kx::copy_array<tag>(std::span<const tag>(s.objects)));
    string_list* l = out.get();
    // The number of strings, not of objects.
    l->count = static_cast<int>(s.per.size());
    l->per_string = per.release();
    l->dir = dir.release();
    l->objects = objects.release();
    return out.release();
}

char* text_for_caller(const char* text) { return kx::dup_string(text); }

// Accepts null because a record that was only partly built still has null lists. The record is a
// block of its own, so it is freed last, after the list's contents.
void free_strings(string_list* s) {
    if (!s) return;
    KX_MODL_free_string_list(s);
    SM_free(s);
}

}  // namespace

KXAPI int KX_MODL_create_quilt(int type, quilt_data* data, tag* feature, tag* sheet) {
    // Cleared outside the guard, so the caller sees NULL_TAG on every failure, including the one
    // for a missing active part.
    if (feature) *feature = NULL_TAG;
    return kx::guarded([&]() -> int {
        // The host is asked about its parts only when a session is open; without one the call goes
        // on to body(), whose frame handles that case.
        if (kx::session_open() && !CONTEXT_ask_active_part_exists()) return KX_PART_ERR_NOT_LOADED;
        if (!feature) return kBadRecord + 1;  // the third argument: 1105006
        if (sheet) *sheet = NULL_TAG;
        // Any type outside 1 to 4, such as 0 or 9, is read as type 5, so the record must then have
        // that layout.
        const int read_as = type >= 1 && type <= 4 ? type : 5;
        return body(read_as, data, NULL_TAG, feature, sheet);
    });
}

KXAPI int KX_MODL_edit_quilt(int type, quilt_data* data, tag feature) {
    return kx::guarded([&]() -> int {
        if (kx::session_open() && !QUILT_is_a_quilt_frec(feature)) return KX_ERR_BAD_PARAM_3;
        // body() writes this output only when it creates, so it is a placeholder for an edit.
        tag unused = NULL_TAG;
        return body(type >= 1 && type <= 4 ? type : 5, data, feature, &unused, nullptr);
    });
}

KXAPI int KX_MODL_ask_quilt_type(tag feature, int* type) {
    return kx::frame([&] { return type ? 0 : kx::param(2); },
                     [&]() -> int {
                         if (!QUILT_is_a_quilt_frec(feature)) return kx::param(1);
                         // The type is not stored as such: the whole record is read and the type
                         // worked out from it, and the copied arrays go with r.
                         Read r;
                         if (int st = read_quilt(feature, r)) return st;
                         *type = r.type;
                         return 0;
                     });
}

KXAPI int KX_MODL_ask_quilt(tag feature, int* type, quilt_data* data) {
    return kx::frame([&] { return kx::check({{type, 2}, {data, 3}}); },
                     [&]() -> int {
                         if (!QUILT_is_a_quilt_frec(feature)) return kx::param(1);
                         Read read;
                         if (int st = read_quilt(feature, read)) return st;
                         const QUILT_data_t& d = read.d;
                         const int t = read.type;
                         const auto& s = read.strings;
                         // The caller's record, made whole before it is handed out.
                         struct Made {
                             void* record = nullptr;
                             int type = 0;
                             ~Made() {
                                 // Frees a record left half built when a later allocation fails.
                                 // This works because the records are allocated zeroed: fields not
                                 // yet filled are null.
                                 if (record) {
                                     quilt_data q{record};
                                     KX_MODL_free_quilt(type, &q);
                                 }
                             }
                         } made;
                         // Set before any record is attached, because the destructor picks the
                         // layout to free by this type.
                         made.type = t;
                         auto texts = [&](char* (&out)[4]) {
                             for (int i = 0; i < 4; ++i) out[i] = text_for_caller(d.tolerance_texts[i]);
                         };
                         auto common = [&](auto* r) {
                             r->sub_option = d.sub_option;
                             r->num_targets = static_cast<int>(read.targets.size());
                             r->targets = kx::copy_array<tag>(std::span<const tag>(read.targets));
                             texts(r->tolerance_expressions);
                         };
                         switch (t) {
                         case 1: {
                             auto* r = kx::alloc_zeroed<quilt_type1_data>();
                             // Attached right after the allocation, before anything else is
                             // allocated for it, so that a failure in the next steps cannot leak
                             // it. Each case keeps this order.
                             made.record = r;
                             common(r);
                             std::memcpy(r->vector, d.vector, sizeof r->vector);
                             r->first_strings = strings_for_caller(s[0]);
                             r->second_strings = strings_for_caller(s[1]);
                             break;
                         }
                         case 2: {
                             auto* r = kx::alloc_zeroed<quilt_type2_data>();
                             made.record = r;
                             common(r);
                             r->extra_expression = text_for_caller(d.extra);
                             r->first_strings = strings_for_caller(s[0]);
                             r->second_strings = strings_for_caller(s[1]);
                             break;
                         }
                         case 3: {
                             auto* r = kx::alloc_zeroed<quilt_type3_data>();
                             made.record = r;
                             common(r);
                             std::memcpy(r->vector, d.vector, sizeof r->vector);
                             r->driver_surface = d.driver;
                             break;
                         }
                         case 4: {
                             auto* r = kx::alloc_zeroed<quilt_type4_data>();
                             made.record = r;
                             common(r);
                             r->extra_expression = text_for_caller(d.extra);
                             r->driver_surface = d.driver;
                             break;
                         }
                         default: {
                             auto* r = kx::alloc_zeroed<quilt_type5_data>();
                             made.record = r;
                             r->driver_surface = d.driver;
                             texts(r->tolerance_expressions);
                             break;
                         }
                         }
                         *type = t;
                         // Ownership passes to the caller here; the exchange leaves made empty, so
                         // its destructor frees nothing. The caller gives the record back with
                         // KX_MODL_free_quilt and the same type.
                         data->record = std::exchange(made.record, nullptr);
                         return 0;
                     });
}

KXAPI int KX_MODL_free_quilt(int type, quilt_data* data) {
    if (!data || !data->record) return 0;
    kx::guarded([&] {
        // The caller's pointer is cleared before anything is freed, so a second call on the same
        // data finds null and returns.
        void* record = std::exchange(data->record, nullptr);
        auto common = [](auto* r) {
            SM_free(r->targets);
            for (char* t : r->tolerance_expressions) SM_free(t);
        };
        // The type must be the one the record was made with, since it alone decides which pointers
        // are freed.
        switch (type) {
        case 1: {
            auto* r = static_cast<quilt_type1_data*>(record);
            free_strings(r->first_strings);
            free_strings(r->second_strings);
            common(r);
            break;
        }
        case 2: {
            auto* r = static_cast<quilt_type2_data*>(record);
            free_strings(r->first_strings);
            free_strings(r->second_strings);
            common(r);
            SM_free(r->extra_expression);
            break;
        }
        // Its vector lies inside the record and its driver surface is a tag, so neither needs a
        // free of its own.
        case 3: common(static_cast<quilt_type3_data*>(record)); break;
        case 4: {
            auto* r = static_cast<quilt_type4_data*>(record);
            common(r);
            SM_free(r->extra_expression);
            break;
        }
        default:
            for (char* t : static_cast<quilt_type5_data*>(record)->tolerance_expressions) SM_free(t);
            break;
        }
        // Last, because the branches above still read their pointers out of the record.
        SM_free(record);
    });
    return 0;
}
