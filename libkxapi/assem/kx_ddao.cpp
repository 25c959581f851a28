// Design-data objects: the caller's records converted to and from the
// host's record and result (host/apps/diedesign/ddao.h), and the object's
// operations behind the checks of each export.
#include "kx_ddao.h"

#include <array>
#include <cstring>
#include <vector>

#include "host/apps/diedesign/ddao.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/numeric/linalg.h"
#include "host/store/parts/rm.h"
#include "libkxapi/assem/kx_ddao_maps.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

// Lists of tags are reinterpreted as lists of unsigned int and back, in to_host and
// KX_DDAO_ask_parms; with different sizes the elements would be read at the wrong stride.
static_assert(sizeof(tag) == sizeof(unsigned int));

namespace {

constexpr const char* kModule = "kx_ddao";
constexpr double kUnitizeTolerance = 1e-10;

// ---- the selector maps ----

// Caller's kind 0..5 to the host's code, and back (host 0..6).
constexpr std::array<int, 6> kKindToHost = {DDAO_KIND_NONE,   DDAO_KIND_FACES,  DDAO_KIND_BODIES,
                                            DDAO_KIND_SHEETS, DDAO_KIND_REGION, DDAO_KIND_MIXED};
// Host code 3 has no kind of its own on the caller's side and reads back as 0, so the codes above
// it move down by one: 4 becomes 3, 6 becomes 5.
constexpr std::array<int, 7> kKindFromHost = {0, 1, 2, 0, 3, 4, 5};
// Caller's mode 0..2 to the host's code, and back (host 0..3).
constexpr std::array<int, 3> kModeToHost = {DDAO_MODE_NONE, DDAO_MODE_SINGLE, DDAO_MODE_BOTH};
// Host code 2 likewise reads back as 0, and host code 3 becomes the caller's 2.
constexpr std::array<int, 4> kModeFromHost = {0, 1, 0, 2};

// A value outside the table gives 0 rather than an error, so an unknown selector cannot be told
// from a real 0. With six entries, 5 is looked up, while 6 and -1 both give 0.
template <std::size_t N>
int look_up(const std::array<int, N>& table, int value) {
    // The sign is tested before the cast, which would turn a negative value into a huge index.
    return value >= 0 && static_cast<std::size_t>(value) < N ? table[static_cast<std::size_t>(value)] : 0;
}

// The host's record for the length of a call, freed with its list.
struct HostRecord {
    DDAO_record_t* r = nullptr;
    HostRecord() {
        // The block comes from the host's allocator, because the destructor returns it with
        // SM_free. It arrives uninitialised, so the assignment after it must come before any field
        // is used; above all the objects pointer, which the destructor frees.
        r = static_cast<DDAO_record_t*>(SM_alloc(sizeof(DDAO_record_t)));
        *r = DDAO_record_t{};
        r->value = 0.1;
        r->first_pair[1] = 100.0;
        r->second_pair[1] = 100.0;
        r->host_value = 1.0;
    }
    // Two copies would free the same record and list twice.
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;
    ~HostRecord() {
        // Each block on its own, so that a failed release keeps no other.
        kx::release([o = r->objects] { SM_free(o); });
        // The record goes last, since the list's pointer is read out of it first.
        kx::release([p = r] { SM_free(p); });
    }
};

// The caller's record into the host's: false for no record or a direction
// the host's unitising refuses. The caller's directions are made unit
// length in place.
bool to_host(design_data_parms* in, DDAO_record_t& out) {
    if (!in) return false;
    out.value = in->value;
    // The host word and the host value are not taken from the caller's record. They get fixed
    // values here, so an edit also sets them to 0 and 1.0 on the object, whatever it held before.
    out.host_word = 0;
    out.option = in->option;
    std::memcpy(out.first_pair, in->first_pair, sizeof out.first_pair);
    std::memcpy(out.second_pair, in->second_pair, sizeof out.second_pair);
    out.host_value = 1.0;
    out.flag = in->flag;
    out.subject = in->subject;
    out.kind = kx::ddao::kind_to_host(in->kind);
    out.mode = kx::ddao::mode_to_host(in->mode);
    const std::array<std::pair<double*, double*>, 4> dirs = {{{in->direction_1, out.direction_1},
                                                             {in->direction_2, out.direction_2},
                                                             {in->direction_3, out.direction_3},
                                                             {in->direction_4, out.direction_4}}};
    // All four directions must pass, so one that cannot be unitised refuses the whole record. The
    // input is also the output: (0, 0, 5) in the caller's record becomes (0, 0, 1). A refusal at
    // the third direction leaves the first two already rewritten.
    for (const auto& [from, to] : dirs) {
        double magnitude = 0;
        if (!VEC3_unitize(from, kUnitizeTolerance, &magnitude, from)) return false;
        std::memcpy(to, from, 3 * sizeof(double));
    }
    // A count without a list, or a list with a count of 0 or less, leaves the host's record with
    // no objects and a count of 0.
    if (in->object_count > 0 && in->objects) {
        // The record gets a copy because HostRecord frees its list; the caller's list remains the
        // caller's.
        out.objects = kx::copy_array(in->object_count, reinterpret_cast<const unsigned int*>(in->objects));
        out.object_count = in->object_count;
    }
    return true;
}

// The state a caller finds after a failed read: everything empty except the value, which gets the
// same 0.1 as a fresh HostRecord.
void reset(design_data_parms& p) {
    p = design_data_parms{};
    p.value = 0.1;
}

// A live object of the class DDAO_c and of subtype 0: any other object,
// a body included, is none.
bool is_design_data_object(tag object) {
    // Null and dead tags are turned away first, as the queries below need a live object.
    if (object == NULL_TAG || !host::objects::is_alive(object)) return false;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(object, &type, &subtype);
    if (subtype != 0) return false;
    return OM_ask_class(object) == DDAO_ask_class();
}

}  // namespace

namespace kx::ddao {
int kind_to_host(int kind) { return look_up(kKindToHost, kind); }
int kind_from_host(int code) { return look_up(kKindFromHost, code); }
int mode_to_host(int mode) { return look_up(kModeToHost, mode); }
int mode_from_host(int code) { return look_up(kModeFromHost, code); }
}  // namespace kx::ddao

KXAPI int KX_DDAO_create(design_data_parms* parms, tag* ddao) {
    // A failure once the object is made (its tag not given, the record not
    // released) takes the object away again: a failed call makes nothing.
    void* object = nullptr;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            // Without an object the failure came before anything was made, and there is nothing to
            // take back.
            if (!object) return;
            kx::release([&] { DDAO_delete_object(OM_ask_tag(object)); }, true);
            if (ddao) *ddao = NULL_TAG;
        }),
        kx::detail::NoPrologue{}, [&]() -> int {
            HostRecord host;
            // The record is converted before ddao is tested, so the caller's directions may have
            // been made unit length even when the call is refused. A refused record leaves *ddao
            // untouched.
            if (!to_host(parms, *host.r)) return KX_DDAO_ERR_NOT_CREATED;
            if (ddao) *ddao = NULL_TAG;
            if (!ddao) return KX_DDAO_ERR_NOT_CREATED;
            const OM_class_descriptor_t* cls = OM_ask_class_descriptor(DDAO_ask_class());
            // The class descriptor supplies the creating function. A missing descriptor, a missing
            // function and a creation that yields null all end in the same
            // KX_DDAO_ERR_NOT_CREATED.
            object = cls && cls->create ? cls->create(host.r) : nullptr;
            if (!object) return KX_DDAO_ERR_NOT_CREATED;
            *ddao = OM_ask_tag(object);
            return 0;
        });
}

namespace {
// The fields an edit sets, as the object holds them before it: a failure
// part way through the setters puts them back, so that an edit that fails
// changes nothing (no undo mark brackets these calls).
struct EditedFields {
    tag ddao = NULL_TAG;
    // Kept beside the record because putting it back takes its own call, and only when it has
    // changed; r.subject is not filled.
    int subject = 0;
    DDAO_record_t r{};
    // The vector owns the saved list, so r.objects stays unused and there is no host memory to
    // free.
    std::vector<unsigned int> objects;

    // Reads each field that the edit writes. A setter added to KX_DDAO_edit needs its counterpart
    // here and in put_back, or a failed edit would leave that field changed.
    void take(tag t) {
        ddao = t;
        subject = DDAO_ask_subject(t);
        r.value = DDAO_ask_value(t);
        r.host_word = DDAO_ask_host_word(t);
        r.option = DDAO_ask_option(t);
        DDAO_ask_pair(t, 1, r.first_pair);
        DDAO_ask_pair(t, 2, r.second_pair);
        r.host_value = DDAO_ask_host_value(t);
        r.flag = DDAO_ask_flag(t);
        DDAO_ask_direction(t, 1, r.direction_1);
        DDAO_ask_direction(t, 2, r.direction_2);
        r.mode = DDAO_ask_mode(t);
        r.kind = DDAO_ask_kind(t);
        const int n = DDAO_ask_object_count(t);
        for (int i = 0; i < n; ++i) objects.push_back(DDAO_ask_object(t, i));
    }
    void put_back() const {
        kx::release([this] {
            // The subject is taken again only if it differs from the saved one, so an edit that
            // never touched it does not go through the taking.
            if (DDAO_ask_subject(ddao) != subject) DDAO_take_subject(ddao, subject);
            DDAO_set_value(ddao, r.value);
            DDAO_set_host_word(ddao, r.host_word);
            DDAO_set_option(ddao, r.option);
            DDAO_set_pair(ddao, 1, r.first_pair);
            DDAO_set_pair(ddao, 2, r.second_pair);
            DDAO_set_host_value(ddao, r.host_value);
            DDAO_set_flag(ddao, r.flag);
            DDAO_set_direction(ddao, 1, r.direction_1);
            DDAO_set_direction(ddao, 2, r.direction_2);
            DDAO_set_mode(ddao, r.mode);
            // The kind goes back together with the list, as one call sets both.
            DDAO_set_objects(ddao, static_cast<int>(objects.size()), objects.data(), r.kind);
        }, true);
    }
};
}  // namespace

// Works in the order check, convert, save, subject, approval, setters. Directions 3 and 4 are
// converted and shown to DDAO_can_take as part of the record, but no setter here stores them.
KXAPI int KX_DDAO_edit(design_data_parms* parms, tag ddao) {
    // The saved fields and the flag are declared outside the frame, so the error handler can still
    // reach them after the body has been left.
    EditedFields before;
    bool changing = false;
    return kx::frame(
        kx::standard, kx::on_error([&] {
            if (changing) before.put_back();
        }),
        kx::detail::NoPrologue{}, [&]() -> int {
            // Tested before the class check, so a null, dead or foreign tag is answered with this
            // export's own code.
            if (!is_design_data_object(ddao)) return KX_DDAO_ERR_NOT_DDAO;
            KX_CHECK_CLASS(ddao, DDAO_ask_class());
            HostRecord host;
            if (!to_host(parms, *host.r)) return KX_DDAO_ERR_NOT_EDITED;
            if (!TAG_ask_pointer_of_tag(ddao)) return KX_DDAO_ERR_NOT_EDITED;
            const DDAO_record_t& h = *host.r;
            before.take(ddao);
            // Set only once the saving is complete: with an error part way through take, put_back
            // would write unfilled fields over good ones.
            changing = true;
            // A refused subject is answered first, with nothing changed.
            if (h.subject != 0 && h.subject != before.subject) {
                // Reached only for a new, nonzero subject; a subject of 0 in the caller's record
                // keeps the present one.
                if (!DDAO_take_subject(ddao, h.subject)) return KX_DDAO_ERR_SUBJECT_REFUSED;
            }
            // Values the object would refuse change nothing: a subject just
            // taken goes back.
            if (!DDAO_can_take(ddao, &h)) {
                // Done by hand because this is an ordinary refusal: with subject 12 replaced by 34
                // a moment ago, 12 is taken again before the return.
                if (DDAO_ask_subject(ddao) != before.subject) DDAO_take_subject(ddao, before.subject);
                return KX_DDAO_ERR_NOT_EDITED;
            }
            // From here the object changes field by field, and an error raised by a setter is
            // undone through before.put_back().
            DDAO_set_value(ddao, h.value);
            DDAO_set_host_word(ddao, h.host_word);
            DDAO_set_option(ddao, h.option);
            DDAO_set_pair(ddao, 1, h.first_pair);
            DDAO_set_pair(ddao, 2, h.second_pair);
            DDAO_set_host_value(ddao, h.host_value);
            DDAO_set_flag(ddao, h.flag);
            DDAO_set_direction(ddao, 1, h.direction_1);
            DDAO_set_direction(ddao, 2, h.direction_2);
            DDAO_set_mode(ddao, h.mode);
            // Replaces the list as a whole: a record without objects passes a count of 0 and a
            // null pointer, not a request to keep the present list.
            DDAO_set_objects(ddao, h.object_count, h.objects, h.kind);
            return 0;
        });
}

KXAPI int KX_DDAO_ask_parms(tag ddao, design_data_parms* parms) {
    // The list handed out is the caller's only when the call succeeds.
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard,
        kx::before_check([&] {
            // Runs ahead of the checks, so the caller finds a defined record even when the tag is
            // refused.
            if (parms) reset(*parms);
            return 0;
        }),
        kx::on_error([&] {
            // The record is reset after the release, so that it does not keep a pointer to a list
            // that has been given back.
            memory.release();
            if (parms) reset(*parms);
        }),
        kx::detail::NoPrologue{}, [&]() -> int {
            if (!is_design_data_object(ddao)) return KX_DDAO_ERR_NOT_DDAO;
            KX_CHECK_CLASS(ddao, DDAO_ask_class());
            if (!parms) return KX_DDAO_ERR_NOT_READ;
            HostRecord host;
            DDAO_record_t& h = *host.r;
            h.value = DDAO_ask_value(ddao);
            h.host_word = DDAO_ask_host_word(ddao);
            h.option = DDAO_ask_option(ddao);
            DDAO_ask_pair(ddao, 1, h.first_pair);
            DDAO_ask_pair(ddao, 2, h.second_pair);
            h.host_value = DDAO_ask_host_value(ddao);
            h.flag = DDAO_ask_flag(ddao);
            h.subject = DDAO_ask_subject(ddao);
            // The two host flags, like the host word and host value, are read into the host's
            // record but not passed on to the caller.
            h.host_flag_1 = DDAO_ask_host_flag(ddao, 1);
            h.host_flag_2 = DDAO_ask_host_flag(ddao, 2);
            DDAO_ask_direction(ddao, 1, h.direction_1);
            DDAO_ask_direction(ddao, 2, h.direction_2);
            h.mode = DDAO_ask_mode(ddao);
            h.kind = DDAO_ask_kind(ddao);
            h.object_count = DDAO_ask_object_count(ddao);
            if (h.object_count > 0) {
                // Allocated only for a positive count; otherwise the pointer stays null from the
                // fresh record. HostRecord's destructor frees it.
                h.objects = static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * h.object_count));
                for (int i = 0; i < h.object_count; ++i) h.objects[i] = DDAO_ask_object(ddao, i);
            }
            // Stands after the host list's allocation and before the caller's copy: the former is
            // freed by HostRecord, the latter is what a failure has to give back.
            memory.set();
            // Filled on the side and assigned in one step at the end, so a failure on the way
            // never shows the caller a half-filled record.
            design_data_parms out{};
            out.subject = h.subject;
            out.kind = kx::ddao::kind_from_host(h.kind);
            out.value = h.value;
            out.option = h.option;
            std::memcpy(out.first_pair, h.first_pair, sizeof out.first_pair);
            std::memcpy(out.second_pair, h.second_pair, sizeof out.second_pair);
            out.flag = h.flag;
            out.mode = kx::ddao::mode_from_host(h.mode);
            std::memcpy(out.direction_1, h.direction_1, sizeof out.direction_1);
            std::memcpy(out.direction_2, h.direction_2, sizeof out.direction_2);
            // Directions 3 and 4 are not asked of the object above, so these two carry what the
            // fresh host record holds, not stored values.
            std::memcpy(out.direction_3, h.direction_3, sizeof out.direction_3);
            std::memcpy(out.direction_4, h.direction_4, sizeof out.direction_4);
            out.object_count = h.object_count;
            // A second copy is needed because the host's list goes away with HostRecord. The
            // caller gives this one back through KX_DDAO_free_parms.
            out.objects = reinterpret_cast<tag*>(kx::copy_array(h.object_count, h.objects));
            *parms = out;
            return 0;
        });
}

KXAPI int KX_DDAO_free_parms(design_data_parms* parms) {
    return kx::frame([&] {
        // Only the list is freed. The record belongs to the caller, and its other fields,
        // object_count among them, keep their values.
        if (parms) kx::free_and_clear(parms->objects);
        return 0;
    });
}

KXAPI int KX_DDAO_ask_result(tag ddao, design_data_result* result) {
    kx::FailureMemory memory;
    return kx::frame(
        kx::standard,
        kx::before_check([&] {
            // Cleared before the checks, so a refused tag leaves no stale pointers for
            // KX_DDAO_free_result to find.
            if (result) *result = design_data_result{};
            return 0;
        }),
        kx::on_error([&] {
            memory.release();
            if (result) *result = design_data_result{};
        }),
        kx::detail::NoPrologue{}, [&]() -> int {
            if (!is_design_data_object(ddao)) return KX_DDAO_ERR_NOT_DDAO;
            KX_CHECK_CLASS(ddao, DDAO_ask_class());
            if (!result) return KX_DDAO_ERR_NO_RESULT;
            DDAO_result_t host{};
            DDAO_ask_result(ddao, &host);
            // The host's arrays go back whatever happens next, each on its
            // own, so that a failed release keeps no other.
            struct Held {
                DDAO_result_t* r;
                ~Held() {
                    kx::release([p = r->first_point] { SM_free(p); });
                    kx::release([p = r->second_point] { SM_free(p); });
                    kx::release([p = r->entries] { SM_free(p); });
                }
            } held{&host};
            // No entries is a success: the caller keeps the cleared result, even if the host gave
            // a point, and the holder above still returns the host's arrays.
            if (host.entry_count == 0) return 0;
            memory.set();
            design_data_result out{};
            out.subject = DDAO_ask_subject(ddao);
            out.value = DDAO_ask_value(ddao);
            // The first point is preferred and the second stands in when there is none. With
            // neither, has_point stays 0 and point stays null.
            const double* point = host.first_point ? host.first_point : host.second_point;
            if (point) {
                out.has_point = 1;
                // Three coordinates are copied, since the host's own array is freed when the body
                // is left.
                out.point = kx::copy_array(3, point);
            }
            out.entry_count = host.entry_count;
            out.entries = kx::alloc_array<design_data_entry>(static_cast<std::size_t>(host.entry_count));
            for (int i = 0; i < host.entry_count; ++i) {
                const DDAO_entry_t& e = host.entries[i];
                design_data_entry& c = out.entries[i];
                c.word = static_cast<int>(e.word);
                // Entry kinds go through the same map as the record's kind, so host code 5 reaches
                // the caller as 4.
                c.kind = kx::ddao::kind_from_host(e.kind);
                std::memcpy(c.values, e.values, sizeof c.values);
                c.undercut_area = e.undercut_area;
            }
            out.result_word = host.result_word;
            out.result_value_1 = host.values[0];
            out.result_value_2 = host.values[1];
            out.result_value_3 = host.values[2];
            *result = out;
            return 0;
        });
}

KXAPI int KX_DDAO_free_result(design_data_result* result) {
    return kx::frame([&] {
        if (!result) return 0;
        // Both arrays that KX_DDAO_ask_result hands out are freed here; has_point and entry_count
        // are not reset with them.
        kx::free_and_clear(result->point);
        kx::free_and_clear(result->entries);
        return 0;
    });
}
