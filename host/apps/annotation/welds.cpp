// Weld symbols and their seams (welds.h): labels with a weld data,
// the seams marked on them, and the annotation leader orientation.
#include "host/apps/annotation/welds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/member_views.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/objects.h"
#include "host/base/services/text.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/row_fields.h"

namespace host::annotation {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;

// What a weld symbol keeps.
struct Weld {
    WELD_attributes_t attributes{};  // seam fields cleared
    WELD_label_data_t label{};
    // The caller's number, kept as it was given and written first in the symbol's saved row.
    int reference = 0;
    // In the order the seams were created; the order survives a save and load. Both seam routines
    // append without looking for an equal seam, so marking the same one twice keeps two entries.
    std::vector<WeldSeam> seams;
};
// Keyed by the tag of the label that carries the symbol. A label counts as a weld symbol exactly
// when it has an entry here, which is what weld_of and weld_symbol test.
host::TagTable<Weld> welds("weld symbols");

struct LeaderOrientation {
    int value = 1;
};
// The setter reaches the same value through model_state, so the name and the type must stay the
// same in both places.
const LeaderOrientation& orientation_now() {
    return host::model_value<LeaderOrientation>("annotation leader orientation").read();
}
const bool orientation_registered = (orientation_now(), true);

// The weld data alone: the seam fields of a call are not kept.
WELD_attributes_t weld_data(const WELD_attributes_t& a) {
    // A copy, so the caller's struct stays untouched. The two seam pointers refer to the caller's
    // memory; nulling them keeps a stored weld from pointing at arrays that may be gone after the
    // call.
    WELD_attributes_t s = a;
    s.seam_kind = 0, s.seam_entity = 0, s.n_seam_objects = 0, s.seam_objects = nullptr;
    s.top_flag = 0, s.seam_curve = nullptr, s.marker = 0;
    return s;
}

// A text field up to its terminator (at most size - 1 characters).
std::string field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size - 1)); }

// The weld values that a symbol can keep: finite size,
// a scale above 0.
void check_weld_data(const Call& call, const WELD_attributes_t& a) {
    if (!std::isfinite(a.size)) call.fail(HOST_ERR_BAD_ARGUMENT, "a size that is not finite");
    // A scale of 0 or -1 fails the second test, an infinite one the first. read_section applies
    // the same bound, so a scale accepted here also passes when the row is loaded.
    if (!std::isfinite(a.scale) || !(a.scale > 0)) call.fail(HOST_ERR_BAD_ARGUMENT, "scale %g", a.scale);
}

// A dead tag fails at the live check, a live object without weld data as the wrong class. The
// routines that change a symbol call this for its checks alone and then take the writable entry
// from the table.
const Weld& weld_of(const Call& call, unsigned int symbol) {
    call.live(symbol);
    const Weld* w = welds.find(symbol);
    if (!w) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a weld symbol", symbol);
    return *w;
}

// Host texts of the lines for one call: made one by one, and given back
// one by one, also after one failed to go (the first failure is raised
// once all were tried). No host call is made in a destructor.
class HostTexts {
public:
    // Takes its own copy of the lines, so the temporary result of weld_lines can be passed
    // directly.
    explicit HostTexts(const std::vector<std::string>& lines) : lines_(lines) {}
    void make() {
        // Each text is stored as soon as it is made. If the third creation fails, the first two
        // are already in texts_ and around() gives them back.
        for (const std::string& l : lines_) texts_.push_back(TEXT_create_string(l.c_str()));
    }
    // Good only inside the use passed to around(): before it no texts exist, and after it they are
    // freed and the list is empty.
    TEXT_p_t* data() { return texts_.data(); }
    int size() const { return static_cast<int>(texts_.size()); }
    // Runs the use of the texts and gives them back after it, whatever
    // happened; the use's failure first, else the first release failure.
    template <class Use>
    void around(Use&& use) {
        std::exception_ptr failed;
        try {
            // Stands inside the try so that a failure halfway through making the texts still
            // reaches the release loop below.
            make();
            use();
        } catch (...) {
            failed = std::current_exception();
        }
        for (TEXT_p_t t : texts_) {
            try {
                TEXT_free(t);
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        // Emptied before the rethrow, so no freed text stays in the list and a second around()
        // would start from nothing.
        texts_.clear();
        if (failed) std::rethrow_exception(failed);
    }

private:
    std::vector<std::string> lines_;
    std::vector<TEXT_p_t> texts_;
};

// Runs a change whole or not at all.
template <class Change>
auto whole(Change&& change) {
    // Taken before the change runs, so any exception from it, a failed text release included, puts
    // the model back before the caller sees the error. The change's own return value is passed
    // through, such as the new label's tag.
    const host::ModelSnapshot before = host::snapshot_model();
    try {
        return change();
    } catch (...) {
        host::restore_model(before);
        throw;
    }
}

bool is_seam_curve(const objects::Object& o) {
    return o.type == HOST_TYPE_LINE || o.type == HOST_TYPE_ARC || o.type == HOST_TYPE_CONIC ||
           o.type == HOST_TYPE_SPLINE || o.subtype == 3;
}

// ---- part file ----
//
// "WSYM": one row per weld symbol: i32 reference, the label data (i32
// orientation, leader, free leader; objects object, view; reals origin (3)
// and leader point (3); i32 symbol flag), the attributes (per side i32
// codes (3), kind, four texts; i32 values (2), symbol flag, more values
// (2), value; text label text; i32 label value; reals size, scale,
// reference point (3)), then u32 seam count and per seam i32 kind,
// object entity, objects (a top seam's), i32 top flag, objects curve and
// point.

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    // Rows follow the order of the context's objects, and only live ones with an entry are listed.
    // The row writer below can therefore dereference find() without a test.
    std::vector<unsigned int> list;
    for (unsigned int t : ctx.objects)
        if (objects::is_alive(t) && welds.find(t)) list.push_back(t);
    // Objects a symbol refers to may have been deleted since it was made; such a reference is
    // saved as 0 instead of a dead tag.
    const auto live = [](unsigned int t) { return t != 0 && objects::is_alive(t) ? t : 0u; };
    pf::write_rows(out, ctx, list, [&](pf::Writer& row, unsigned int t) {
        const Weld& w = *welds.find(t);
        const WELD_label_data_t& l = w.label;
        const WELD_attributes_t& a = w.attributes;
        // From here on the order and width of the fields must match read_section exactly. A field
        // added to one side only shifts everything read after it.
        row.i32(w.reference);
        row.i32(l.leader_orientation), row.i32(l.leader), row.i32(l.free_leader);
        pf::fields::put_object(row, ctx, live(l.object));
        pf::fields::put_object(row, ctx, live(l.view));
        pf::fields::put_reals(row, {l.origin[0], l.origin[1], l.origin[2], l.leader_point[0], l.leader_point[1],
                                    l.leader_point[2]});
        row.i32(l.symbol_flag);
        for (const WELD_side_t& s : a.sides) {
            for (int c : s.codes) row.i32(c);
            row.i32(s.kind);
            for (const auto& text : s.texts) row.str(field(text, WELD_TEXT_SIZE));
        }
        row.i32(a.values[0]), row.i32(a.values[1]), row.i32(a.symbol_flag);
        row.i32(a.more_values[0]), row.i32(a.more_values[1]), row.i32(a.value);
        row.str(field(a.label_text, WELD_LABEL_TEXT_SIZE));
        row.i32(a.label_value);
        pf::fields::put_reals(row, {a.size, a.scale, a.ref_point[0], a.ref_point[1], a.ref_point[2]});
        row.u32(static_cast<std::uint32_t>(w.seams.size()));
        for (const WeldSeam& s : w.seams) {
            row.i32(s.kind);
            pf::fields::put_object(row, ctx, live(s.entity));
            std::vector<unsigned int> marked;
            // A dead object keeps its place in the list: of three marked objects with the second
            // deleted, the list handed on is the first, 0 and the third.
            for (unsigned int o : s.objects) marked.push_back(live(o));
            pf::fields::put_objects(row, ctx, marked);
            // Written strictly as 0 or 1, because read_section refuses other values.
            row.i32(s.top ? 1 : 0);
            pf::fields::put_object(row, ctx, live(s.curve));
            pf::fields::put_object(row, ctx, live(s.point));
        }
    });
}

void read_text(pf::Reader& row, char* to, std::size_t size, const char* what) {
    const std::string s = row.str();
    // One byte is held back for the terminator: a buffer of 8 accepts 7 characters and refuses 8.
    // An embedded null is refused too, since field() would later cut the text there.
    if (s.size() > size - 1 || s.find('\0') != std::string::npos) throw pf::FormatError(what);
    std::memcpy(to, s.data(), s.size());
    to[s.size()] = '\0';
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    // Rows are collected here and reach the table only after the last one has been read, so a
    // format error in a late row leaves the table without any of this section's symbols.
    std::vector<std::pair<unsigned int, Weld>> read;
    pf::read_rows(in, ctx, {"weld symbol rows", 64, false}, [&](unsigned int t, pf::Reader& row) {
        const objects::Object& o = objects::require(t);
        // A weld symbol is made by ANN_LABEL_create, so a row attached to another kind of object
        // means a damaged file.
        if (o.type != HOST_TYPE_NOTE || o.subtype != ANN_SUBTYPE_LABEL)
            throw pf::FormatError("a weld symbol row of no label");
        Weld w;
        WELD_label_data_t& l = w.label;
        WELD_attributes_t& a = w.attributes;
        w.reference = row.i32();
        l.leader_orientation = row.i32(), l.leader = row.i32(), l.free_leader = row.i32();
        if (l.leader_orientation < 0 || l.leader_orientation > 2 || (l.leader != 0 && l.leader != 1) ||
            (l.free_leader != 0 && l.free_leader != 1))
            throw pf::FormatError("a weld symbol's leader out of range");
        l.object = pf::fields::get_object(row, ctx, "a weld symbol's object");
        l.view = pf::fields::get_object(row, ctx, "a weld symbol's view");
        const std::vector<double> points = pf::fields::get_reals(row, "a weld symbol's points");
        // The count is tested first, so the finite test and the copy below stay within the six
        // values. The origin is values 0 to 2 and the leader point 3 to 5: for i = 1 the leader's
        // y comes from points[4].
        if (points.size() != 6 || !finite(points.data(), 6)) throw pf::FormatError("a weld symbol's points");
        for (int i = 0; i < 3; ++i) l.origin[i] = points[i], l.leader_point[i] = points[3 + i];
        l.symbol_flag = row.i32();
        if (l.symbol_flag != 0 && l.symbol_flag != 1) throw pf::FormatError("a weld symbol's flag");
        for (WELD_side_t& s : a.sides) {
            for (int& c : s.codes) c = row.i32();
            s.kind = row.i32();
            for (auto& text : s.texts) read_text(row, text, WELD_TEXT_SIZE, "a weld text too long");
        }
        a.values[0] = row.i32(), a.values[1] = row.i32(), a.symbol_flag = row.i32();
        a.more_values[0] = row.i32(), a.more_values[1] = row.i32(), a.value = row.i32();
        read_text(row, a.label_text, WELD_LABEL_TEXT_SIZE, "a weld label text too long");
        a.label_value = row.i32();
        const std::vector<double> reals = pf::fields::get_reals(row, "a weld symbol's size");
        // The five values are size, scale and the three coordinates of the reference point, so
        // reals[1] is the scale and must be above 0, as check_weld_data demands of a caller.
        if (reals.size() != 5 || !finite(reals.data(), 5) || !(reals[1] > 0))
            throw pf::FormatError("a weld symbol's size, scale and reference point");
        a.size = reals[0], a.scale = reals[1];
        for (int i = 0; i < 3; ++i) a.ref_point[i] = reals[2 + i];
        const std::uint32_t n = pf::fields::get_count(row, 4 * 5, "a weld symbol's seams");
        for (std::uint32_t i = 0; i < n; ++i) {
            WeldSeam s;
            s.kind = row.i32();
            if (s.kind != WELD_SEAM_TOP && s.kind != WELD_SEAM_SIDE) throw pf::FormatError("a seam of no kind");
            s.entity = pf::fields::get_object(row, ctx, "a seam's entity");
            s.objects = pf::fields::get_objects(row, ctx, "a seam's objects");
            const int top = row.i32();
            if (top != 0 && top != 1) throw pf::FormatError("a seam's top flag");
            s.top = top == 1;
            s.curve = pf::fields::get_object(row, ctx, "a seam's curve");
            s.point = pf::fields::get_object(row, ctx, "a seam's point");
            // The two kinds fill different fields: a top seam with a curve or a point is refused,
            // and so is a side seam with marked objects.
            if (s.kind == WELD_SEAM_TOP ? (s.curve != 0 || s.point != 0) : !s.objects.empty())
                throw pf::FormatError("a seam's fields of another kind");
            w.seams.push_back(std::move(s));
        }
        read.emplace_back(t, std::move(w));
    });
    for (auto& [t, w] : read) welds[t] = std::move(w);
}

// The initialiser runs the registration while this file's globals are set up; the comma expression
// only gives the constant a value.
const bool section_registered = (pf::register_section({{'W', 'S', 'Y', 'M'}, write_section, read_section}), true);

}  // namespace

std::vector<std::string> weld_lines(const WELD_attributes_t& a) {
    char size[64];
    // %g keeps six significant digits, so a size of 12.3456789 is lettered 12.3457 while the
    // stored attribute keeps its full value. The result is far shorter than the buffer.
    std::snprintf(size, sizeof size, "%g", a.size);
    // The first two lines are there even when the label text is empty; side texts follow only if
    // they hold a character. Label text W1, size 6.5 and a single side text A give W1, 6.5, A.
    std::vector<std::string> lines{field(a.label_text, WELD_LABEL_TEXT_SIZE), size};
    for (const WELD_side_t& s : a.sides)
        for (const auto& text : s.texts)
            if (std::string t = field(text, WELD_TEXT_SIZE); !t.empty()) lines.push_back(std::move(t));
    return lines;
}

// Answers with copies and never raises for a dead tag or a plain label: found is simply not set.
// The live test comes first, so an entry left by a deleted object is not reported.
WeldSymbolView weld_symbol(unsigned int symbol) {
    WeldSymbolView v;
    const Weld* w = objects::is_alive(symbol) ? welds.find(symbol) : nullptr;
    if (!w) return v;
    v.found = true;
    v.attributes = w->attributes;
    v.label = w->label;
    v.reference = w->reference;
    v.seams = w->seams;
    return v;
}

}  // namespace host::annotation

namespace han = host::annotation;
namespace hob = host::objects;

extern "C" {

void ANN_GBL_ask_leader_orientation(int* orientation) {
    auto call = HOST_ENTRY(orientation);
    call.need(orientation, "the orientation output");
    *orientation = static_cast<int>(call.int_out(0, han::orientation_now().value));
}

void ANN_GBL_set_leader_orientation(int orientation) {
    auto call = HOST_ENTRY(orientation);
    // Checked before the writable state is taken, so a refused value leaves the current
    // orientation as it was.
    if (orientation < 1 || orientation > WELD_ORIENTATION_MAX)
        call.fail(HOST_ERR_BAD_ARGUMENT, "leader orientation %d", orientation);
    host::model_state<han::LeaderOrientation>("annotation leader orientation").value = orientation;
}

void WELD_SYM_get_ref_point(int free_leader, unsigned int view, int reference, WELD_attributes_t* attributes) {
    auto call = HOST_ENTRY(free_leader, view, reference, attributes);
    call.need(attributes, "the attributes");
    double p[3] = {0, 0, 0};
    // With a free leader or no view the point is (0, 0, 0). Otherwise it is the view's own (0, 0)
    // carried to the sheet, with z left at 0. Only ref_point of the caller's attributes is
    // written.
    if (free_leader == 0 && view != 0) {
        const hob::Object& o = call.live(view);
        if (o.type != HOST_TYPE_VIEW) call.fail(HOST_ERR_WRONG_CLASS, "tag %u is not a view", view);
        // A view on no drawing leaves the point where it is.
        const std::array<double, 2> s = host::drawing::view_point_to_sheet(view, {0, 0});
        p[0] = s[0], p[1] = s[1];
    }
    for (int i = 0; i < 3; ++i) attributes->ref_point[i] = p[i];
}

void WELD_SYM_create_weld_symbol(int mode, int reference, const WELD_label_data_t* data,
                                 const WELD_attributes_t* attributes, unsigned int* symbol) {
    auto call = HOST_ENTRY(mode, reference, data, symbol);
    call.need(data, "the label data"), call.need(attributes, "the attributes"), call.need(symbol, "the output");
    // All argument checks come before the change starts, so a refused call creates no label and
    // needs no restore.
    if (mode != WELD_CREATE_MODE) call.fail(HOST_ERR_BAD_ARGUMENT, "mode %d", mode);
    if (data->leader_orientation < 0 || data->leader_orientation > 2)
        call.fail(HOST_ERR_BAD_ARGUMENT, "leader orientation %d", data->leader_orientation);
    if ((data->symbol_flag != 0 && data->symbol_flag != 1) || (data->leader != 0 && data->leader != 1))
        call.fail(HOST_ERR_BAD_ARGUMENT, "a flag of the label data out of range");
    han::need_finite(call, data->origin, 3, "the origin");
    han::need_finite(call, data->leader_point, 3, "the leader point");
    if (!han::finite(attributes->ref_point, 3)) call.fail(HOST_ERR_BAD_ARGUMENT, "a reference point not finite");
    han::check_weld_data(call, *attributes);
    // Put together before the label exists: attributes without their seam fields, the label data
    // as passed, and an empty seam list. Seams are added later by the two seam routines.
    const han::Weld kept{han::weld_data(*attributes), *data, reference, {}};
    *symbol = han::whole([&] {
        ANN_LABEL_creation_data_t d{};
        for (int i = 0; i < 3; ++i) d.origin[i] = data->origin[i], d.leader.point[i] = data->leader_point[i];
        d.leader.present = data->leader;
        d.leader.free_leader = data->free_leader;
        // For a free leader the object and view of the creation data stay 0, even if the caller
        // filled them in; the stored label data still holds what was passed.
        if (!data->free_leader) d.leader.object = data->object, d.leader.view = data->view;
        unsigned int t = 0;
        han::HostTexts texts(han::weld_lines(*attributes));
        texts.around([&] {
            // Must be set inside the use: the texts are made by around(), so a count and pointer
            // taken earlier would describe an empty list.
            d.n_texts = texts.size(), d.texts = texts.data();
            ANN_LABEL_create(&d, &t);
        });
        // Reached only once the label exists and its texts were given back without a failure, so a
        // failed creation adds no entry.
        han::welds[t] = kept;
        return t;
    });
}

void WELD_SYM_edit_weld_symbol(unsigned int symbol, const WELD_attributes_t* attributes) {
    auto call = HOST_ENTRY(symbol, attributes);
    call.need(attributes, "the attributes");
    // Called for its checks; the const entry it returns is not needed here.
    han::weld_of(call, symbol);
    han::check_weld_data(call, *attributes);
    han::whole([&] {
        ANN_text_block_format_t format{};
        int n = 0;
        // The format of the first text is read and handed back unchanged with the new lines, so an
        // edit replaces the words and not the lettering.
        ANN_TEXT_ask_text(symbol, 1, &format, &n);
        han::HostTexts texts(han::weld_lines(*attributes));
        texts.around([&] { ANN_TEXT_replace_text(symbol, 1, &format, texts.size(), texts.data()); });
        han::Weld& w = han::welds[symbol];
        // Copied because the next line overwrites the attributes as a whole. A kept point of (10,
        // 20, 0) thus stays when the caller passes (0, 0, 0). Seams, label data and reference are
        // not touched by an edit.
        const WELD_attributes_t before = w.attributes;
        w.attributes = han::weld_data(*attributes);
        // The reference point is the symbol's own, not the caller's.
        for (int i = 0; i < 3; ++i) w.attributes.ref_point[i] = before.ref_point[i];
        return 0;
    });
}

// Overwrites the caller's whole struct. The seam fields come back as zeros and null pointers,
// because weld_data cleared them before they were stored; seams are read through weld_symbol.
void WELD_SYM_read_attributes(unsigned int symbol, WELD_attributes_t* attributes) {
    auto call = HOST_ENTRY(symbol, attributes);
    call.need(attributes, "the attributes");
    *attributes = han::weld_of(call, symbol).attributes;
}

void WELD_SYM_create_top_seam(unsigned int symbol, const WELD_attributes_t* attributes) {
    auto call = HOST_ENTRY(symbol, attributes);
    call.need(attributes, "the attributes");
    han::weld_of(call, symbol);
    if (attributes->marker != WELD_SEAM_MARKER) call.fail(HOST_ERR_BAD_ARGUMENT, "marker %d", attributes->marker);
    call.live(attributes->seam_entity);
    if (attributes->n_seam_objects < 0)
        call.fail(HOST_ERR_BAD_ARGUMENT, "%d seam objects", attributes->n_seam_objects);
    // The array is required only when the count is above 0; a top seam without marked objects may
    // pass null.
    if (attributes->n_seam_objects > 0) call.need(attributes->seam_objects, "the seam objects");
    han::WeldSeam s;
    s.kind = WELD_SEAM_TOP;
    s.entity = attributes->seam_entity;
    // The seam is built in a local first, so a dead tag in the middle of the array raises before
    // the symbol's own list has changed.
    for (int i = 0; i < attributes->n_seam_objects; ++i) s.objects.push_back(call.live(attributes->seam_objects[i]).tag);
    // Any value other than 0 counts as set.
    s.top = attributes->top_flag != 0;
    han::welds[symbol].seams.push_back(std::move(s));
}

void WELD_SYM_create_side_seam(unsigned int symbol, const WELD_attributes_t* attributes) {
    auto call = HOST_ENTRY(symbol, attributes);
    call.need(attributes, "the attributes");
    han::weld_of(call, symbol);
    if (attributes->marker != WELD_SEAM_MARKER) call.fail(HOST_ERR_BAD_ARGUMENT, "marker %d", attributes->marker);
    if (attributes->seam_kind != WELD_SEAM_SIDE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "seam kind %d", attributes->seam_kind);
    call.live(attributes->seam_entity);
    // The block is two tags: the curve or edge, then the point. Both are copied into the seam, so
    // the caller's block need not outlive the call.
    const unsigned int* block = call.need(attributes->seam_curve, "the seam's curve block");
    if (!han::is_seam_curve(call.live(block[0])))
        call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no curve or edge", block[0]);
    call.live_of_type(block[1], HOST_TYPE_POINT);
    // The object list stays empty, which read_section requires of a side seam.
    han::WeldSeam s;
    s.kind = WELD_SEAM_SIDE;
    s.entity = attributes->seam_entity;
    s.curve = block[0], s.point = block[1];
    han::welds[symbol].seams.push_back(std::move(s));
}

}  // extern "C"
