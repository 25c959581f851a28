// Wrap geometry and wrap assemblies: the caller's record turned into the
// host's wrap record (offsets evaluated in the work part, the lists with
// their per-entry arrays), the feature made or changed under its named
// undo mark, and read back.
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/apps/modeling/wrap/wrap.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/model/expr/expr.h"
#include "host/numeric/tolerances.h"
#include "host/store/entities/entity_delete.h"
#include "host/store/parts/parts.h"
#include "kx_codes.h"
#include "kx_modl_wrap_geom.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/modl/kx_modl_edit_frame.h"

namespace {

namespace km = kx::modl;
// The module name given with each error raised below, next to the line.
constexpr const char* kModule = "kx_modl_wrap_geom";

// An offset text that fits the host record's buffer.
bool text_fits(const char* text) { return text && std::strlen(text) < GWRAP_TEXT_CHARS; }

// The caller's record as both kinds see it.
struct Caller {
    // A view, not a copy: the texts and arrays still belong to the caller's record, which must
    // outlive it. The two caller_of functions fill it by position, so a change in the order of
    // these fields must be followed in both.
    int option;
    double value;
    const char* add;
    const char* split;
    int num_geometry;
    const tag* geometry;
    const int* geometry_entries;  // null: zeros
    int num_splits;
    const tag* splits;
    const int* split_entries;  // null: zeros
    bool assembly;
};

// This record has no per-entry arrays, hence the two nulls, which put_list turns into zeros.
Caller caller_of(const wrap_geometry_data& d) {
    return {d.wrap_option, d.wrap_value, d.add_offset, d.split_offset, d.num_geometry, d.geometry, nullptr,
            d.num_splits,  d.splits,     nullptr,      false};
}
Caller caller_of(const wrap_assembly_data& d) {
    return {d.wrap_option, d.wrap_value, d.add_offset, d.split_offset, d.num_geometry, d.geometry, d.geometry_entries,
            d.num_splits,  d.splits,     d.split_entries, true};
}

// The host record with the arrays it points at, released with it: the
// zero-filled per-entry arrays made here, the caller's arrays used as given.
struct HostRecord {
    // Starts zeroed, so lists and fields that build does not set are empty. Once built, `d` may
    // point into `zeros`; a copy of the struct would still point into the vectors of the first
    // one.
    GWRAP_data_t d{};
    std::vector<int> zeros[2];
};

// The casts only fit the host's non-const fields; the caller's arrays are passed without a copy.
// Three tags without entries give the entries {0, 0, 0}. With a count of 0 the tags are null,
// whatever pointer the caller gave.
void put_list(GWRAP_list_t& list, int count, const tag* tags, const int* entries, std::vector<int>& zeros) {
    list.count = count;
    list.tags = count > 0 ? const_cast<unsigned int*>(tags) : nullptr;
    if (entries) {
        list.entries = const_cast<int*>(entries);
    } else if (count > 0) {
        zeros.assign(static_cast<std::size_t>(count), 0);
        list.entries = zeros.data();
    }
}

// Evaluates an offset text in the work part into the record's buffer and
// value; a text that does not evaluate raises its code with `what`.
void put_offset(tag part, const char* text, char (&buffer)[GWRAP_TEXT_CHARS], double* value, const char* what) {
    // The length is not checked here: create and edit must have tested the text with text_fits,
    // which leaves room for the terminator. A text of GWRAP_TEXT_CHARS - 1 characters just fits.
    std::memcpy(buffer, text, std::strlen(text) + 1);
    if (int code = EXP_ask_value_of_exp_str(part, buffer, value)) ERROR_raise(kModule, __LINE__, code, "%s", what);
}

// Fills the host record and has the host check it. It returns nothing: a bad offset or a refused
// record leaves by a raised error, so the lines after a call to it can count on a checked record.
void build(const Caller& c, HostRecord& h) {
    const tag part = CONTEXT_ask_work_part();
    GWRAP_data_t& d = h.d;
    d.wrap_option = c.option;
    d.wrap_value = c.value;
    // The first tolerance is 100 times the second: with srfc1_[0] at 0.001 they are 0.1 and 0.001.
    // They are read at each call and not taken from the caller.
    d.tolerances[0] = 100 * srfc1_[0];
    d.tolerances[1] = srfc1_[0];
    d.tolerances[2] = srfc1_[1];
    put_offset(part, c.add, d.add_offset, &d.add_value, "Additional offset");
    // The third offset is not the caller's to set. Its text and value are written together so that
    // the two agree.
    std::strcpy(d.third_offset, "0.0");
    d.third_value = 0;
    put_offset(part, c.split, d.split_offset, &d.split_value, "Split offset");
    d.assembly = c.assembly ? 1 : 0;
    // Wrap geometry hands the host zeros whatever it was given (it has no
    // per-entry arrays); a wrap assembly the caller's arrays when given.
    put_list(d.objects, c.num_geometry, c.geometry, c.assembly ? c.geometry_entries : nullptr, h.zeros[0]);
    put_list(d.splits, c.num_splits, c.splits, c.assembly ? c.split_entries : nullptr, h.zeros[1]);
    // Comes last, as the host checks the record as a whole, lists included.
    if (int code = GWRAP__check_data(&d)) ERROR_raise(kModule, __LINE__, code, "Invalid data");
}

// Makes both kinds of wrap; the kind is carried by the Caller. `record_arg` is the argument number
// reported when an offset text is missing or too long.
int create(const Caller* c, int record_arg, tag* feature, const char* mark) {
    return km::edit_frame(
        km::EditFrame{.mark = mark},
        [&] {
            if (!c || c->num_geometry < 1) return kx::param(1);
            if (!feature) return kx::param(2);
            if (!text_fits(c->add) || !text_fits(c->split)) return kx::param(record_arg);
            return 0;
        },
        [&] {
            *feature = NULL_TAG;
            HostRecord h;
            build(*c, h);
            char message[GWRAP_MESSAGE_CHARS] = {};
            // The host's own message is passed as an argument to "%s" and not as the format, so a
            // percent sign in it is printed as it stands.
            if (int code = GWRAP_create_frec(&h.d, message)) ERROR_raise(kModule, __LINE__, code, "%s", message);
            // Run before the tag is handed out: if the update fails, its code is returned and
            // *feature is still null.
            if (int code = UPDATE_do_update()) return code;
            *feature = h.d.feature;
            return 0;
        });
}

// Changes a wrap of either kind. `check_count` is set for wrap geometry, which needs at least one
// object; a wrap assembly may come with none. The Caller is not const because the body may change
// its split count.
int edit(tag feature, Caller* c, bool check_count, const char* mark) {
    return km::edit_frame(
        km::EditFrame{.mark = mark},
        [&] {
            if (feature == NULL_TAG) return kx::param(1);
            if (!c) return kx::param(2);
            if (check_count && c->num_geometry < 1) return kx::param(1);
            if (!text_fits(c->add) || !text_fits(c->split)) return kx::param(2);
            return 0;
        },
        [&] {
            int assembly = 0;
            if (!GWRAP_is_wrap(feature, &assembly)) return kx::param(1);
            // An assembly without geometry loses its splits too: put_list then gets a count of 0
            // and passes null tags. This changes the local view and not the caller's record.
            if (c->assembly && c->num_geometry == 0) c->num_splits = 0;
            HostRecord h;
            // Set before build, so the host's check sees which feature the record belongs to.
            h.d.feature = feature;
            build(*c, h);
            if (int code = GWRAP_edit_frec(&h.d)) ERROR_raise(kModule, __LINE__, code, "Unable to edit frec");
            return 0;
        });
}

// What the host's record of a wrap holds, read, its arrays given back to
// the host before the caller's are made (a release that fails fails the
// call before anything is handed out).
struct Read {
    int option = 0;
    double value = 0;
    std::string add, split;
    std::vector<tag> objects, splits;
    std::vector<int> object_entries, split_entries;
};

std::vector<tag> tags_of(const GWRAP_list_t& l) {
    return l.count > 0 && l.tags ? std::vector<tag>(l.tags, l.tags + l.count) : std::vector<tag>{};
}
std::vector<int> entries_of(const GWRAP_list_t& l) {
    return l.count > 0 && l.entries ? std::vector<int>(l.entries, l.entries + l.count) : std::vector<int>{};
}

int read(tag feature, Read& out) {
    if (!GWRAP_is_wrap(feature, nullptr)) return kx::param(1);
    GWRAP_data_t d{};
    // The status is kept and not returned at once. Whatever arrays the host did fill must first
    // come under the holders below, and those it did not fill are null from the initialiser.
    const int st = GWRAP_read_frec(feature, &d);
    {
        kx::host_ptr<unsigned int> tags[3];
        kx::host_ptr<int> entries[3];
        // The third list is not reported to the caller, but its arrays are released with the
        // others.
        GWRAP_list_t* lists[3] = {&d.objects, &d.splits, &d.third};
        for (int i = 0; i < 3; ++i) {
            tags[i].reset(lists[i]->tags);
            entries[i].reset(lists[i]->entries);
        }
        if (st != 0) return st;
        out.option = d.wrap_option;
        out.value = d.wrap_value;
        out.add = d.add_offset;
        out.split = d.split_offset;
        out.objects = tags_of(d.objects);
        out.splits = tags_of(d.splits);
        out.object_entries = entries_of(d.objects);
        out.split_entries = entries_of(d.splits);
    }
    // The holders have gone at the brace above. A release that failed there is raised here, while
    // the caller has not been given anything yet.
    kx::detail::raise_pending_release_failure();
    return 0;
}

// The caller's copies, held until all are made.
struct Copies {
    kx::host_ptr<char> add, split;
    kx::host_ptr<tag> objects, splits;
    kx::host_ptr<int> object_entries, split_entries;
    // If one copy fails, the members already filled are destroyed and free theirs. Without entries
    // the last two holders stay null, as wrap geometry has no fields for them.
    Copies(const Read& r, bool with_entries) {
        add.reset(kx::dup_string(r.add));
        split.reset(kx::dup_string(r.split));
        objects.reset(kx::copy_array<tag>(std::span<const tag>(r.objects)));
        splits.reset(kx::copy_array<tag>(std::span<const tag>(r.splits)));
        if (!with_entries) return;
        object_entries.reset(kx::copy_array<int>(std::span<const int>(r.object_entries)));
        split_entries.reset(kx::copy_array<int>(std::span<const int>(r.split_entries)));
    }
};

// A template because the two records are separate types with the same common fields. It only moves
// ownership and copies numbers, and the counts are taken from the vectors that the arrays were
// copied from.
template <class Data>
void fill_common(const Read& r, Copies& c, Data& out) {
    out.wrap_option = r.option;
    out.wrap_value = r.value;
    out.add_offset = c.add.release();
    out.split_offset = c.split.release();
    out.num_geometry = static_cast<int>(r.objects.size());
    out.geometry = c.objects.release();
    out.num_splits = static_cast<int>(r.splits.size());
    out.splits = c.splits.release();
}

}  // namespace

KXAPI int KX_MODL_create_wrap_geometry(wrap_geometry_data* data, tag* feature) {
    const Caller c = data ? caller_of(*data) : Caller{};
    // A missing record is passed on as null and not as an empty Caller, so that the check in
    // create reports argument 1.
    return create(data ? &c : nullptr, 1, feature, km::marks::kCreateWrapGeom);
}

KXAPI int KX_MODL_create_wrap_assembly(wrap_assembly_data* data, tag* feature) {
    const Caller c = data ? caller_of(*data) : Caller{};
    return create(data ? &c : nullptr, 1, feature, km::marks::kCreateWrapAssem);
}

KXAPI int KX_MODL_edit_wrap_geometry(tag feature, wrap_geometry_data* data) {
    Caller c = data ? caller_of(*data) : Caller{};
    return edit(feature, data ? &c : nullptr, true, km::marks::kEditWrapGeom);
}

KXAPI int KX_MODL_edit_wrap_assembly(tag feature, wrap_assembly_data* data) {
    Caller c = data ? caller_of(*data) : Caller{};
    // Passes false for the count check, which is what lets an assembly be edited down to no
    // geometry.
    return edit(feature, data ? &c : nullptr, false, km::marks::kEditWrapAssem);
}

KXAPI int KX_MODL_ask_wrap_geometry(tag feature, wrap_geometry_data* data) {
    return kx::frame([&] { return kx::check({{feature != NULL_TAG, 1}, {data, 2}}); },
                     [&] {
                         Read r;
                         if (int st = read(feature, r)) return st;
                         Copies c(r, false);
                         // Filled on the side and assigned in one step, so a failed read or copy
                         // leaves the caller's record as it was. The strings and arrays in it then
                         // belong to the caller; pointers that the record held before are
                         // overwritten, not freed.
                         wrap_geometry_data out{};
                         fill_common(r, c, out);
                         *data = out;
                         return 0;
                     });
}

KXAPI int KX_MODL_ask_wrap_assembly(tag feature, wrap_assembly_data* data) {
    return kx::frame([&] { return kx::check({{feature != NULL_TAG, 1}, {data, 2}}); },
                     [&] {
                         Read r;
                         if (int st = read(feature, r)) return st;
                         // True asks for the per-entry arrays as well. They are released into the
                         // record separately, since fill_common handles just the fields that both
                         // records share.
                         Copies c(r, true);
                         wrap_assembly_data out{};
                         fill_common(r, c, out);
                         // The per-entry arrays as the host gives them.
                         out.geometry_entries = c.object_entries.release();
                         out.split_entries = c.split_entries.release();
                         *data = out;
                         return 0;
                     });
}
