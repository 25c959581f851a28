// Draft-aid inquiries: the text blocks of drafting objects and dimensions,
// the contents of labels, id symbols and tolerance symbols, the outline of
// an id symbol, the stroke fonts of user-defined symbols, and the release
// functions of the records they hand out.
//
// None of them checks initialisation: each arms its frame first and then
// checks its object. Every record is allocated from the host allocator for
// the caller and released by its own function (the arrays of the outline
// and of an embedded symbol's strokes by KX_free). A call that fails hands
// nothing out: what it had made goes back (kx::FailureMemory) and its
// outputs are cleared.
#include "libkxapi/annotation/kx_drf_ask_drf_aid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "kx_codes.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimension_sets.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/symbol_fonts.h"
#include "host/apps/annotation/symbols.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_processor.h"
#include "host/apps/annotation/text_readback.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/text.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/rm.h"

namespace kx::drf {
namespace {

constexpr const char* kModule = "kx_drf_ask_drf_aid";
constexpr int kEmbeddedSymbolType = ANN_EMBEDDED_SYMBOL_TYPE;
constexpr int kLeaderKind = 3;  // es2682_: the object's leaders
constexpr int kArrowKind = 4;   // and its arrows
constexpr int kTypeNoteAid = 1;  // the caller's text type of a drafting aid's text

[[noreturn]] void refuse(int code, const char* text) { ERROR_raise(kModule, 0, code, "%s", text); }

// No initialisation check: the frame is armed, then the object checked.
constexpr kx::Opts kInquiry{.check_init = false, .arm = true, .arm_first = false};
// The outline hands its host calls' failures to the caller acknowledged.
constexpr kx::Opts kAcknowledged{.check_init = false, .acknowledge = kx::every_code};

void give_back(void* block) {
    if (block) kx::release([block] { SM_free(block); });
}

void entity_of(tag object, int& type, int& subtype) { RM_ask_entity_type_and_subtype(object, &type, &subtype); }

// ---- texts ----

void free_text_t(TEXT_s* text) { TEXT_free(text); }
using text_ptr = kx::held<TEXT_s, free_text_t>;
void free_locale(char* text) { TEXT_free_locale(text); }
using locale_ptr = kx::held<char, free_locale>;

// The text in the caller's form (a new host block): whole when max is
// below 0, else converted with a limit of max characters.
char* to_user(TEXT_p_t text, int max) {
    if (kx::text_mode() == 1) {
        text_ptr cut(max < 0 ? nullptr : TEXT_truncate(text, max));
        TEXT_p_t from = cut ? cut.get() : text;
        kx::host_ptr<char> out(static_cast<char*>(SM_alloc(static_cast<std::size_t>(TEXT_strlen(from)) + 1)));
        TEXT_strcpy(out.get(), from);
        return out.release();
    }
    const locale_ptr local(TEXT_to_locale_sized(text, max));
    return kx::dup_string(local.get());
}

void fill_line(TEXT_p_t text, double length, drf_text_line_info& line) {
    line.length = length;
    line.full_text = to_user(text, -1);
    line.full_length = static_cast<int>(std::strlen(line.full_text));
    if (line.full_length <= KX_DRF_SHORT_TEXT_MAX) {
        kx::copy_cut(line.short_text, line.full_text, KX_DRF_SHORT_TEXT_MAX);
    } else {
        kx::host_ptr<char> cut(to_user(text, KX_DRF_SHORT_TEXT_MAX));
        kx::copy_cut(line.short_text, cut.get(), KX_DRF_SHORT_TEXT_MAX);
    }
    line.short_length = static_cast<int>(std::strlen(line.short_text));
}

void free_text_records(draft_aid_text_info* texts, int count) {
    if (!texts) return;
    for (int i = 0; i < count; ++i) {
        draft_aid_text_info& t = texts[i];
        if (t.lines)
            for (int m = 0; m < t.num_lines; ++m) give_back(t.lines[m].full_text);
        give_back(t.lines);
    }
    give_back(texts);
}

// The records of one text block (n from 1) of the object.
void read_block(tag object, int entity_type, int n, draft_aid_text_info& r) {
    const int index = n - 1;  // the text queries' index of record n
    int host_type = 0;
    ANN_TEXT_ask_type(object, n, &host_type);
    r.text_type = caller_text_type(host_type, entity_type, ANN_TEXT_is_appended_text_type(host_type) != 0);
    ANN_TEXT_ask_font(object, index, &r.text_font);
    es_ftn_ask_txtbl1_data(object, n, r.table_data, r.table_more);
    int lines = 0;
    ANN_TEXT_ask_line_count(object, index, &lines);
    if (lines <= 0) return;
    r.lines = zeroed_array<drf_text_line_info>(lines);
    r.num_lines = lines;
    for (int m = 1; m <= lines; ++m) {
        TEXT_p_t raw = nullptr;
        double length = 0;
        (void)ANN_TEXT_ask_text_data(object, index, m, &raw, &length);
        text_ptr held_raw(raw);
        text_ptr text(raw ? TEXT_terminate_chars(raw) : TEXT_create_string(""));
        // The main text of a dimension reads without its reference
        // tolerance.
        if (entity_type == HOST_TYPE_DIMENSION && n == 1 && m == 1)
            text = text_ptr(DIM_remove_diameter_reference_tol_from_text(text.get()));
        fill_line(text.get(), length, r.lines[m - 1]);
    }
}

// The text records of the object, counted by the first text record kind,
// else the second.
int text_work(tag object, int* count, draft_aid_text_info** texts) {
    if (object == NULL_TAG) refuse(KX_DRF_ERR_INPUT_TAG_NULL, "Input object tag is a null tag.");
    int type = 0, subtype = 0;
    entity_of(object, type, subtype);
    if (type != HOST_TYPE_NOTE && type != HOST_TYPE_DIMENSION)
        refuse(KX_DRF_ERR_INPUT_OBJECT_INVALID, "Input tag is not a drawing object.");
    int n = 0;
    ANN_TEXT_ask_num_text_records(object, ANN_TEXT_RECORD_ANNOTATION, &n);
    if (n == 0) ANN_TEXT_ask_num_text_records(object, ANN_TEXT_RECORD_DIMENSION, &n);
    if (n == 0) {
        // A dimension, a label or a tolerance symbol always has text: none
        // found is a fault. A note (subtype 1) or an id symbol without text
        // answers no blocks and status 0, as the drafting service has
        // always answered for them.
        const bool needs_text = type == HOST_TYPE_DIMENSION || subtype == ANN_SUBTYPE_LABEL || subtype == ANN_SUBTYPE_GDT;
        return needs_text ? KX_DRF_ERR_TEXT_NOT_FOUND : 0;
    }
    struct Made {
        draft_aid_text_info* records = nullptr;
        int n = 0;
        ~Made() { free_text_records(records, n); }
    } made;
    made.records = zeroed_array<draft_aid_text_info>(n);
    made.n = n;
    for (int i = 1; i <= n; ++i) read_block(object, type, i, made.records[i - 1]);
    *count = n;
    *texts = std::exchange(made.records, nullptr);
    return 0;
}

// ---- labels, id symbols, tolerance symbols ----

// What a label, a tolerance symbol and an id symbol hold alike.
struct Contents {
    int* num_text;
    draft_aid_text_info** text_info;
    int* num_leaders;
    drf_leader_info** leader_info;
    int* num_arrows;
    drf_arrow_info** arrow_info;
};

template <class Record>
Contents contents_of(Record& r) {
    return {&r.num_text, &r.text_info, &r.num_leaders, &r.leader_info, &r.num_arrows, &r.arrow_info};
}

// The leader: its line subentities, its association array, the record.
void free_leader_record(drf_leader_info* leader) {
    if (!leader) return;
    if (drf_line_subentity* lines = leader->line_subentities) {
        for (int i = 0; i < leader->num_line_subentities; ++i) {
            give_back(lines[i].segments);
            give_back(lines[i].points);
        }
        give_back(lines);
    }
    give_back(leader->assoc_info);
    give_back(leader);
}

// Every release goes through give_back, so that a free that fails is the
// status of the release function.
void free_contents(const Contents& c) {
    free_text_records(*c.text_info, *c.num_text);
    *c.text_info = nullptr;
    free_leader_record(std::exchange(*c.leader_info, nullptr));
    give_back(std::exchange(*c.arrow_info, nullptr));
}

// The subtype check of the label family: null tag, drawing object, subtype.
void check_aid(tag object, int wanted, int code, const char* text) {
    if (object == NULL_TAG) refuse(KX_DRF_ERR_INPUT_TAG_NULL, "Input object tag is a null tag.");
    int type = 0, subtype = 0;
    entity_of(object, type, subtype);
    if (type != HOST_TYPE_NOTE && type != HOST_TYPE_DIMENSION)
        refuse(KX_DRF_ERR_INPUT_OBJECT_INVALID, "Input tag is not a drawing object.");
    if (subtype != wanted) refuse(code, text);
}

// The origin, the texts, the leader and the arrows into the record's
// contents; the texts' status is the answer.
int read_contents(tag object, double origin[3], const Contents& c) {
    ANN_ask_origin(object, origin);
    const int st = text_work(object, c.num_text, c.text_info);
    if (st != 0) return st;
    // The leader inquiry answers the count it reached and hands out nothing
    // when the host fails on the way: a leader the object has that did not
    // come back fails the call with the host's code.
    *c.num_leaders = ask_leader_info(object, c.leader_info);
    int leaders = 0, arrows = 0;
    const int leader_kind = kLeaderKind, arrow_kind = kArrowKind;
    es2682_(&object, &leader_kind, &leaders);
    if (leaders > 0 && !*c.leader_info) {
        const int code = ERROR_ask_failure_code();
        refuse(code != 0 ? code : KX_DRF_ERR_UNRECOVERABLE_ERROR_HAS_OCCURRED, "The leader cannot be read.");
    }
    es2682_(&object, &arrow_kind, &arrows);
    if (arrows > 0) {
        // An arrow that cannot be read fails the call too.
        if (const int read = ask_arrow_info(object, arrows, c.arrow_info); read != 0) return read;
        *c.num_arrows = arrows;
    }
    return 0;
}

// The record made for the caller; handed out only when the reading
// succeeded (with a status the caller gets nothing to release).
template <class Record>
struct RecordHolder {
    Record* r = kx::alloc_zeroed<Record>();
    ~RecordHolder() {
        if (!r) return;
        free_contents(contents_of(*r));
        give_back(r);
    }
};

template <class Record, class Read>
int ask_record(int origin_param, double origin[3], Record** info, Read&& read) {
    kx::FailureMemory memory;
    return kx::frame(kInquiry,
                     kx::on_error([&] {
                         memory.release();
                         *info = nullptr;
                     }),
                     [&] {
                         if (info) *info = nullptr;
                         return kx::check({{origin, origin_param}, {info, origin_param + 1}});
                     },
                     [&] {
                         return memory.run([&] {
                             RecordHolder<Record> made;
                             const int st = read(*made.r);
                             if (st == 0) *info = std::exchange(made.r, nullptr);
                             return st;
                         });
                     });
}

int id_symbol_type(tag object, int* type) {
    if (object == NULL_TAG) refuse(KX_DRF_ERR_INPUT_OBJECT_NULL_ENTITY, "Input object tag is a null tag.");
    int t = 0, subtype = 0;
    entity_of(object, t, subtype);
    if (t != HOST_TYPE_NOTE || subtype != ANN_SUBTYPE_ID_SYMBOL)
        refuse(KX_DRF_ERR_INPUT_OBJECT_INVALID, "Input tag is not an ID symbol.");
    ANN_IDSYM_ask_id_symbol_type(object, type);
    return 0;
}

int read_id_symbol(tag symbol, int* type, double origin[3], id_symbol_info& r) {
    check_aid(symbol, ANN_SUBTYPE_ID_SYMBOL, KX_DRF_ERR_INPUT_TAG_NOT_ID, "Input tag is not an ID symbol.");
    const int st = kx::frame(kx::no_check, [&] { return id_symbol_type(symbol, type); });
    if (st != 0) refuse(KX_DRF_ERR_ID_SYMBOL_TYPE_INVALID, "The id symbol type is invalid.");
    ANN_IDSYM_ask_id_symbol_size(symbol, &r.size);
    return read_contents(symbol, origin, contents_of(r));
}

int free_record(auto** info) {
    return kx::frame(kx::no_check, [&] {
        if (!info || !*info) return 0;
        auto* r = std::exchange(*info, nullptr);
        free_contents(contents_of(*r));
        give_back(r);
        return 0;
    });
}

// ---- user-defined symbols ----

drf_symbol_stroke unpack(unsigned short w) {
    return {(w & SBF_PEN_DOWN) != 0 ? 1 : 0, (w >> 7) & 127, w & 127};
}

// The strokes of a font of the work part's table.
std::vector<unsigned short> stroke_words(int font) {
    std::vector<unsigned short> words(SBF_STROKES_MAX);
    int n = 0;
    et9404_(&font, &n, words.data());
    words.resize(static_cast<std::size_t>(std::max(0, std::min(n, SBF_STROKES_MAX))));
    return words;
}

drf_symbol_stroke* unpacked(const std::vector<unsigned short>& words) {
    drf_symbol_stroke* out = zeroed_array<drf_symbol_stroke>(static_cast<int>(words.size()));
    for (std::size_t i = 0; i < words.size(); ++i) out[i] = unpack(words[i]);
    return out;
}

void free_font_records(symbol_font_info* fonts, int count) {
    if (!fonts) return;
    for (int i = 0; i < count; ++i) give_back(fonts[i].strokes);
    give_back(fonts);
}

}  // namespace

int caller_text_type(int t, int entity_type, bool appended) {
    int mapped = 6;
    if (t >= 0 && t <= 6) mapped = t;
    else if ((t >= 18 && t <= 29) || t == ANN_TEXT_TYPE_SYMBOL_TEXT) mapped = 7;
    if (mapped == 6 && t != ANN_TEXT_TYPE_SYMBOL_TEXT && entity_type == HOST_TYPE_NOTE) mapped = kTypeNoteAid;
    return appended ? 6 : mapped;
}

int ask_draft_aid_text_info(tag object, int* count, draft_aid_text_info** texts) {
    kx::clear(count, texts);
    if (!count) return kx::param(2);
    if (!texts) return kx::param(3);
    kx::FailureMemory made;
    return kx::frame(
        kInquiry,
        kx::on_error([&] {
            made.release();
            *count = 0, *texts = nullptr;
        }),
        [] { return 0; }, [&] { return made.run([&] { return text_work(object, count, texts); }); });
}

int ask_label_info(tag label, double origin[3], label_info** info) {
    return ask_record(2, origin, info, [&](label_info& r) {
        check_aid(label, ANN_SUBTYPE_LABEL, KX_DRF_ERR_INPUT_TAG_NOT_LABEL, "Input tag is not a label.");
        return read_contents(label, origin, contents_of(r));
    });
}

int free_label(label_info** info) { return free_record(info); }

int free_text(int count, draft_aid_text_info** texts) {
    return kx::frame(kx::no_check, [&] {
        if (!texts || !*texts) return 0;
        free_text_records(std::exchange(*texts, nullptr), count);
        return 0;
    });
}

}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_ask_draft_aid_text_info(tag object, int* count, draft_aid_text_info** texts) {
    return kx::guarded([&] { return kd::ask_draft_aid_text_info(object, count, texts); });
}

KXAPI int KX_DRF_ask_id_symbol_type(tag object, int* type) {
    return kx::frame(
        kd::kInquiry, [&] { return kx::check({{type, 2}}); }, [&] { return kd::id_symbol_type(object, type); });
}

KXAPI int KX_DRF_ask_label_info(tag label, double origin[3], label_info** info) {
    return kd::ask_label_info(label, origin, info);
}

KXAPI int KX_DRF_ask_gdt_symbol_info(tag symbol, double origin[3], gdt_symbol_info** info) {
    return kd::ask_record(2, origin, info, [&](gdt_symbol_info& r) {
        kd::check_aid(symbol, ANN_SUBTYPE_GDT, KX_DRF_ERR_INPUT_TAG_NOT_GD, "Input tag is not a GD&T symbol.");
        return kd::read_contents(symbol, origin, kd::contents_of(r));
    });
}

KXAPI int KX_DRF_ask_id_symbol_info(tag symbol, int* type, double origin[3], id_symbol_info** info) {
    if (!type) {
        if (info) *info = nullptr;
        return kx::param(2);
    }
    *type = 0;
    return kd::ask_record(3, origin, info,
                          [&](id_symbol_info& r) { return kd::read_id_symbol(symbol, type, origin, r); });
}

KXAPI int KX_DRF_ask_id_symbol_geometry(tag symbol, int* num_lines, double** lines, int* num_arcs,
                                        drf_id_symbol_arc** arcs) {
    kx::clear(num_lines, lines, num_arcs, arcs);
    if (const int st = kx::check({{num_lines, 2}, {lines, 3}, {num_arcs, 4}, {arcs, 5}})) return st;
    kx::FailureMemory made;
    const auto cleared = [&] { *num_lines = 0, *lines = nullptr, *num_arcs = 0, *arcs = nullptr; };
    return kx::frame(kd::kAcknowledged, kx::on_error([&] {
                         made.release();
                         cleared();
                     }),
                     [] { return 0; },
                     [&] {
                         return made.run([&] {
                             int type = 0, subtype = 0;
                             if (symbol != NULL_TAG) kd::entity_of(symbol, type, subtype);
                             if (type != HOST_TYPE_NOTE || subtype != ANN_SUBTYPE_ID_SYMBOL)
                                 kd::refuse(KX_DRF_ERR_INPUT_TAG_NOT_ID, "Input tag is not an ID symbol.");
                             int shape = 0;
                             double origin[3] = {0, 0, 0};
                             double size = 0;
                             {
                                 kd::RecordHolder<id_symbol_info> read;
                                 const int st = kd::read_id_symbol(symbol, &shape, origin, *read.r);
                                 if (st != 0) return st;
                                 size = read.r->size;
                             }
                             int ints[DPREF_INTS] = {};
                             double reals[DPREF_REALS] = {};
                             TEXT_p_t radius = nullptr, diameter = nullptr;
                             (void)ANN_ask_object_preferences(symbol, ints, reals, &radius, &diameter);
                             kd::text_ptr held_radius(radius), held_diameter(diameter);
                             // The lettering's character size and aspect ratio.
                             const double lettering[2] = {reals[4], reals[46]};
                             double centre[3] = {0, 0, 0};
                             ANN_TEXT_ask_center_of_box(symbol, centre);
                             int n_lines = 0, n_arcs = 0;
                             double host_lines[ANN_IDSYM_LINES_MAX][4] = {};
                             double host_arcs[ANN_IDSYM_ARCS_MAX][5] = {};
                             k2567_(&shape, &size, centre, lettering, &n_lines, host_lines, &n_arcs, host_arcs);
                             const double z = origin[2];
                             double* out_lines = kd::zeroed_array<double>(6 * n_lines);
                             for (int i = 0; i < n_lines; ++i) {
                                 double* l = out_lines + 6 * i;
                                 l[0] = host_lines[i][0], l[1] = host_lines[i][1], l[2] = z;
                                 l[3] = host_lines[i][2], l[4] = host_lines[i][3], l[5] = z;
                             }
                             drf_id_symbol_arc* out_arcs = kd::zeroed_array<drf_id_symbol_arc>(n_arcs);
                             for (int i = 0; i < n_arcs; ++i) {
                                 drf_id_symbol_arc& a = out_arcs[i];
                                 a.center[0] = host_arcs[i][0], a.center[1] = host_arcs[i][1], a.center[2] = z;
                                 a.radius = host_arcs[i][2];
                                 a.start_angle = host_arcs[i][3], a.end_angle = host_arcs[i][4];
                                 if (a.end_angle <= a.start_angle) a.end_angle += 2 * std::numbers::pi;
                             }
                             *num_lines = n_lines, *lines = out_lines;
                             *num_arcs = n_arcs, *arcs = out_arcs;
                             return 0;
                         });
                     });
}

KXAPI int KX_DRF_ask_ud_symbol_font_info(tag symbol, int* count, symbol_font_info** fonts) {
    kx::clear(count, fonts);
    if (const int st = kx::check({{count, 2}, {fonts, 3}})) return st;
    kx::FailureMemory memory;
    return kx::frame(kd::kInquiry, kx::on_error([&] {
        memory.release();
        *count = 0, *fonts = nullptr;
    }), [&] {
        memory.set();
        return 0;
    }, [&] {
        if (symbol == NULL_TAG) kd::refuse(KX_DRF_ERR_INPUT_TAG_NULL, "Input object tag is a null tag.");
        int type = 0, subtype = 0;
        kd::entity_of(symbol, type, subtype);
        if (type != HOST_TYPE_NOTE || subtype != ANN_SUBTYPE_SYMBOL)
            kd::refuse(KX_DRF_ERR_INPUT_OBJECT_INVALID, "Input tag is not a user defined symbol.");
        if (ANN_USRSYM_is_sbf(symbol) == 0)
            kd::refuse(KX_DRF_ERR_USER_DEFINED_SYMBOL_OPERATION,
                       "The user defined symbol for this operation is not of the correct type.");
        int n = 0;
        ANN_USRSYM_ask_num_definitions(symbol, &n);
        if (n <= 0) return static_cast<int>(KX_DRF_ERR_SYMBOL_DATA_NOT_FOUND);
        struct Made {
            symbol_font_info* records = nullptr;
            int n = 0;
            ~Made() { kd::free_font_records(records, n); }
        } made;
        made.records = kd::zeroed_array<symbol_font_info>(n);
        made.n = n;
        for (int i = 0; i < n; ++i) {
            symbol_font_info& r = made.records[i];
            int ints[2] = {0, 0};
            double reals[3] = {0, 0, 0};
            ANN_USRSYM_ask_symbol_parameters(symbol, 1, ints, reals);
            const int mode = 0;
            double values[SBF_VALUES] = {};
            int n_values = 0;
            et9402_(&mode, &ints[0], values, &n_values, nullptr);
            double d1 = 0;
            et9407_(&ints[0], &d1);
            // The extent on the font grid: the strokes' length along X and
            // their height, and the reference length.
            r.extent[0] = d1, r.extent[1] = values[3], r.extent[2] = values[1];
            const std::vector<unsigned short> words = kd::stroke_words(ints[0]);
            r.num_strokes = static_cast<int>(words.size());
            if (!words.empty()) {
                r.strokes = kd::unpacked(words);
                r.values[0] = ints[0], r.values[1] = ints[1];
            }
        }
        *count = n;
        *fonts = std::exchange(made.records, nullptr);
        return 0;
    });
}

KXAPI int KX_DRF_ask_embedded_uds_font_info(tag symbol, char* name, int* count, drf_symbol_stroke** strokes) {
    kx::clear(count, strokes);
    if (const int st = kx::check({{name, 2}, {count, 3}, {strokes, 4}})) return st;
    name[0] = '\0';
    kx::FailureMemory memory;
    return kx::frame(kd::kInquiry, kx::on_error([&] {
        memory.release();
        *count = 0, *strokes = nullptr, name[0] = '\0';
    }), [&] {
        memory.set();
        return 0;
    }, [&] {
        if (symbol == NULL_TAG) kd::refuse(KX_DRF_ERR_INPUT_TAG_NULL, "Input object tag is a null tag.");
        if (RM_ask_entity_type(symbol) != kd::kEmbeddedSymbolType)
            kd::refuse(KX_DRF_ERR_INPUT_OBJECT_INVALID, "Input tag is not an embedded user defined symbol.");
        int font = 0;
        ANN_USRSYM_ask_embedded_symbol_font(symbol, &font);
        const std::vector<unsigned short> words = kd::stroke_words(font);
        const int mode = 1;
        char host_name[JQFONT_NAME_MAX + 1] = {};
        int length = 0;
        et9402_(&mode, &font, nullptr, &length, host_name);
        drf_symbol_stroke* out = kd::unpacked(words);
        kx::copy_cut(name, host_name, KX_DRF_UDS_NAME_SIZE - 1);
        *count = static_cast<int>(words.size());
        *strokes = out;
        return 0;
    });
}

KXAPI int KX_DRF_free_text(int count, draft_aid_text_info** texts) {
    return kx::guarded([&] { return kd::free_text(count, texts); });
}

KXAPI int KX_DRF_free_font(int count, symbol_font_info** fonts) {
    return kx::frame(kx::no_check, [&] {
        if (!fonts || !*fonts) return 0;
        kd::free_font_records(std::exchange(*fonts, nullptr), count);
        return 0;
    });
}

KXAPI int KX_DRF_free_label(label_info** info) { return kd::free_label(info); }

KXAPI int KX_DRF_free_gdtsymbol(gdt_symbol_info** info) { return kd::free_record(info); }

KXAPI int KX_DRF_free_idsymbol(id_symbol_info** info) { return kd::free_record(info); }

}  // extern "C"
