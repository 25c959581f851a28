// Upgrade of legacy drafting tolerancing (tolerance_legacy.h): a tolerance
// symbol's text read as a datum symbol or as feature control frames, a
// dimension read as a size tolerance or directed dimension, both put on
// one tolerance feature through the service's own routines.
#include "host/apps/tolerancing/tolerance_legacy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/tolerancing/tolerance_geometry.h"
#include "host/apps/tolerancing/tolerance_store.h"
#include "host/base/hook.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/kernel/engine/kernel.h"
#include "host/store/entities/entity_types.h"

namespace host::tolerancing {
namespace {

namespace objects = host::objects;
namespace han = host::annotation;

// Upper bounds for the two record options that check_record tests; the lower bounds, 1 for the
// format and 0 for the decimal places, are written out there.
constexpr int kMaxFormat = 7;
constexpr int kMaxDecimalPlaces = 6;
// Zone shape codes handed on in the frame data: 6 when the zone text starts with "DIA", 5
// otherwise.
constexpr int kPlainZone = 5;
constexpr int kDiametralZone = 6;

// Pairs the word a symbol line uses with the host code stored in the frame data.
struct Characteristic {
    const char* name;
    int host;
};
// Words are matched exactly, capitals and underscore included. The array size has to equal the
// number of entries: a larger one would leave a null name, which the string comparison in
// characteristic_of cannot take.
constexpr std::array<Characteristic, 14> kCharacteristics = {{{"STRAIGHTNESS", 2},
                                                              {"FLATNESS", 3},
                                                              {"CYLINDRICITY", 4},
                                                              {"CIRCULARITY", 5},
                                                              {"PROFILE_LINE", 6},
                                                              {"PROFILE_SURFACE", 7},
                                                              {"ANGULARITY", 8},
                                                              {"PERPENDICULARITY", 9},
                                                              {"PARALLELISM", 10},
                                                              {"POSITION", 11},
                                                              {"CONCENTRICITY", 12},
                                                              {"SYMMETRY", 13},
                                                              {"CIRCULAR_RUNOUT", 14},
                                                              {"TOTAL_RUNOUT", 15}}};

// An empty result is no error in itself. parse_line decides: on the first line it refuses the
// word, on a second line it takes the word for the zone.
std::optional<int> characteristic_of(const std::string& word) {
    for (const Characteristic& c : kCharacteristics)
        if (word == c.name) return c.host;
    return std::nullopt;
}

// Strips blanks at both ends but not tabs. A text of blanks alone gives "", and that early return
// is needed because the length computed below has no meaning once the first search finds nothing.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// One or two letters A to Z, so "A" and "AB" pass while "", "a", "A1" and "ABC" do not.
bool is_datum_letters(const std::string& s) {
    return !s.empty() && s.size() <= 2 && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The compartments of each line of a tolerance symbol (trimmed).
std::vector<std::vector<std::string>> symbol_lines(tag_t symbol) {
    // The result is indexed as line, then compartment. Separators are cut first and blanks
    // stripped afterwards, so padding around a separator never reaches the comparisons with names
    // and labels.
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : han::text_annotation(symbol).lines) {
        std::vector<std::string> cells;
        for (const std::string& c : han::frame_compartments(line)) cells.push_back(trimmed(c));
        out.push_back(std::move(cells));
    }
    return out;
}

// Looks the tag up without raising, so an unknown or dead tag simply gives false. The null test
// has to come before the type and subtype are read.
bool is_tolerance_symbol(tag_t t) {
    const objects::Object* o = objects::find(t);
    return o && objects::is_alive(t) && o->type == HOST_TYPE_NOTE && o->subtype == ANN_SUBTYPE_GDT;
}

// Tells a datum symbol from a frame by text alone: a single line "B" is a datum symbol, while
// "FLATNESS" with "0.1" beside it has two compartments and is not. The size tests guard the
// indexing that follows them.
bool datum_symbol(tag_t t) {
    if (!is_tolerance_symbol(t)) return false;
    const auto lines = symbol_lines(t);
    return lines.size() == 1 && lines[0].size() == 1 && is_datum_letters(lines[0][0]);
}

// ---- frames ----

struct ParsedFrame {
    int characteristic = 0;
    int shape = kPlainZone;
    double value = 0;
    int material = 0;
    std::vector<tag_t> datums;
};

// The live datum of the part with the label (the first made), else raises.
tag_t datum_labelled(const host::Call& call, tag_t part, const std::string& label) {
    // Scans all objects of the part; those without a datum row or without a label are passed over
    // before the label is compared.
    for (tag_t t : objects::objects_of_part(part))
        if (const Datum* d = datum_row(t); d && d->label && *d->label == label) return t;
    // Relies on fail raising rather than returning, since no value is returned after it.
    call.fail(TOL_ERR_FRAME_NOT_DATUM, "no datum of the part is labelled \"%s\"", label.c_str());
}

// Reads the cells left to right, with "at" marking the next unread one. An empty
// first_characteristic means this is the first line, which must name its characteristic; otherwise
// the line may repeat that name or leave it out. For example "POSITION", "DIA 0.2 (M)", "A", "B"
// gives characteristic 11, shape 6, value 0.2, material 16 and two datums.
ParsedFrame parse_line(const host::Call& call, tag_t part, const std::vector<std::string>& cells,
                       std::optional<int> first_characteristic) {
    ParsedFrame f;
    std::size_t at = 0;
    if (at < cells.size()) {
        if (const std::optional<int> c = characteristic_of(cells[at])) {
            if (first_characteristic && *c != *first_characteristic)
                call.fail(TOL_ERR_BAD_CHARACTERISTIC, "the second frame's %s is not the first's characteristic",
                          cells[at].c_str());
            f.characteristic = *c;
            ++at;
        } else if (!first_characteristic) {
            call.fail(TOL_ERR_BAD_CHARACTERISTIC, "\"%s\" names no characteristic", cells[at].c_str());
        } else {
            // The cell is not consumed here, because a second line without a name starts with its
            // zone. A misspelt name therefore ends up in the number check below and is refused as
            // a bad tolerance value.
            f.characteristic = *first_characteristic;
        }
    }
    if (at >= cells.size()) call.fail(HOST_ERR_BAD_ARGUMENT, "a frame line without a tolerance value");
    std::string zone = cells[at++];
    // The prefix has to go before the number is read; blanks between it and the number are
    // allowed, so "DIA 0.2" and "DIA0.2" read alike.
    if (zone.rfind("DIA", 0) == 0) {
        f.shape = kDiametralZone;
        zone = trimmed(zone.substr(3));
    }
    // The modifier is cut from the end so that just the number remains. Requiring the text to be
    // longer than the suffix keeps the start position from going below zero, and leaves a bare
    // "(M)" in place for the number check to refuse.
    for (auto [suffix, code] : {std::pair{"(M)", 16}, std::pair{"(L)", 17}, std::pair{"(S)", 18}}) {
        const std::string s(suffix);
        if (zone.size() > s.size() && zone.compare(zone.size() - s.size(), s.size(), s) == 0) {
            f.material = code;
            zone = trimmed(zone.substr(0, zone.size() - s.size()));
        }
    }
    char* end = nullptr;
    f.value = std::strtod(zone.c_str(), &end);
    // The empty test is needed because strtod on "" stops at the terminator and would look like a
    // complete read of 0. Trailing characters such as "0.2x", and the "inf" and "nan" that strtod
    // accepts, are refused as well.
    if (zone.empty() || *end != '\0' || !std::isfinite(f.value) || !(f.value > 0))
        call.fail(HOST_ERR_BAD_ARGUMENT, "\"%s\" is no tolerance value above 0", cells[at - 1].c_str());
    // Tested before any label is looked up, and it keeps the datums within the three reference
    // slots that add_frames and matching_drf index.
    if (cells.size() - at > 3) call.fail(HOST_ERR_BAD_ARGUMENT, "a frame line with more than three datums");
    for (; at < cells.size(); ++at) f.datums.push_back(datum_labelled(call, part, cells[at]));
    return f;
}

// A live single frame of the part whose references are just the datums
// (in order, no modifiers, option 0), else 0.
tag_t matching_drf(tag_t part, const std::vector<tag_t>& datums) {
    // Lets frames with the same datums share one reference frame instead of making another for
    // each symbol.
    for (tag_t t : objects::objects_of_part(part)) {
        const Drf* d = drf_row(t);
        if (!d || d->composite) continue;
        bool same = true;
        for (std::size_t i = 0; i < 3 && same; ++i) {
            const Reference& r = d->references[i];
            // Slots past the given datums must hold 0, so a frame on A, B, C does not match a
            // request for A, B. Order counts too: B, A is no match for A, B.
            const tag_t want = i < datums.size() ? datums[i] : 0;
            same = r.datum == want && r.material_modifiers.empty() && r.option == 0;
        }
        if (same) return t;
    }
    return 0;
}

// Stores the value in both units. The given number is taken to be in the part's units and goes
// unchanged into that slot; the other slot gets the converted one. In an inch part 0.01 becomes
// 0.254 mm. Both slots get the same number of decimal places.
void set_value(TOL_value_t& v, tag_t part, double value, int places) {
    const bool inch = TOL_ask_part_units(part) == TOL_UNITS_INCH;
    v.no_expression = 1;
    v.inch = {0, inch ? value : value * TOL_MM_TO_INCH, places};
    v.mm = {0, inch ? value * TOL_INCH_TO_MM : value, places};
}

// Frame values are stored with three decimal places; the record's decimal places apply to
// dimensions and play no part here.
void fill_zone(FCF_frame_t& frame, tag_t part, const ParsedFrame& f) {
    frame.zone.shape = f.shape;
    set_value(frame.zone.value, part, f.value, 3);
    frame.zone.material_modifier = f.material;
}

// Both lines are parsed and checked before any reference frame is made. The order of creation
// matters afterwards: the composite frame is built from the first frame's reference frame, so that
// one has to exist first.
void add_frames(const host::Call& call, tag_t part, tag_t feature, tag_t symbol) {
    const auto lines = symbol_lines(symbol);
    if (lines.empty()) call.fail(HOST_ERR_BAD_ARGUMENT, "tolerance symbol %u has no text", symbol);
    if (lines.size() > 2) call.fail(TOL_ERR_TOO_MANY_FRAMES, "tolerance symbol %u has %zu lines", symbol, lines.size());
    const ParsedFrame first = parse_line(call, part, lines[0], std::nullopt);
    std::optional<ParsedFrame> second;
    if (lines.size() == 2) {
        second = parse_line(call, part, lines[1], first.characteristic);
        // The length test must come first, since std::equal walks the first line's datums for as
        // many steps as the second has. With A, B, C on the first line, A, B passes on the second
        // and B, C does not.
        if (second->datums.size() > first.datums.size() ||
            !std::equal(second->datums.begin(), second->datums.end(), first.datums.begin()))
            call.fail(HOST_ERR_BAD_ARGUMENT, "the second frame's datums are not the first ones of the first frame");
    }
    FCF_data_t data{};
    data.characteristic = first.characteristic;
    fill_zone(data.first, part, first);
    if (!first.datums.empty()) {
        // Reuses an equal frame of the part if there is one; a new one is made just when 0 comes
        // back.
        tag_t drf = matching_drf(part, first.datums);
        if (drf == 0) {
            TOL_FEAT_frame_data_t refs{};
            for (std::size_t i = 0; i < first.datums.size(); ++i) refs.references[i].datum = first.datums[i];
            drf = TOL_FEAT_create_drf_single(part, &refs);
        }
        data.first.drf = drf;
    }
    // Declared outside the condition because the frame data keeps a pointer to it, which must stay
    // valid until the call that adds the frame.
    FCF_frame_t second_frame{};
    if (second) {
        fill_zone(second_frame, part, *second);
        // The prefix check above guarantees that the first frame has a reference frame whenever
        // the second line names datums. The composite needs just their count, 2 for A, B, as they
        // are the leading ones of the first.
        if (!second->datums.empty())
            second_frame.drf =
                TOL_FEAT_create_drf_composite(part, data.first.drf, static_cast<int>(second->datums.size()));
        data.second = &second_frame;
    }
    TOL_FEAT_add_fcf(feature, &data);
}

// ---- faces ----

// An edge's cylindrical faces, or all its faces when it has none.
std::vector<tag_t> faces_of_edge(const host::Call& call, tag_t edge) {
    int* entities = nullptr;
    int n = 0;
    if (const int code = KI_idcoen_sm(host::kernel::entity_of(edge), ZQ_CLASS_FACE, &entities, &n))
        call.fail(code, "the faces of edge %u are not known", edge);
    // Copied so the kernel's block can be given back at once, before the calls below that may
    // raise.
    const std::vector<int> kernel_faces(entities, entities + n);
    SM_free(entities);
    std::vector<tag_t> all, cylinders;
    for (int f : kernel_faces) {
        const tag_t face = host::kernel::object_of(f);
        all.push_back(face);
        const std::optional<FaceGeometry> g = face_geometry(face);
        if (g && g->kind == ZQ_SURF_CYLINDER) cylinders.push_back(face);
    }
    // For the rim of a hole, between a flat face and a cylinder, this yields the cylinder alone,
    // so the flat face does not join the tolerance feature. An edge between two flat faces yields
    // both.
    return cylinders.empty() ? all : cylinders;
}

// The faces of the object's associations, each once, in order.
std::vector<tag_t> faces_of(const host::Call& call, tag_t object) {
    std::vector<tag_t> out;
    // Edges that share a face would otherwise list it twice, as would a face associated both
    // directly and through its edge. The first mention sets the position.
    auto add = [&](tag_t face) {
        if (std::find(out.begin(), out.end(), face) == out.end()) out.push_back(face);
    };
    const int n = ANN_ASSOC_ask_num_assoc(object);
    // Associations are numbered from 1, so the loop runs up to and including n.
    for (int i = 1; i <= n; ++i) {
        unsigned int o = 0;
        int type = 0, modifier = 0;
        ANN_ASSOC_ask_data(object, i, &o, &type, &modifier);
        // Associations without an object or with a dead one are passed over, not refused. The
        // result may thus be empty, which feature_on rejects when it has to make a new feature.
        if (o == 0 || !objects::is_alive(o)) continue;
        if (ES_solid_is_a_face(o)) add(o);
        else if (ES_solid_is_a_edge(o))
            for (tag_t f : faces_of_edge(call, o)) add(f);
    }
    return out;
}

// ---- dimensions ----

bool is_size_dimension(int subtype) {
    return subtype == DIM_SUBTYPE_CYLINDRICAL || subtype == DIM_SUBTYPE_RADIUS || subtype == DIM_SUBTYPE_DIAMETER ||
           subtype == DIM_SUBTYPE_HOLE;
}
bool is_linear_dimension(int subtype) {
    return subtype == DIM_SUBTYPE_HORIZONTAL || subtype == DIM_SUBTYPE_VERTICAL || subtype == DIM_SUBTYPE_PARALLEL ||
           subtype == DIM_SUBTYPE_PERPENDICULAR;
}

// Expects a record that has passed check_record: values[0] is the upper and values[1] the lower
// deviation, signed and in the part's units. The same decimal places go to both units and both
// deviations.
TOL_FEAT_size_tolerance_t tolerance_of(tag_t part, const TOL_FEAT_upgrade_record_t& r) {
    TOL_FEAT_size_tolerance_t s{};
    s.size_value_type = 1;
    s.display_kind = 4;
    s.inch_decimal_places = s.mm_decimal_places = r.options[1];
    set_value(s.upper, part, r.values[0], r.options[1]);
    set_value(s.lower, part, r.values[1], r.options[1]);
    s.tol_format = r.options[0];
    return s;
}

// Looks at the record alone, not at the model, so it can run before the object tag is resolved.
void check_record(const host::Call& call, const TOL_FEAT_upgrade_record_t& r) {
    // The two tests are equal when both slots are set or both are 0; exactly one set slot passes.
    if ((r.symbol != 0) == (r.dimension != 0))
        call.fail(HOST_ERR_BAD_ARGUMENT, "the record holds %s legacy object", r.symbol ? "more than one" : "no");
    if (r.options[0] < 1 || r.options[0] > kMaxFormat)
        call.fail(HOST_ERR_BAD_ARGUMENT, "tolerance format %d is not 1 to %d", r.options[0], kMaxFormat);
    if (r.options[1] < 0 || r.options[1] > kMaxDecimalPlaces)
        call.fail(HOST_ERR_BAD_ARGUMENT, "decimal places %d are not 0 to %d", r.options[1], kMaxDecimalPlaces);
    // Finiteness is tested explicitly because a comparison with NaN is false and would let it
    // through. Equal deviations are accepted.
    if (!std::isfinite(r.values[0]) || !std::isfinite(r.values[1]) || r.values[0] < r.values[1])
        call.fail(HOST_ERR_BAD_ARGUMENT, "deviations %g and %g are no upper and lower deviation", r.values[0],
                  r.values[1]);
    if (r.datum > 1) call.fail(HOST_ERR_BAD_ARGUMENT, "datum flag %d", r.datum);
}

// Puts the object's faces on the feature: a new one of the part, or the
// feature given with the faces it lacks added.
tag_t feature_on(const host::Call& call, tag_t part, tag_t feature, const std::vector<tag_t>& faces) {
    // A new feature needs at least one face. An existing feature may be given none and then keeps
    // its faces as they are.
    if (feature == 0) {
        if (faces.empty()) call.fail(TOL_ERR_BAD_FACES_FOR_EDIT, "the legacy object lies on no face");
        std::vector<unsigned int> list(faces.begin(), faces.end());
        std::vector<int> walls(list.size(), TOL_FEAT_WALL_ONE);
        TOL_FEAT_data_t data{};
        // The data borrows the two local arrays, which must stay alive and of equal length until
        // the create call returns.
        data.faces = {static_cast<int>(list.size()), list.data(), walls.data()};
        data.description.settings[0] = 2;
        return TOL_FEAT_create_feature(part, &data);
    }
    // Not tested for null: the caller has already confirmed that a nonzero tag has a feature row.
    const Feature* f = feature_row(feature);
    std::vector<unsigned int> list;
    std::vector<int> walls;
    for (std::size_t i = 0; i < f->faces.size(); ++i)
        if (objects::is_alive(f->faces[i])) {
            list.push_back(f->faces[i]);
            // Each kept face takes its own wall along, and wall one stands in where the stored
            // list is shorter. The index is that of the stored list, so leaving out dead faces
            // does not shift the walls.
            walls.push_back(i < f->ref_ids.size() ? f->ref_ids[i] : TOL_FEAT_WALL_ONE);
        }
    bool added = false;
    for (tag_t face : faces)
        if (std::find(list.begin(), list.end(), face) == list.end()) {
            list.push_back(face);
            walls.push_back(TOL_FEAT_WALL_ONE);
            added = true;
        }
    // The edit carries the full list, old faces first, not just the additions. When the feature
    // already has all the faces no edit is made, so a second dimension on the same hole leaves the
    // face list alone.
    if (added) {
        const TOL_FEAT_faces_edit_t edit{list.data(), static_cast<int>(list.size()), walls.data()};
        TOL_FEAT_set_faces(feature, &edit);
    }
    return feature;
}

}  // namespace
}  // namespace host::tolerancing

namespace ht = host::tolerancing;
namespace hobj = host::objects;

extern "C" {

int TOL_FEAT_upgrade_is_gdt_datum(unsigned int object) {
    auto call = HOST_ENTRY(object);
    // Raises for a dead tag, whereas datum_symbol alone would answer false for it.
    call.live(object);
    return ht::datum_symbol(object) ? 1 : 0;
}

void TOL_FEAT_upgrade_create(const TOL_FEAT_upgrade_record_t* record, int host_option, const void* r1,
                             const void* r2, const void* r3, const void* r4, unsigned int* feature) {
    // Arguments are checked from the cheapest to the most dependent: pointers, options, record,
    // legacy object, then the target feature. None of these steps changes the model, so they can
    // raise before the snapshot is taken.
    auto call = HOST_ENTRY(record, host_option, feature);
    call.need(record, "the upgrade record");
    call.need(feature, "the feature");
    if (r1 || r2 || r3 || r4) call.fail(HOST_ERR_BAD_ARGUMENT, "a reserved argument is not null");
    if (host_option != TOL_FEAT_UPGRADE_KEEP && host_option != TOL_FEAT_UPGRADE_DELETE)
        call.fail(HOST_ERR_BAD_ARGUMENT, "host option %d is not %d (keep) or %d (delete)", host_option,
                  TOL_FEAT_UPGRADE_KEEP, TOL_FEAT_UPGRADE_DELETE);
    // A local copy, so the record that was checked is the one used to the end.
    const TOL_FEAT_upgrade_record_t r = *record;
    ht::check_record(call, r);
    const unsigned int object = r.symbol != 0 ? r.symbol : r.dimension;
    const hobj::Object& o = call.live(object);
    const unsigned int part = o.part;
    int subtype = 0;
    if (r.symbol != 0) {
        if (!ht::is_tolerance_symbol(object))
            call.fail(HOST_ERR_WRONG_CLASS, "object %u is no drafting tolerance symbol", object);
        // The flag must agree in both directions: a datum symbol without it is refused, and so is
        // a frame symbol with it.
        if ((r.datum != 0) != ht::datum_symbol(object))
            call.fail(HOST_ERR_BAD_ARGUMENT, "the datum flag %d does not match symbol %u", r.datum, object);
    } else {
        const host::annotation::DimensionView d = host::annotation::dimension(object);
        if (o.type != HOST_TYPE_DIMENSION || !d.found)
            call.fail(HOST_ERR_WRONG_CLASS, "object %u is no dimension", object);
        subtype = d.subtype;
        if (!ht::is_size_dimension(subtype) && !ht::is_linear_dimension(subtype))
            call.fail(HOST_ERR_BAD_ARGUMENT, "a dimension of subtype %d makes no tolerance", subtype);
    }
    // On entry this is an input: 0 asks for a new feature, anything else names the feature to
    // extend. The row test comes first so that an object of another kind is refused before its
    // part is compared.
    if (*feature != 0) {
        call.live(*feature);
        if (!ht::feature_row(*feature) || hobj::require(*feature).part != part)
            call.fail(HOST_ERR_WRONG_CLASS, "tag %u is no tolerance feature of the legacy object's part", *feature);
    }
    // All of it or nothing: a failure part way puts the model back.
    const host::ModelSnapshot before = host::snapshot_model();
    unsigned int made = 0;
    try {
        // Taken while the legacy object still exists, since its associations are the source of the
        // faces; the deletion comes last for the same reason.
        const std::vector<unsigned int> faces = ht::faces_of(call, object);
        made = ht::feature_on(call, part, *feature, faces);
        if (r.symbol != 0 && r.datum) {
            // The flag check above ensures one line with one compartment, so the indexing holds.
            // The label is kept in a local string because the datum data points into it during the
            // call.
            std::string label = ht::symbol_lines(object)[0][0];
            TOL_FEAT_datum_data_t datum{};
            datum.kind = TOL_DATUM_IDENTIFIER;
            datum.label = label.data();
            TOL_FEAT_add_datum(made, &datum);
        } else if (r.symbol != 0) {
            ht::add_frames(call, part, made, object);
        } else if (ht::is_size_dimension(subtype)) {
            const TOL_FEAT_size_tolerance_t size = ht::tolerance_of(part, r);
            TOL_FEAT_set_size_tolerance(made, &size, nullptr);
        } else {
            TOL_FEAT_size_tolerance_t size = ht::tolerance_of(part, r);
            // Takes the faces of the dimension itself, not the whole face list of the feature,
            // which may hold others from earlier upgrades.
            std::vector<unsigned int> list(faces.begin(), faces.end());
            std::vector<int> walls(list.size(), TOL_FEAT_WALL_ONE);
            TOL_FEAT_dimension_spec_t spec{};
            spec.faces = {static_cast<int>(list.size()), list.data(), walls.data()};
            spec.tolerance = &size;
            TOL_FEAT_set_dimension_spec(made, &spec);
        }
        // Inside the try block, so that a failing deletion also takes back the tolerance just
        // made.
        if (host_option == TOL_FEAT_UPGRADE_DELETE) hobj::destroy(object);
    } catch (...) {
        // Catches whatever was raised, puts the model back and passes the same error on. The
        // caller's feature tag is written after this block, so on failure it keeps its old value
        // and never names a feature that was rolled back.
        host::restore_model(before);
        throw;
    }
    *feature = made;
}

}  // extern "C"
