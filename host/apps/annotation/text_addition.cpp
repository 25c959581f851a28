// Adding lines of text to an annotation through the drafting entity file
// (text_addition.h).
#include "host/apps/annotation/text_addition.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/annotation/appended_text.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/drafting_text.h"
#include "host/apps/annotation/text_layout.h"
#include "host/apps/annotation/text_processor.h"
#include "host/apps/drawing/assoc.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/display/layout.h"
#include "host/store/entities/entity_types.h"

namespace {

namespace han = host::annotation;
namespace hd = host::drawing;
namespace objects = host::objects;

// Carries an edit text from a temporary block and the drafting entity file into a live annotation.
// The temporary block names the annotation and holds the edit format; the text records wait in the
// entity file, where the last one is the edit text. A caller allocates the block, loads an
// annotation, then selects the edit text block, since loading clears the selection. The box and
// placement routines are plain geometry over the shared draft_ and mdpcom_ values. Regeneration
// comes last and takes in the records only when they are all placed and finished.
constexpr int kMagic = 0x544d5044;  // marks a live block of temporary data

// The gate for each entry point that takes a block: null is refused first, then a wrong mark. The
// code after call.fail relies on it not returning. The const_cast lets readers and writers share
// this one check.
ANN_TMP_data_t& temp_data(const host::Call& call, const ANN_TMP_data_t* data) {
    call.need(data, "the temporary data");
    if (data->magic != kMagic) call.fail(HOST_ERR_BAD_BLOCK, "the block is no temporary annotation data");
    return *const_cast<ANN_TMP_data_t*>(data);
}

// Object 0 is what allocation leaves behind, so it means that j2500_ has not yet filled the block.
const ANN_TMP_data_t& loaded(const host::Call& call, const ANN_TMP_data_t* data) {
    const ANN_TMP_data_t& d = temp_data(call, data);
    if (d.object == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no annotation is loaded");
    return d;
}

// Size and aspect of zero or less keep the Lettering defaults, while gaps of zero or less become
// 0. A format with char_size 0 and char_gap -1 thus measures at the default size with no extra
// spacing.
han::Lettering lettering_of(const ANN_text_block_format_t& f) {
    han::Lettering l;
    l.font = f.font;
    if (f.char_size > 0) l.size = f.char_size;
    if (f.aspect > 0) l.aspect = f.aspect;
    l.char_spacing = f.char_gap > 0 ? f.char_gap : 0;
    l.line_spacing = f.line_spacing > 0 ? f.line_spacing : 0;
    return l;
}

// A line as the annotation keeps it: without the array's end marks.
std::string kept_line(std::string l) {
    // Strips repeatedly, so a line ending in both a mark and a carriage return loses both. The
    // emptiness test must come first because back() on an empty string is undefined.
    while (!l.empty() && (l.back() == DRF_TEXT_LINE_END || l.back() == DRF_TEXT_FRAME_LINE_END ||
                          l.back() == DRF_TEXT_END || l.back() == '\r'))
        l.pop_back();
    return l;
}

// Returns a copy, which outlives the local vector. An empty file is refused before back() is
// reached.
hd::EfText last_text(const host::Call& call) {
    std::vector<hd::EfText> texts = hd::ef_texts(call);
    if (texts.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file holds no text");
    return texts.back();
}

bool finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Where a text of size (w, h) goes beside the box, `gap` from it.
void place_beside(const host::Call& call, int location, int placement, const double box[4], const double size[2],
                  double gap, double position[2]) {
    // All arguments are checked before the output is written, so a refused call leaves the
    // position as it was.
    if (location < 1 || location > 4) call.fail(HOST_ERR_BAD_ARGUMENT, "location %d", location);
    if (placement < 1 || placement > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "placement %d", placement);
    if (!finite(box, 4) || !finite(size, 2)) call.fail(HOST_ERR_BAD_ARGUMENT, "a box that is not finite");
    // The position is the start of the first line, and the text's top lies C above it. A text at y
    // therefore spans y + C - h to y + C, which is where the c and h terms below come from.
    const double c = draft_.char_size;
    const double left = box[0], bottom = box[1], right = box[2], top = box[3];
    const double w = size[0], h = size[1];
    double x = 0, y = 0;
    // With box (0, 0, 10, 4), size 4 by 2, gap 1 and C 1, centred above gives x = (0 + 10 - 4) / 2
    // = 3 and y = 4 + 1 + 2 - 1 = 6. The text then spans 5 to 7, one gap over the top.
    if (location == 1 || location == 3) {
        x = placement == 1 ? left : placement == 2 ? (left + right - w) / 2 : right - w;
        y = location == 1 ? top + gap + h - c : bottom - gap - c;
    } else {
        x = location == 2 ? right + gap : left - gap - w;
        // With the same numbers, flush top gives y = 3, centred gives (4 + 0 + 2) / 2 - 1 = 2 and
        // flush bottom gives 0 + 2 - 1 = 1.
        y = placement == 1 ? top - c : placement == 2 ? (top + bottom + h) / 2 - c : bottom + h - c;
    }
    position[0] = x, position[1] = y;
}

// Must run before the callers dereference location, placement and kinds.
void need_positioning(const host::Call& call, const int* location, const int* placement, const int* kinds,
                      const double* box, const double* size, const double* position) {
    call.need(location, "the location"), call.need(placement, "the placement"), call.need(kinds, "the kinds");
    call.need(box, "the box"), call.need(size, "the size"), call.need(position, "the position output");
}

// The host location of a dimension's appended text where a text whose
// box is at (left, bottom, right, top) on the drawing sits against the
// dimension's main text.
int appended_location(const han::DimensionView& d, double angle, const double text[4]) {
    // Turns the text's centre by minus the angle about the dimension's origin. At a quarter turn,
    // a centre 5 above the origin on the drawing becomes x = 5, y = 0 along the text.
    const double c = std::cos(-angle), s = std::sin(-angle);
    const double mx = (text[0] + text[2]) / 2 - d.origin[0], my = (text[1] + text[3]) / 2 - d.origin[1];
    const double x = c * mx - s * my, y = s * mx + c * my;  // in the dimension text's frame
    // The main text occupies 0 to box[0] by 0 to box[1] in this frame. Height is tested first, so
    // a centre both above and to the left counts as above; one exactly on the top or bottom edge
    // falls through to before or after.
    if (y > d.box[1]) return ANN_APPENDED_ABOVE;
    if (y < 0) return ANN_APPENDED_BELOW;
    return x < d.box[0] / 2 ? ANN_APPENDED_BEFORE : ANN_APPENDED_AFTER;
}

}  // namespace

extern "C" {

void ANN_TMP_allocate_temp_data(ANN_TMP_data_t** data) {
    auto call = HOST_ENTRY(data);
    call.need(data, "the data output");
    auto* d = static_cast<ANN_TMP_data_t*>(SM_alloc(sizeof(ANN_TMP_data_t)));
    // Zeroing leaves object 0 and block 0, the states for nothing loaded and nothing selected. The
    // mark has to be set after this.
    std::memset(d, 0, sizeof *d);
    d->magic = kMagic;
    *data = d;
}

void ANN_TMP_free_temp_data(ANN_TMP_data_t* data) {
    auto call = HOST_ENTRY(data);
    // Null must leave here, because temp_data would raise on it.
    if (!data) return;
    // Clears the mark before the memory goes back, so the bytes no longer claim to be a live
    // block.
    temp_data(call, data).magic = 0;
    SM_free(data);
}

void j2500_(ANN_TMP_data_t* data, const unsigned int* object) {
    auto call = HOST_ENTRY(data, object);
    ANN_TMP_data_t& d = temp_data(call, data);
    call.need(object, "the object");
    const objects::Object& o = call.live(*object);
    if (o.type != HOST_TYPE_NOTE && o.type != HOST_TYPE_DIMENSION)
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no annotation", *object);
    (void)hd::ef_texts(call);  // the edit goes through the initialised file
    const han::TextLook look = han::text_look(*object);
    // The new contents are built aside and copied in whole at the end, so a failure on the way
    // leaves the previous annotation loaded. The mark is set again because that copy overwrites
    // it.
    ANN_TMP_data_t next{};
    next.magic = kMagic;
    next.object = *object, next.type = o.type, next.subtype = o.subtype, next.part = o.part;
    ANN_text_block_format_t& f = next.edit;
    f.kind = 1;
    f.font = look.font, f.line_width = look.width, f.justification = look.justification;
    f.note_color = f.label_color = look.color;
    f.text_angle = look.text_angle, f.char_size = look.size, f.aspect = look.aspect;
    f.char_gap = look.char_spacing, f.line_spacing = look.line_spacing;
    // Also resets the selected block to 0, so ANN_TMP_set_text_block_pointer has to follow each
    // load. A format pointer handed out earlier still points at the edit member, which now holds
    // the new start values.
    d = next;
}

void ANN_TMP_set_text_block_pointer(ANN_TMP_data_t* data, int block) {
    auto call = HOST_ENTRY(data, block);
    ANN_TMP_data_t& d = temp_data(call, data);
    if (block < 1 || block > ANN_TMP_TEXT_BLOCKS) call.fail(HOST_ERR_BAD_ARGUMENT, "text block %d", block);
    d.block = block;
}

void ANN_TMP_ask_app_edit_text_ef_pointer(ANN_TMP_data_t* data, ANN_text_block_format_t** format) {
    auto call = HOST_ENTRY(data, format);
    ANN_TMP_data_t& d = temp_data(call, data);
    call.need(format, "the format output");
    if (d.object == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no annotation is loaded");
    // The zero selection left by loading fails here too. The pointer given out lies inside the
    // block, so it must not be used after the block is freed.
    if (d.block != ANN_TMP_EDIT_TEXT_BLOCK) call.fail(HOST_ERR_BAD_ARGUMENT, "text block %d is no edit text", d.block);
    *format = &d.edit;
}

void ANN_EF_ask_text_data(const ANN_TMP_data_t* data, int vertical, int* n_lines, double size[2]) {
    auto call = HOST_ENTRY(data, vertical, n_lines, size);
    const ANN_TMP_data_t& d = loaded(call, data);
    call.need(n_lines, "the line count output"), call.need(size, "the size output");
    const hd::EfText t = last_text(call);
    std::vector<std::string> lines;
    // End marks are dropped before measuring so that they add no width.
    for (const std::string& l : t.lines) lines.push_back(kept_line(l));
    const han::TextBox box = han::measure(d.part, lines, lettering_of(t.format));
    *n_lines = static_cast<int>(lines.size());
    // Just the value 1 swaps the sides: 30 by 5 is reported as 5 by 30. Other values leave the box
    // as measured.
    size[0] = vertical == 1 ? box.height : box.width;
    size[1] = vertical == 1 ? box.width : box.height;
}

void k2681_(double box[4]) {
    auto call = HOST_ENTRY(box);
    call.need(box, "the box output");
    if (mdpcom_.ident[0] == 0) call.fail(HOST_ERR_BAD_ARGUMENT, "no text is loaded");
    int n = 0;
    ANN_TEXT_ask_line_count(static_cast<unsigned int>(mdpcom_.ident[0]), mdpcom_.ident[2], &n);
    box[0] = 0;
    // Three lines with stacking0 2 and offset 0.5 reach down to -(2 x 2 + 0.5) = -4.5. With no
    // line or one line the stacking term is 0, not negative.
    box[1] = -((n > 1 ? n - 1 : 0) * draft_.stacking0 + draft_.offset);
    box[2] = draft_.extent;
    box[3] = draft_.char_size;
}

void j2599_(int* kind) {
    auto call = HOST_ENTRY(kind);
    call.need(kind, "the kind output");
    *kind = last_text(call).format.kind;
}

int ANN_TEXT_is_id_symbol_text_type(int type) {
    [[maybe_unused]] auto call = HOST_ENTRY(type);
    return type == ANN_TEXT_TYPE_ID_UPPER || type == ANN_TEXT_TYPE_ID_LOWER ? 1 : 0;
}

void k2547_(const unsigned int* object, const double text_box[4], double outline[4]) {
    auto call = HOST_ENTRY(object, text_box, outline);
    call.need(object, "the object"), call.need(text_box, "the text box"), call.need(outline, "the outline output");
    call.live(*object);
    const han::TextAnnotationView v = han::text_annotation(*object);
    const double cx = (text_box[0] + text_box[2]) / 2, cy = (text_box[1] + text_box[3]) / 2;
    // An outline of 8 by 6 round a text centred on (5, 5) gives (1, 2, 9, 8). A dimension is not
    // found by text_annotation and so takes the margin below.
    if (v.found && v.subtype == ANN_SUBTYPE_ID_SYMBOL) {
        outline[0] = cx - v.outline[0] / 2, outline[2] = cx + v.outline[0] / 2;
        outline[1] = cy - v.outline[1] / 2, outline[3] = cy + v.outline[1] / 2;
        return;
    }
    // With C 2, a box (0, 0, 10, 4) grows to (-1, -1, 11, 5).
    const double m = draft_.char_size / 2;
    outline[0] = text_box[0] - m, outline[1] = text_box[1] - m;
    outline[2] = text_box[2] + m, outline[3] = text_box[3] + m;
}

void k265c_(const int* location, const int* placement, const int kinds[2], const double box[4], const double size[2],
            double position[2]) {
    auto call = HOST_ENTRY(location, placement, kinds, position);
    need_positioning(call, location, placement, kinds, box, size, position);
    const double c = draft_.char_size;
    place_beside(call, *location, *placement, box, size, kinds[0] == kinds[1] ? c / 2 : c, position);
}

void k265d_(const int* location, const int* placement, const int kinds[2], const double box[4], const double size[2],
            double position[2]) {
    auto call = HOST_ENTRY(location, placement, kinds, position);
    need_positioning(call, location, placement, kinds, box, size, position);
    // The kinds must still be given, although the gap here is 0 whatever they are.
    place_beside(call, *location, *placement, box, size, 0, position);
}

void h271_(const double* cosine, const double* sine, const double centre[2], double point[2]) {
    auto call = HOST_ENTRY(cosine, sine, centre, point);
    call.need(cosine, "the cosine"), call.need(sine, "the sine");
    call.need(centre, "the centre"), call.need(point, "the point");
    const double c = *cosine, s = *sine;
    // Both offsets are taken before the point is overwritten, since each result needs both. Cosine
    // 0 and sine 1 about (1, 1) take (3, 1) to (1, 3).
    const double x = point[0] - centre[0], y = point[1] - centre[1];
    point[0] = centre[0] + c * x - s * y;
    point[1] = centre[1] + s * x + c * y;
}

void ANN_EF_set_text_org(const double origin[2]) {
    auto call = HOST_ENTRY(origin);
    hd::ef_place_last_text(call, origin);
}

void ANN_EF_regenerate_object_from_ef(const ANN_TMP_data_t* data) {
    auto call = HOST_ENTRY(data);
    const ANN_TMP_data_t& d = loaded(call, data);
    // The annotation may have been deleted since it was loaded, so its tag is checked again.
    call.live(d.object);
    const std::vector<hd::EfText> texts = hd::ef_texts(call);
    // Looks at the whole file before anything is changed; one unready record stops them all.
    for (const hd::EfText& t : texts)
        if (!t.placed || !t.finished) call.fail(HOST_ERR_BAD_ARGUMENT, "a text is not placed and finished");
    if (texts.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "the entity file holds no text");
    const han::DimensionView dim = han::dimension(d.object);
    if (dim.found && dim.kept) {
        // The lines join the dimension's appended text where they sit.
        std::array<std::vector<std::string>, ANN_APPENDED_LOCATIONS> placed = dim.placed;
        // Each record is judged against the main text as it was read above, so lines added by one
        // record do not shift where the next one lands.
        for (const hd::EfText& t : texts) {
            std::vector<std::string> lines;
            for (const std::string& l : t.lines) lines.push_back(kept_line(l));
            const han::TextBox b = han::measure(d.part, lines, lettering_of(t.format));
            const double c = lettering_of(t.format).size;
            // Position (10, 20), size 3 and a measured box 12 by 8 give left 10, bottom 20 + 3 - 8
            // = 15, right 22 and top 23.
            const double box[4] = {t.format.position[0], t.format.position[1] + c - b.height,
                                   t.format.position[0] + b.width, t.format.position[1] + c};
            auto& at = placed[static_cast<std::size_t>(appended_location(dim, t.format.text_angle, box) - 1)];
            at.insert(at.end(), lines.begin(), lines.end());
        }
        for (int location = 1; location <= ANN_APPENDED_LOCATIONS; ++location) {
            const auto& lines = placed[static_cast<std::size_t>(location - 1)];
            // Locations that gained no lines are left unwritten.
            if (lines != dim.placed[static_cast<std::size_t>(location - 1)])
                han::set_appended_lines(d.object, location, lines);
        }
        return;
    }
    // A separate pass, so a bad kind or an empty record late in the file is found before earlier
    // records have been added.
    for (const hd::EfText& t : texts)
        if (t.format.kind < 1 || t.format.kind > ANN_TEXT_BLOCK_KINDS || t.lines.empty())
            call.fail(HOST_ERR_BAD_ARGUMENT, "a text record the annotation cannot take");
    for (const hd::EfText& t : texts) {
        han::TextBlockView b;
        b.kind = t.format.kind;
        // The lines go over with their end marks, and add_text_block takes one off each. The
        // number of lengths must equal the number of lines or it refuses the record.
        b.lines = t.lines;
        b.lengths = t.lengths;
        b.format = t.format;
        if (!han::add_text_block(d.object, b))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a text record the annotation cannot take");
    }
}

}  // extern "C"
