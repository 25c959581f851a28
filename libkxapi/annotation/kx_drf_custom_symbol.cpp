// Custom symbols: symbols built in the part from geometry objects, texts
// and leaders rather than read from a symbol-font file, the initialisers of
// the caller's records, and the class test of symbol attribute objects.
//
// Creation converts the caller's description into the host's definition,
// text and leader records and hands them to the creation operation of the
// user-symbol class. The caller's record is checked whole before any host
// call. A bad argument answers the code of its position: the arguments
// first (the record 1, the symbol's output 2), then the record's fields in
// their order after them: geometry 3, num_geometry 4, texts 5 (any fault
// of a text: its strings, its count, its default index, a missing text, a
// value that is no integer), num_texts 6, pairs 8, num_pairs 9 and leaders
// 10 (any fault of the leader record or of one of its segments). An angle,
// scale, origin or leader position that is not finite answers 1175089.
//
// The texts of types 0 to 3 also write the note that shows them: this and
// the creation itself run as one edit under an invisible undo mark, so
// that a failure (a bad text type or leader orientation met on the way, a
// refusal of the creation, a host error) leaves the model as it was. The
// host records built on the way are freed on every way out.
#include <cmath>
#include <cstring>
#include <limits>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_symbol_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_undo_bracket.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/symbols.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/drawings.h"
#include "host/apps/drawing/product_defs.h"
#include "host/base/services/class_descriptors.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

constexpr char kModule[] = "kx_drf_custom_symbol";

// Positions of the bad-argument codes (see the head of this file).
enum Position {
    kRecord = 1,
    kSymbolOut = 2,
    kGeometry = 3,
    kNumGeometry = 4,
    kTexts = 5,
    kNumTexts = 6,
    kPairs = 8,
    kNumPairs = 9,
    kLeaders = 10,
};

// Text types of a custom symbol.
constexpr int kSingleText = 0, kListText = 1, kListText2 = 2, kSingleText3 = 3, kIntegers = 4, kReals = 5;

bool single_text(int type) { return type == kSingleText || type == kSingleText3; }
bool list_text(int type) { return type == kListText || type == kListText2; }

bool finite3(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// A value an integer can hold after truncation toward zero.
bool fits_int(double v) {
    return std::isfinite(v) && std::trunc(v) >= static_cast<double>(std::numeric_limits<int>::min()) &&
           std::trunc(v) <= static_cast<double>(std::numeric_limits<int>::max());
}

// The checks of one text that the host would otherwise meet with unsafe
// memory or a conversion of no meaning. Its type is the host's to judge.
bool text_ok(const custom_symbol_text_data& t) {
    if (single_text(t.text_type)) return t.text != nullptr;
    if (list_text(t.text_type)) {
        if (t.num_strings < 0 || (t.num_strings > 0 && !t.strings)) return false;
        for (int j = 0; j < t.num_strings; ++j)
            if (!t.strings[j]) return false;
        return t.default_index >= -1 && t.default_index < t.num_strings;
    }
    if (t.text_type == kIntegers) return fits_int(t.values[0]) && fits_int(t.values[1]) && fits_int(t.values[2]);
    return true;
}

// 0, a bad-argument code, or 1175089 for a position that is not finite.
int leaders_status(const custom_symbol_leader_data& l) {
    if (l.num_leaders < 0) return kx::param(kLeaders);
    if (l.num_leaders == 0) return 0;
    if (!l.attach_objects || !l.segments) return kx::param(kLeaders);
    for (int i = 0; i < l.num_leaders; ++i) {
        const custom_symbol_leader_segment& s = l.segments[i];
        if (s.num_points < 0 || (s.num_points > 0 && !s.points)) return kx::param(kLeaders);
        for (int j = 0; j < s.num_points; ++j)
            if (!s.points[j]) return kx::param(kLeaders);
    }
    for (int i = 0; i < l.num_leaders; ++i)
        for (int j = 0; j < l.segments[i].num_points; ++j)
            if (!finite3(l.segments[i].points[j])) return KX_DRF_ERR_CANNOT_PROCESS_SYMBOL_FONT;
    return 0;
}

// The whole record checked, with no host call.
int check_record(const custom_symbol_data* d, const tag* symbol) {
    if (const int bad = kx::check({{d, kRecord}, {symbol, kSymbolOut}})) return bad;
    if (d->num_geometry < 0) return kx::param(kNumGeometry);
    if (d->num_geometry > 0 && !d->geometry) return kx::param(kGeometry);
    if (d->num_texts < 0) return kx::param(kNumTexts);
    if (d->num_texts > 0 && !d->texts) return kx::param(kTexts);
    for (int i = 0; i < d->num_texts; ++i)
        if (!text_ok(d->texts[i])) return kx::param(kTexts);
    if (d->num_pairs < 0) return kx::param(kNumPairs);
    if (d->num_pairs > 0 && !d->pairs) return kx::param(kPairs);
    if (d->leaders)
        if (const int st = leaders_status(*d->leaders)) return st;
    if (!std::isfinite(d->angle) || !std::isfinite(d->scale) || !finite3(d->origin))
        return KX_DRF_ERR_CANNOT_PROCESS_SYMBOL_FONT;
    return 0;
}

void free_text(TEXT_s* text) { TEXT_free(text); }
using text_ptr = kx::held<TEXT_s, free_text>;

// The host's definition record, its blocks freed on every way out once it
// was initialised.
class Definition {
public:
    Definition() = default;
    Definition(const Definition&) = delete;
    Definition& operator=(const Definition&) = delete;
    ~Definition() {
        if (live_) kx::release([this] { ANN_SYMBOL_free_definition_symbol_data(&d_); });
    }
    void init() {
        ANN_SYMBOL_init_definition_data(&d_);
        live_ = true;
    }
    ANN_SYMBOL_definition_t& get() { return d_; }

private:
    ANN_SYMBOL_definition_t d_{};
    bool live_ = false;
};

// The host's leader records: the array and what each holds, freed on every
// way out. Records count once initialised.
class LeaderSpecs {
public:
    LeaderSpecs() = default;
    LeaderSpecs(const LeaderSpecs&) = delete;
    LeaderSpecs& operator=(const LeaderSpecs&) = delete;
    ~LeaderSpecs() {
        if (specs_) kx::release([this] { LEADER_free_specs(specs_, n_, 0); });
    }
    void allocate(int n) {
        specs_ = static_cast<LEADER_spec_t*>(SM_alloc(sizeof(LEADER_spec_t) * static_cast<std::size_t>(n)));
        std::memset(static_cast<void*>(specs_), 0, sizeof(LEADER_spec_t) * static_cast<std::size_t>(n));
    }
    // The next record, with the host's defaults.
    LEADER_spec_t& add() {
        LEADER_spec_t& s = specs_[n_];
        LEADER_init_default_spec(&s);
        ++n_;
        return s;
    }
    const LEADER_spec_t* get() const { return specs_; }
    int count() const { return n_; }

private:
    LEADER_spec_t* specs_ = nullptr;
    int n_ = 0;
};

// The note's last text block becomes the one line, at the block's own
// attributes; a note without blocks stays as it is. A tag that names no
// live drafting object is left to the creation, which refuses the text.
void replace_last_block(tag note, const char* line) {
    if (note == NULL_TAG || TAG_ask_pointer_of_tag(note) == nullptr) return;
    int type = 0, subtype = 0;
    RM_ask_entity_type_and_subtype(note, &type, &subtype);
    if (type != HOST_TYPE_NOTE && type != HOST_TYPE_DIMENSION) return;
    int blocks = 0;
    ANN_TEXT_ask_text_block_count(note, &blocks);
    if (blocks < 1) return;
    ANN_text_block_format_t format{};
    int lines = 0;
    ANN_TEXT_ask_text(note, blocks, &format, &lines);
    text_ptr text(TEXT_init_string(line));
    const TEXT_p_t one = text.get();
    ANN_TEXT_replace_text(note, blocks, &format, 1, &one);
}

// One caller text into the host record (initialised by the caller), and
// the note's text for types 0 to 3.
void convert_text(const custom_symbol_text_data& in, ANN_SYMBOL_text_t& out) {
    out.type = in.text_type;
    out.note = in.note;
    out.title = in.title ? TEXT_init_string(in.title) : nullptr;
    switch (in.text_type) {
        case kSingleText:
        case kSingleText3:
            out.strings = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t)));
            out.strings[0] = TEXT_init_string(in.text);
            out.n_strings = 1;
            replace_last_block(in.note, in.text);
            break;
        case kListText:
        case kListText2:
            out.default_index = in.default_index;
            if (in.num_strings > 0) {
                out.strings =
                    static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t) * static_cast<std::size_t>(in.num_strings)));
                // Counted as each is made, so that a failure frees only
                // what exists.
                for (int j = 0; j < in.num_strings; ++j) {
                    out.strings[j] = TEXT_init_string(in.strings[j]);
                    out.n_strings = j + 1;
                }
            }
            if (in.default_index != -1) replace_last_block(in.note, in.strings[in.default_index]);
            break;
        case kIntegers:
            for (int k = 0; k < 3; ++k) out.integers[k] = static_cast<int>(std::trunc(in.values[k]));
            break;
        case kReals:
            for (int k = 0; k < 3; ++k) out.reals[k] = in.values[k];
            break;
        default: ERROR_internal(kModule, __LINE__, "Invalid symbol text type");
    }
}

// The host leader orientation of the caller's.
int host_side(int orientation) {
    if (orientation == 0) return -1;
    if (orientation >= 1 && orientation <= 4) return orientation;
    ERROR_internal(kModule, __LINE__, "Invalid leader orientation");
}

// The view the leaders are drawn in: the work view when it is a drafting
// member view, else none.
unsigned int leader_view() {
    const unsigned int work = DSS_VIEW_ask_work_view();
    return work != 0 && VIEW_is_drafting_member(work) != 0 ? work : 0;
}

// Leader i: n + 1 segments for its n points, from the symbol (segment 0
// ends at point n - 1) through the points back to point 0 and on to the
// attachment object (segment n).
void convert_leader(const custom_symbol_leader_data& l, int i, LEADER_spec_t& spec) {
    spec.side = host_side(l.orientation);
    spec.view = leader_view();
    const custom_symbol_leader_segment& in = l.segments[i];
    const int n = in.num_points;
    spec.segments =
        static_cast<LEADER_segment_t*>(SM_alloc(sizeof(LEADER_segment_t) * static_cast<std::size_t>(n + 1)));
    for (int k = 0; k <= n; ++k) {
        LEADER_segment_t& seg = spec.segments[k];
        LEADER_init_segment_data(&seg);
        spec.n_segments = k + 1;
        const int ends = k == 0 ? 1 : 2;
        seg.points = static_cast<LEADER_point_t*>(SM_alloc(sizeof(LEADER_point_t) * static_cast<std::size_t>(ends)));
        if (k > 0) ASSOC_init_new_point_structure(0, spec.view, in.points[n - k], &seg.points[0]);
        LEADER_point_t& end = seg.points[ends - 1];
        if (k == n) ASSOC_init_new_point_structure(l.attach_objects[i], spec.view, nullptr, &end);
        else ASSOC_init_new_point_structure(0, spec.view, in.points[n - k - 1], &end);
        seg.n_points = ends;
        seg.next = k == n ? 2 : 0;
    }
}

// Builds the host's records and makes the instance; *symbol is its tag.
// Answers 0 or the creation's own status.
int create_symbol_instance(const custom_symbol_data& d, tag* symbol) {
    Definition def;
    def.init();
    ANN_SYMBOL_definition_t& h = def.get();
    h.first_word = 0;
    h.flag = 0;
    h.definition_value = d.definition_value;
    if (d.num_geometry > 0) {
        h.geometry =
            static_cast<unsigned int*>(SM_alloc(sizeof(unsigned int) * static_cast<std::size_t>(d.num_geometry)));
        for (int i = 0; i < d.num_geometry; ++i) h.geometry[i] = d.geometry[i];
        h.n_geometry = d.num_geometry;
    }
    if (d.num_pairs > 0) {
        h.pairs = static_cast<ANN_SYMBOL_pair_t*>(
            SM_alloc(sizeof(ANN_SYMBOL_pair_t) * static_cast<std::size_t>(d.num_pairs)));
        for (int i = 0; i < d.num_pairs; ++i) h.pairs[i] = {d.pairs[i][0], d.pairs[i][1]};
        h.n_pairs = d.num_pairs;
    }
    if (d.num_texts > 0) {
        h.texts = static_cast<ANN_SYMBOL_text_t*>(
            SM_alloc(sizeof(ANN_SYMBOL_text_t) * static_cast<std::size_t>(d.num_texts)));
        std::memset(static_cast<void*>(h.texts), 0, sizeof(ANN_SYMBOL_text_t) * static_cast<std::size_t>(d.num_texts));
        for (int i = 0; i < d.num_texts; ++i) {
            ANN_SYMBOL_init_text_data(&h.texts[i]);
            h.n_texts = i + 1;
            convert_text(d.texts[i], h.texts[i]);
        }
    }
    LeaderSpecs leaders;
    if (d.leaders && d.leaders->num_leaders > 0) {
        leaders.allocate(d.leaders->num_leaders);
        for (int i = 0; i < d.leaders->num_leaders; ++i) convert_leader(*d.leaders, i, leaders.add());
    }
    const OM_class_descriptor_t* cls = OM_ask_class_descriptor(ANN_USRSYM_ask_class());
    if (!cls || !cls->create) ERROR_internal(kModule, __LINE__, "The user symbol class makes no objects");
    int status = 0, second = 0;
    const ANN_USRSYM_create_parms_t parms{&h,      leaders.get(), leaders.count(), d.angle,
                                          d.scale, d.origin,      &status,         &second};
    void* made = cls->create(&parms);
    if (!made) return status != 0 ? status : KX_DRF_ERR_INPUT_OBJECT_INVALID;
    *symbol = OM_ask_tag(made);
    return 0;
}

int create_custom_symbol_instance(const custom_symbol_data* data, tag* symbol) {
    return kx::frame(
        [&] {
            kx::clear(symbol);
            return check_record(data, symbol);
        },
        [&] { return kx::create_bracketed(0, symbol, [&] { return create_symbol_instance(*data, symbol); }); });
}

}  // namespace
}  // namespace kx::drf

extern "C" {

logical is_smsp_att_object(tag object) {
    return kx::guarded([&]() -> logical {
        if (object == NULL_TAG || TAG_ask_pointer_of_tag(object) == nullptr) return false;
        const OM_class_t attribute = OM_ask_class_of_name(SMSP_ATT_CLASS_NAME);
        return attribute != 0 && OM_is_subclass(OM_ask_class(object), attribute) != 0;
    });
}

KXAPI int KX_DRF_initialize_custom_symbol_data(custom_symbol_data* data) {
    return kx::frame(kx::bare, [&] {
        if (!data) return kx::param(1);
        data->geometry = nullptr;
        data->num_geometry = 0;
        data->texts = nullptr;
        data->num_texts = 0;
        data->definition_value = 0;
        data->pairs = nullptr;
        data->num_pairs = 0;
        data->leaders = nullptr;
        data->angle = 0;
        data->scale = 1.0;
        data->origin[0] = data->origin[1] = data->origin[2] = 0;
        return 0;
    });
}

// The default index starts at -1 (no default string): a list text left at
// its defaults then shows no string of its own and leaves its note alone.
KXAPI int KX_DRF_initialize_custom_symbol_text_data(custom_symbol_text_data* data) {
    return kx::frame(kx::bare, [&] {
        if (!data) return kx::param(1);
        data->note = NULL_TAG;
        data->text_type = 0;
        data->title = nullptr;
        data->values[0] = data->values[1] = data->values[2] = 0;
        data->strings = nullptr;
        data->num_strings = 0;
        data->default_index = -1;
        data->text = nullptr;
        return 0;
    });
}

KXAPI int KX_DRF_initialize_leader_data(custom_symbol_leader_data* data) {
    return kx::frame(kx::bare, [&] {
        if (!data) return kx::param(1);
        data->num_leaders = 0;
        data->attach_objects = nullptr;
        data->orientation = 0;
        data->segments = nullptr;
        return 0;
    });
}

KXAPI int KX_DRF_create_custom_symbol_instance(const custom_symbol_data* data, tag* symbol) {
    return kx::drf::create_custom_symbol_instance(data, symbol);
}

}  // extern "C"
