// Binder wraps: the caller's record converted to the host's parameter
// record (host/apps/diedesign/bndwrp.h), creation and editing under an
// undo mark and a memory mark, and the read record handed back.
//
// The host record's reference table is named by its header words: the
// slot count (1) and the handle that CMP_RT_init gives; the chain goes
// into slot 0 with CMP_RT_from_string (the tolerances first_value and
// second_value, mode 2) and comes back with CMP_RT_to_string.
#include "kx_die.h"

#include <cstring>

#include "host/apps/diedesign/bndwrp.h"
#include "host/apps/modeling/trimcurve/trim_curves.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/model/feature/feature.h"
#include "host/store/entities/entity_store.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

static_assert(sizeof(tag) == sizeof(unsigned int));
static_assert(sizeof(string_list) == sizeof(CMP_strings_t));

namespace {

constexpr int kChainMode = 2;

// The host's record for the length of a call: its table and its copy of
// the objects go with it.
struct HostRecord {
    kx::host_ptr<DIE_BNDWRP_PARMS_t> r{kx::alloc_zeroed<DIE_BNDWRP_PARMS_t>()};
    HostRecord() = default;
    HostRecord(const HostRecord&) = delete;
    HostRecord& operator=(const HostRecord&) = delete;
    ~HostRecord() {
        DIE_BNDWRP_PARMS_t* p = r.get();
        if (p->table != 0) kx::release([t = p->table] { CMP_RT_free(t); });
        if (p->objects) kx::release([o = p->objects] { SM_free(o); });
        p->table = 0;
        p->objects = nullptr;
    }
    DIE_BNDWRP_PARMS_t* operator->() const { return r.get(); }
};

// The caller's record into the host's: 0 or a status.
int convert_binder_wrap_data(const binder_wrap_data& in, DIE_BNDWRP_PARMS_t* out) {
    out->table_slots = 1;
    CMP_RT_init(out->table_slots, &out->table);
    out->object_count = 0;
    out->objects = nullptr;
    out->sheet = NULL_TAG;
    out->word_1 = 0;
    out->word_2 = 0;
    out->first_value = in.first_value;
    out->extension = in.first_value;
    out->second_value = in.second_value;
    const char* name = in.name ? in.name : "";
    if (std::strlen(name) > DIE_BNDWRP_NAME_CHARS) return KX_ERR_BAD_PARAM_1;
    std::memcpy(out->name, name, std::strlen(name) + 1);
    if (in.flag != 0 && in.flag != 1) return KX_ERR_BAD_PARAM_1;
    out->flag = in.flag;
    switch (in.input_type) {
        case 2:
            out->object_count = in.input.objects.object_count > 0 ? in.input.objects.object_count : 0;
            if (out->object_count > 0 && in.input.objects.objects)
                out->objects = kx::copy_array(out->object_count,
                                              reinterpret_cast<const unsigned int*>(in.input.objects.objects));
            else
                out->object_count = 0;
            return DIE_BNDWRP_validate_input(out);
        case 3: {
            const double tolerances[2] = {in.first_value, in.second_value};
            CMP_RT_from_string(reinterpret_cast<const CMP_strings_t*>(&in.input.chain), tolerances, kChainMode, 0,
                               out->table);
            return DIE_BNDWRP_validate_input(out);
        }
        default:
            out->sheet = in.input.sheet;
            (void)ES_solid_is_a_sheet_body(out->sheet);
            return KX_ERR_NOT_SUPPORTED;
    }
}

// A live binder wrap feature.
bool is_wrap(tag feature) {
    return feature != NULL_TAG && host::objects::is_alive(feature) && TAG_ask_pointer_of_tag(feature) != nullptr &&
           DIE_BNDWRP_is_a_bndwrp_frec(feature) != 0;
}

// Creation and editing: the work under an unnamed undo mark of visibility
// 1 (rolled back on failure) and a memory mark (freed to in every case).
template <class Work>
int bracketed(Work&& work) {
    return kx::undo_bracket(1, nullptr, [&]() -> int {
        kx::MemoryMark memory;
        HostRecord record;
        return work(record);
    });
}

}  // namespace

KXAPI int KX_DIE_create_binder_wrap(binder_wrap_data* data, tag* feature) {
    return kx::frame(kx::standard, kx::before_check([&] {
                         if (feature) *feature = NULL_TAG;
                         return 0;
                     }),
                     kx::detail::NoPrologue{}, [&]() -> int {
                         if (!CONTEXT_ask_active_part_exists()) return kx::kPartNotLoaded;
                         if (!data) return KX_ERR_BAD_PARAM_1;
                         if (!feature) return KX_ERR_BAD_PARAM_2;
                         tag made = NULL_TAG;
                         const int st = bracketed([&](HostRecord& record) {
                             int s = convert_binder_wrap_data(*data, record.r.get());
                             if (s == 0) s = DIEENG_create_frec(DIE_BNDWRP_CLASS_NAME, record.r.get(), 0,
                                                                &record->feature);
                             if (s == 0) made = CM_ask_eid_of_object(record->feature);
                             return s;
                         });
                         if (st == 0) *feature = made;
                         return st;
                     });
}

KXAPI int KX_DIE_edit_binder_wrap(tag feature, binder_wrap_data* data) {
    return kx::frame([&]() -> int {
        if (!CONTEXT_ask_active_part_exists()) return kx::kPartNotLoaded;
        if (!is_wrap(feature)) return KX_ERR_BAD_PARAM_1;
        if (!data) return KX_ERR_BAD_PARAM_2;
        return bracketed([&](HostRecord& record) {
            int s = convert_binder_wrap_data(*data, record.r.get());
            record->feature = CM_ask_object_of_eid(feature);
            if (s == 0) s = DIEENG_update_frec(feature, record.r.get());
            return s;
        });
    });
}

KXAPI int KX_DIE_ask_binder_wrap(tag feature, binder_wrap_data* data) {
    // What the read hands out is the caller's only when it succeeds.
    kx::FailureMemory memory;
    return kx::frame(kx::standard, kx::on_error([&] { memory.release(); }), kx::detail::NoPrologue{},
                     [&]() -> int {
                         if (!CONTEXT_ask_active_part_exists()) return kx::kPartNotLoaded;
                         if (!is_wrap(feature)) return KX_ERR_BAD_PARAM_1;
                         if (!data) return KX_ERR_BAD_PARAM_2;
                         return memory.run([&]() -> int {
                             DIE_BNDWRP_PARMS_t* r = kx::alloc_zeroed<DIE_BNDWRP_PARMS_t>();
                             r->sheet = NULL_TAG;
                             r->feature = CM_ask_object_of_eid(feature);
                             const int st = DIE_BNDWRP_read_frec(feature, 0, r);
                             if (st != 0) return st;
                             binder_wrap_data out{};
                             out.input.sheet = r->sheet;
                             out.name = kx::dup_string(r->name);
                             out.first_value = r->first_value;
                             out.second_value = r->second_value;
                             // The flag is not read back: a read always
                             // answers 0, and an edit takes the flag it is
                             // given.
                             out.flag = 0;
                             if (r->sheet != NULL_TAG) {
                                 out.input_type = 4;
                             } else if (r->object_count != 0) {
                                 out.input_type = 2;
                                 out.input.objects.object_count = r->object_count;
                                 out.input.objects.objects = reinterpret_cast<tag*>(r->objects);
                                 r->objects = nullptr;
                             } else {
                                 out.input_type = 3;
                                 CMP_strings_t chain{};
                                 CMP_RT_to_string(r->table, 0, &chain);
                                 std::memcpy(&out.input.chain, &chain, sizeof chain);
                             }
                             if (r->table != 0) CMP_RT_free(r->table);
                             SM_free(r);
                             *data = out;
                             return 0;
                         });
                     });
}

KXAPI int KX_DIE_free_binder_wrap(binder_wrap_data* data) {
    return kx::frame([&] {
        if (!data) return 0;
        kx::free_and_clear(data->name);
        switch (data->input_type) {
            case 2:
                kx::free_and_clear(data->input.objects.objects);
                data->input.objects.object_count = 0;
                break;
            case 3: KX_MODL_free_string_list(&data->input.chain); break;
            default: break;
        }
        return 0;
    });
}
