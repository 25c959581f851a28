// Symbols placed from symbol-font files: the choice of the current file and
// its creation, symbol definitions written into it, symbols placed as
// objects of their own or embedded into the texts of drafting objects, and
// the queries on placed symbols (their data, mirror and flip flags, the
// symbols a drafting object's texts use) and on the pieces of a custom
// symbol.
//
// Every name handed to the host is a counted name (SBF_name_t). A file
// opened on the host's channel is closed again (sbf02_) on every way out.
// Definitions, placements and embeddings run under an undo mark without a
// name: a failure goes back to it (1175060 when that fails), and the mark
// is deleted on every path.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/origins.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/symbols.h"
#include "host/apps/drawing/assoc.h"
#include "host/apps/drawing/product_defs.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/curves/curve_queries.h"
#include "host/numeric/acom.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/display.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/parts.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

constexpr double kDegreesToRadians = 0.01745329251994328;
constexpr double kRadiansToDegrees = 57.29577951308235;
constexpr int kNameCharsMax = SBF_NAME_CHARS - 1;  // 131 characters and the terminator
constexpr int kObjectsMax = SBF_OBJECTS_MAX;
constexpr int kUsedMax = 512;  // entries of the caller's array of used fonts
constexpr int kUpdateMode = 2;
constexpr int kTextKindsWanted = 6;  // text blocks (1) and dimension texts (2)
constexpr int kTextBlock = 1;
constexpr int kDimensionText = 2;
constexpr int kSymbolCharsMax = static_cast<int>(sizeof(symbol_create_data{}.symbol_name));
constexpr const char* kDefaultFile = "jq_default.sbf";

bool finite3(const double p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// The counted name of the first `n` characters of text; 1175082 for a name
// longer than the host takes.
int counted_name(const char* text, std::size_t n, SBF_name_t& out) {
    if (n > static_cast<std::size_t>(kNameCharsMax)) return KX_DRF_ERR_SYMBOL_NAME_ILLEGAL;
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.chars, text, n);
    out.length = static_cast<int>(n);
    return 0;
}

int make_counted_name(const char* text, SBF_name_t& out) { return counted_name(text, std::strlen(text), out); }

// The caller's symbol name: the characters of the 16-byte field up to its
// terminator (a field without one is taken whole, and the name check then
// refuses it).
int symbol_name_of(const symbol_create_data& d, SBF_name_t& out) {
    return counted_name(d.symbol_name, strnlen(d.symbol_name, kSymbolCharsMax), out);
}

// The current file's name as the host keeps it (length clamped to the field).
SBF_name_t current_file() {
    SBF_name_t out = lfdcom_.sbf_file;
    out.length = std::clamp(out.length, 0, kNameCharsMax);
    out.chars[out.length] = '\0';
    return out;
}

bool is_live(tag object) { return object != NULL_TAG && host::objects::is_alive(object); }

void type_of(tag object, int* type, int* subtype) {
    *type = 0, *subtype = 0;
    RM_ask_entity_type_and_subtype(object, type, subtype);
}

bool is_drafting_type(int type) { return type == HOST_TYPE_NOTE || type == HOST_TYPE_DIMENSION; }

// The host's channel to a symbol-font file: closed on every way out once an
// open was tried (closing with nothing open does nothing). A close that
// fails is tried once more, so that the next user finds the channel free;
// the first failure stays the status.
class SbfChannel {
public:
    SbfChannel() = default;
    SbfChannel(const SbfChannel&) = delete;
    SbfChannel& operator=(const SbfChannel&) = delete;
    ~SbfChannel() {
        if (!open_) return;
        bool closed = false;
        kx::release([&] {
            sbf02_();
            closed = true;
        });
        if (!closed) kx::release([] { sbf02_(); });
    }
    // Opens the file for reading; 1175085 when it cannot be opened.
    int open_for_reading(const SBF_name_t& file) {
        int error = 0;
        open_ = true;
        sbf30_(&file, &error);
        return opened(error);
    }
    // Creates the file when it is missing and opens it for update; 1175085
    // when either fails.
    int open_for_update(const SBF_name_t& file) {
        int error = 0;
        sbf00_(&file, &error);
        if (error == 0 || error == SBF_ERR_EXISTS) {
            open_ = true;
            sbf01_(&file, &kUpdateMode, &error);
        }
        return opened(error);
    }
    // Closes it now (a failure raises; the holder closes it again).
    void close() {
        sbf02_();
        open_ = false;
    }

private:
    int opened(int error) {
        if (error == 0) return 0;
        open_ = false;  // nothing was opened
        return KX_DRF_ERR_CANNOT_OPEN_CURRENT_SBF;
    }
    bool open_ = false;
};

// The edits close the symbol-font file as their last step, under the mark:
// a close that fails takes the edit back, and the holder closes the file
// again on the way out.
//
// Runs `edit` (its status the answer, host errors caught) under the
// drafting undo mark without a name (under_mark).
template <class Edit>
int under_unnamed_mark(Edit&& edit) {
    return under_mark(nullptr, [&] { return kx::frame(kx::no_check, edit); });
}

// ---- the current file ----

// Makes the named file current once a test open succeeds (the channel is
// closed again before the name is taken); 1175085 leaves the current file.
int make_sbf_file_current(const SBF_name_t& file) {
    {
        SbfChannel channel;
        if (const int st = channel.open_for_reading(file)) return st;
        channel.close();
    }
    lfdcom_.sbf_file = file;
    return 0;
}

int set_file(const char* file) {
    return kx::frame(
        [&] {
            return kx::check({{file, 1}});
        },
        [&] {
            SBF_name_t name;
            if (const int st = make_counted_name(file, name)) return st;
            return make_sbf_file_current(name);
        });
}

int set_customer_file() {
    return kx::frame([&] {
        SBF_name_t name = cdfcmi_.sbf_file;
        name.length = std::clamp(name.length, 0, kNameCharsMax);
        name.chars[name.length] = '\0';
        return make_sbf_file_current(name);
    });
}

int ask_file(char* file) {
    return kx::frame(
        [&] {
            return kx::check({{file, 1}});
        },
        [&] {
            const SBF_name_t current = current_file();
            std::memcpy(file, current.chars, static_cast<std::size_t>(current.length));
            file[current.length] = '\0';
            return current.length < 1 ? static_cast<int>(KX_DRF_ERR_THERE_NO_CURRENT_SBF) : 0;
        });
}

int create_file(const char* file) {
    return kx::frame(
        [&] {
            return kx::check({{file, 1}});
        },
        [&] {
            SBF_name_t name;
            if (const int st = make_counted_name(file, name)) return st;
            int error = 0;
            sbf00_(&name, &error);
            if (error != 0) return static_cast<int>(KX_DRF_ERR_CANNOT_OPEN_CURRENT_SBF);
            return make_sbf_file_current(name);
        });
}

// ---- definitions ----

int create_symbol_font(const char* name, double factor, const double anchor[3], const double orientation[3],
                       int num_objects, const tag* objects) {
    return kx::frame(
        [&] {
            if (const int bad = kx::check({{name, 1}, {anchor, 3}, {orientation, 4}})) return bad;
            if (num_objects > 0 && !objects) return kx::param(6);
            if (!std::isfinite(factor) || !finite3(anchor) || !finite3(orientation))
                return static_cast<int>(KX_DRF_ERR_CANNOT_PROCESS_SYMBOL_FONT);
            return 0;
        },
        [&] {
            if (num_objects < 1) return static_cast<int>(KX_DRF_ERR_OBJECTS_SYMBOL_FONT_INVALID);
            const int taken = std::min(num_objects, kObjectsMax);
            for (int i = 0; i < taken; ++i)
                if (!is_live(objects[i])) return static_cast<int>(KX_DRF_ERR_OBJECTS_SYMBOL_FONT_INVALID);
            SBF_name_t symbol;
            if (const int st = make_counted_name(name, symbol)) return st;
            int error = 0;
            k259c_(&symbol, &error);
            if (error != 0) return static_cast<int>(KX_DRF_ERR_SYMBOL_NAME_ILLEGAL);
            const SBF_name_t file = current_file();
            SbfChannel channel;
            if (const int st = channel.open_for_update(file)) return st;
            int found = 1;
            sbf03_(&symbol, &found);
            if (found == 0) return static_cast<int>(KX_DRF_ERR_SYMBOL_NAME_ALREADY_EXISTS);
            const double stored = factor < 0 ? 1.0 : factor;
            // The point with the smaller X first; with equal X the anchor.
            const bool swap = orientation[0] < anchor[0];
            const double* first = swap ? orientation : anchor;
            const double* second = swap ? anchor : orientation;
            const double dx = second[0] - first[0], dy = second[1] - first[1], dz = second[2] - first[2];
            if (std::sqrt(dx * dx + dy * dy + dz * dz) <= EQ_ask_length_tolerance())
                return static_cast<int>(KX_DRF_ERR_ANCHOR_POINT_ORIENTATION_POINT);
            const int units = acom_[PART_ACOM_UNITS_WORD];
            return under_unnamed_mark([&] {
                sbfm12_(&symbol, first, second, &stored, &taken, objects, &units);
                channel.close();
                return 0;
            });
        });
}

// ---- placing and embedding ----

// The checks of a caller's placement record: 1105004 for none, 1175089
// for a length or height (and the angle, where it is used) that is not a
// finite number.
int check_create_data(const symbol_create_data* data, bool angle_used) {
    if (!data) return kx::param(1);
    if (!std::isfinite(data->length) || !std::isfinite(data->height) || (angle_used && !std::isfinite(data->angle)))
        return KX_DRF_ERR_CANNOT_PROCESS_SYMBOL_FONT;
    return 0;
}

// Steps shared by placing and embedding: the anchor point (1175087), the
// name (1175082) and opening the current file (1175085).
int anchor_name_and_file(const symbol_create_data& data, SBF_name_t& symbol, SbfChannel& channel) {
    int type = 0, subtype = 0;
    if (!is_live(data.anchor_point)) return KX_DRF_ERR_OBJECT_NOT_VALID_ANCHOR;
    type_of(data.anchor_point, &type, &subtype);
    if (type != HOST_TYPE_POINT) return KX_DRF_ERR_OBJECT_NOT_VALID_ANCHOR;
    if (const int st = symbol_name_of(data, symbol)) return st;
    int error = 0;
    k259c_(&symbol, &error);
    if (error != 0) return KX_DRF_ERR_SYMBOL_NAME_ILLEGAL;
    return channel.open_for_reading(current_file());
}

// Copies the named symbol of the open file into the work part's font
// table: its font number and the definition's units word; 1175084 when the
// file does not hold it.
int copy_font(const SBF_name_t& symbol, int* font, int* value) {
    int error = 0;
    sbfp03_(&symbol, font, value, &error);
    return error != 0 ? static_cast<int>(KX_DRF_ERR_SYMBOL_NAME_DOES_NOT) : 0;
}

// The copy into the font table goes under the mark with the object that
// uses it: a placement that fails leaves the part's font table as it was.
int place_symbol(const symbol_create_data* data, logical flip, logical mirror, tag* symbol) {
    return kx::frame(
        [&] {
            if (symbol) *symbol = NULL_TAG;
            if (!symbol) return kx::param(4);
            return check_create_data(data, true);
        },
        [&] {
            symdef_.font = 0;
            SBF_name_t name;
            SbfChannel channel;
            if (const int st = anchor_name_and_file(*data, name, channel)) return st;
            return under_unnamed_mark([&] {
                int font = 0, value = 0;
                if (const int st = copy_font(name, &font, &value)) return st;
                symdef_.font = font;
                symdef_.type = HOST_TYPE_NOTE;
                symdef_.subtype = ANN_SUBTYPE_SYMBOL;
                symdef_.units = acom_[PART_ACOM_UNITS_WORD];
                symdef_.angle = data->angle * kDegreesToRadians;
                symdef_.length = data->length;
                symdef_.height = data->height;
                symdef_.flags = (mirror ? ANN_SYMBOL_MIRROR : 0) | (flip ? ANN_SYMBOL_FLIP : 0);
                double at[3] = {};
                ES_ask_coordinates_of_point(data->anchor_point, at);
                map13_(at, symdef_.origin);
                tag made = NULL_TAG;
                {
                    const EntityFileScope file;
                    ANN_EF_init_entity_file();
                    ANN_EF_write_assoc_to_ef(3, 0, 0, value);
                    made = ANN_EF_write_ef_to_db(HOST_TYPE_NOTE, ANN_SUBTYPE_SYMBOL);
                }
                DSS_REGEN_regen_object(made);
                channel.close();
                *symbol = made;
                return 0;
            });
        });
}

int add_symbol_to_object(const symbol_create_data* data, tag object) {
    return kx::frame([&] { return check_create_data(data, false); },
                     [&] {
                         if (!is_live(object)) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
                         int type = 0, subtype = 0;
                         type_of(object, &type, &subtype);
                         if (!is_drafting_type(type)) return static_cast<int>(KX_DRF_ERR_OBJECT_NOT_DRAFTING_OBJECT);
                         SBF_name_t name;
                         SbfChannel channel;
                         if (const int st = anchor_name_and_file(*data, name, channel)) return st;
                         return under_unnamed_mark([&] {
                             int font = 0, value = 0;
                             if (const int st = copy_font(name, &font, &value)) return st;
                             double p[3] = {}, m[9] = {};
                             ES_ask_coordinates_of_point(data->anchor_point, p);
                             ES_ask_matrix_values_of_entity(object, m);
                             double in_view[3];
                             for (int r = 0; r < 3; ++r)
                                 in_view[r] = m[3 * r] * p[0] + m[3 * r + 1] * p[1] + m[3 * r + 2] * p[2];
                             const int zero = 0;
                             int error = 0;
                             j2697_(&object, &font, in_view, &data->length, &data->height, &zero, &error);
                             if (error != 0) return static_cast<int>(KX_DRF_ERR_SYMBOL_HAS_NO_VALID);
                             DSS_REGEN_regen_object(object);
                             channel.close();
                             return 0;
                         });
                     });
}

// ---- queries ----

// True for a live 25/10 object that the host says is a file symbol.
bool is_file_symbol(int type, int subtype, tag object) {
    return type == HOST_TYPE_NOTE && subtype == ANN_SUBTYPE_SYMBOL && ANN_USRSYM_is_sbf(object) != 0;
}

int ask_symbol_data(tag symbol, symbol_data* data) {
    return kx::frame(
        kx::arm_first,
        [&] {
            if (data) std::memset(static_cast<void*>(data), 0, sizeof *data);
            return kx::check({{data, 2}});
        },
        [&] {
            if (!is_live(symbol)) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
            int type = 0, subtype = 0;
            type_of(symbol, &type, &subtype);
            if (type != HOST_TYPE_NOTE || subtype != ANN_SUBTYPE_SYMBOL)
                return static_cast<int>(KX_DRF_ERR_OBJECT_NOT_DRAFTING_OBJECT);
            if (ANN_USRSYM_is_sbf(symbol) == 0) return static_cast<int>(KX_DRF_ERR_USER_DEFINED_SYMBOL_OPERATION);
            int ints[2] = {};
            double reals[3] = {};
            ANN_USRSYM_ask_symbol_parameters(symbol, 1, ints, reals);
            const int font = ints[0];
            double d1 = 0;
            et9407_(&font, &d1);
            const int mode = 0;
            double values[SBF_VALUES] = {};
            int count = 0;
            et9402_(&mode, &font, values, &count, nullptr);
            // A font without values, or whose reference length is none,
            // scales nothing.
            if (count < 1 || !(d1 > 0)) return static_cast<int>(KX_DRF_ERR_CANNOT_PROCESS_SYMBOL_FONT);
            const double scaled = reals[1] / d1 * values[1];
            double o[3] = {}, m[9] = {};
            ANNOT_ask_origin(symbol, o);
            ES_ask_matrix_values_of_entity(symbol, m);
            symbol_data out{};
            for (int c = 0; c < 3; ++c) out.anchor_point[c] = m[c] * o[0] + m[3 + c] * o[1] + m[6 + c] * o[2];
            out.orientation_point[0] = out.anchor_point[0] + std::cos(reals[0]) * scaled;
            out.orientation_point[1] = out.anchor_point[1] + std::sin(reals[0]) * scaled;
            out.orientation_point[2] = out.anchor_point[2];
            out.angle = reals[0] * kRadiansToDegrees;
            out.length = reals[1];
            out.height = reals[2];
            out.symbol_font = font;
            *data = out;
            return 0;
        });
}

int ask_mirror_and_flip(tag symbol, logical* mirror, logical* flip) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(mirror, flip);
            return 0;
        }),
        [&] {
            return kx::check({{mirror, 2}, {flip, 3}});
        },
        [&] {
            if (!is_live(symbol)) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
            int type = 0, subtype = 0;
            type_of(symbol, &type, &subtype);
            // Only a file symbol keeps the flags (asking another class is
            // refused before the host sees it).
            if (!is_file_symbol(type, subtype, symbol)) return static_cast<int>(KX_DRF_ERR_CANNOT_PROCESS_SYMBOL_FONT);
            int ints[2] = {};
            double reals[3] = {};
            ANN_USRSYM_ask_symbol_parameters(symbol, 1, ints, reals);
            *mirror = (ints[1] & ANN_SYMBOL_MIRROR) != 0;
            *flip = (ints[1] & ANN_SYMBOL_FLIP) != 0;
            return 0;
        });
}

// The drafting object checked (1175008 dead, 1175091 not 25 or 26), its
// type and subtype answered.
int check_drafting(tag object, int* type, int* subtype) {
    if (!is_live(object)) return KX_DRF_ERR_INPUT_OBJECT_INVALID;
    type_of(object, type, subtype);
    return is_drafting_type(*type) ? 0 : static_cast<int>(KX_DRF_ERR_OBJECT_NOT_DRAFTING_OBJECT);
}

// The answer of the file-symbol query without its frame.
int is_sbf_symbol_body(tag object, logical* is_sbf) {
    int type = 0, subtype = 0;
    if (const int st = check_drafting(object, &type, &subtype)) return st;
    *is_sbf = is_file_symbol(type, subtype, object);
    return 0;
}

int is_sbf_symbol(tag object, logical* is_sbf) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(is_sbf);
            return 0;
        }),
        [&] {
            return kx::check({{is_sbf, 2}});
        },
        [&] { return is_sbf_symbol_body(object, is_sbf); });
}

int ask_symbols_used(tag object, int* count, int* fonts) {
    return kx::frame(
        [&] {
            kx::clear(count);
            return kx::check({{count, 2}, {fonts, 3}});
        },
        [&] {
            int type = 0, subtype = 0;
            if (const int st = check_drafting(object, &type, &subtype)) return st;
            std::vector<int> found;
            DU_text_walk_t walk{};
            du100_(&walk, &object);
            int kind = 0;
            du180_(&walk, &kTextKindsWanted, &kind);
            bool full = false;
            while (!full && (kind == kTextBlock || kind == kDimensionText)) {
                ANN_text_handle_t text{};
                int n = 0;
                if (kind == kTextBlock) es265b_(&walk, &text, &n);
                else es265d_(&walk, &text, &n);
                for (int i = 1; i <= n; ++i) {
                    if (found.size() == kUsedMax) {
                        full = true;
                        break;
                    }
                    int font = 0;
                    ANN_USRSYM_ask_embedded_symbol_data(&text, i, &font);
                    found.push_back(font);
                }
                if (!full) du181_(&walk, &kind);
            }
            std::copy(found.begin(), found.end(), fonts);
            *count = static_cast<int>(found.size());
            return 0;
        });
}

// The host's data of a custom symbol, freed on every way out.
struct HeldSymbolData {
    ANN_SYMBOL_data_t data{};
    bool asked = false;
    HeldSymbolData() = default;
    HeldSymbolData(const HeldSymbolData&) = delete;
    HeldSymbolData& operator=(const HeldSymbolData&) = delete;
    ~HeldSymbolData() {
        if (asked) kx::release([this] { ANN_SYMBOL_free_symbol_data(&data); });
    }
};

int ask_custom_symbol_pieces(tag symbol, int* count, tag** pieces) {
    return kx::frame(
        kx::standard, kx::before_check([&] {
            kx::clear(count, pieces);
            return 0;
        }),
        [&] {
            return kx::check({{count, 2}, {pieces, 3}});
        },
        [&] {
            logical from_file = false;
            if (const int st = is_sbf_symbol_body(symbol, &from_file)) return st;
            if (from_file) return static_cast<int>(KX_DRF_ERR_USER_DEFINED_SYMBOL_OPERATION);
            HeldSymbolData held;
            held.asked = true;
            ANN_SYMBOL_ask_symbol_data(symbol, &held.data);
            const int n_geometry = std::max(held.data.n_geometry, 0);
            const int n_texts = std::max(held.data.n_texts, 0);
            const int n = n_geometry + n_texts;
            kx::host_ptr<tag> list(kx::alloc_array<tag>(static_cast<std::size_t>(n)));
            for (int i = 0; i < n_geometry; ++i) list.get()[i] = held.data.geometry[i];
            for (int i = 0; i < n_texts; ++i)
                list.get()[n_geometry + i] = ANN_SYMBOL__ask_text_note_tag(held.data.texts[i]);
            *pieces = list.release();
            *count = n;
            return 0;
        });
}

int init_symbol_create_data(symbol_create_data* data) {
    return kx::frame(
        kx::bare,
        [&] {
            return kx::check({{data, 1}});
        },
        [&] {
            std::memset(static_cast<void*>(data), 0, sizeof *data);
            data->symbol_name[0] = ' ';
            data->anchor_point = NULL_TAG;
            return 0;
        });
}

}  // namespace
}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_set_specified_sbf_file(const char* file) { return kd::set_file(file); }

KXAPI int KX_DRF_set_customer_sbf_file(void) { return kd::set_customer_file(); }

KXAPI int KX_DRF_set_jqdefault_sbf_file(void) { return kd::set_file(kd::kDefaultFile); }

KXAPI int KX_DRF_ask_sbf_file(char* file) { return kd::ask_file(file); }

KXAPI int KX_DRF_create_sbf_file(const char* file) { return kd::create_file(file); }

KXAPI int KX_DRF_create_symbol_font(const char* name, double factor, const double anchor_point[3],
                                    const double orientation_point[3], int num_objects, const tag* objects) {
    return kd::create_symbol_font(name, factor, anchor_point, orientation_point, num_objects, objects);
}

KXAPI int KX_DRF_init_symbol_create_data(symbol_create_data* data) { return kd::init_symbol_create_data(data); }

KXAPI int KX_DRF_place_symbol(const symbol_create_data* data, logical flip, logical mirror, tag* symbol) {
    return kd::place_symbol(data, flip, mirror, symbol);
}

KXAPI int KX_DRF_add_symbol_to_object(const symbol_create_data* data, tag object) {
    return kd::add_symbol_to_object(data, object);
}

KXAPI int KX_DRF_ask_symbol_data(tag symbol, symbol_data* data) { return kd::ask_symbol_data(symbol, data); }

KXAPI int KX_DRF_ask_symbol_mirror_and_flip(tag symbol, logical* mirror, logical* flip) {
    return kd::ask_mirror_and_flip(symbol, mirror, flip);
}

KXAPI int KX_DRF_is_sbf_symbol(tag object, logical* is_sbf) { return kd::is_sbf_symbol(object, is_sbf); }

KXAPI int KX_DRF_ask_symbols_used(tag object, int* count, int* fonts) {
    return kd::ask_symbols_used(object, count, fonts);
}

KXAPI int KX_DRF_ask_custom_symbol_pieces(tag symbol, int* count, tag** pieces) {
    return kd::ask_custom_symbol_pieces(symbol, count, pieces);
}

}  // extern "C"
