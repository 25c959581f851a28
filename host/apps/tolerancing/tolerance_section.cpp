// The part file's section "TOLF": what the tolerance-feature service keeps
// (tolerance_store.h).
//
// One row per object of the service and one for the part (number 0) when
// its settings were made. Each row starts with a u8 kind:
//   0 settings  i32 standard, 3 x u32 keyword table (frame, size tolerance,
//               tolerance feature; bit k: host keyword k), u8 restricting
//               release, then (a row that ends before them has the
//               defaults) f64 region thickness, u8 crosshatch on, f64
//               crosshatch angle, f64 crosshatch distance
//   1 feature   optional description texts (u8 present, str) x 2, faces
//               (u32 count, per face u32 object number and i32 wall),
//               i32 feature type, i32 pattern type, keywords, definition,
//               frames (u32 count, object numbers), u32 datum number (0:
//               none), optional size tolerance with its optional
//               limits-and-fits designation (texts x 2, i32 inch value,
//               i32 metric value, i32 fit type), optional depth tolerance,
//               optional dimension specification (u8 present), u8
//               wall-thickness feature and its optional tolerance, then
//               (a row that ends before them has none) u8 retained,
//               sub-features, u8 complex, complex sub-features, linked
//               features (each u32 count, feature numbers), the region's
//               two body numbers (0: none), u8 crosshatch on, f64 angle,
//               f64 distance
//   2 frame     u32 feature number, i32 characteristic, zone (ending with
//               its i32 profile mode and profile value) and u32 frame
//               number of the first frame, u8 second frame present and the
//               same of it, appended texts, keywords
//   3 datum     u32 feature number, i32 kind, optional label, i32 item,
//               members (u32 count, datum numbers), i32 third item,
//               u8 aggregate, datum keywords (a keyword list of host
//               datum keywords; a row that ends before it has none),
//               then a target's u8 1 (a row that ends before it: no
//               target) and the target: u32 datum number, 2 x u32 point numbers, i32
//               target item, i32 area item, u8 skip geometry, 2 values,
//               curves (u32 count, numbers), u32 sheet and body
//               numbers, u8 no trim point, 3 f64 trim point, i32 trim
//               item, 3 f64 trim vector
//   4 frame of datums  u8 composite; single: optional texts x 2, per
//               reference u32 datum number, modifiers (u32 count, i32s),
//               i32 option; composite: u32 base number, i32 count (0 to 3)
// A value is u8 no_expression and per unit (inch, millimetre) u32
// expression number, f64 value, i32 decimal places; texts are str
// (UTF-8); a keyword list u32 count and i32s; appended texts four groups
// of u32 count and strs. Objects not written with the part are written as
// 0 (faces, frames and expressions left out are dropped, values keep their
// numbers). The reader refuses a row out of the ranges the service takes.
#include <cmath>

#include "host/apps/tolerancing/tolerance_pull.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/part_rules.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;
namespace pf = host::part_file;
namespace part_rules = host::part_rules;

// These values are the first byte of each row in saved files, so a number already in use cannot be
// given to another kind. A new kind needs a branch in write_row, a class in the chain that picks
// the expected class in read_row, and a case before that switch's default, which takes kDrfRow.
enum RowKind : std::uint8_t { kSettingsRow = 0, kFeatureRow = 1, kFcfRow = 2, kDatumRow = 3, kDrfRow = 4 };

// ---- writing ------------------------------------------------------------------

struct Out {
    pf::Writer& w;
    const pf::SaveContext& ctx;
    // The number under which a row names another object. Null, dead and unwritten objects all
    // become 0, so a row never names an object the file lacks. Because 0 is also the part's
    // number, the reader takes it as "none" or refuses it, depending on the field.
    std::uint32_t ref(tag_t t) const { return t != 0 && objects::is_alive(t) && ctx.written(t) ? ctx.index(t) : 0; }
    void text(const std::optional<std::string>& s) {
        w.u8(s ? 1 : 0);
        if (s) w.str(*s);
    }
    // The count comes first because the reader sizes its vector from it; In::ints reads the same
    // form back.
    void ints(const std::vector<int>& v) {
        w.u32(static_cast<std::uint32_t>(v.size()));
        for (int k : v) w.i32(k);
    }
    // An expression that is not written becomes 0 here while the number and decimal places stay,
    // so a value driven by an expression comes back as a plain one. The flag byte may then no
    // longer fit the two references, which is why In::value works it out again.
    void value(const TOL_value_t& v) {
        w.u8(v.no_expression);
        for (const TOL_value_group_t* g : {&v.inch, &v.mm}) {
            w.u32(ref(g->expression));
            w.f64(g->value);
            w.i32(g->decimal_places);
        }
    }
    // The number of groups is not written, only the number of lines in each. It is fixed by the
    // TextGroups type, and changing that size would change the layout of the feature and frame
    // rows that hold such texts.
    void texts(const TextGroups& groups) {
        for (const std::vector<std::string>& g : groups) {
            w.u32(static_cast<std::uint32_t>(g.size()));
            for (const std::string& line : g) w.str(line);
        }
    }
    void faces(const std::vector<tag_t>& faces, const std::vector<int>& ids) {
        // Positions are collected instead of faces because faces and ids run in parallel. With
        // three faces of which the second is not written, kept is {0, 2}, the count is 2 and the
        // third face still goes out with ids[2]. Both lists must have the same length.
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (ref(faces[i]) != 0) kept.push_back(i);
        w.u32(static_cast<std::uint32_t>(kept.size()));
        for (std::size_t i : kept) {
            w.u32(ref(faces[i]));
            w.i32(ids[i]);
        }
    }
    void definition(const Definition& d) {
        w.i32(d.kind);
        w.i32(d.item);
        w.f64(d.value);
        w.i32(d.kind3_item);
    }
    // Used for the size, depth, wall and dimension tolerances alike, so a field added here moves
    // the bytes of all four. In::size has to read the fields in exactly this order, since nothing
    // in the row marks where one ends.
    void size(const SizeTolerance& s) {
        w.i32(s.size_value_type);
        w.i32(s.display_kind);
        w.i32(s.inch_decimal_places);
        w.i32(s.mm_decimal_places);
        value(s.upper);
        value(s.lower);
        w.i32(s.tol_format);
        texts(s.appended);
        ints(s.keywords);
    }
    // One presence byte, then the record only if there is one. The early return keeps an absent
    // record at a single byte, as In::record expects.
    void record(const std::optional<FCF_value_record_t>& r) {
        w.u8(r ? 1 : 0);
        if (!r) return;
        value(r->value);
        w.i32(r->item);
        w.u8(r->flagged);
    }
    void zone(const Zone& z) {
        w.i32(z.shape);
        value(z.value);
        w.u8(z.first_modifier);
        w.u8(z.second_modifier);
        w.u8(z.material_flag);
        w.i32(z.material_modifier);
        w.i32(z.zone_modifier);
        w.i32(z.item);
        // The count can be larger than one as far as this loop goes, but In::zone takes at most
        // one modifier per zone.
        w.u32(static_cast<std::uint32_t>(z.expression_modifiers.size()));
        for (const ExpressionModifier& m : z.expression_modifiers) {
            w.i32(m.sort);
            value(m.first);
            // The second and third values each have their own presence byte, as which of them may
            // be there depends on the sort; In::zone checks the combination.
            w.u8(m.second ? 1 : 0);
            if (m.second) value(*m.second);
            w.u8(m.third ? 1 : 0);
            if (m.third) value(*m.third);
        }
        record(z.kind3);
        record(z.kind6);
        w.i32(z.profile_mode);
        value(z.profile);
    }
    void frame(const Frame& f) {
        zone(f.zone);
        w.u32(ref(f.drf));
    }
    // The live features of the list written with the part (u32 count,
    // object numbers).
    void features(const std::vector<tag_t>& list) {
        // Numbers are gathered before the count is written, since the count must be that of the
        // entries that remain. Dropping the zeros is needed, not just tidy: In::features refuses a
        // 0 in such a list and with it the whole section.
        std::vector<std::uint32_t> numbers;
        for (tag_t f : list)
            if (feature_row(f) && ref(f) != 0) numbers.push_back(ref(f));
        w.u32(static_cast<std::uint32_t>(numbers.size()));
        for (std::uint32_t n : numbers) w.u32(n);
    }
};

// Writes the row of one object, or nothing at all for an object that has no entry in the service's
// tables. The part is tested first because its settings lie in a table of their own; for the rest,
// the table that knows the object decides the kind byte. The field order in each branch must stay
// the same as in the matching case of read_row.
void write_row(Out& o, tag_t t) {
    if (t == o.ctx.part) {
        const PartSettings* s = part_settings.find(t);
        // A part whose settings were never made leaves no byte behind, and reading then leaves
        // part_settings without an entry from this section.
        if (!s) return;
        o.w.u8(kSettingsRow);
        o.w.i32(s->standard);
        for (std::uint32_t bits : s->keyword_table) o.w.u32(bits);
        o.w.u8(s->restricting_release ? 1 : 0);
        o.w.f64(s->region_thickness);
        o.w.u8(s->xhatch_on ? 1 : 0);
        o.w.f64(s->xhatch_angle);
        o.w.f64(s->xhatch_distance);
    } else if (const Feature* f = feature_row(t)) {
        o.w.u8(kFeatureRow);
        o.text(f->first_description);
        o.text(f->second_description);
        o.faces(f->faces, f->ref_ids);
        o.w.i32(f->feature_type);
        o.w.i32(f->pattern_type);
        o.ints(f->keywords);
        o.definition(f->definition);
        // The same filter as in Out::features, with fcf_row as the test of liveness: read_row
        // refuses a frame number of 0, so dropped frames must not be counted or written.
        std::vector<std::uint32_t> frames;
        for (tag_t fcf : f->fcfs)
            if (fcf_row(fcf) && o.ref(fcf) != 0) frames.push_back(o.ref(fcf));
        o.w.u32(static_cast<std::uint32_t>(frames.size()));
        for (std::uint32_t n : frames) o.w.u32(n);
        // Here 0 is a proper value meaning no datum, so a datum without a row is written as 0
        // instead of being left out.
        o.w.u32(datum_row(f->datum) ? o.ref(f->datum) : 0);
        o.w.u8(f->size ? 1 : 0);
        if (f->size) {
            o.size(*f->size);
            // The fit's presence byte exists only inside the size tolerance. A feature without a
            // size has a single 0 byte here and the depth flag follows at once, so moving this
            // line out of the block would shift everything after it.
            o.w.u8(f->fit ? 1 : 0);
            if (f->fit) {
                o.text(f->fit->metric_designation);
                o.text(f->fit->inch_class);
                o.w.i32(f->fit->inch_value);
                o.w.i32(f->fit->metric_value);
                o.w.i32(f->fit->fit_type);
            }
        }
        o.w.u8(f->depth ? 1 : 0);
        if (f->depth) o.size(*f->depth);
        o.w.u8(f->dimension ? 1 : 0);
        if (f->dimension) {
            o.w.i32(f->dimension->direction_kind);
            o.faces(f->dimension->faces, f->dimension->ref_ids);
            o.definition(f->dimension->definition);
            o.w.u8(f->dimension->tolerance ? 1 : 0);
            if (f->dimension->tolerance) o.size(*f->dimension->tolerance);
        }
        // Two separate bytes: a wall-thickness feature may have no tolerance yet, giving 1 then 0.
        // The pair 0 then 1 is refused on reading.
        o.w.u8(f->wall_feature ? 1 : 0);
        o.w.u8(f->wall ? 1 : 0);
        if (f->wall) o.size(*f->wall);
        // From here on the fields form the row's optional tail, which read_row takes as one block
        // once any byte is left. New fields belong after the last of them, with a further test for
        // the row's end, so that rows already saved can still be read.
        o.w.u8(f->retained ? 1 : 0);
        o.features(f->sub_features);
        o.w.u8(f->complex ? 1 : 0);
        o.features(f->complex_members);
        o.features(f->links);
        // Both bodies have a fixed place and no count, so a body that is not written leaves a 0 in
        // its slot and the other keeps its position.
        for (tag_t body : f->region.bodies) o.w.u32(o.ref(body));
        o.w.u8(f->region.xhatch_on ? 1 : 0);
        o.w.f64(f->region.xhatch_angle);
        o.w.f64(f->region.xhatch_distance);
    } else if (const Fcf* f = fcf_row(t)) {
        o.w.u8(kFcfRow);
        o.w.u32(o.ref(f->feature));
        o.w.i32(f->characteristic);
        o.frame(f->first);
        o.w.u8(f->second ? 1 : 0);
        if (f->second) o.frame(*f->second);
        o.texts(f->appended);
        o.ints(f->keywords);
    } else if (const Datum* d = datum_row(t)) {
        o.w.u8(kDatumRow);
        o.w.u32(o.ref(d->feature));
        o.w.i32(d->kind);
        o.text(d->label);
        o.w.i32(d->item);
        // Members that are not written are left out before counting, as the reader takes a 0 in
        // this list for an error. A multiple datum can therefore come back with fewer members, or
        // none.
        std::vector<std::uint32_t> members;
        for (tag_t m : d->members)
            if (o.ref(m) != 0) members.push_back(o.ref(m));
        o.w.u32(static_cast<std::uint32_t>(members.size()));
        for (std::uint32_t n : members) o.w.u32(n);
        o.w.i32(d->third_item);
        o.w.u8(d->aggregate ? 1 : 0);
        // Written even when empty, as a count of 0. The target's marker byte follows it directly,
        // and without the count the reader would take that marker for the first byte of the
        // keyword list.
        o.ints(d->keywords);
        // Nothing is written for a datum without a target; the row just ends, and the reader
        // recognises that by finding no byte left.
        if (const std::optional<Target>& g = d->target) {
            o.w.u8(1);
            o.w.u32(o.ref(g->datum));
            for (tag_t p : g->points) o.w.u32(o.ref(p));
            o.w.i32(g->target_item);
            o.w.i32(g->area_item);
            o.w.u8(g->skip_geometry ? 1 : 0);
            for (const TOL_value_t& v : g->values) o.value(v);
            // Curves are a counted list and lose their unwritten entries, whereas the points above
            // and the sheet and body below are fixed slots that keep a 0.
            std::vector<std::uint32_t> curves;
            for (tag_t c : g->curves)
                if (o.ref(c) != 0) curves.push_back(o.ref(c));
            o.w.u32(static_cast<std::uint32_t>(curves.size()));
            for (std::uint32_t n : curves) o.w.u32(n);
            for (tag_t t : {g->sheet, g->body}) o.w.u32(o.ref(t));
            o.w.u8(g->no_trim_point ? 1 : 0);
            for (double v : g->trim_point) o.w.f64(v);
            o.w.i32(g->trim_item);
            for (double v : g->trim_vector) o.w.f64(v);
        }
    } else if (const Drf* d = drf_row(t)) {
        o.w.u8(kDrfRow);
        o.w.u8(d->composite ? 1 : 0);
        // A composite frame has only its base and count in the file. The return skips the texts
        // and references, which the reader does not look for after a composite flag of 1.
        if (d->composite) {
            o.w.u32(o.ref(d->base));
            o.w.i32(d->count);
            return;
        }
        o.text(d->first_text);
        o.text(d->second_text);
        // No count precedes the references, so the length of the array in Drf is part of the file
        // layout.
        for (const Reference& r : d->references) {
            o.w.u32(o.ref(r.datum));
            o.ints(r.material_modifiers);
            o.w.i32(r.option);
        }
    }
}

void write_section(pf::Writer& out, const pf::SaveContext& ctx) {
    Out o{out, ctx};
    // One Out serves all the rows, as it holds only references to the writer and the save context.
    // The objects come from write_object_rows; write_row decides which of them have something to
    // say.
    pf::write_object_rows(out, ctx, true, [&](pf::Writer&, tag_t t) { write_row(o, t); });
}

// ---- reading ------------------------------------------------------------------

struct In {
    pf::Reader& r;
    const pf::LoadContext& ctx;
    // Shared by the readers of all rows, since an In is made anew for each row. Faces are only
    // noted here, because whether they really are faces cannot be told until the other sections
    // are read.
    std::vector<std::pair<tag_t, int>>& faces_to_check;

    // Every refusal in this section ends in a FormatError. As it is thrown before read_section
    // fills the service's tables, a bad row leaves them as they were.
    [[noreturn]] static void bad(const char* what) { throw pf::FormatError(what); }
    static void range(int v, int lo, int hi, const char* what) {
        if (v < lo || v > hi) bad(what);
    }
    // Reads a count and checks it against the bytes left before anyone allocates or loops by it.
    // min_each is the least size of an entry: with 10 bytes left and 4 per entry, 2 passes and 3
    // is refused. Dividing the remainder, not multiplying the count, keeps the test free of
    // overflow.
    std::uint32_t count(std::size_t min_each) {
        const std::uint32_t n = r.u32();
        if (min_each > 0 && n > r.left() / min_each) bad("a tolerancing count the row cannot hold");
        return n;
    }
    // A list of other tolerance features (u32 count, numbers, none 0).
    std::vector<tag_t> features(tag_t self, const char* what) {
        // A reference is checked by the object's class and not by feature_row, because the
        // feature's own row may come later and the tables are not filled yet. Duplicates are let
        // through; only 0 and the feature itself are refused.
        std::vector<tag_t> out(count(4));
        for (tag_t& f : out) {
            f = object(feature_class(), what);
            if (f == 0 || f == self) bad(what);
        }
        return out;
    }
    // An object of any class but the part (0: none).
    tag_t any_object() {
        const std::uint32_t n = r.u32();
        if (n == 0) return 0;
        const tag_t t = ctx.tag_of(n);
        // A nonzero number should never lead to the part, so this is refused and not treated as
        // none. The class stays unchecked, as bodies, points, curves and sheets all pass through
        // here.
        if (t == ctx.part) bad("the part as a region's body");
        return t;
    }
    // The object of a number (0: none), of the class.
    tag_t object(OM_class_t cls, const char* what) {
        const std::uint32_t n = r.u32();
        if (n == 0) return 0;
        const tag_t t = ctx.tag_of(n);
        // The test for the part comes first, so its class is not even looked up. Callers that
        // cannot do without the object must test for 0 themselves, since 0 passes here as none.
        if (t == ctx.part || objects::require(t).cls != cls) bad(what);
        return t;
    }
    std::optional<std::string> text() {
        const std::uint8_t present = r.u8();
        if (present > 1) bad("a tolerancing text flag");
        if (!present) return std::nullopt;
        return r.str();
    }
    std::vector<int> ints(int lo, int hi, const char* what) {
        std::vector<int> out(count(4));
        for (int& k : out) {
            k = r.i32();
            range(k, lo, hi, what);
        }
        return out;
    }
    bool flag() {
        const std::uint8_t v = r.u8();
        if (v > 1) bad("a tolerancing flag");
        return v == 1;
    }
    TOL_value_t value() {
        TOL_value_t v{};
        // The stored byte only has to be 0 or 1; its meaning is replaced below.
        v.no_expression = flag() ? 1 : 0;
        for (TOL_value_group_t* g : {&v.inch, &v.mm}) {
            g->expression = object(OM_CLASS_EXPRESSION, "a tolerance value's expression");
            g->value = r.f64();
            g->decimal_places = r.i32();
            if (!std::isfinite(g->value) || g->decimal_places < 0) bad("a tolerance value");
        }
        // Worked out from the references actually read. With both expressions 0 the value is plain
        // and this is 1, whatever the byte said; an expression in just one of the two units makes
        // it 0.
        v.no_expression = v.inch.expression == 0 && v.mm.expression == 0;
        return v;
    }
    TextGroups texts() {
        TextGroups out;
        for (std::vector<std::string>& g : out) {
            const std::uint32_t n = count(4);
            for (std::uint32_t i = 0; i < n; ++i) g.push_back(r.str());
        }
        return out;
    }
    void faces(std::vector<tag_t>& faces, std::vector<int>& ids, bool at_least_one) {
        // A face takes 8 bytes, its u32 number and its i32 wall, which bounds the count before the
        // loop.
        const std::uint32_t n = count(8);
        if (at_least_one && n == 0) bad("a tolerance feature without faces");
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t number = r.u32();
            if (number == 0) bad("the part as a tolerance feature's face");
            const tag_t f = ctx.tag_of(number);
            const int id = r.i32();
            range(id, TOL_FEAT_WALL_ONE, TOL_FEAT_WALL_TWO, "a face's wall");
            faces.push_back(f);
            ids.push_back(id);
            // Faces of features and of dimension specifications both end up in this list, and the
            // check after all sections goes through it.
            faces_to_check.emplace_back(f, 0);
        }
    }
    Definition definition() {
        Definition d;
        d.kind = r.i32();
        // Kinds run from 0 to 6 with a gap at 4, so a plain range check would not do.
        if (d.kind < 0 || d.kind > 6 || d.kind == 4) bad("a geometric definition's kind");
        d.item = r.i32();
        d.value = r.f64();
        if (!std::isfinite(d.value)) bad("a geometric definition's value");
        d.kind3_item = r.i32();
        return d;
    }
    // Reads what Out::size wrote and checks each code as it comes. The decimal places have no
    // upper limit here, only the bar on negative numbers.
    SizeTolerance size() {
        SizeTolerance s;
        s.size_value_type = r.i32();
        range(s.size_value_type, 0, 5, "a size value type");
        s.display_kind = r.i32();
        range(s.display_kind, 3, 4, "a size tolerance's display kind");
        s.inch_decimal_places = r.i32();
        s.mm_decimal_places = r.i32();
        if (s.inch_decimal_places < 0 || s.mm_decimal_places < 0) bad("a size tolerance's decimal places");
        s.upper = value();
        s.lower = value();
        s.tol_format = r.i32();
        range(s.tol_format, 1, 7, "a tolerance format");
        s.appended = texts();
        s.keywords = ints(0, TOL_FEAT_MAX_KEYWORD, "a size tolerance keyword");
        return s;
    }
    std::optional<FCF_value_record_t> record() {
        if (!flag()) return std::nullopt;
        FCF_value_record_t v{};
        v.value = value();
        v.item = r.i32();
        v.flagged = flag() ? 1 : 0;
        return v;
    }
    Zone zone() {
        Zone z;
        z.shape = r.i32();
        // The accepted shape codes are 5 to 9, not a range starting at 0, so a zeroed field is
        // refused.
        range(z.shape, 5, 9, "a zone shape code");
        z.value = value();
        z.first_modifier = r.u8();
        z.second_modifier = r.u8();
        z.material_flag = flag() ? 1 : 0;
        z.material_modifier = r.i32();
        if (!is_material_code(z.material_modifier)) bad("a zone's material modifier");
        z.zone_modifier = r.i32();
        // The zone modifier takes the material codes and also 7, 23 and 24, which the material
        // modifier above does not get from this test.
        if (!is_material_code(z.zone_modifier) && z.zone_modifier != 23 && z.zone_modifier != 24 &&
            z.zone_modifier != 7)
            bad("a zone modifier");
        z.item = r.i32();
        // Read without count() because the limit of one below is tighter than any bound from the
        // bytes left.
        const std::uint32_t n = r.u32();
        if (n > 1) bad("a zone with more than one expression modifier");
        for (std::uint32_t i = 0; i < n; ++i) {
            ExpressionModifier m;
            m.sort = r.i32();
            range(m.sort, 0, 1, "an expression modifier's sort");
            m.first = value();
            if (flag()) m.second = value();
            if (flag()) m.third = value();
            // Sort 0 may have a second value but no third; sort 1 must have the second and may
            // have the third. So presence bytes 1, 0 pass for both sorts, 1, 1 only for sort 1,
            // and 0, 0 only for sort 0.
            if ((m.sort == 0 && m.third) || (m.sort == 1 && !m.second)) bad("an expression modifier's values");
            z.expression_modifiers.push_back(std::move(m));
        }
        z.kind3 = record();
        z.kind6 = record();
        z.profile_mode = r.i32();
        range(z.profile_mode, 0, 3, "a profile mode");
        z.profile = value();
        return z;
    }
    Frame frame() {
        Frame f;
        f.zone = zone();
        f.drf = object(drf_class(), "a frame's datum reference frame");
        return f;
    }
};

// Holds the rows until the whole section has been read and checked. Keeping each kind apart also
// lets the composite frames be compared with each other regardless of the order of their rows.
struct ReadRows {
    std::vector<std::pair<tag_t, Feature>> features;
    std::vector<std::pair<tag_t, Fcf>> fcfs;
    std::vector<std::pair<tag_t, Datum>> datums;
    std::vector<std::pair<tag_t, Drf>> drfs;
    std::optional<PartSettings> settings;
};

// Reads one row into rows without touching the service's tables. The kind byte must agree with the
// class of the object the row belongs to: a row of kind 2 on a datum is refused before any of its
// fields are read. An unknown kind gives the class -1 and is refused too.
void read_row(In& in, tag_t t, ReadRows& rows) {
    pf::Reader& r = in.r;
    const std::uint8_t kind = r.u8();
    const OM_class_t cls = t == in.ctx.part ? OM_CLASS_PART : objects::require(t).cls;
    const OM_class_t expected = kind == kSettingsRow  ? OM_CLASS_PART
                                : kind == kFeatureRow ? feature_class()
                                : kind == kFcfRow     ? fcf_class()
                                : kind == kDatumRow   ? datum_class()
                                : kind == kDrfRow     ? drf_class()
                                                      : -1;
    if (expected == -1 || cls != expected) In::bad("a tolerancing row of another object");
    if (t == in.ctx.part && kind != kSettingsRow) In::bad("a tolerancing row of the part");
    switch (kind) {
    case kSettingsRow: {
        PartSettings s;
        s.standard = r.i32();
        In::range(s.standard, 0, TOL_FEAT_MAX_STANDARD, "a tolerancing standard");
        for (std::uint32_t& bits : s.keyword_table) {
            bits = r.u32();
            // Anything left after the shift is a bit above TOL_FEAT_MAX_KEYWORD, a keyword that
            // does not exist. The shift needs that constant to stay below 31, the table words
            // being 32 bits wide.
            if (bits >> (TOL_FEAT_MAX_KEYWORD + 1)) In::bad("a keyword table");
        }
        s.restricting_release = in.flag();
        // A row ending here keeps the defaults that PartSettings starts with. If even one byte
        // follows, all four values are read.
        if (!r.done()) {
            s.region_thickness = r.f64();
            s.xhatch_on = in.flag();
            s.xhatch_angle = r.f64();
            s.xhatch_distance = r.f64();
            // Written as !(x > 0) so that NaN is refused along with zero and negatives, every
            // comparison with NaN being false. Infinity would pass that test, hence the isfinite
            // beside it. The angle only has to be finite and may be zero or negative.
            if (!(s.region_thickness > 0) || !std::isfinite(s.region_thickness) || !std::isfinite(s.xhatch_angle) ||
                !(s.xhatch_distance > 0) || !std::isfinite(s.xhatch_distance))
                In::bad("region parameters");
        }
        rows.settings = s;
        break;
    }
    case kFeatureRow: {
        Feature f;
        f.first_description = in.text();
        f.second_description = in.text();
        in.faces(f.faces, f.ref_ids, false);
        f.feature_type = r.i32();
        In::range(f.feature_type, 0, TOL_FEAT_MAX_FEATURE_TYPE, "a feature type");
        f.pattern_type = r.i32();
        In::range(f.pattern_type, 0, TOL_FEAT_MAX_PATTERN_TYPE, "a pattern type");
        f.keywords = in.ints(0, TOL_FEAT_MAX_KEYWORD, "a feature keyword");
        f.definition = in.definition();
        const std::uint32_t n = in.count(4);
        for (std::uint32_t i = 0; i < n; ++i) {
            const tag_t fcf = in.object(fcf_class(), "a feature's frame");
            // object() lets 0 through as none, but a counted list has no empty entries.
            if (fcf == 0) In::bad("a feature's frame");
            f.fcfs.push_back(fcf);
        }
        f.datum = in.object(datum_class(), "a feature's datum");
        if (in.flag()) {
            f.size = in.size();
            if (in.flag()) {
                LimitsAndFits fit;
                fit.metric_designation = in.text();
                fit.inch_class = in.text();
                fit.inch_value = r.i32();
                fit.metric_value = r.i32();
                fit.fit_type = r.i32();
                In::range(fit.fit_type, 0, 3, "a fit type");
                f.fit = std::move(fit);
            }
        }
        if (in.flag()) f.depth = in.size();
        if (in.flag()) {
            DimensionSpec d;
            d.direction_kind = r.i32();
            In::range(d.direction_kind, 0, 1, "a direction kind");
            in.faces(d.faces, d.ref_ids, false);
            d.definition = in.definition();
            if (in.flag()) d.tolerance = in.size();
            f.dimension = std::move(d);
        }
        f.wall_feature = in.flag();
        if (in.flag()) {
            // A tolerance of the wall needs the feature to be a wall-thickness one; the flag
            // without a tolerance is fine.
            if (!f.wall_feature) In::bad("a wall-thickness tolerance of a feature of another kind");
            f.wall = in.size();
        }
        if (!r.done()) {
            f.retained = in.flag();
            // The row's own object t is passed along so that a feature listing itself is refused
            // in all three lists. Longer cycles, such as two features naming each other, are not
            // looked for.
            f.sub_features = in.features(t, "a sub-feature");
            f.complex = in.flag();
            f.complex_members = in.features(t, "a complex sub-feature");
            f.links = in.features(t, "a linked feature");
            for (tag_t& body : f.region.bodies) body = in.any_object();
            f.region.xhatch_on = in.flag();
            f.region.xhatch_angle = r.f64();
            f.region.xhatch_distance = r.f64();
            if (!std::isfinite(f.region.xhatch_angle) || !(f.region.xhatch_distance > 0) ||
                !std::isfinite(f.region.xhatch_distance))
                In::bad("a region's crosshatch");
        }
        rows.features.emplace_back(t, std::move(f));
        break;
    }
    case kFcfRow: {
        Fcf f;
        // A 0 is accepted here: the frame's feature may not have been written with the part.
        f.feature = in.object(feature_class(), "a frame's feature");
        f.characteristic = r.i32();
        In::range(f.characteristic, FCF_MIN_CHARACTERISTIC, FCF_MAX_CHARACTERISTIC, "a characteristic");
        f.first = in.frame();
        if (in.flag()) f.second = in.frame();
        f.appended = in.texts();
        f.keywords = in.ints(0, TOL_FEAT_MAX_KEYWORD, "a frame keyword");
        rows.fcfs.emplace_back(t, std::move(f));
        break;
    }
    case kDatumRow: {
        Datum d;
        d.feature = in.object(feature_class(), "a datum's feature");
        d.kind = r.i32();
        In::range(d.kind, TOL_DATUM_POINT_TARGET, TOL_DATUM_USER_TARGET, "a datum kind");
        d.label = in.text();
        d.item = r.i32();
        const std::uint32_t n = in.count(4);
        for (std::uint32_t i = 0; i < n; ++i) {
            const tag_t member = in.object(datum_class(), "a multiple datum's member");
            // A multiple datum may not contain itself, and a 0 is an error because the writer
            // leaves such members out.
            if (member == 0 || member == t) In::bad("a multiple datum's member");
            d.members.push_back(member);
        }
        // Tested one way only: members require the multiple kind, but a multiple datum may have
        // none.
        if (!d.members.empty() && d.kind != TOL_DATUM_MULTIPLE) In::bad("members of a datum that is not multiple");
        d.third_item = r.i32();
        d.aggregate = in.flag();
        if (!r.done()) {
            d.keywords = in.ints(0, TOL_FEAT_MAX_KEYWORD, "a datum keyword");
            // The range check in ints() is the wider one; only some of the host keywords within it
            // belong to datums.
            for (int k : d.keywords)
                if (!is_datum_keyword(k)) In::bad("a datum keyword");
        }
        // The test for the end must come first, since flag() would otherwise read past a row that
        // stops after its keywords. A byte of 0 is also taken as no target.
        if (!r.done() && in.flag()) {
            if (!is_target_kind(d.kind)) In::bad("a target of a datum that is no target");
            Target g;
            g.datum = in.object(datum_class(), "a target's datum");
            for (tag_t& p : g.points) p = in.any_object();
            g.target_item = r.i32();
            g.area_item = r.i32();
            g.skip_geometry = in.flag();
            for (TOL_value_t& v : g.values) v = in.value();
            const std::uint32_t n = in.count(4);
            for (std::uint32_t i = 0; i < n; ++i)
                if (const tag_t c = in.any_object()) g.curves.push_back(c);
            for (tag_t* t : {&g.sheet, &g.body}) *t = in.any_object();
            g.no_trim_point = in.flag();
            for (double& v : g.trim_point) {
                v = r.f64();
                if (!std::isfinite(v)) In::bad("a target's trim point");
            }
            g.trim_item = r.i32();
            for (double& v : g.trim_vector) {
                v = r.f64();
                if (!std::isfinite(v)) In::bad("a target's trim vector");
            }
            d.target = std::move(g);
        }
        rows.datums.emplace_back(t, std::move(d));
        break;
    }
    // Only a frame of datums gets here, since the class check at the top has turned away unknown
    // kinds.
    default: {
        Drf d;
        d.composite = in.flag();
        if (d.composite) {
            // Whether the base is itself composite cannot be judged yet, as its row may still be
            // to come; read_section does that after the last row.
            d.base = in.object(drf_class(), "a composite frame's base");
            d.count = r.i32();
            In::range(d.count, 0, 3, "a composite frame's count");
        } else {
            d.first_text = in.text();
            d.second_text = in.text();
            for (Reference& ref : d.references) {
                ref.datum = in.object(datum_class(), "a frame's datum");
                ref.material_modifiers = in.ints(0, 22, "a frame's material modifier");
                for (int m : ref.material_modifiers)
                    if (!is_material_code(m)) In::bad("a frame's material modifier");
                ref.option = r.i32();
                In::range(ref.option, 0, 2, "a frame reference's option");
            }
        }
        rows.drfs.emplace_back(t, std::move(d));
        break;
    }
    }
}

void read_section(pf::Reader& in, pf::LoadContext& ctx) {
    ReadRows rows;
    std::vector<std::pair<tag_t, int>> faces;
    pf::read_rows(in, ctx, {"tolerancing objects", 4 + 4 + 1, true}, [&](tag_t t, pf::Reader& row) {
        In reader{row, ctx, faces};
        read_row(reader, t, rows);
    });
    // Composite frames of single ones; faces of bodies (their sections may
    // come after this one).
    for (const auto& [t, d] : rows.drfs)
        if (d.composite)
            for (const auto& [other, base] : rows.drfs)
                if (other == d.base && base.composite) throw pf::FormatError("a composite frame of a composite one");
    // The list is captured by value because the check runs after this function has returned and
    // its local variables are gone. A returned text reports the failure and nullptr means all is
    // well. A face may be one of a solid body or an occurrence of one.
    ctx.after_sections([faces] {
        for (const auto& [f, unused] : faces)
            if (!ES_solid_is_a_face(f) && !is_face_occurrence(f))
                return "a tolerance feature's face that is no face";
        // The cast gives both returns the same type, const char*, which the lambda's deduced
        // return type needs.
        return static_cast<const char*>(nullptr);
    });
    // From here on the section takes effect. Nothing is stored earlier, so a FormatError from any
    // row or from the composite check cannot leave half a section in the tables.
    if (rows.settings) part_settings[ctx.part] = *rows.settings;
    for (auto& [t, f] : rows.features) features[t] = std::move(f);
    for (auto& [t, f] : rows.fcfs) fcfs[t] = std::move(f);
    for (auto& [t, d] : rows.datums) datums[t] = std::move(d);
    for (auto& [t, d] : rows.drfs) drfs[t] = std::move(d);
}

// Every object of the service has its row.
const char* objects_have_data(tag_t part) {
    // The tables are asked by class, and the first object lacking its entry ends the search with a
    // message; nullptr means every one has its data. Such an object would otherwise get no row
    // from write_row and come back from a file with nothing behind it.
    for (tag_t t : objects::objects_of_part(part)) {
        const OM_class_t cls = objects::require(t).cls;
        if ((cls == feature_class() && !features.find(t)) || (cls == fcf_class() && !fcfs.find(t)) ||
            (cls == datum_class() && !datums.find(t)) || (cls == drf_class() && !drfs.find(t)))
            return "a tolerancing object without its data";
    }
    return nullptr;
}

// Initialising this constant does the registering when the program starts. The comma operator runs
// the calls from left to right and drops their results, and the closing true is the value kept.
// The four letters of the section must match the TOLF named with each kind; frames name ENTS
// besides it.
const bool section_registered =
    (part_rules::register_known_kind(feature_class(), HOST_TYPE_TOL_FEATURE, 0, 0, "TOLF"),
     part_rules::register_known_kind(fcf_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_FCF, TOL_FEAT_SUBTYPE_FCF,
                                     "ENTS TOLF"),
     part_rules::register_known_kind(datum_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_DATUM,
                                     TOL_FEAT_SUBTYPE_DATUM, "TOLF"),
     part_rules::register_known_kind(drf_class(), HOST_TYPE_TOL_OBJECT, TOL_FEAT_SUBTYPE_DRF, TOL_FEAT_SUBTYPE_DRF,
                                     "TOLF"),
     pf::register_section({{'T', 'O', 'L', 'F'}, write_section, read_section}),
     part_rules::register_rule(objects_have_data), true);

}  // namespace
}  // namespace host::tolerancing
