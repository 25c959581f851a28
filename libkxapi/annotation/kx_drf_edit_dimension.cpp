// Edits of a dimension's own texts and form: the double flag of a
// cylindrical dimension, and the appended text at the four locations round
// its main text (asked, replaced, and the asked records released).
//
// The caller numbers the locations 0 below, 1 above, 2 before, 3 after; the
// host 3, 4, 1, 2 (appended_text.h). The edits store through several host
// steps and then run the model update that lays the dimension out again, so
// each runs whole under an invisible undo mark (kx::edit_with_tail): a
// failure anywhere leaves the dimension as it was. The host's appended-text
// record is held for the length of a call and freed on every way out; the
// records handed to the caller are built in full before they are given.
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_edit_dimension.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/obj/kx_obj_internal.h"

#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/dimensions.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/entities/display.h"
#include "host/store/entities/edit_log.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace kx::drf {

namespace {
constexpr std::array<int, 4> kHostOfCaller{ANN_APPENDED_BELOW, ANN_APPENDED_ABOVE, ANN_APPENDED_BEFORE,
                                           ANN_APPENDED_AFTER};
}  // namespace

int host_appended_location(int location) {
    if (location < 0 || location >= static_cast<int>(kHostOfCaller.size())) return 0;
    return kHostOfCaller[static_cast<std::size_t>(location)];
}

int caller_appended_location(int host_location) {
    for (std::size_t i = 0; i < kHostOfCaller.size(); ++i)
        if (kHostOfCaller[i] == host_location) return static_cast<int>(i);
    return -1;
}

namespace {

constexpr const char* kModule = "kx_drf_edit_dimension";
constexpr int kLocations = 4;
constexpr int kDoubleFlagUnchanged = 1, kDoubleFlagFailed = 2;
constexpr int kDogleg1 = 13, kDogleg2 = 14, kOrdinateOrigin = 18;

[[noreturn]] void refuse(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// The entity type and subtype of a live object; 0 and 0 for a dead one.
void type_of(tag object, int* type, int* subtype) {
    *type = 0, *subtype = 0;
    if (!host::objects::is_alive(object)) return;
    RM_ask_entity_type_and_subtype(object, type, subtype);
}

// The host's appended-text record, initialised by the host and freed with
// every text and array it holds on every way out.
class HostAppended {
public:
    HostAppended() { ANN_TEXT_init_appended_text(&record_); }
    ~HostAppended() {
        kx::release([r = &record_] { ANN_TEXT_free_appended_text(r); });
    }
    HostAppended(const HostAppended&) = delete;
    HostAppended& operator=(const HostAppended&) = delete;
    ANN_TEXT_appended_text_t* get() { return &record_; }
    ANN_TEXT_appended_location_t& at(int caller_location) {
        return record_.locations[host_appended_location(caller_location) - 1];
    }

private:
    ANN_TEXT_appended_text_t record_{};
};

// ---- the double flag ----

int set_cyl_dim(tag dimension, int double_flag, int* change_status) {
    return kx::frame(kx::no_check, [&] {
        if (dimension == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_TAG_NULL);
        if (double_flag != 0 && double_flag != 1)
            refuse(KX_DRF_ERR_THERE_INVALID_INPUT_PARAMETER, "Invalid double flag given");
        int type = 0, subtype = 0;
        if (kx::obj::type_and_subtype(dimension, &type, &subtype) != 0 || type != HOST_TYPE_DIMENSION ||
            subtype != DIM_SUBTYPE_CYLINDRICAL)
            refuse(KX_DRF_ERR_OBJECT_NOT_CYLINDRICAL_DIMENSION, "The object is not a cylindrical dimension.");
        int stored = 0;
        rm422_(&dimension, &stored);
        if (stored == double_flag) {
            *change_status = kDoubleFlagUnchanged;
            return 0;
        }
        const int st = kx::edit_with_tail([&] {
            rm432_(&dimension, &double_flag);
            UPDATE_log_entity_to_update(dimension);
            return UPDATE_do_update();
        });
        if (st == 0) *change_status = 0;
        return st;
    });
}

// ---- asking the appended text ----

// The text as the caller's new C string, whole, by the session's text mode.
char* user_string(TEXT_p_t text) {
    if (kx::text_mode() == 1) {
        kx::host_ptr<char> out(static_cast<char*>(SM_alloc(static_cast<std::size_t>(TEXT_strlen(text)) + 1)));
        TEXT_strcpy(out.get(), text);
        return out.release();
    }
    const kx::held<char, TEXT_free_locale> local(TEXT_to_locale_sized(text, -1));
    return kx::dup_string(local.get());
}

// The entries being built, freed with all their lines unless handed out.
struct Entries {
    appended_text* array = nullptr;
    int count = 0;
    Entries() = default;
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    ~Entries() {
        if (!array) return;
        for (int i = 0; i < count; ++i) {
            appended_text& e = array[i];
            for (int k = 0; e.lines && k < e.num_lines; ++k)
                if (e.lines[k]) kx::release([s = e.lines[k]] { SM_free(s); });
            if (e.lines) kx::release([p = e.lines] { SM_free(p); });
        }
        kx::release([p = array] { SM_free(p); });
    }
};

// A failure after the records were made (a release of the host's record
// that failed) gives back all the memory of the call and clears the
// outputs: the caller gets nothing to free.
int ask_appended_text(tag dimension, int* count, appended_text** texts) {
    kx::FailureMemory memory;
    const int st = kx::frame(
        kx::no_check,
        kx::before_check([&] {
            kx::clear(count, texts);
            return 0;
        }),
        [&] {
            if (dimension == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY);
            return kx::check({{count, 2}, {texts, 3}});
        },
        [&] {
            int type = 0, subtype = 0;
            type_of(dimension, &type, &subtype);
            if (type != HOST_TYPE_DIMENSION) refuse(KX_DRF_ERR_INPUT_TAG_NOT_DIMENSION, "Input tag is not a dimension.");
            memory.set();
            HostAppended host;
            if (DIM_ask_appended_text(dimension, host.get()) == 0) return 0;
            int filled = 0;
            for (int location = 0; location < kLocations; ++location)
                if (host.at(location).num_lines > 0) ++filled;
            if (filled == 0) return 0;
            Entries out;
            out.array = static_cast<appended_text*>(SM_alloc(sizeof(appended_text) * static_cast<std::size_t>(filled)));
            std::memset(static_cast<void*>(out.array), 0, sizeof(appended_text) * static_cast<std::size_t>(filled));
            for (int location = 0; location < kLocations; ++location) {
                const ANN_TEXT_appended_location_t& at = host.at(location);
                if (at.num_lines <= 0) continue;
                appended_text& e = out.array[out.count++];
                e.location = location;
                e.lines = static_cast<char**>(SM_alloc(sizeof(char*) * static_cast<std::size_t>(at.num_lines)));
                std::memset(static_cast<void*>(e.lines), 0, sizeof(char*) * static_cast<std::size_t>(at.num_lines));
                e.num_lines = at.num_lines;
                for (int k = 0; k < at.num_lines; ++k) e.lines[k] = user_string(at.lines[k]);
            }
            *texts = std::exchange(out.array, nullptr);
            *count = out.count;
            return 0;
        });
    if (st != 0) {
        memory.release();
        kx::clear(count, texts);
    }
    return st;
}

// ---- replacing the appended text ----

// The caller's entries, the first that is wrong: a location outside 0..3,
// one named twice, or a negative number of lines.
int check_entries(int count, const appended_text* texts) {
    for (int i = 0; i < count; ++i) {
        const appended_text& e = texts[i];
        if (e.location < 0 || e.location >= kLocations) return kx::param(3);
        for (int j = 0; j < count; ++j)
            if (j != i && texts[j].location == e.location) return kx::param(3);
        if (e.num_lines < 0) return kx::param(3);
        if (e.num_lines > 0 && !e.lines) return kx::param(3);
    }
    return 0;
}

// The lines of one entry as host texts in the record's location.
void convert_lines(const appended_text& e, ANN_TEXT_appended_location_t& at) {
    if (e.num_lines == 0) return;
    at.lines = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t) * static_cast<std::size_t>(e.num_lines)));
    for (int k = 0; k < e.num_lines; ++k) {
        const char* line = e.lines[k] ? e.lines[k] : "";
        at.lines[k] = kx::text_mode() == 1 ? TEXT_create_string(line) : TEXT_init_string(line);
        at.num_lines = k + 1;
    }
}

// The conversions, the host's setters, the update and the release of the
// host's record are one edit: any failure among them, a failed release
// included, leaves the dimension as it was, and the memory of the call goes
// back.
int set_appended_text(tag dimension, int count, const appended_text* texts) {
    kx::FailureMemory memory;
    const int st = kx::frame(
        kx::no_check,
        [&] {
            if (dimension == NULL_TAG) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY);
            if (count < 1 || count > kLocations) return kx::param(2);
            if (!texts) return kx::param(3);
            return check_entries(count, texts);
        },
        [&] {
            int type = 0, subtype = 0;
            type_of(dimension, &type, &subtype);
            if (type != HOST_TYPE_DIMENSION) refuse(KX_DRF_ERR_INPUT_TAG_NOT_DIMENSION, "Input tag is not a dimension.");
            if (TOL_FEAT_is_owned_by_tf(dimension) != 0 || subtype == kDogleg1 || subtype == kDogleg2 ||
                subtype == kOrdinateOrigin || DIM_can_edit_appended_text(dimension) == 0)
                refuse(KX_DRF_ERR_FIRST_INPUT_OBJECT_INVALID, "The first input object is invalid.");
            memory.set();
            return kx::edit_with_tail([&] {
                HostAppended host;
                std::array<bool, kLocations> named{};
                for (int i = 0; i < count; ++i) {
                    convert_lines(texts[i], host.at(texts[i].location));
                    named[static_cast<std::size_t>(texts[i].location)] = true;
                }
                for (int location = 0; location < kLocations; ++location)
                    if (named[static_cast<std::size_t>(location)])
                        DIM_set_appended_text(dimension, host_appended_location(location), host.get());
                UPDATE_log_entity_to_update(dimension);
                return UPDATE_do_update();
            });
        });
    if (st != 0) memory.release();
    return st;
}

// ---- releasing asked records ----

int free_appended_text(int count, appended_text* texts) {
    if (count == 0) return 0;
    if (count < 0 || count > kLocations) return kx::param(1);
    if (!texts) return kx::param(2);
    for (int i = 0; i < count; ++i) {
        appended_text& e = texts[i];
        for (int k = 0; e.lines && k < e.num_lines; ++k) SM_free(e.lines[k]);
        SM_free(e.lines);
        e.lines = nullptr;
        e.num_lines = 0;
    }
    return 0;
}

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_set_cyl_dim(tag dimension, int double_flag, int* change_status) {
    return kx::guarded([&] {
        if (!change_status) return kx::param(3);
        *change_status = kd::kDoubleFlagFailed;
        return kd::set_cyl_dim(dimension, double_flag, change_status);
    });
}

KXAPI int KX_DRF_ask_appended_text(tag dimension, int* count, appended_text** texts) {
    return kd::ask_appended_text(dimension, count, texts);
}

KXAPI int KX_DRF_set_appended_text(tag dimension, int count, const appended_text* texts) {
    return kd::set_appended_text(dimension, count, texts);
}

KXAPI int KX_DRF_free_appended_text(int count, appended_text* texts) {
    return kx::guarded([&] { return kd::free_appended_text(count, texts); });
}

}  // extern "C"
