// The host's drafting preferences: where each topic field lives in the
// blocks, the defaults of a new part and the customer's, undo, the work
// part's settings, the part-file sections, each annotation's own settings
// and its layout, and the refusals.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/drafting_preferences.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/apps/drawing/crosshatch.h"
#include "host/apps/drawing/labels.h"
#include "host/base/model.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/curve_entities.h"
#include "host/store/entities/entity_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "host/control/faultsim.h"
#include "tests/host/host_test.h"
#include "tests/host/apps/annotation/saved_parts.h"

namespace {

namespace ha = host::annotation;
namespace hc = host::control;
namespace pf = host::part_file;
// Topic records give their angles in degrees while the blocks hold them in radians, so expected
// block values are scaled by this: a chamfer angle of 37.5 in the record lands as about 0.6545.
constexpr double kDeg = std::numbers::pi / 180;

// Every value of the three blocks, and the symbol texts.
struct Blocks {
    // One flat list in the fixed order blocks() fills it, with integers widened to double. An
    // index means the same place in two sets only because both were filled by that one function.
    std::vector<double> values;
    std::string file, name, radius, diameter;
};

// Takes over the handle: the characters are copied into the returned string before SM_free
// releases them, and the text itself is freed too, so the caller must not use t afterwards.
// object_record tests its handles for null before it comes here.
std::string text_of(TEXT_p_t t) {
    char* s = TEXT_to_utf8(t);
    std::string out = s;
    SM_free(s);
    TEXT_free(t);
    return out;
}

// Copies the live global blocks as they stand at the moment of the call. Field order and length
// must not depend on the contents, since differences() compares index by index; a block field left
// out here would change without these tests noticing.
Blocks blocks() {
    Blocks b;
    b.values.assign(std::begin(dimspc_), std::end(dimspc_));
    for (int v : dmcfwp_.attributes) b.values.push_back(v);
    for (double v : dmcfwp_.lettering) b.values.push_back(v);
    b.values.push_back(xhatch_.pattern);
    for (double v : {xhatch_.angle, xhatch_.distance, xhatch_.tolerance}) b.values.push_back(v);
    // The further angles and distances are read up to XHATCH_FURTHER whatever the pattern uses, so
    // a leftover pair from an earlier material would show as a difference.
    for (int k = 0; k < XHATCH_FURTHER; ++k) {
        b.values.push_back(xhatch_.further_angles[k]);
        b.values.push_back(xhatch_.further_distances[k]);
    }
    b.file = xhatch_.file;
    b.name = xhatch_.name;
    // The two texts received here belong to this function and are released through text_of. They
    // come with their end mark, as in "R\x03"; the topic records and the annotation records give
    // the same texts without it.
    TEXT_p_t r = nullptr, d = nullptr;
    DIM_ask_symbol_texts(&r, &d);
    b.radius = text_of(r);
    b.diameter = text_of(d);
    return b;
}

// The places where two sets of blocks differ (by more than rounding).
std::vector<std::size_t> differences(const Blocks& a, const Blocks& b) {
    // The allowance is 1e-12, scaled up for values beyond 1: a stored 3.5 may differ by 3.5e-12, a
    // stored 0.5 by 1e-12. It is needed because an angle passes from radians to degrees and back
    // when a record is asked and set again.
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < a.values.size(); ++i)
        if (std::abs(a.values[i] - b.values[i]) > 1e-12 * std::max(1.0, std::abs(a.values[i]))) out.push_back(i);
    return out;
}
// Numbers are compared with the rounding allowance of differences(), the four strings exactly,
// including letter case and the end marks.
bool same(const Blocks& a, const Blocks& b) {
    return differences(a, b).empty() && a.file == b.file && a.name == b.name && a.radius == b.radius &&
           a.diameter == b.diameter;
}

// Asks a topic record, changes it and sets it.
template <class R>
void edit(void (*ask)(R*), void (*set)(const R*), const std::function<void(R&)>& change) {
    // The whole record is asked first, so fields the change does not touch go back as they were;
    // that is what lets a test expect one changed place for one changed field. The setter gets a
    // pointer to this local record, which ends with the call.
    R r{};
    ask(&r);
    change(r);
    set(&r);
}
// The diameter and radius record needs its own version of edit() because asking it hands over two
// texts that the caller has to free.
void edit_diameter_radius(const std::function<void(ANN_GBL_diameter_radius_t&)>& change) {
    ANN_GBL_diameter_radius_t r{};
    ANN_GBL_ask_diameter_radius_preferences(&r);
    // The texts asked are freed however the set ends.
    struct Free {
        // The two handles are noted before the change runs, because the change may put its own
        // texts in the record. Freeing what the record holds afterwards would release the test's
        // texts and lose the ones asked. A destructor does it so that a setter that raises frees
        // them as well.
        TEXT_p_t d, r;
        ~Free() { TEXT_free(d), TEXT_free(r); }
    } asked{r.diameter_symbol, r.radius_symbol};
    change(r);
    ANN_GBL_set_diameter_radius_preferences(&r);
}

// Editors of one topic: a step that asks the record, changes it and sets it.
using Step = std::function<void()>;
// Each topic has its own builder below, with R fixed, because a lambda cannot tell the compiler
// which record a template is for. With the type fixed, a table row can write a bare lambda.
template <class R>
using Change = std::function<void(R&)>;
// Nothing is asked or set when the step is built; that happens when it is called. A table of cases
// can therefore be written first and each row run after its own snapshot of the blocks.
Step dim(Change<ANN_GBL_dimension_t> f) {
    return [f] { edit<ANN_GBL_dimension_t>(ANN_GBL_ask_dimension_preferences, ANN_GBL_set_dimension_preferences, f); };
}
Step line(Change<ANN_GBL_line_arrow_t> f) {
    return [f] {
        edit<ANN_GBL_line_arrow_t>(ANN_GBL_ask_line_arrow_preferences, ANN_GBL_set_line_arrow_preferences, f);
    };
}
Step letter(Change<ANN_GBL_lettering_t> f) {
    return [f] { edit<ANN_GBL_lettering_t>(ANN_GBL_ask_lettering_preferences, ANN_GBL_set_lettering_preferences, f); };
}
Step symbol(Change<ANN_GBL_symbol_t> f) {
    return [f] { edit<ANN_GBL_symbol_t>(ANN_GBL_ask_symbol_preferences, ANN_GBL_set_symbol_preferences, f); };
}
Step units(Change<ANN_GBL_units_format_t> f) {
    return [f] {
        edit<ANN_GBL_units_format_t>(ANN_GBL_ask_units_format_preferences, ANN_GBL_set_units_format_preferences, f);
    };
}
Step hatch(Change<ANN_GBL_hatch_fill_t> f) {
    return [f] { edit<ANN_GBL_hatch_fill_t>(ANN_GBL_ask_hatch_fill_preferences, ANN_GBL_set_hatch_fill_preferences, f); };
}
// Goes through edit_diameter_radius rather than edit(), so the two texts that come with the record
// are freed.
Step dr(Change<ANN_GBL_diameter_radius_t> f) {
    return [f] { edit_diameter_radius(f); };
}

struct Record {
    // The array index is the slot number of the whole-record form: ints[6] is the same setting as
    // dimspc_[DIMSPC_INT(6)], and reals[4] the character size that a note's box follows.
    int ints[DPREF_INTS];
    double reals[DPREF_REALS];
    std::string radius, diameter;
};
Record object_record(unsigned int t) {
    Record r{};
    // The handles start as null so that a text the ask does not give leaves its string empty
    // instead of being read through a wild pointer. An answer other than 0 fails the test here, so
    // cases that expect another answer call the ask directly.
    TEXT_p_t rad = nullptr, dia = nullptr;
    EXPECT_EQ(ANN_ask_object_preferences(t, r.ints, r.reals, &rad, &dia), 0);
    if (rad) r.radius = text_of(rad);
    if (dia) r.diameter = text_of(dia);
    return r;
}
// The answer is returned unchecked because some tests want 3 or 4 rather than 0. Both texts are
// made for this one call and freed straight after it; the annotation still answers its symbol
// texts later.
int set_object(unsigned int t, const Record& r) {
    TEXT_p_t rad = TEXT_create_string(r.radius.c_str()), dia = TEXT_create_string(r.diameter.c_str());
    const int result = ANN_set_object_preferences(t, r.ints, r.reals, rad, dia);
    TEXT_free(rad);
    TEXT_free(dia);
    return result;
}

class DraftingPreferences : public HostTest {
protected:
    // The host is set up before the part is made. A failed assertion here is fatal, so the test
    // body does not run without its directory.
    void SetUp() override {
        HostTest::SetUp();
        // mkdtemp replaces the six X characters inside the string it is given, so the pattern has
        // to be a writable string, and it is the changed string that becomes the directory.
        std::string pattern = (std::filesystem::temp_directory_path() / "kxdprefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Creating a part also makes it the work part, so the global blocks hold this part's
        // defaults when a test body begins.
        part = host::parts::create(path("prefs.prt"));
    }
    void TearDown() override {
        // The host goes first and the directory last, the reverse of the set-up, so the files are
        // removed only after the host's own tear-down.
        HostTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    unsigned int note(const std::vector<std::string>& lines) {
        // The texts belong to this helper and are freed once the note exists. A note takes its own
        // copy of the current settings when it is made, so a test must change the preferences
        // before calling this if the note is to have them.
        std::vector<TEXT_p_t> texts;
        for (const std::string& l : lines) texts.push_back(TEXT_create_string(l.c_str()));
        const double origin[3] = {20, 30, 0};
        unsigned int t = 0;
        EXPECT_EQ(DRF_create_note(static_cast<int>(texts.size()), texts.data(), origin, 0, &t), 0);
        for (TEXT_p_t x : texts) TEXT_free(x);
        return t;
    }
    // A label "ABC" at (60, 30) with a free leader to (5, 6).
    unsigned int label() {
        // The record is declared without values, so the init call must come before any field is
        // set; it gives every field not named below its default.
        ANN_LABEL_creation_data_t d;
        ANN_LABEL_init_creation_defaults(&d);
        d.n_texts = 1;
        // The array comes from SM_alloc, not new, because ANN_LABEL_free_data below releases it
        // together with the record. The text inside is handed over in the same way and must not be
        // freed here as well.
        d.texts = static_cast<TEXT_p_t*>(SM_alloc(sizeof(TEXT_p_t)));
        d.texts[0] = TEXT_create_string("ABC");
        d.origin[0] = 60, d.origin[1] = 30;
        d.leader.free_leader = 1;
        d.leader.point[0] = 5, d.leader.point[1] = 6;
        unsigned int t = 0;
        ANN_LABEL_create(&d, &t);
        ANN_LABEL_free_data(&d);
        return t;
    }
    unsigned int dimension() {
        // The dimension is built straight from a specification, with no measured geometry. Only
        // type and subtype are set; the rest keep the specification's defaults, which is enough
        // for tests that look at settings.
        ha::AnnotationSpec spec;
        spec.type = HOST_TYPE_DIMENSION, spec.subtype = 6;
        return ha::build(spec);
    }
    std::string write_file(const std::string& name, const std::string& text) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file. The path returned therefore names a complete file that the host can read at
        // once.
        std::ofstream(path(name)) << text;
        return path(name);
    }
    int save(unsigned int p) {
        // The result starts at -1 so that a save that never writes its answer cannot pass for the
        // 0 the tests expect.
        int components = 0, mode = 2, result = -1;
        base_save_part(&p, &components, &mode, &result);
        return result;
    }
    unsigned int open(const std::string& file) {
        // A failed open is reported here but does not stop the test, and 0 is returned; a caller
        // that goes on to use the part has to assert on it.
        const unsigned int p = open_saved_part(file);
        EXPECT_NE(p, 0u);
        return p;
    }
    std::filesystem::path dir;
    unsigned int part = 0;
};

// Each topic field lands in its place of the blocks and nowhere else.
TEST_F(DraftingPreferences, TopicFieldsLandInTheirSlots) {
    using D = ANN_GBL_dimension_t;
    using LA = ANN_GBL_line_arrow_t;
    using LE = ANN_GBL_lettering_t;
    using SY = ANN_GBL_symbol_t;
    using UF = ANN_GBL_units_format_t;
    using HF = ANN_GBL_hatch_fill_t;
    // These point into the live blocks, so a row stores an address and the value is read only
    // after the step has run. dimspc_ holds its integer settings as doubles too, which is why a
    // tolerance type is looked up through the real pointer.
    const double* d = dimspc_;
    // The attributes are numbered from 41 and the lettering from 32, and the rows keep those
    // numbers visible: the fifth line's width, number 55, is element 14, and the general text's
    // aspect, number 46, is element 14 of the lettering.
    const int* attr = dmcfwp_.attributes;
    const double* let = dmcfwp_.lettering;
    struct Case {
        const char* what;
        std::function<void()> set;
        // A row fills exactly one of the two pointers: real for dimspc_, the lettering and the
        // hatch values, integer for the attributes. The check reads through whichever is not null.
        const double* real = nullptr;  // where it lands
        const int* integer = nullptr;
        double value = 0;
    };
    const Case cases[] = {
        {"tolerance type", dim([](D& r) { r.tolerance_type = 7; }), &d[DIMSPC_INT(6)], nullptr, 7},
        {"third decimal places", dim([](D& r) { r.decimal_places[2] = 5; }), &d[DIMSPC_INT(22)], nullptr, 5},
        {"second denominator", dim([](D& r) { r.fraction_denominators[1] = 32; }), &d[DIMSPC_INT(24)], nullptr, 32},
        {"fourth tolerance value", dim([](D& r) { r.reals[3] = -0.0125; }), &d[DIMSPC_REAL(25)], nullptr, -0.0125},
        {"chamfer angle", dim([](D& r) { r.value = 37.5; }), &d[DIMSPC_REAL(49)], nullptr, 37.5 * kDeg},
        {"orientation", dim([](D& r) { r.orientation = 4; }), &d[DIMSPC_INT(9)], nullptr, 4},
        {"arrow display", dim([](D& r) { r.arrow_display = 3; }), &d[DIMSPC_INT(32)], nullptr, 3},
        {"arrowhead length", line([](LA& r) { r.arrowhead_length = 4.25; }), &d[DIMSPC_REAL(5)], nullptr, 4.25},
        {"arrowhead angle", line([](LA& r) { r.real1 = 22.5; }), &d[DIMSPC_REAL(20)], nullptr, 22.5 * kDeg},
        {"stub length", line([](LA& r) { r.stub_length = 2.125; }), &d[DIMSPC_REAL(8)], nullptr, 2.125},
        {"past the arrow", line([](LA& r) { r.past_arrow = 0.875; }), &d[DIMSPC_REAL(16)], nullptr, 0.875},
        {"leader location", line([](LA& r) { r.leader_location = 3; }), &d[DIMSPC_INT(28)], nullptr, 3},
        {"fifth line's width", line([](LA& r) { r.lines[4].width = 3; }), nullptr, &attr[55 - 41], 3},
        {"general text aspect", letter([](LE& r) { r.groups[3].aspect = 0.85; }), &let[46 - 32], nullptr, 0.85},
        {"appended text colour", letter([](LE& r) { r.groups[1].text.color = 11; }), nullptr, &attr[81 - 41], 11},
        {"text angle", letter([](LE& r) { r.value = 12.5; }), &d[DIMSPC_REAL(3)], nullptr, 12.5 * kDeg},
        {"frame height factor", letter([](LE& r) { r.frame_height_factor = 1.75; }), &d[DIMSPC_REAL(17)], nullptr,
         1.75},
        {"alignment", letter([](LE& r) { r.alignment = 8; }), &d[DIMSPC_INT(30)], nullptr, 8},
        {"id symbol size", symbol([](SY& r) { r.id_symbol_size = 6.75; }), &d[DIMSPC_REAL(9)], nullptr, 6.75},
        {"third symbol line's colour", symbol([](SY& r) { r.lines[2].color = 5; }), nullptr, &attr[65 - 41], 5},
        {"sixth symbol line's font", symbol([](SY& r) { r.lines[5].font = 6; }), nullptr, &attr[73 - 41], 6},
        {"angular tolerance format", units([](UF& r) { r.angular_tolerance = 3; }), &d[DIMSPC_INT(15)], nullptr, 3},
        {"linear units", units([](UF& r) { r.linear_units = 4; }), &d[DIMSPC_INT(13)], nullptr, 4},
        {"dual units", units([](UF& r) { r.dual_units = 2; }), &d[DIMSPC_INT(20)], nullptr, 2},
        {"dual fraction", units([](UF& r) { r.dual_fraction = 3; }), &d[DIMSPC_INT(21)], nullptr, 3},
        {"placement", dr([](ANN_GBL_diameter_radius_t& r) { r.placement = 4; }), &d[DIMSPC_INT(11)], nullptr, 4},
        {"symbol to text", dr([](ANN_GBL_diameter_radius_t& r) { r.symbol_to_text = 1.625; }), &d[DIMSPC_REAL(15)],
         nullptr, 1.625},
        {"hatch distance", hatch([](HF& r) { r.distance = 2.75; }), &xhatch_.distance, nullptr, 2.75},
        {"hatch angle", hatch([](HF& r) { r.angle = 22.5; }), &xhatch_.angle, nullptr, 22.5 * kDeg},
        {"hatch tolerance", hatch([](HF& r) { r.tolerance = 0.0375; }), &xhatch_.tolerance, nullptr, 0.0375},
        {"area fill scale", hatch([](HF& r) { r.fill_scale = 1.25; }), &d[DIMSPC_REAL(18)], nullptr, 1.25},
        {"area fill material", hatch([](HF& r) { r.fill_material = 7; }), &d[DIMSPC_INT(92)], nullptr, 7},
    };
    // Nothing is put back between rows, so each row takes a fresh picture first. A row must give a
    // value that differs from the one already in place; otherwise the count of differences would
    // be 0 and the row would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Blocks before = blocks();
        c.set();
        EXPECT_NEAR(c.real ? *c.real : *c.integer, c.value, 1e-12);
        // A count of exactly one also shows that a topic setter moves no dependent value: setting
        // the arrowhead length to 4.25 changes that slot and leaves the other sizes alone.
        EXPECT_EQ(differences(before, blocks()).size(), 1u);
    }
    // The settings no slot carries are the small global ones too.
    edit<UF>(ANN_GBL_ask_units_format_preferences, ANN_GBL_set_units_format_preferences,
             [](UF& r) { r.angular_suppress_zeros = 3; });
    // The link is tested both ways: 6 goes in through the record and comes out of the small ask,
    // then 2 goes in through the small setter and comes out of the record.
    edit_diameter_radius([](ANN_GBL_diameter_radius_t& r) { r.text_above_leader = 6; });
    int value = 0;
    ANN_GBL_ask_angular_suppress_zeros(&value);
    EXPECT_EQ(value, 3);
    ANN_GBL_ask_text_above_leader(&value);
    EXPECT_EQ(value, 6);
    ANN_GBL_set_text_above_leader(2);
    ANN_GBL_diameter_radius_t r{};
    ANN_GBL_ask_diameter_radius_preferences(&r);
    EXPECT_EQ(r.text_above_leader, 2);
    // This record was asked directly and not through edit_diameter_radius, so its two texts have
    // to be freed by hand.
    TEXT_free(r.diameter_symbol);
    TEXT_free(r.radius_symbol);
    // And the angular tolerance units of the host are slot 15.
    DIM_set_angular_tolerance_units(2);
    EXPECT_EQ(dimspc_[DIMSPC_INT(15)], 2);
}

// A new part starts from the built-in defaults: notes are lettered as they
// always were, and every topic record asked is taken back as it is.
TEST_F(DraftingPreferences, BuiltInDefaults) {
    EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], 3.5);
    EXPECT_EQ(dimspc_[DIMSPC_INT(3)], 2);
    EXPECT_EQ(dimspc_[DIMSPC_INT(25)], 1);
    // Taken before any record is set, so the comparison at the end shows whether the round trips
    // below moved anything.
    const Blocks b = blocks();
    EXPECT_EQ(b.radius, "R\x03");
    EXPECT_EQ(b.diameter, "DIA\x03");
    EXPECT_EQ(b.name, "IRON");
    EXPECT_EQ(xhatch_.pattern, 1);
    ANN_template_t t{};
    // The template data and the default lettering are two routes to the same settings; if they
    // parted, text made from one would look different from text made from the other.
    ANN_TMP_ask_current_temp_data(&t);
    const ha::Lettering l = ha::default_lettering();
    EXPECT_EQ(t.font, l.font);
    EXPECT_EQ(t.char_size, l.size);
    EXPECT_EQ(t.aspect, l.aspect);
    EXPECT_EQ(t.char_gap, l.char_spacing);
    EXPECT_EQ(t.line_spacing, l.line_spacing);
    EXPECT_EQ(t.note_color, 7);
    EXPECT_EQ(t.label_color, 7);
    EXPECT_EQ(t.line_width, 1);
    EXPECT_EQ(t.justification, 1);
    EXPECT_EQ(t.text_angle, 0);
    // An empty change asks the record and sets it unaltered. This proves that each default passes
    // the setter's own checks, and that turning angles into degrees and back stays within the
    // rounding allowance.
    edit<ANN_GBL_dimension_t>(ANN_GBL_ask_dimension_preferences, ANN_GBL_set_dimension_preferences, [](auto&) {});
    edit<ANN_GBL_line_arrow_t>(ANN_GBL_ask_line_arrow_preferences, ANN_GBL_set_line_arrow_preferences, [](auto&) {});
    edit<ANN_GBL_lettering_t>(ANN_GBL_ask_lettering_preferences, ANN_GBL_set_lettering_preferences, [](auto&) {});
    edit<ANN_GBL_symbol_t>(ANN_GBL_ask_symbol_preferences, ANN_GBL_set_symbol_preferences, [](auto&) {});
    edit<ANN_GBL_units_format_t>(ANN_GBL_ask_units_format_preferences, ANN_GBL_set_units_format_preferences,
                                 [](auto&) {});
    edit_diameter_radius([](auto&) {});
    edit<ANN_GBL_hatch_fill_t>(ANN_GBL_ask_hatch_fill_preferences, ANN_GBL_set_hatch_fill_preferences, [](auto&) {});
    EXPECT_TRUE(same(b, blocks()));
}

// Customer defaults of module 0 override the built-in ones in a new part
// (the dependent sizes follow the size); values they cannot take are left
// out. The first part keeps its own settings.
TEST_F(DraftingPreferences, CustomerDefaultsOfANewPart) {
    // Size and places are strings because customer defaults are given as text; the want fields are
    // the numbers the new part must end up with.
    struct Case {
        const char* size;
        const char* places;
        double want_size;
        int want_places;
    };
    // Each default is judged by itself. 5.25 and 4 are both taken; -2 and 12 are both left out,
    // giving 3.5 and 2; a size of 0 is left out too; and with "big" the size stays 3.5 while the 0
    // places beside it are still taken.
    const Case cases[] = {{"5.25", "4", 5.25, 4}, {"-2", "12", 3.5, 2}, {"0", "-1", 3.5, 2}, {"big", "0", 3.5, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The defaults must be in place before the part is created, since they are applied at
        // creation. Each round replaces the values of the round before, and each part needs its
        // own file name.
        host::preferences::set_customer_default(0, "Drafting_CharacterSize", c.size);
        host::preferences::set_customer_default(0, "Drafting_DecimalPlaces", c.places);
        host::preferences::set_customer_default(0, "Drafting_CrosshatchFile", "hatches.def");
        host::parts::create(path("new" + std::to_string(++n) + ".prt"));
        EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], c.want_size);
        // These sizes are derived from the character size and not given as defaults: for 5.25 they
        // are 2.625 and 10.5, and when the size is refused they follow the built-in 3.5 as 1.75
        // and 7.
        EXPECT_EQ(dimspc_[DIMSPC_REAL(6)], c.want_size / 2);
        EXPECT_EQ(dimspc_[DIMSPC_REAL(9)], c.want_size * 2);
        for (int slot : {3, 4, 22, 23}) EXPECT_EQ(dimspc_[DIMSPC_INT(slot)], c.want_places) << slot;
        ANN_GBL_dimension_t d{};
        ANN_GBL_ask_dimension_preferences(&d);
        EXPECT_EQ(d.decimal_places[5], c.want_places);
        EXPECT_STREQ(xhatch_.file, "hatches.def");
    }
    // The fixture's part was made before any customer default was set, so going back to it must
    // bring back the built-in size.
    host::parts::set_work_part(part);
    EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], 3.5);
    EXPECT_STREQ(xhatch_.file, "");
}

// Undo puts the blocks back as they were when the edit began: the blocks as
// begin_edit finds them, also after changes made in place since the last
// record, and every setter records before it writes.
TEST_F(DraftingPreferences, UndoPutsTheBlocksBack) {
    const Blocks start = blocks();
    const host::ModelSnapshot a = host::snapshot_model();
    // Code that writes the blocks directly must call this first: it records the values as it finds
    // them, and that record is what undo returns to.
    ANN_PREF_begin_edit();
    dimspc_[DIMSPC_CHAR_SIZE] = 5.0;
    dmcfwp_.lettering[3] = 0.75;
    const host::ModelSnapshot b = host::snapshot_model();
    dimspc_[DIMSPC_CHAR_SIZE] = 6.0;  // in place, not recorded
    const Blocks at_edit = blocks();
    ANN_PREF_begin_edit();
    dimspc_[DIMSPC_CHAR_SIZE] = 7.0;
    // Going back to b undoes only the second edit, and its record was made when the size was
    // already 6.0. So 6.0 comes back, not the 5.0 that stood when b was taken. Going back to a
    // then undoes the first edit too and gives 3.5 again.
    ASSERT_TRUE(host::restore_model(b));
    EXPECT_TRUE(same(blocks(), at_edit));
    ASSERT_TRUE(host::restore_model(a));
    EXPECT_TRUE(same(blocks(), start));

    // Each kind of setter, undone.
    using LA = ANN_GBL_line_arrow_t;
    const unsigned int n = note({"AB"});
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"radius symbol",
         [] {
             TEXT_p_t t = TEXT_create_string("CR\x03");
             DIM_set_radius_symbol(t);
             TEXT_free(t);
         }},
        {"diameter symbol",
         [] {
             TEXT_p_t t = TEXT_create_string("<O>\x03");
             DIM_set_diameter_symbol(t);
             TEXT_free(t);
         }},
        {"angular tolerance units", [] { DIM_set_angular_tolerance_units(4); }},
        {"text angle", [] { DIM_set_text_angle(dimspc_, 17.5); }},
        {"drafting-aid angle", [] { DIM_set_aid_angle(dimspc_, -12.25); }},
        {"a topic record",
         [] {
             edit<LA>(ANN_GBL_ask_line_arrow_preferences, ANN_GBL_set_line_arrow_preferences,
                      [](LA& r) { r.dot_diameter = 0.625; });
         }},
        {"the symbol texts' record",
         [] {
             edit_diameter_radius([](ANN_GBL_diameter_radius_t& r) {
                 r.radius_kind = 4;
                 r.diameter_kind = 2;
             });
         }},
        {"the hatch record",
         [] {
             edit<ANN_GBL_hatch_fill_t>(ANN_GBL_ask_hatch_fill_preferences, ANN_GBL_set_hatch_fill_preferences,
                                        [](ANN_GBL_hatch_fill_t& r) { std::strcpy(r.material, "concrete"); });
         }},
        {"text above leader", [] { ANN_GBL_set_text_above_leader(7); }},
        {"angular suppress zeros", [] { ANN_GBL_set_angular_suppress_zeros(0); }},
    };
    // Each change has to be visible in blocks(), or the first check would fail and the undo would
    // prove nothing. Since the model is taken back after each row, every row starts from the same
    // state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Blocks before = blocks();
        const host::ModelSnapshot mark = host::snapshot_model();
        c.change();
        EXPECT_FALSE(same(before, blocks()));
        ASSERT_TRUE(host::restore_model(mark));
        EXPECT_TRUE(same(before, blocks()));
    }
    // An annotation's own settings and its layout go back too.
    const double width = ha::text_annotation(n).box.width;
    Record r = object_record(n);
    const host::ModelSnapshot mark = host::snapshot_model();
    r.reals[4] = 6.25;
    EXPECT_EQ(set_object(n, r), 0);
    ANN_set_vertical_note(n, 1);
    EXPECT_NE(ha::text_annotation(n).box.width, width);
    ASSERT_TRUE(host::restore_model(mark));
    EXPECT_EQ(ha::text_annotation(n).box.width, width);
    EXPECT_FALSE(ha::text_annotation(n).vertical);
    // The box and the stored setting are checked separately, since a layout could be put back
    // while the annotation's own copy kept 6.25.
    EXPECT_EQ(object_record(n).reals[4], 3.5);
}

// The settings belong to the work part: a part that stops being the work
// part keeps its own, a new part starts from the defaults, and a switch is
// undone with the model.
TEST_F(DraftingPreferences, EachWorkPartHasItsOwn) {
    // The direct write belongs to whichever part is the work part at that moment, here the
    // fixture's. Creating the other part must store the 5.0 away before the blocks are filled with
    // the new part's defaults.
    ANN_PREF_begin_edit();
    dimspc_[DIMSPC_CHAR_SIZE] = 5.0;
    const unsigned int other = host::parts::create(path("other.prt"));
    EXPECT_EQ(host::parts::work_part(), other);
    EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], 3.5);
    edit<ANN_GBL_dimension_t>(ANN_GBL_ask_dimension_preferences, ANN_GBL_set_dimension_preferences,
                              [](ANN_GBL_dimension_t& r) { r.decimal_places[0] = 4; });
    // Coming back must bring the 5.0 and also drop the other part's edit: decimal_places[0] is
    // slot 3, set to 4 over there and still 2 here.
    host::parts::set_work_part(part);
    EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], 5.0);
    EXPECT_EQ(dimspc_[DIMSPC_INT(3)], 2);
    // Taken while the fixture's part is the work part. The restore has to bring back both which
    // part is the work part and the blocks that go with it, otherwise one part's settings would
    // stand under the other's name.
    const host::ModelSnapshot mark = host::snapshot_model();
    host::parts::set_work_part(other);
    EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], 3.5);
    EXPECT_EQ(dimspc_[DIMSPC_INT(3)], 4);
    ASSERT_TRUE(host::restore_model(mark));
    EXPECT_EQ(host::parts::work_part(), part);
    EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], 5.0);
    // The quiet change of the work part brings its settings too.
    CONTEXT_set_work_part_quietly(other);
    EXPECT_EQ(dimspc_[DIMSPC_INT(3)], 4);
    CONTEXT_set_work_part_quietly(part);
    EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], 5.0);
}

// A part saved keeps its settings (the current ones for the work part, its
// own for another) and each annotation's; read back, they are as saved.
TEST_F(DraftingPreferences, SavedWithThePartAndReadBack) {
    edit<ANN_GBL_dimension_t>(ANN_GBL_ask_dimension_preferences, ANN_GBL_set_dimension_preferences,
                              [](ANN_GBL_dimension_t& r) {
                                  r.tolerance_type = 9;
                                  r.reals[5] = -0.0325;
                              });
    edit_diameter_radius([](ANN_GBL_diameter_radius_t& r) { r.radius_kind = 4; });
    edit<ANN_GBL_hatch_fill_t>(ANN_GBL_ask_hatch_fill_preferences, ANN_GBL_set_hatch_fill_preferences,
                               [](ANN_GBL_hatch_fill_t& r) { std::strcpy(r.material, "Brass"); });
    // Made after the edits above, so its own copy already has radius kind 4, the predefined "SR";
    // only its size is changed afterwards. The second note is left as made, to show that untouched
    // copies are saved as well.
    const unsigned int n = note({"HOLE", "DIA 20"});
    Record r = object_record(n);
    r.reals[4] = 7;
    ASSERT_EQ(set_object(n, r), 0);
    ANN_set_vertical_note(n, 1);
    const unsigned int plain = note({"PLAIN"});
    const Blocks saved = blocks();
    const Record n_saved = object_record(n), plain_saved = object_record(plain);
    const unsigned int other = host::parts::create(path("other.prt"));
    edit<ANN_GBL_units_format_t>(ANN_GBL_ask_units_format_preferences, ANN_GBL_set_units_format_preferences,
                                 [](ANN_GBL_units_format_t& r) { r.dual_format = 4; });
    // The switch back covers two ways of saving: the fixture's part is saved from the live blocks,
    // the other one from the settings stored for it when it stopped being the work part.
    host::parts::set_work_part(part);
    ASSERT_EQ(save(part), 0);
    ASSERT_EQ(save(other), 0);

    // Clears the host, so that whatever is found below can only have come from the files.
    hc::reset();
    const unsigned int again = open(path("prefs.prt"));
    ASSERT_NE(again, 0u);
    EXPECT_TRUE(same(blocks(), saved));
    EXPECT_EQ(dimspc_[DIMSPC_INT(6)], 9);
    EXPECT_EQ(blocks().radius, "SR\x03");
    // Given as "Brass" and held as "BRASS": the material is found whatever the letter case, and
    // the name kept is the spelling of the material list.
    EXPECT_STREQ(xhatch_.name, "BRASS");
    std::vector<unsigned int> notes;
    // The notes are told apart by position alone: the first found is taken to be the changed note
    // and the second the plain one, so the order of creation above matters.
    for (unsigned int t : host::objects::objects_of_part(again))
        if (ha::text_annotation(t).found) notes.push_back(t);
    ASSERT_EQ(notes.size(), 2u);
    const Record n_read = object_record(notes[0]), plain_read = object_record(notes[1]);
    EXPECT_TRUE(std::equal(n_read.ints, n_read.ints + DPREF_INTS, n_saved.ints));
    EXPECT_TRUE(std::equal(n_read.reals, n_read.reals + DPREF_REALS, n_saved.reals));
    EXPECT_TRUE(std::equal(plain_read.reals, plain_read.reals + DPREF_REALS, plain_saved.reals));
    EXPECT_EQ(n_read.radius, "SR");
    EXPECT_TRUE(ha::text_annotation(notes[0]).vertical);
    const unsigned int other_again = open(path("other.prt"));
    host::parts::set_work_part(other_again);
    // Slot 19 is the dual format set on the other part. Slot 6 still at 1 shows that the first
    // part's tolerance type of 9 did not get into the other file.
    EXPECT_EQ(dimspc_[DIMSPC_INT(19)], 4);
    EXPECT_EQ(dimspc_[DIMSPC_INT(6)], 1);
}

// Damaged settings in a part file are refused, with nothing left behind.
TEST_F(DraftingPreferences, DamagedSectionsAreRefused) {
    // At least one annotation is needed, since the section of annotation settings must have a row
    // whose number can be reused below.
    note({"X"});
    pf::Image image;
    ASSERT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
    // Builds a settings payload: a count, then that many pairs of a place and a value, then four
    // strings in the order file, material name, radius text, diameter text. Places that are not
    // listed may be left out; the sound payload below gives only one.
    auto settings = [](std::vector<std::pair<std::uint32_t, double>> values, std::string radius = "R\x03",
                       std::string name = "IRON") {
        pf::Writer w;
        w.u32(static_cast<std::uint32_t>(values.size()));
        for (auto [place, v] : values) w.u32(place), w.f64(v);
        for (const std::string& t : {std::string(), name, radius, std::string("DIA\x03")}) w.str(t);
        return w.take();
    };
    // Works on a copy and replaces a single section, so a refusal can be put down to that section.
    // The found flag guards against a wrong section name, which would leave the image sound.
    auto with = [&](const char* id, const std::string& payload) {
        pf::Image spoilt = image;
        bool found = false;
        for (auto& [sid, p] : spoilt.sections)
            if (sid == id) p = payload, found = true;
        EXPECT_TRUE(found) << id;
        return spoilt;
    };
    // A row of the annotation section with these bytes after the flag.
    std::uint32_t note_number = 0;
    for (const auto& [sid, p] : image.sections)
        if (sid == "DPRO") note_number = pf::Reader(std::string_view(p).substr(4)).u32();
    // The section starts with a four-byte row count, which is skipped, and the first row's number
    // follows. Still 0 here would mean that no row was found.
    ASSERT_NE(note_number, 0u);
    // Writes a section with one row: count 1, the note's own number, then the row's bytes as one
    // string made of the vertical flag and the settings. The number is real, so the row fails for
    // its contents and not for naming an unknown object.
    auto object_row = [&](std::uint8_t flag, const std::string& bytes) {
        pf::Writer w;
        w.u32(1);
        w.u32(note_number);
        pf::Writer row;
        row.u8(flag);
        row.raw(bytes);
        w.str(row.view());
        return w.take();
    };
    struct Case {
        const char* what;
        pf::Image image;
    };
    // Each row breaks one rule and keeps the rest well formed. The symbol text "ABCDEFG" has its
    // end mark but is one character over the six allowed; place 4 is given twice with 2.0 and 3.0;
    // the integer slot gets 2.5.
    const Case cases[] = {
        {"a value that is not finite", with("DPRF", settings({{DIMSPC_CHAR_SIZE, NAN}}))},
        {"a place past the last", with("DPRF", settings({{100000, 1.0}}))},
        {"a place given twice", with("DPRF", settings({{4, 2.0}, {4, 3.0}}))},
        {"an integer that is not whole", with("DPRF", settings({{DIMSPC_INT(6), 2.5}}))},
        {"a symbol text without its end mark", with("DPRF", settings({}, "R"))},
        {"a symbol text of seven characters", with("DPRF", settings({}, "ABCDEFG\x03"))},
        {"a material name too long", with("DPRF", settings({}, "R\x03", std::string(32, 'M')))},
        {"bytes after the settings", with("DPRF", settings({}) + "x")},
        {"a vertical flag of 2", with("DPRO", object_row(2, settings({})))},
        {"an annotation's value not finite", with("DPRO", object_row(0, settings({{DIMSPC_REAL(5), INFINITY}})))},
    };
    // The sound payloads are taken.
    int code = -1;
    const std::size_t live = host::objects::live_objects().size();
    // A payload built by the same helpers must load. Without this, a mistake in their layout would
    // make every damaged case below be refused for the wrong reason.
    const unsigned int good = pf::apply(with("DPRF", settings({{DIMSPC_CHAR_SIZE, 2.75}})), path("good.prt"), &code);
    EXPECT_NE(good, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each row. An equal count after the refusal shows that objects made
        // before the damage was met were removed again.
        const std::size_t before = host::objects::live_objects().size();
        EXPECT_EQ(pf::apply(c.image, path("bad.prt"), &code), 0u);
        EXPECT_EQ(code, PART_ERR_CORRUPT);
        EXPECT_EQ(host::objects::live_objects().size(), before);
    }
    EXPECT_GT(host::objects::live_objects().size(), live);
}

// An annotation's own settings: asked in the whole-record form, set by its
// rules, and the annotation laid out again: a note's box follows its
// character size, a label's arrow its arrowhead length, its leader the box.
TEST_F(DraftingPreferences, ObjectSettingsLayTheAnnotationOutAgain) {
    const unsigned int n = note({"HOLE", "DIA 20"});
    // Copied by value before the change, so it stays the measure for the new layout: going from
    // 3.5 to 7 must double both sides.
    const ha::TextBox box = ha::text_annotation(n).box;
    Record r = object_record(n);
    EXPECT_EQ(r.reals[4], 3.5);
    EXPECT_EQ(r.ints[31], 1);
    EXPECT_EQ(r.radius, "R");
    EXPECT_EQ(r.diameter, "DIA");
    r.reals[4] = 7;
    r.reals[5] = 99;  // a dependent size: follows the base in size mode 1
    ASSERT_EQ(set_object(n, r), 0);
    EXPECT_NEAR(ha::text_annotation(n).box.width, 2 * box.width, 1e-9);
    EXPECT_NEAR(ha::text_annotation(n).box.height, 2 * box.height, 1e-9);
    const Record back = object_record(n);
    // For slots 5 to 9 the factors on the base size are 1, 1/2, 1/2, 1 and 2. With a base of 7
    // that gives 7, 3.5, 3.5, 7 and 14, so the 99 put into slot 5 is lost. Slot 16, checked below,
    // is half the base too.
    const double dependents[] = {7, 3.5, 3.5, 7, 14};
    for (int slot = 5; slot <= 9; ++slot) EXPECT_EQ(back.reals[slot], dependents[slot - 5]) << slot;
    EXPECT_EQ(back.reals[16], 3.5);
    // The current settings, and a note made now, are as they were.
    EXPECT_EQ(dimspc_[DIMSPC_CHAR_SIZE], 3.5);
    EXPECT_NEAR(ha::text_annotation(note({"HOLE", "DIA 20"})).box.width, box.width, 1e-12);

    const unsigned int l = label();
    auto arrow = [&] {
        unsigned int selector[2] = {l, 0};
        int one = 1;
        double length = 0;
        du171_(selector, &one, &length);
        return length;
    };
    auto leader_start = [&] {
        std::vector<double> ends;
        // The visitor takes a plain function and a data pointer, so the lambda captures nothing
        // and the vector travels through the last argument. Each line block visited overwrites the
        // one before; the first three of its end values are the start point.
        ANN_for_all_elements_of_type(
            l, ANN_LINE_BLOCK,
            [](unsigned int, int, const void* block, int, void* data) {
                const auto* b = static_cast<const ANN_line_block_t*>(block);
                static_cast<std::vector<double>*>(data)->assign(b->ends, b->ends + 3);
            },
            &ends);
        return ends;
    };
    EXPECT_EQ(arrow(), 3.5);
    // The leader starts at half the height of the text box, measured up from the label's origin at
    // y = 30. After the size becomes 6.25 that is 33.125.
    EXPECT_NEAR(leader_start()[1], 30 + ha::text_annotation(l).box.height / 2, 1e-12);
    Record lr = object_record(l);
    lr.reals[4] = 6.25;
    ASSERT_EQ(set_object(l, lr), 0);
    // Only the base size in slot 4 was changed. The arrowhead length in slot 5 follows it with
    // factor 1, so it moves from 3.5 to 6.25 as well.
    EXPECT_EQ(arrow(), 6.25);
    EXPECT_NEAR(ha::text_annotation(l).box.height, 6.25, 1e-9);
    EXPECT_NEAR(leader_start()[1], 30 + 6.25 / 2, 1e-9);
}

// The whole record's rules on an annotation: symbol texts, slot 27, the
// hatch tolerance's least, the tolerance pair, fonts of the part, and the
// material with its answers.
TEST_F(DraftingPreferences, ObjectSettingsFollowTheWholeRecordRules) {
    const unsigned int n = note({"N"});
    Record r = object_record(n);
    // Slot 17 is the radius kind, and 3 means a text of the user's own. The ten letters are cut to
    // the first six. The 9 given next as the diameter kind is no valid kind, so that symbol stays
    // "DIA".
    r.ints[17] = 3, r.radius = "ABCDEFGHIJ";
    r.ints[18] = 9;
    r.ints[26] = 3;   // no such font in the part
    // A tolerance type goes up to 13, so 14 is just past the limit. Unlike a topic setter, which
    // refuses its whole record, this call skips the one slot and applies the others.
    r.ints[6] = 14;   // out of range: skipped
    r.ints[9] = 5;
    r.reals[27] = 190.2;
    r.reals[13] = -1;
    r.ints[93] = 1, r.ints[13] = 4, r.ints[20] = 1;
    // Slots 24 and 25 are filled from this pair: 0.1 and -0.1 become 2.54 and -2.54, a factor of
    // 25.4 as from inches to millimetres. The unit slots 13 and 20 set just above take part in
    // that.
    r.reals[1] = 0.1, r.reals[2] = -0.1;
    r.reals[10] = NAN;  // skipped
    r.ints[31] = 3;
    ASSERT_EQ(set_object(n, r), 0);
    const Record b = object_record(n);
    EXPECT_EQ(b.radius, "ABCDEF");
    EXPECT_EQ(b.ints[17], 3);
    EXPECT_EQ(b.diameter, "DIA");
    EXPECT_EQ(b.ints[26], 0);
    EXPECT_EQ(b.ints[6], 1);
    EXPECT_EQ(b.ints[9], 5);
    EXPECT_EQ(b.reals[27], 10);
    // The -1 given for slot 13 is raised to the least tolerance instead of being refused, and slot
    // 51 answers the same value.
    EXPECT_EQ(b.reals[13], 0.00005);
    EXPECT_EQ(b.reals[51], 0.00005);
    EXPECT_NEAR(b.reals[24], 2.54, 1e-12);
    EXPECT_NEAR(b.reals[25], -2.54, 1e-12);
    EXPECT_EQ(b.reals[10], 1.5);
    EXPECT_EQ(b.ints[31], 3);
    // Both arrays are longer than the slots in use; the ask fills the rest with 0, so a caller
    // never gets back whatever its arrays held before.
    for (int i = 94; i < DPREF_INTS; ++i) EXPECT_EQ(b.ints[i], 0);
    for (int i = 52; i < DPREF_REALS; ++i) EXPECT_EQ(b.reals[i], 0);

    // A material not in the file: 4, the other slots applied; -999 reads
    // no file.
    r = b;
    r.ints[31] = 99;
    r.ints[6] = 12;
    EXPECT_EQ(set_object(n, r), 4);
    EXPECT_EQ(object_record(n).ints[6], 12);
    // An answer of 4 therefore does not mean that nothing happened: slot 6 took its 12, and only
    // the material stays at the earlier 3.
    EXPECT_EQ(object_record(n).ints[31], 3);
    // Earlier calls in this test did read the material file, so the journal is emptied to make the
    // counts below speak of the next call alone.
    hc::clear_journal();
    r.ints[31] = DPREF_MATERIAL_KEEP;
    EXPECT_EQ(set_object(n, r), 0);
    EXPECT_EQ(hc::call_count("k25h7pa_"), 0);
    EXPECT_EQ(hc::call_count("fm1010_"), 0);

    // A copy whose crosshatch file is gone: set 3, ask 2 (nothing written).
    ANN_PREF_begin_edit();
    // Written directly into the block because the hatch setter would refuse a file it cannot read.
    // The note made next copies the path into its own settings, which is what makes its later set
    // and ask fail.
    std::strcpy(xhatch_.file, path("missing.def").c_str());
    const unsigned int lost = note({"L"});
    r.ints[31] = 2;
    EXPECT_EQ(set_object(lost, r), 3);
    // Only the first element becomes -5, the others 0. Element 0 alone serves as the mark that the
    // failed ask wrote nothing.
    int ints[DPREF_INTS] = {-5};
    double reals[DPREF_REALS] = {-5};
    TEXT_p_t rad = nullptr, dia = nullptr;
    EXPECT_EQ(ANN_ask_object_preferences(lost, ints, reals, &rad, &dia), 2);
    EXPECT_EQ(ints[0], -5);
    EXPECT_EQ(rad, nullptr);
}

// What keeps settings: every drafting object and dimension but drafting
// points; an object made without a copy answers the current settings and
// takes a copy when set.
TEST_F(DraftingPreferences, WhatKeepsSettings) {
    double ends[6] = {0, 0, 0, 40, 10, 0};
    unsigned int line = 0;
    ES_create_line_in_part(part, ends, &line);
    ha::AnnotationSpec point;
    point.subtype = HOST_SUBTYPE_DRAFT_POINT;
    const unsigned int p = ha::build(point);
    Record r{};
    int ints[DPREF_INTS];
    double reals[DPREF_REALS];
    TEXT_p_t rad = nullptr, dia = nullptr;
    // A drafting point is told off more mildly by the set, which returns 1, than by the ask, which
    // raises. The plain line below raises from both.
    EXPECT_EQ(ANN_set_object_preferences(p, r.ints, r.reals, nullptr, nullptr), 1);
    EXPECT_EQ(hc::raised_code([&] { ANN_ask_object_preferences(p, ints, reals, &rad, &dia); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(hc::raised_code([&] { ANN_set_object_preferences(line, r.ints, r.reals, nullptr, nullptr); }),
              HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(hc::raised_code([&] { ANN_ask_object_preferences(line, ints, reals, &rad, &dia); }),
              HOST_ERR_WRONG_CLASS);

    const unsigned int old = host::drawing::make_note(0, "OLD", 1, 2);
    ANN_PREF_begin_edit();
    // Written after the note was made. It answers 8 because it has no copy of its own yet and
    // reads the live blocks.
    dimspc_[DIMSPC_INT(6)] = 8;
    // Taken after the direct write, so that only the ask in between could change it.
    const std::string before = hc::model_fingerprint();
    EXPECT_EQ(object_record(old).ints[6], 8);
    EXPECT_EQ(hc::model_fingerprint(), before);  // asking takes no copy
    Record o = object_record(old);
    // Setting the record just read changes no value, yet it gives the note its own copy. From here
    // the note keeps 8 although the current setting goes to 3.
    ASSERT_EQ(set_object(old, o), 0);
    dimspc_[DIMSPC_INT(6)] = 3;
    EXPECT_EQ(object_record(old).ints[6], 8);
}

// A note set vertical turns its box a quarter turn; other objects are
// refused, and so are flags other than 0 and 1.
TEST_F(DraftingPreferences, VerticalNotes) {
    // Two lines of different length give a box whose sides differ; with equal sides a quarter turn
    // could not be seen, hence the assertion.
    const unsigned int n = note({"WIDE TEXT", "B"});
    const ha::TextBox box = ha::text_annotation(n).box;
    ASSERT_NE(box.width, box.height);
    int vertical = -1;
    ANN_ask_vertical_note(n, &vertical);
    EXPECT_EQ(vertical, 0);
    ANN_set_vertical_note(n, 1);
    ANN_ask_vertical_note(n, &vertical);
    EXPECT_EQ(vertical, 1);
    // The sides are compared exactly because the turn swaps them: no rounding is expected, and
    // turning back gives the first width again.
    EXPECT_EQ(ha::text_annotation(n).box.width, box.height);
    EXPECT_EQ(ha::text_annotation(n).box.height, box.width);
    ANN_set_vertical_note(n, 0);
    EXPECT_EQ(ha::text_annotation(n).box.width, box.width);
    const unsigned int l = label();
    EXPECT_EQ(hc::raised_code([&] { ANN_set_vertical_note(l, 1); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(hc::raised_code([&] { ANN_ask_vertical_note(l, &vertical); }), HOST_ERR_WRONG_CLASS);
    EXPECT_EQ(hc::raised_code([&] { ANN_set_vertical_note(n, 2); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_FALSE(ha::text_annotation(n).vertical);
}

// The small asks of one annotation on the classes they serve, and others.
TEST_F(DraftingPreferences, SmallAsksOnTheirClasses) {
    // The preferences are set before the three annotations are made, because each takes its copy
    // at creation and the asks answer from that copy.
    ANN_GBL_set_text_above_leader(5);
    ANN_GBL_set_angular_suppress_zeros(2);
    edit<ANN_GBL_units_format_t>(ANN_GBL_ask_units_format_preferences, ANN_GBL_set_units_format_preferences,
                                 [](ANN_GBL_units_format_t& r) {
                                     r.angular_nominal = 3;
                                     r.angular_tolerance = 4;
                                 });
    const unsigned int n = note({"N"}), l = label(), d = dimension();
    int value = -1, units = -1, tolerance = -1;
    // A code of 0 stands for no error raised. Rows that expect a refusal leave out unset, so no
    // value is compared for them.
    struct Case {
        const char* what;
        std::function<void()> ask;
        int code;
        const int* out = nullptr;
        int want = 0;
    };
    const Case cases[] = {
        {"text above leader of a label", [&] { ANN_ask_text_above_leader(l, &value); }, 0, &value, 5},
        {"text above leader of a dimension", [&] { ANN_ask_text_above_leader(d, &value); }, 0, &value, 5},
        {"text above leader of a note", [&] { ANN_ask_text_above_leader(n, &value); }, HOST_ERR_WRONG_CLASS},
        {"suppress zeros of a dimension", [&] { ANN_ask_angular_suppress_zeros(d, &value); }, 0, &value, 2},
        {"suppress zeros of a label", [&] { ANN_ask_angular_suppress_zeros(l, &value); }, HOST_ERR_WRONG_CLASS},
        {"angular units of a dimension", [&] { ANN_ask_angular_units(d, &units, &tolerance); }, 0, &units, 3},
        {"angular tolerance units", [&] { ANN_ask_angular_units(d, &units, &tolerance); }, 0, &tolerance, 4},
        {"angular units of a note", [&] { ANN_ask_angular_units(n, &units, &tolerance); }, HOST_ERR_WRONG_CLASS},
        {"vertical flag of a dimension", [&] { ANN_ask_vertical_note(d, &value); }, HOST_ERR_WRONG_CLASS},
        {"a dead tag", [&] { ANN_ask_text_above_leader(999999, &value); }, HOST_ERR_DEAD_TAG},
        {"a null output", [&] { ANN_ask_angular_suppress_zeros(d, nullptr); }, HOST_ERR_NULL_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for every row, so that an answer left over from the row before cannot satisfy the
        // check.
        value = units = tolerance = -1;
        EXPECT_EQ(hc::raised_code(c.ask).value_or(0), c.code);
        if (c.out) EXPECT_EQ(*c.out, c.want);
    }
    // The annotation's copy answers, not the current settings.
    ANN_GBL_set_text_above_leader(8);
    ANN_ask_text_above_leader(l, &value);
    EXPECT_EQ(value, 5);
}

// A topic setter checks its whole record and changes nothing when a field
// breaks its rule; each rule at its limit is taken.
TEST_F(DraftingPreferences, TopicSettersCheckTheirRecords) {
    using LA = ANN_GBL_line_arrow_t;
    using D = ANN_GBL_dimension_t;
    using LE = ANN_GBL_lettering_t;
    using SY = ANN_GBL_symbol_t;
    using UF = ANN_GBL_units_format_t;
    using HF = ANN_GBL_hatch_fill_t;
    using DR = ANN_GBL_diameter_radius_t;
    // The rows come in pairs around a limit where there is one, such as tolerance type 13 taken
    // and 14 refused; taken tells which side the row is on.
    struct Case {
        const char* what;
        std::function<void()> set;
        bool taken;
    };
    const Case cases[] = {
        {"a passed-through real not finite", line([](LA& r) { r.real2 = NAN; }), false},
        {"an angle not finite", dim([](D& r) { r.value = INFINITY; }), false},
        {"arrowhead length 0", line([](LA& r) { r.arrowhead_length = 0; }), false},
        {"stub length 0", line([](LA& r) { r.stub_length = 0; }), true},
        {"stub length below 0", line([](LA& r) { r.stub_length = -0.001; }), false},
        {"arrows filled and none", line([](LA& r) { r.arrow_types[0] = 1, r.arrow_types[1] = 0; }), false},
        {"arrows none and filled", line([](LA& r) { r.arrow_types[0] = -1, r.arrow_types[1] = 4; }), false},
        {"arrows both filled", line([](LA& r) { r.arrow_types[0] = 1, r.arrow_types[1] = 4; }), true},
        {"arrows both open", line([](LA& r) { r.arrow_types[0] = -1, r.arrow_types[1] = 0; }), true},
        {"arrow type 7", line([](LA& r) { r.arrow_types[1] = 7; }), false},
        {"line font 8", line([](LA& r) { r.lines[0].font = 8; }), false},
        {"tolerance type 13", dim([](D& r) { r.tolerance_type = 13; }), true},
        {"tolerance type 14", dim([](D& r) { r.tolerance_type = 14; }), false},
        {"decimal places 10", dim([](D& r) { r.decimal_places[4] = 10; }), false},
        {"denominator 64", dim([](D& r) { r.fraction_denominators[0] = 64; }), true},
        {"denominator 3", dim([](D& r) { r.fraction_denominators[1] = 3; }), false},
        {"a text font the part lacks", letter([](LE& r) { r.groups[3].text.font = 3; }), false},
        {"a text size of 0", letter([](LE& r) { r.groups[0].size = 0; }), false},
        {"a text colour of 216", letter([](LE& r) { r.groups[2].text.color = 216; }), true},
        {"a text colour of 217", letter([](LE& r) { r.groups[2].text.color = 217; }), false},
        {"a text width of 4", letter([](LE& r) { r.groups[1].text.width = 4; }), false},
        {"justification 0", letter([](LE& r) { r.justification = 0; }), false},
        {"the third symbol line's font is free", symbol([](SY& r) { r.lines[2].font = 99; }), true},
        {"the fourth's is not", symbol([](SY& r) { r.lines[3].font = 8; }), false},
        {"suppress zeros 0 in the record", units([](UF& r) { r.angular_suppress_zeros = 0; }), false},
        {"dual format 5", units([](UF& r) { r.dual_format = 5; }), true},
        {"dual format 6", units([](UF& r) { r.dual_format = 6; }), false},
        {"hatch tolerance 0", hatch([](HF& r) { r.tolerance = 0; }), false},
        {"fill material 11", hatch([](HF& r) { r.fill_material = 11; }), false},
        {"fill colour 216", hatch([](HF& r) { r.color = 216; }), true},
        {"text above leader 8", dr([](DR& r) { r.text_above_leader = 8; }), true},
        {"text above leader 9", dr([](DR& r) { r.text_above_leader = 9; }), false},
        {"radius kind 6", dr([](DR& r) { r.radius_kind = 6; }), false},
        {"diameter kind 5", dr([](DR& r) { r.diameter_kind = 5; }), false},
        {"symbol distance below 0", dr([](DR& r) { r.symbol_to_text = -0.5; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows that are taken stay in force for the rows after them, so the state to return to is
        // read afresh each time. The free font 99 on the third symbol line, for example, is still
        // there when the fourth line's font 8 is refused.
        const Blocks before = blocks();
        const std::optional<int> code = hc::raised_code(c.set);
        if (c.taken) {
            EXPECT_FALSE(code.has_value());
            // A taken row checks only that no error is raised; where the fields land is the
            // subject of the slot test above.
            continue;
        }
        EXPECT_EQ(code, HOST_ERR_BAD_ARGUMENT);
        EXPECT_TRUE(same(before, blocks()));
    }
    EXPECT_EQ(hc::raised_code([] { ANN_GBL_set_text_above_leader(9); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(hc::raised_code([] { ANN_GBL_set_angular_suppress_zeros(5); }), HOST_ERR_BAD_ARGUMENT);
    // The small setter takes a 0 that the units record refuses in its own field, so the two ranges
    // must not be merged. An error raised here would fail the test.
    ANN_GBL_set_angular_suppress_zeros(0);
    EXPECT_EQ(hc::raised_code([] { DIM_set_angular_tolerance_units(5); }), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(hc::raised_code([] { DIM_set_text_angle(dimspc_, NAN); }), HOST_ERR_BAD_ARGUMENT);
}

// The symbol texts: kinds choose the predefined texts, a user's text is
// cut after six characters, and the kinds asked are what the texts are.
TEST_F(DraftingPreferences, SymbolTexts) {
    // The kept texts are written without the end mark, which is added when they are compared with
    // the blocks. The asked kinds stand apart because they can differ from the kinds that were
    // set.
    struct Case {
        int diameter_kind;
        const char* diameter;
        int radius_kind;
        const char* radius;
        const char* kept_diameter;
        const char* kept_radius;
        int asked_diameter_kind, asked_radius_kind;
    };
    // The cut counts characters, not bytes: the two-byte sign and five digits make six characters
    // in seven bytes. In the second row, user texts that equal predefined ones are asked back as
    // kind 4, not 3. In the last row the kinds choose "DIA" and "R", and the texts "X" and "Y"
    // given with them are ignored.
    const Case cases[] = {
        {3, "ABCDEFGHIJ", 3, "\xC3\x98" "123456", "ABCDEF", "\xC3\x98" "12345", 3, 3},
        {3, "S<O>", 3, "SR", "S<O>", "SR", 4, 4},
        {2, nullptr, 2, nullptr, "<O>", "RAD", 2, 2},
        {4, nullptr, 5, nullptr, "S<O>", "CR", 4, 5},
        {1, "X", 1, "Y", "DIA", "R", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept_diameter);
        // The number of living texts must be the same after the edit: the texts asked are freed by
        // edit_diameter_radius, the ones made here by the loop below, so neither side may free the
        // other's.
        const int texts = host::text::live_texts();
        std::vector<TEXT_p_t> made;
        edit_diameter_radius([&](ANN_GBL_diameter_radius_t& r) {
            r.diameter_kind = c.diameter_kind, r.radius_kind = c.radius_kind;
            for (const char* t : {c.diameter, c.radius}) made.push_back(t ? TEXT_create_string(t) : nullptr);
            r.diameter_symbol = made[0], r.radius_symbol = made[1];
        });
        for (TEXT_p_t t : made)
            if (t) TEXT_free(t);
        EXPECT_EQ(host::text::live_texts(), texts);
        const Blocks b = blocks();
        EXPECT_EQ(b.diameter, std::string(c.kept_diameter) + "\x03");
        EXPECT_EQ(b.radius, std::string(c.kept_radius) + "\x03");
        ANN_GBL_diameter_radius_t r{};
        ANN_GBL_ask_diameter_radius_preferences(&r);
        EXPECT_EQ(r.diameter_kind, c.asked_diameter_kind);
        EXPECT_EQ(r.radius_kind, c.asked_radius_kind);
        EXPECT_EQ(text_of(r.diameter_symbol), c.kept_diameter);
        EXPECT_EQ(text_of(r.radius_symbol), c.kept_radius);
        EXPECT_EQ(dimspc_[DIMSPC_INT(17)], c.asked_radius_kind);
    }
    // A kind 3 needs its text; a text holding the end mark is refused.
    EXPECT_EQ(hc::raised_code([] {
                  // For kinds 1, 2, 4 and 5 the text may be null, as the table above shows; only
                  // kind 3 takes its symbol from the record.
                  edit_diameter_radius([](ANN_GBL_diameter_radius_t& r) {
                      r.radius_kind = 3;
                      r.radius_symbol = nullptr;
                  });
              }),
              HOST_ERR_NULL_ARGUMENT);
    // In a topic record the text comes without an end mark, so one that carries it is refused.
    // DIM_set_radius_symbol below has the opposite rule and wants the mark at the end.
    TEXT_p_t bad = TEXT_create_string("A\x03");
    EXPECT_EQ(hc::raised_code([&] {
                  edit_diameter_radius([&](ANN_GBL_diameter_radius_t& r) {
                      r.radius_kind = 3;
                      r.radius_symbol = bad;
                  });
              }),
              HOST_ERR_BAD_ARGUMENT);
    // The host's setters take texts with their end mark only.
    for (const char* t : {"R", "ABCDEFG\x03", "A\x03" "B\x03"}) {
        SCOPED_TRACE(t);
        // The three refusals are a missing end mark, seven characters where six are allowed, and a
        // mark in the middle as well as at the end. The last literal is split in two because a B
        // directly after \x03 would be read as part of the hexadecimal number.
        TEXT_p_t x = TEXT_create_string(t);
        EXPECT_EQ(hc::raised_code([&] { DIM_set_radius_symbol(x); }), HOST_ERR_BAD_ARGUMENT);
        TEXT_free(x);
    }
    TEXT_free(bad);
}

// The hatch setter reads the material from the file it names; a material
// or a file it cannot read is refused with nothing changed.
TEST_F(DraftingPreferences, HatchSetterReadsTheMaterial) {
    // After a material's number and name come its angle and distance, and the Lead row ends with
    // two further pairs, 21.5 with 0.85 and -68.75 with 3.3.
    const std::string file = write_file("hatches.def",
                                        "# materials\n"
                                        "12 COPPER 37.5 2.75 1\n"
                                        "5 Lead -112.25 1.6 3 21.5 0.85 -68.75 3.3\n");
    using HF = ANN_GBL_hatch_fill_t;
    edit<HF>(ANN_GBL_ask_hatch_fill_preferences, ANN_GBL_set_hatch_fill_preferences, [&](HF& r) {
        std::strcpy(r.file, file.c_str());
        std::strcpy(r.material, "lead");
        // The record's own distance wins over the 1.6 in the file, while the further angles and
        // distances, which the record does not set here, come from the file.
        r.distance = 1.25;
    });
    // The pattern is the material's position in the file, second, and not the number 5 at the
    // start of its row. The name likewise takes the file's spelling, "Lead" for the "lead" asked.
    EXPECT_EQ(xhatch_.pattern, 2);
    EXPECT_STREQ(xhatch_.name, "Lead");
    EXPECT_STREQ(xhatch_.file, file.c_str());
    EXPECT_EQ(xhatch_.distance, 1.25);
    EXPECT_NEAR(xhatch_.further_angles[0], 21.5 * kDeg, 1e-12);
    EXPECT_NEAR(xhatch_.further_angles[1], -68.75 * kDeg, 1e-12);
    EXPECT_EQ(xhatch_.further_distances[1], 3.3);
    // Lead has only two further pairs; the places after them are set to 0 so that nothing of an
    // earlier pattern remains.
    EXPECT_EQ(xhatch_.further_angles[2], 0);
    // The row names the material asked for but stops after the angle. It has to count as a file
    // that cannot be read, not as a missing material, which has a different code.
    const std::string broken = write_file("broken.def", "1 IRON 45\n");
    struct Case {
        const char* what;
        std::string file;
        const char* material;
        int code;
    };
    const Case cases[] = {
        {"a material not in the file", file, "ZINC", DPREF_ERR_NO_MATERIAL},
        {"a file that is not there", path("none.def"), "COPPER", DPREF_ERR_CROSSHATCH_FILE},
        {"a file of another form", broken, "IRON", DPREF_ERR_CROSSHATCH_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Blocks before = blocks();
        EXPECT_EQ(hc::raised_code([&] {
                      edit<HF>(ANN_GBL_ask_hatch_fill_preferences, ANN_GBL_set_hatch_fill_preferences, [&](HF& r) {
                          std::strcpy(r.file, c.file.c_str());
                          std::strcpy(r.material, c.material);
                      });
                  }),
                  c.code);
        // The comparison covers the file name and the material too, so after each refusal the Lead
        // settings from above are still in force as a whole.
        EXPECT_TRUE(same(before, blocks()));
    }
}

// The host log names the annotation updated; it is laid out again.
TEST_F(DraftingPreferences, LogAndUpdate) {
    const unsigned int n = note({"N"});
    ANN_log_and_update(n);
    const std::vector<std::string> log = hc::log_lines();
    ASSERT_FALSE(log.empty());
    const std::string want = "annotation " + std::to_string(n) + " updated";
    // Only the end of the last line is compared, so anything the log puts in front of the message
    // does not matter.
    EXPECT_EQ(log.back().substr(log.back().size() - want.size()), want);
    double ends[6] = {0, 0, 0, 40, 10, 0};
    unsigned int line = 0;
    ES_create_line_in_part(part, ends, &line);
    EXPECT_EQ(hc::raised_code([&] { ANN_log_and_update(line); }), HOST_ERR_WRONG_CLASS);
}

}  // namespace
