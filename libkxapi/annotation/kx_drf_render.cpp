// Drawing annotations with the caller's own graphics: the host draws a text
// or an arrowhead through a render table whose primitives are the
// trampolines below, which call the caller's functions with its client
// data; and the drafting display data the text queries hand to the host.
#include "libkxapi/annotation/kx_drf_render.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kx_drf.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_session.h"
#include "libkxapi/core/kx_util.h"

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/rendering.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/annotation/text_readback.h"
#include "host/apps/drawing/product_defs.h"
#include "host/base/services/text.h"
#include "host/store/entities/entity_store.h"

namespace kx::drf {
namespace {

// ---- the trampolines: host primitive k to the caller's function k ----
//
// The host calls each with the render table's record, which is the
// caller's callback record as copied for the call; the caller's function
// gets the same words with the client data where the record stood.

const render_callbacks& of(void* record) { return *static_cast<const render_callbacks*>(record); }

// Each trampoline skips a null entry in silence, so a caller may fill in just the functions it
// needs. The record it reads is the local copy made in render_text or render_arrowhead, whose
// client_data was set to the caller's argument.
void begin_1(void* record) {
    if (const auto& c = of(record); c.begin) kx::call_user(c.begin, c.client_data);
}
void end_2(void* record) {
    if (const auto& c = of(record); c.end) kx::call_user(c.end, c.client_data);
}
// The record is not in the same place in every primitive: here it stands second, after the color,
// and the client data takes exactly that place in the caller's function.
void attributes_3(int color, void* record, int font, int width) {
    if (const auto& c = of(record); c.attributes) kx::call_user(c.attributes, color, c.client_data, font, width);
}
void polyline_4(int count, const double* points, int closed, void* record, int character, int line) {
    if (const auto& c = of(record); c.polyline)
        kx::call_user(c.polyline, count, points, closed, c.client_data, character, line);
}
void arc_5(double cx, double cy, double cz, double radius, double start, double end, int line, void* record) {
    if (const auto& c = of(record); c.arc) kx::call_user(c.arc, cx, cy, cz, radius, start, end, line, c.client_data);
}
void filled_polygon_6(int count, const double* points, void* record) {
    if (const auto& c = of(record); c.filled_polygon) kx::call_user(c.filled_polygon, count, points, c.client_data);
}
void text_7(const char* characters, const double* origin, double height, void* record) {
    if (const auto& c = of(record); c.text) kx::call_user(c.text, characters, origin, height, c.client_data);
}
// The caller gets a copy of the three words of its own, not the host's.
void move_to_8(const double* point, void* record) {
    // A null point reaches the caller as null rather than as the zeros of the copy, and whatever
    // the caller writes into the copy is lost on return.
    const auto& c = of(record);
    if (!c.move_to) return;
    double copy[3] = {0, 0, 0};
    if (point) copy[0] = point[0], copy[1] = point[1], copy[2] = point[2];
    kx::call_user(c.move_to, point ? copy : nullptr, c.client_data);
}
void line_width_9(double width, void* record) {
    if (const auto& c = of(record); c.line_width) kx::call_user(c.line_width, width, c.client_data);
}
void flush_10(void* record) {
    if (const auto& c = of(record); c.flush) kx::call_user(c.flush, c.client_data);
}
void segment_11(double x1, double y1, double z1, double x2, double y2, double z2, void* record) {
    if (const auto& c = of(record); c.segment) kx::call_user(c.segment, x1, y1, z1, x2, y2, z2, c.client_data);
}

// The order is the contract: entry k must be the trampoline for host primitive k, and the last
// four slots stay null. The table is static, so its address stays good for every render table made
// from it.
constexpr ANN_RT_primitives_t kTrampolines = {
    begin_1, end_2,     attributes_3, polyline_4, arc_5,      filled_polygon_6,
    text_7,  move_to_8, line_width_9, flush_10,   segment_11, {nullptr, nullptr, nullptr, nullptr}};

// ---- the text-block counter ----

TextBlockCounter g_counter;

const kx::session_member registered{"drf render", 90, nullptr, [] { reset_text_block_counter(); }};

// The next text block of the annotation to draw: the counter goes on with
// the annotation it drew last, starts at 1 for another one and after the
// last block.
int next_text_block(tag annotation) {
    // The block count is read when the annotation changes and kept while it stays the same. With
    // two blocks, successive renderings get 1 and 2; next is then 3, which is past the count, so
    // the third gets 1 again. An annotation with no blocks gets 1 each time. The number moves on
    // in render_text, not here.
    if (annotation != g_counter.annotation) {
        int blocks = 0;
        ANN_TEXT_ask_text_block_count(annotation, &blocks);
        g_counter = TextBlockCounter{annotation, blocks, 1};
    } else if (g_counter.next > g_counter.blocks) {
        g_counter.next = 1;
    }
    return g_counter.next;
}

// ---- argument checks ----

bool finite(std::initializer_list<double> values) {
    // NaN and both infinities fail here; one such value rejects the whole list.
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Covers the eleven floating-point words that render_text passes on; the value member is not
// looked at.
bool finite_info(const render_text_info& i) {
    return finite({i.floats[0], i.floats[1], i.position[0], i.position[1], i.position[2], i.second[0], i.second[1],
                   i.second[2], i.third[0], i.third[1], i.third[2]});
}

// The z of the origin must be finite even when the caller asks for the annotation's own z. The
// arrow type and sequence are not checked.
bool finite_arrow(const drf_arrow_info& a) {
    return finite({a.origin[0], a.origin[1], a.origin[2], a.direction, a.included_angle, a.height, a.length});
}

// A count of zero or less passes as long as the array itself is given; the entry point tests the
// count separately.
bool strings_given(int n, const char* const* strings) {
    if (!strings) return false;
    for (int i = 0; i < n; ++i)
        if (!strings[i]) return false;
    return true;
}

// ---- the font override, on for the drawing and off on every way out ----

void override_off() { ANN_DISP_set_override_font_setting(0); }

// Made first thing in a rendering: whatever happens, the override is off
// when the rendering returns.
class FontOverride {
public:
    // Construction leaves the override alone, so the queries before the drawing run without it;
    // on() is called just before the host draws. The destructor switches it off even if on() was
    // never reached.
    FontOverride() = default;
    void on() { ANN_DISP_set_override_font_setting(1); }
    ~FontOverride() { kx::release(override_off); }
    FontOverride(const FontOverride&) = delete;
    FontOverride& operator=(const FontOverride&) = delete;
};

// A render table not yet handed to the host routine that owns it.
class PendingTable {
public:
    // Zero stands for no table: the destructor then deletes nothing.
    explicit PendingTable(unsigned int table) : table_(table) {}
    ~PendingTable() {
        if (table_ != 0) kx::release([t = table_] { OM_delete_object(t); });
    }
    // Leaves zero behind, so after the handover the host routine is the one owner and the table is
    // not deleted twice.
    unsigned int hand_over() { return std::exchange(table_, 0u); }
    PendingTable(const PendingTable&) = delete;
    PendingTable& operator=(const PendingTable&) = delete;

private:
    unsigned int table_;
};

void free_texts(std::vector<TEXT_p_t>* texts) {
    for (TEXT_p_t& t : *texts)
        if (t) {
            // The slot is cleared before the text is released, so a second pass over the same list
            // finds nothing to free.
            TEXT_p_t gone = std::exchange(t, nullptr);
            kx::release([gone] { TEXT_free(gone); });
        }
}
// Owns the texts in the list. Copying is ruled out because two copies would free the same
// pointers.
struct Texts {
    std::vector<TEXT_p_t> list;
    Texts() = default;
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;
    ~Texts() { free_texts(&list); }
};

void free_draft(TC_display_data_t* data) { TC_display_free_draft_data(data); }

// ---- text ----

constexpr kx::Opts kRendering{.check_init = false, .acknowledge = kx::every_code};

// Whether the text holds a character of code 3.
bool holds_end(TEXT_p_t text) {
    // One byte more than the length leaves room for the terminator the copy writes.
    std::string chars(static_cast<std::size_t>(TEXT_strlen(text)) + 1, '\0');
    TEXT_strcpy(chars.data(), text);
    return chars.find('\x03') != std::string::npos;
}

int render_text(tag part, tag annotation, int n, const char* const* strings, const render_text_info& info,
                const render_callbacks& callbacks, void* client_data) {
    // Declared first and so destroyed last: the override goes off after the texts and any table
    // still held have been released.
    FontOverride font;
    double matrix[9] = {};
    ES_ask_matrix_values_of_entity(annotation, matrix);
    // The host keeps the address of this copy in the render table, so it must live until the
    // drawing is done. The client_data argument replaces whatever the caller's record held.
    render_callbacks record = callbacks;
    record.client_data = client_data;
    Texts texts;
    for (int i = 0; i < n; ++i) texts.list.push_back(TEXT_init_string(strings[i]));
    // Only the last string decides, and back() is valid because the entry point requires at least
    // one string. A last string "AB" becomes "AB" plus code 3 and search is 0; one that already
    // holds code 3 is left as it is and search is 1.
    const int search = holds_end(texts.list.back()) ? 1 : 0;
    if (search == 0) {
        TEXT_p_t ended = TEXT_format_string("%T%c", texts.list.back(), 3);
        // The new text takes its place in the list before the old one is released, so the list
        // never holds a freed pointer.
        TEXT_p_t old = std::exchange(texts.list.back(), ended);
        kx::release([old] { TEXT_free(old); });
    }
    if (part == NULL_TAG) part = CONTEXT_ask_user_root_part();

    TC_render_info_t r{};
    ANN_init_render_info(annotation, &r);
    int ints[DPREF_INTS] = {};
    double reals[DPREF_REALS] = {};
    TEXT_p_t radius = nullptr, diameter = nullptr;
    ANN_ask_object_preferences(annotation, ints, reals, &radius, &diameter);
    // The preference query also hands back two texts that the rendering does not use; they are
    // freed at once.
    for (TEXT_p_t t : {radius, diameter})
        if (t) kx::release([t] { TEXT_free(t); });
    r.preferences[0] = ints[3], r.preferences[1] = ints[13], r.preferences[2] = ints[16];
    const int block = next_text_block(annotation);
    // The type must be asked for the current block before the counter moves on to the next.
    ANN_TEXT_ask_type(annotation, block, &r.text_type);
    ++g_counter.next;
    // The caller's values go in after ANN_init_render_info has filled the record, so they win over
    // what it set.
    r.value = info.value;
    r.floats[0] = info.floats[0], r.floats[1] = info.floats[1];
    for (int k = 0; k < 3; ++k) r.third[k] = info.third[k], r.position[k] = info.position[k];
    const double second[3] = {info.second[0], info.second[1], info.second[2]};

    // Made after the queries, so the table exists for as short a time as possible before the host
    // takes it over.
    PendingTable table(ANN_RT_create_with_primitives(annotation, &kTrampolines, &record));
    font.on();
    const TC_text_list_t list{n, texts.list.data()};
    // The position is given twice, inside r and as an argument, while the second vector goes as an
    // argument alone.
    TC_render_text(part, annotation, search, 1, &r, info.position, &list, matrix, second, table.hand_over());
    return 0;
}

// ---- arrowheads ----

int render_arrowhead(tag part, tag annotation, const drf_arrow_info& arrow, bool use_arrow_z,
                     const render_callbacks& callbacks, void* client_data) {
    FontOverride font;
    render_callbacks record = callbacks;
    record.client_data = client_data;
    PendingTable table(ANN_RT_create_with_primitives(annotation, &kTrampolines, &record));

    TC_arrow_display_t a{};
    a.type = arrow.arrow_type, a.sequence = arrow.sequence, a.reserved = 0;
    a.origin[0] = arrow.origin[0], a.origin[1] = arrow.origin[1];
    // x and y come from the caller in both cases. With an arrow origin of (1, 2, 5) and an
    // annotation origin of (0, 0, 7), the arrowhead is drawn at (1, 2, 5) with the flag on and at
    // (1, 2, 7) with it off.
    if (use_arrow_z) {
        a.origin[2] = arrow.origin[2];
    } else {
        double origin[3] = {0, 0, 0};
        ANN_ask_origin(annotation, origin);
        a.origin[2] = origin[2];
    }
    a.direction = arrow.direction;
    a.length = arrow.length;
    a.tolerance = 0.1;
    a.included_angle = arrow.included_angle;
    a.height = arrow.height;

    TC_display_data_t data{};
    // Takes hold of the data only after the init call has returned, so data that was never set up
    // is not freed. It is declared after data and so lets go of it while data still exists.
    kx::held<TC_display_data_t, free_draft> draft;
    TC_display_init_rendering_draft_data(part, annotation, table.hand_over(), &data);
    draft.reset(&data);
    font.on();
    TC_display_arrowhead(0, &a, 1, &data);
    return 0;
}

}  // namespace

TextBlockCounter text_block_counter() { return g_counter; }
void reset_text_block_counter() { g_counter = TextBlockCounter{}; }

void init_draft_display_data(tag annotation, int text_index, TC_display_data_t* data) {
    const int greyed = RM_is_grey(annotation);
    const int retained = ANN_RETAIN_is_object_retained(annotation);
    const int box = TC_ask_draw_box_for_datum_symbol(annotation);
    const int vertical = ANN_NOTE_is_vertical_note(annotation);
    const int color = ES_ask_entity_color(annotation);
    // A text the annotation has none of has no font or row to ask for.
    int lines = 0;
    ANN_TEXT_ask_line_count(annotation, text_index, &lines);
    int font = 0;
    double first[ANN_TEXT_TABLE_FIRST] = {};
    double second[ANN_TEXT_TABLE_SECOND] = {};
    if (lines > 0) {
        ANN_TEXT_ask_font(annotation, text_index, &font);
        // This call counts text rows from 1 where the queries above take text_index as it is:
        // index 0 reads row 1. Of the two arrays it fills, the second alone is passed on.
        es_ftn_ask_txtbl1_data(annotation, text_index + 1, first, second);
    }
    const tag part = PART_ask_part_of_object(annotation);
    TC_display_init_draft_data(greyed, retained, box, vertical, color, font, part, second, annotation, data);
}

}  // namespace kx::drf

namespace kd = kx::drf;

KXAPI int KX_DRF_render_text(tag part, tag annotation, int num_strings, const char* const* strings,
                             const render_text_info* info, const render_callbacks* callbacks, void* client_data) {
    return kx::frame(
        kd::kRendering,
        [&] {
            // The number beside each condition is the argument's position counted from 1. All the
            // conditions are worked out before the check sees them, so each must stand on its own:
            // the null test on info guards its dereference. The part and annotation tags are not
            // tested here.
            return kx::check({{num_strings >= 1, 3},
                              {kd::strings_given(num_strings, strings), 4},
                              {info != nullptr && kd::finite_info(*info), 5},
                              {callbacks, 6}});
        },
        [&] { return kd::render_text(part, annotation, num_strings, strings, *info, *callbacks, client_data); });
}

KXAPI int KX_DRF_render_arrowhead(tag part, tag annotation, const drf_arrow_info* arrow, logical use_arrow_z,
                                  const render_callbacks* callbacks, void* client_data) {
    return kx::frame(
        kd::kRendering,
        [&] {
            // The flag, argument 4, has no test because any nonzero value counts as on.
            return kx::check({{arrow != nullptr && kd::finite_arrow(*arrow), 3}, {callbacks, 5}});
        },
        [&] { return kd::render_arrowhead(part, annotation, *arrow, use_arrow_z != 0, *callbacks, client_data); });
}
