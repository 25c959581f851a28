// The creators of text annotations: notes, labels, id symbols, feature
// control frames, text blocks added to an annotation, and the old numbered
// entries that adapt their argument lists to them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/annotation/kx_drf_internal.h"
#include "libkxapi/annotation/kx_drf_text.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"
#include "libkxapi/draw/kx_draw_common.h"

#include "host/apps/annotation/drafting_text.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/store/entities/wcs.h"
#include "host/apps/drawing/drawings.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/entities/display.h"
#include "host/store/parts/rm.h"
#include "host/store/entities/entity_types.h"

namespace kx::drf {
namespace {

// Turns caller lines into host texts, hands them with origin and leader data to a host create
// call, and regenerates the new object so that it shows. Labels and frames move their texts into
// host creation data, which then owns them; notes, id symbols and text blocks keep theirs and free
// them after the call. Leader view and object must be settled before the leader point is mapped.
// The old entries rebuild their loose arguments into an association record and go through the same
// creators, so defaults and range rules meet there. Entries without a result log a failed status
// instead of returning it.
constexpr const char* kModule = "kx_drf_create";

// ---- texts ----

// A caller's text line as a string: up to its zero, at most 132 characters.
std::string line_text(const drf_text_line& line) { return std::string(line, strnlen(line, KX_DRF_LINE_SIZE - 1)); }

// A count of zero or less gives an empty list without touching lines. With a positive count lines
// must not be null, so callers test that first.
std::vector<std::string> line_strings(int n, const drf_text_line* lines) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(line_text(lines[i]));
    return out;
}

// The pointers borrow from strings: that vector must outlive the result and stay unchanged, since
// growing it may move the characters of short strings.
std::vector<const char*> pointers(const std::vector<std::string>& strings) {
    std::vector<const char*> out;
    for (const std::string& s : strings) out.push_back(s.c_str());
    return out;
}

// Internal texts made by convert_caller_texts, freed on every way out
// unless handed on.
struct Texts {
    // Both members start empty, so an object whose conversion never ran has nothing to free.
    int count = 0;
    KX_TEXT_p_t* texts = nullptr;
    Texts() = default;
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;
    ~Texts() { free_texts(count, texts); }
    // Each text on its own: a free that fails keeps only its own block.
    static void free_texts(int n, KX_TEXT_p_t* texts) {
        if (!texts) return;
        // The elements go before the array block because the loop still reads them from it.
        for (int i = 0; i < n; ++i) kx::release([t = texts[i]] { TEXT_free(t); });
        kx::release([texts] { SM_free(texts); });
    }
    // Writes straight into the members, so whatever the conversion stored is freed by the
    // destructor even when it returns an error. Call it once per object: a second call would
    // overwrite the pointers to the first texts.
    int convert(int n, const char* const* strings) { return convert_caller_texts(n, strings, &count, &texts); }
};

// Host creation data, freed by the host's matching free on every way out.
template <class Data, void (*Init)(Data*), void (*Free)(Data*)>
struct CreationData {
    Data data{};
    bool made = false;
    CreationData() {
        Init(&data);
        made = true;
    }
    // Two copies would hold the same host blocks and free them twice, hence no copying.
    CreationData(const CreationData&) = delete;
    CreationData& operator=(const CreationData&) = delete;
    ~CreationData() {
        if (!made) return;
        // The texts go one by one first; the host's free finds none left.
        Texts::free_texts(std::exchange(data.n_texts, 0),
                          reinterpret_cast<KX_TEXT_p_t*>(std::exchange(data.texts, nullptr)));
        kx::release([this] { Free(&data); });
    }
    // Hands converted texts to the data, which frees them from now on.
    void take(Texts& t) {
        // Emptying t is what moves the ownership: its destructor then sees a null array and
        // returns. The old value of data.texts is overwritten, so this belongs on fresh data,
        // once.
        data.texts = reinterpret_cast<TEXT_p_t*>(std::exchange(t.texts, nullptr));
        data.n_texts = std::exchange(t.count, 0);
    }
};
using LabelData = CreationData<ANN_LABEL_creation_data_t, ANN_LABEL_init_creation_defaults, ANN_LABEL_free_data>;
using GdtData = CreationData<ANN_GDT_creation_data_t, ANN_GDT_init_creation_defaults, ANN_GDT_free_data>;

// ---- coordinates ----

// An origin of the work coordinate system in absolute coordinates.
void origin_from_wcs(const double origin[3], double out[3]) {
    double shifted[3], m[9];
    map12_(origin, shifted);
    WCS_ask_matrix(m);
    // Multiplies the shifted point as a row vector, so each row of m weighs one coordinate. With
    // rows (0,1,0), (-1,0,0), (0,0,1) and shifted (2,3,0), the result is (-3,2,0). Reading m by
    // columns would apply the inverse rotation.
    for (int j = 0; j < 3; ++j) out[j] = shifted[0] * m[j] + shifted[1] * m[3 + j] + shifted[2] * m[6 + j];
}

// The leader position, mapped into the view when the view lies on a drawing.
void leader_point(tag view, const double position[3], double out[3]) {
    // A null view is tested first, so the drawing query never sees a null tag; such a point is
    // copied unchanged. Callers must have set the leader's view before this.
    if (view != NULL_TAG && DWG_ask_drawing_of_view(view) != NULL_TAG)
        MAP_drawing_part_units_point_to_view(view, position, out);
    else std::memcpy(out, position, 3 * sizeof(double));
}

void regenerate(tag object) {
    if (object != NULL_TAG) DSS_REGEN_regen_object(object);
}

// Room for n lines in a drafting text array: one record of the longest
// size per line, and one line more for what the frame form adds.
std::vector<int> text_array(int n) {
    // The product is taken in size_t, so it does not overflow int for large counts. Callers clamp
    // n to zero or more, because a value such as -2 would turn into a huge size. The zero fill
    // leaves length words of zero where no record is written.
    return std::vector<int>(static_cast<std::size_t>(n + 1) * DRF_TEXT_RECORD_WORDS_MAX, 0);
}

}  // namespace

// Returns a status for its own checks and conversions, but runs without a frame of its own, so a
// caller that needs host errors as a status has to wrap it, as old_note does.
int create_note(int n, const char* const* strings, const double origin[3], int value, tag* note) {
    return kx::frame(
        kx::no_frame,
        [&] {
            kx::clear(note);
            // The numbers are argument positions. A null strings array is accepted when n is below
            // 1, since no element is then read.
            return kx::check({{strings || n < 1, 2}, {origin, 3}, {note, 5}});
        },
        [&] {
            Texts texts;
            if (int st = texts.convert(n, strings)) return st;
            // The texts stay owned here: the host call only borrows them, and they are freed after
            // the status has been taken.
            const int st =
                DRF_create_note(texts.count, reinterpret_cast<const TEXT_p_t*>(texts.texts), origin, value, note);
            if (st == 0) regenerate(*note);
            return st;
        });
}

// A leader with attachment 2 stands free and needs no object; any other attachment value takes the
// object and view from the association record. That is why a null object is not refused among the
// first checks but only in the branch that reads it.
int create_label(int n, const drf_text_line* lines, const double origin[3], int attachment,
                 const annotation_assoc* object, const double position[3], tag* label) {
    return kx::frame(
        [&] {
            kx::clear(label);
            return kx::check({{lines || n < 1, 2}, {origin, 3}, {position, 6}, {label, 7}});
        },
        [&] {
            LabelData d;
            // The copies need a name of their own: list points into them and is read by the
            // conversion below.
            const std::vector<std::string> copies = line_strings(n, lines);
            const std::vector<const char*> list = pointers(copies);
            Texts texts;
            if (int st = texts.convert(n, list.data())) return st;
            // From here d owns the texts, so the early return for a null object still frees them.
            d.take(texts);
            ANN_leader_entry_t& leader = d.data.leader;
            leader.present = 1;
            if (attachment == 2) {
                leader.free_leader = 1;
                // The null view makes leader_point copy the position as given instead of mapping
                // it into a view.
                leader.view = NULL_TAG;
            } else {
                if (!object) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL);
                leader.object = object->object;
                leader.view = object->object_view;
            }
            leader_point(leader.view, position, leader.point);
            origin_from_wcs(origin, d.data.origin);
            ANN_LABEL_create(&d.data, label);
            regenerate(*label);
            return 0;
        });
}

// Passes one upper and one lower text to the host. A null object is allowed and reaches the host
// as a null association.
int create_id_symbol(int type, const char* upper, const char* lower, const double origin[3], int leader_mode,
                     int attachment, const annotation_assoc* object, const double position[3], tag* symbol) {
    return kx::frame(
        [&] {
            return kx::check({{origin, 4}, {position, 8}, {symbol, 9}});
        },
        [&] {
            // The association first: its block is freed on every way out.
            kx::host_ptr<void> assoc(object ? cast_to_ann_object(*object) : nullptr);
            Texts up, down;
            // The address of the single pointer serves as an array of one, so texts[0] is the
            // whole result. If the lower text then fails to convert, the upper one is freed by its
            // destructor.
            if (int st = up.convert(1, &upper)) return st;
            if (int st = down.convert(1, &lower)) return st;
            ANN_CREATE_id_symbol(type, reinterpret_cast<TEXT_p_t>(up.texts[0]),
                                 reinterpret_cast<TEXT_p_t>(down.texts[0]), origin, leader_mode, attachment,
                                 static_cast<const ANN_assoc_object_t*>(assoc.get()), position, symbol);
            regenerate(*symbol);
            return 0;
        });
}

// Leader type and attachment are settled in two passes: the first fills the leader from the
// attachment, the second adjusts it for the leader type and may override the first. The order of
// the two must stay.
int create_gdt_symbol(int n, const drf_text_line* lines, const double origin[3], int leader_type, int attachment,
                      const annotation_assoc* object, const double position[3], int corner, tag* symbol) {
    return kx::frame(
        [&] {
            kx::clear(symbol);
            // The first failing test decides the status: leader type, attachment, object, then the
            // pointers. The object record is required here even for a free leader or none, unlike
            // in create_label.
            if (leader_type < 1 || leader_type > 3) return static_cast<int>(KX_DRF_ERR_LEADER_TYPE_INVALID);
            if (attachment < 1 || attachment > 3) return static_cast<int>(KX_DRF_ERR_LEADER_ATTACHMENT_TYPE_INVALID);
            if (!object) return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_STRUCTURE_NULL);
            return kx::check({{lines || n < 1, 1}, {origin, 3}, {position, 7}, {symbol, 9}});
        },
        [&] {
            GdtData d;
            {
                char** normal = nullptr;
                // The normalized strings are needed only until the conversion has made texts of
                // them, so the block around this ends their life early, while d outside it keeps
                // the texts.
                normalize_frame_text(n, reinterpret_cast<const char*>(lines), &normal);
                // Each string on its own: a free that fails keeps only its block.
                struct Strings {
                    int n;
                    char** s;
                    ~Strings() {
                        if (!s) return;
                        for (int i = 0; i < n; ++i) kx::release([p = s[i]] { SM_free(p); });
                        kx::release([p = s] { SM_free(p); });
                    }
                } held{n, normal};
                Texts texts;
                if (int st = texts.convert(n, normal)) return st;
                d.take(texts);
            }
            ANN_leader_entry_t& leader = d.data.leader;
            leader.present = 1;
            if (attachment == 2) {
                leader.free_leader = 1;
                d.data.attachment = 0;
            } else {
                // Association types 11 and 12 are accepted for attachment 3 only on a note or a
                // dimension. The choice of attachment value further down relies on this having
                // been tested.
                if (attachment == 3 && (object->assoc_type == 11 || object->assoc_type == 12)) {
                    const tag o = object->object;
                    if (!kx::draw::is_type(o, HOST_TYPE_NOTE) && !kx::draw::is_type(o, HOST_TYPE_DIMENSION))
                        return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
                }
                leader.object = object->object;
                leader.view = object->object_view;
            }
            if (leader_type == 1) {
                // No leader at all: this takes back the present flag set above and replaces
                // whatever attachment value the first pass left, for instance the 0 of a free
                // leader.
                leader.present = 0;
                leader.kind = 0;
                d.data.attachment = 3;
            } else if (leader_type == 2 && attachment == 3) {
                leader.kind = 6;
                // The first match wins, so the object's own type goes before the association type.
                // A dimension with association type 11 gives 2, a note with 11 gives 4, a note
                // with 12 gives 5, another object with type 1 gives 3, and a null object gives 0.
                // With leader type 2 and attachment 1 or 2 no branch runs, and the values from the
                // host's defaults and the first pass stand.
                d.data.attachment = object->object == NULL_TAG                               ? 0
                                    : kx::draw::is_type(object->object, HOST_TYPE_DIMENSION) ? 2
                                    : object->assoc_type == 11                               ? 4
                                    : object->assoc_type == 12                               ? 5
                                                                                             : 3;
            } else if (leader_type == 3) {
                // The corner counts only for leader type 3, so other types may pass any value, and
                // the old entry passes 0.
                if (corner < 1 || corner > 4) return static_cast<int>(KX_DRF_ERR_FRAME_CORNER_INVALID);
                leader.kind = 4;
                ANN_TMP_set_frame_corner(&d.data.tmp, corner);
            }
            leader_point(leader.view, position, leader.point);
            origin_from_wcs(origin, d.data.origin);
            ANN_GDT_create(&d.data, symbol);
            regenerate(*symbol);
            return 0;
        });
}

// Adds a block of text to an existing note or dimension; nothing new is created and the annotation
// is not regenerated here.
int cre_text_block(const tag* annotation, const int* kind, const double position[2], const int* n,
                   const drf_text_line* lines) {
    return kx::frame(
        kx::no_check,
        [&] {
            // Tested in argument order, so the first null pointer gives the status, and n is known
            // to be set before its value is read for the lines test. Null lines are fine with a
            // count of zero or less.
            if (!annotation) return kx::param(1);
            if (!kind) return kx::param(2);
            if (!position) return kx::param(3);
            if (!n) return kx::param(4);
            if (!lines && *n > 0) return kx::param(5);
            return 0;
        },
        [&] {
            ANN_template_t tmp{};
            ANN_TMP_ask_current_temp_data(&tmp);
            const tag a = *annotation;
            if (!kx::draw::is_type(a, HOST_TYPE_NOTE) && !kx::draw::is_type(a, HOST_TYPE_DIMENSION))
                return static_cast<int>(KX_DRF_ERR_INPUT_OBJECT_INVALID);
            if (*kind < 1 || *kind > ANN_TEXT_BLOCK_KINDS) return 2;
            const int count = std::max(*n, 0);
            int type = 0, subtype = 0;
            RM_ask_entity_type_and_subtype(a, &type, &subtype);
            // Only a note of the frame subtype gets the frame form of the conversion; plain notes
            // and dimensions get the other one.
            const bool frame = type == HOST_TYPE_NOTE && subtype == ANN_SUBTYPE_GDT;
            // Sized from the line count: every line may take the longest record.
            std::vector<int> array = text_array(count);
            int used = 0;
            convert_text_lines(frame ? 1 : 0, count, reinterpret_cast<const char*>(lines), &used, array.data());
            std::vector<int> lengths;
            std::vector<TEXT_p_t> texts;
            // Holds a reference, so texts added later in the loop are covered too. It is declared
            // after the vector and is therefore destroyed before it, while the texts can still be
            // read.
            struct Free {
                std::vector<TEXT_p_t>& texts;
                ~Free() {
                    for (TEXT_p_t t : texts) kx::release([t] { TEXT_free(t); });
                }
            } free_texts{texts};
            // Walks records laid end to end: a length word, then the text in whole words. When
            // tc029_ gives 5 words for a text, the next record starts 6 words on. The size test
            // keeps the start of a record inside the array.
            std::size_t at = 0;
            for (int i = 0; i < count && at < array.size(); ++i) {
                // The host gets the record's own length word, while the characters copied and the
                // step to the next record come from the length k262c_ reports.
                lengths.push_back(array[at]);
                int length = 0;
                k262c_(&array[at + 1], &length);
                // The record's text ends with a zero within its words.
                std::string text(reinterpret_cast<const char*>(&array[at + 1]), static_cast<std::size_t>(length));
                texts.push_back(TEXT_create_string(text.c_str()));
                int words = 0;
                tc029_(&length, &words);
                at += 1 + static_cast<std::size_t>(words);
            }
            const ANN_text_block_format_t format = text_block_format(tmp, *kind, position);
            // Lengths and texts grow together in the loop, so one count serves both arrays.
            ANN_TEXT_create_text_block(a, 0, &format, static_cast<int>(texts.size()), lengths.data(), texts.data());
            return 0;
        });
}

namespace {

// The association record of the old id symbol and frame entries.
annotation_assoc assoc_from_old_args(bool leader, int attachment, tag object, const double position[3]) {
    // Without a leader the object tag is dropped and the type stays 0. With one, attachment 1 or 3
    // records the object with type and modifier 1, and any other attachment gives type 5 without
    // an object. For a leader with attachment 3 at position (4,7,0), the result has type 1 and
    // drawing position (4,7).
    annotation_assoc a{NULL_TAG, NULL_TAG, 0, 0, NULL_TAG, {0, 0}};
    if (leader) {
        if (attachment == 1 || attachment == 3) a.object = object, a.assoc_type = 1, a.assoc_modifier = 1;
        else a.assoc_type = 5;
    }
    // A null position is tolerated here and leaves zeros; the creators refuse it themselves
    // through their pointer checks.
    if (position) a.drawing_position[0] = position[0], a.drawing_position[1] = position[1];
    return a;
}

// A failure that an entry without a result swallows goes to the host log,
// and counts as handled.
void note_swallowed(const char* entry, int status) {
    if (status == 0) return;
    char text[96];
    std::snprintf(text, sizeof text, "%s: creation failed with status %d", entry, status);
    // Logging has a frame of its own that acknowledges every code, so a failing log call cannot
    // replace the failure being reported. The original status is acknowledged only afterwards.
    kx::frame(kx::Opts{.check_init = false, .acknowledge = kx::every_code}, [&] {
        ERROR_note(kModule, 0, text);
        return 0;
    });
    ERROR_acknowledge_handled(status);
}

}  // namespace

// With null lines and a positive count the null is passed on, so that create_note refuses it by
// its own check and the refusal reaches the log.
void old_note(int n, const drf_text_line* lines, const double origin[3], tag* note) {
    kx::clear(note);
    const std::vector<std::string> copies = lines ? line_strings(n, lines) : std::vector<std::string>{};
    const std::vector<const char*> list = pointers(copies);
    // The modern creator lets host errors pass: they end here, as a status.
    note_swallowed("uc5540", kx::frame(kx::no_check,
                                       [&] { return create_note(n, lines ? list.data() : nullptr, origin, 0, note); }));
}

// Only flag 1 ties the leader to the object; every other value becomes attachment 2, a free
// leader, and the object tag is ignored. The record's address is never null, so create_label
// cannot fail for a missing object structure.
int old_label(int n, const drf_text_line* lines, const double origin[3], int flag, tag object, const double position[3],
              tag* label) {
    kx::clear(label);
    annotation_assoc a{NULL_TAG, NULL_TAG, 5, 1, NULL_TAG, {0, 0}};
    if (flag == 1) a.object = object, a.assoc_type = 1;
    if (position) a.drawing_position[0] = position[0], a.drawing_position[1] = position[1];
    return create_label(n, lines, origin, flag == 1 ? 1 : 2, &a, position, label);
}

int old_id_symbol(int type, const char* upper, const char* lower, const double origin[3], int leader_mode,
                  int attachment, tag object, const double position[3], tag* symbol) {
    kx::clear(symbol);
    // The type is tested here because create_id_symbol hands it to the host without a range test.
    if (type < 1 || type > ANN_ID_SYMBOL_TYPES) return KX_DRF_ERR_ID_SYMBOL_TYPE_INVALID;
    const annotation_assoc a = assoc_from_old_args(leader_mode == 2, attachment, object, position);
    // Old values are narrowed to two choices each: a leader mode of 3 is passed as 1, and an
    // attachment of 3 as 2. The association above is built from the attachment as the caller gave
    // it.
    return create_id_symbol(type, upper, lower, origin, leader_mode == 2 ? 2 : 1, attachment == 1 ? 1 : 2, &a, position,
                            symbol);
}

// Works in two stages: the lines are converted to frame records and cut back into fixed-size
// lines, which then go to create_gdt_symbol. Each stage has its own frame and status.
void old_gdt_symbol(int n, const drf_text_line* lines, const double origin[3], int leader_type, int attachment,
                    tag object, const double position[3], int corner, tag* symbol) {
    kx::clear(symbol);
    // Values out of range end the call silently: the symbol stays cleared and nothing is logged.
    // As a result the creator's own range refusals cannot arise from this entry.
    if (leader_type < 1 || leader_type > 3 || attachment < 1 || attachment > 3) return;
    if (leader_type == 3 && (corner < 1 || corner > 4)) return;
    if (leader_type != 3) corner = 0;
    // The record never carries association type 11 or 12, so the creator's note-or-dimension test
    // does not apply, and leader type 2 with attachment 3 ends with attachment value 0, 2 or 3.
    const annotation_assoc a = assoc_from_old_args(leader_type != 1, attachment, object, position);
    // Declared outside the first frame because the second stage reads it.
    std::vector<std::array<char, KX_DRF_LINE_SIZE>> back;
    const int st = kx::frame(
        [&] {
            return kx::check({{lines || n < 1, 2}});
        },
        [&] {
            // Sized from the line count, as the text block's array.
            const int count = std::max(n, 0);
            std::vector<int> array = text_array(count);
            int used = 0;
            convert_text_lines(1, count, reinterpret_cast<const char*>(lines), &used, array.data());
            std::size_t at = 0;
            for (int i = 0; i < count && at < array.size(); ++i) {
                const int length = array[at];
                // The record's text without its line-end mark.
                const int keep = std::clamp(length - 1, 0, KX_DRF_LINE_SIZE - 1);
                back.emplace_back();
                // At least one zero remains after the copy, since keep is always below the line
                // size, so the line stays terminated.
                back.back().fill('\0');
                std::memcpy(back.back().data(), &array[at + 1], static_cast<std::size_t>(keep));
                int words = 0;
                tc029_(&length, &words);
                at += 1 + static_cast<std::size_t>(words);
            }
            return 0;
        });
    if (st != 0) return note_swallowed("uc5543", st);
    // The arrays lie end to end in the vector with the size of a caller's line, which is what lets
    // them be read as drf_text_line. An empty vector gives a count of 0, for which the creator
    // accepts a null pointer.
    note_swallowed("uc5543",
                   create_gdt_symbol(static_cast<int>(back.size()), reinterpret_cast<const drf_text_line*>(back.data()),
                                     origin, leader_type, attachment, &a, position, corner, symbol));
}

}  // namespace kx::drf

namespace kd = kx::drf;

extern "C" {

KXAPI int KX_DRF_create_note(int num_lines, const char* const* texts, const double origin[3], int value, tag* note) {
    return kd::create_note(num_lines, texts, origin, value, note);
}

KXAPI int KX_DRF_create_label(int num_lines, const drf_text_line* lines, const double origin[3], int attachment,
                              const annotation_assoc* object, const double leader_position[3], tag* label) {
    return kd::create_label(num_lines, lines, origin, attachment, object, leader_position, label);
}

KXAPI int KX_DRF_create_id_symbol(int type, const char* upper, const char* lower, const double origin[3],
                                  int leader_mode, int attachment, const annotation_assoc* object,
                                  const double leader_position[3], tag* symbol) {
    return kd::create_id_symbol(type, upper, lower, origin, leader_mode, attachment, object, leader_position, symbol);
}

KXAPI int KX_DRF_create_gdt_symbol(int num_lines, const drf_text_line* lines, const double origin[3], int leader_type,
                                   int attachment, const annotation_assoc* object, const double leader_position[3],
                                   int frame_corner, tag* symbol) {
    return kd::create_gdt_symbol(num_lines, lines, origin, leader_type, attachment, object, leader_position,
                                 frame_corner, symbol);
}

// Annotation, kind and count also come by address, so a null one is refused by its argument
// position.
KXAPI int KX_DRF_cre_text_block(const tag* annotation, const int* kind, const double position[2], const int* num_lines,
                                const drf_text_line* lines) {
    return kd::cre_text_block(annotation, kind, position, num_lines, lines);
}

// The old functions build strings and vectors outside any kx::frame, so these entries run them
// under kx::guarded. Having no result, this one reports a failure only through the host log.
KXAPI void uc5540(int num_lines, const drf_text_line* lines, const double origin[3], tag* note) {
    kx::guarded([&] { kd::old_note(num_lines, lines, origin, note); });
}

// Unlike uc5540, the creator's status goes back to the caller and nothing is logged as swallowed.
KXAPI int uc5541(int num_lines, const drf_text_line* lines, const double origin[3], int leader_flag, tag object,
                 const double position[3], tag* label) {
    return kx::guarded([&] { return kd::old_label(num_lines, lines, origin, leader_flag, object, position, label); });
}

KXAPI int uc5542(int type, const char* upper, const char* lower, const double origin[3], int leader_mode,
                 int attachment, tag object, const double position[3], tag* symbol) {
    return kx::guarded([&] {
        return kd::old_id_symbol(type, upper, lower, origin, leader_mode, attachment, object, position, symbol);
    });
}

KXAPI void uc5543(int num_lines, const drf_text_line* lines, const double origin[3], int leader_type, int attachment,
                  tag object, const double position[3], int frame_corner, tag* symbol) {
    kx::guarded([&] {
        kd::old_gdt_symbol(num_lines, lines, origin, leader_type, attachment, object, position, frame_corner, symbol);
    });
}

}  // extern "C"
