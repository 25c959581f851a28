// Parts lists: fields, display modes, sorting, fitting, frozen rows, the
// listed occurrences and the listing.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "host/apps/assembly/assembly.h"
#include "host/apps/drawing/labels.h"
#include "host/apps/partslist/partslist.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/platform/support/listing.h"
#include "host/store/attributes/attributes.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "host/store/entities/occurrences.h"
#include "kx_plist.h"

namespace {

// Checks parts lists through the listing they print and the rows the host reports. A list gets
// columns from attribute specifications such as this helper fills, then occurrences as entries;
// occurrences of one part share a row with a quantity. Display, sort, fit and column settings
// decide which rows appear, in what order and how their cells are laid out. Settings stay on the
// list between calls, so many tables here depend on the order of their rows. Refused calls are
// checked for their code and, in places, for leaving the settings alone.
KX_PLIST_attribute_spec spec(int kind, const char* name) {
    KX_PLIST_attribute_spec a{};
    a.kind = kind;
    std::strcpy(a.first_name, name);
    a.third_value = 2;
    return a;
}

// Gives each test a list with no columns or entries yet, in a part that holds two bolts and one
// plate; define_columns() and add_all() fill it when needed.
class PlistTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        bolt = host::parts::create("bolt.prt");
        plate = host::parts::create("plate.prt");
        // KX_PLIST_ask_tag takes no part, so the display and work part have to be in place before
        // the list is asked for.
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
        material(bolt, "STEEL");
        material(plate, "ALUMINIUM");
        bolt1 = host::occurrences::create_part_occurrence(part, bolt);
        plate1 = host::occurrences::create_part_occurrence(part, plate);
        // The second bolt differs from the first in position only, so the two must share one row.
        const double origin[3] = {40, 0, 0};
        bolt2 = host::occurrences::create_part_occurrence(part, bolt, nullptr, origin);
        list = KX_PLIST_ask_tag();
    }
    // Sets the attribute on the part and not on an occurrence; the MATERIAL column, of kind 2,
    // shows it for the part's row.
    static void material(tag p, const char* value) {
        ATTR_value_t v{};
        v.type = ATTR_STRING;
        v.value.string = const_cast<char*>(value);
        ATTR_assign(p, "MATERIAL", v);
    }
    // Column 4 is left out on purpose of the numbering, and the listing closes the gap. MATERIAL
    // alone has a second text, MAT, which some display modes show beside the titles.
    void define_columns() {
        const KX_PLIST_attribute_spec item = spec(1, "CALLOUT"), name = spec(1, "PART_NAME"),
                                        qty = spec(1, "QTY"), mat = spec(2, "MATERIAL");
        ASSERT_EQ(KX_PLIST_define_field(list, 1, "ITEM", nullptr, "%d", &item, 0, 0, 0), 0);
        ASSERT_EQ(KX_PLIST_define_field(list, 2, "PART", nullptr, nullptr, &name, 0, 1, 0), 0);
        ASSERT_EQ(KX_PLIST_define_field(list, 3, "QTY", nullptr, nullptr, &qty, 0, 2, 0), 0);
        ASSERT_EQ(KX_PLIST_define_field(list, 5, "MATERIAL", "MAT", nullptr, &mat, 1, 0, 3), 0);
    }
    // The line is not an occurrence: the call still answers 0 and no row comes of it. The order
    // matters to tests without a sort, where BOLT comes before PLATE.
    void add_all() {
        const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
        const tag all[] = {bolt1, plate1, line, bolt2};
        ASSERT_EQ(KX_PLIST_add_entities(list, 4, all), 0);
    }
    std::vector<std::string> listed() {
        // The device keeps the lines of earlier listings too, so only those past the old size are
        // returned. A position is remembered and not an iterator, which growth of the vector could
        // invalidate.
        const std::vector<std::string>& all = host::listing::state().device_lines;
        const std::size_t before = all.size();
        EXPECT_EQ(KX_PLIST_list(list), 0);  // the listing window's device
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
    tag bolt = NULL_TAG, plate = NULL_TAG, bolt1 = NULL_TAG, bolt2 = NULL_TAG, plate1 = NULL_TAG, list = NULL_TAG;
};

TEST_F(PlistTest, RowsGroupThePartsSortFreezeAndList) {
    ASSERT_NE(list, NULL_TAG);
    EXPECT_EQ(KX_PLIST_ask_tag(), list);  // made once
    define_columns();
    add_all();
    std::vector<host::partslist::Row> rows = host::partslist::rows(list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].part, bolt);
    EXPECT_EQ(rows[0].quantity, 2);
    EXPECT_EQ(rows[1].quantity, 1);
    EXPECT_EQ(host::partslist::memberships(bolt2), 1);

    // The second sort needs the report's second mode.
    EXPECT_EQ(KX_PLIST_set_second_sort(list, "QTY", 3), 1);
    // The second mode becomes 1, which lets the second sort be set; the same call was refused just
    // above while it was 0.
    ASSERT_EQ(KX_PLIST_set_display_modes(list, "", 0, 1, 1, 0, 0, 0, 0.0), 0);
    ASSERT_EQ(KX_PLIST_set_second_sort(list, "QTY", 3), 0);
    EXPECT_EQ(KX_PLIST_set_second_sort(list, "QTY", 4), 1);  // the text it sorts by already
    // Freezes the first row as now sorted. By ascending quantity that is PLATE with 1, ahead of
    // BOLT with 2.
    ASSERT_EQ(KX_PLIST_set_frozen_level(list, 1), 0);
    const std::vector<std::string> lines = listed();
    // Callouts follow the sorted order, so PLATE is number 1 although it was added after the first
    // bolt.
    const std::vector<std::string> expected = {"ITEM | PART | QTY | MATERIAL", "1 | PLATE | 1 | ALUMINIUM",
                                               "2 | BOLT | 2 | STEEL"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(host::listing::state().shown);

    // The frozen row keeps its occurrence and content; removals before it stay.
    const tag both[] = {bolt1, plate1, bolt2};
    // The array is worked through in order: bolt1 is removed, plate1 sits in the frozen row and
    // ends the call with 1, and bolt2 behind it is not reached. The entries are found although no
    // list is named.
    EXPECT_EQ(KX_PLIST_remove_entity(NULL_TAG, 3, both), 1);
    rows = host::partslist::rows(list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].frozen);
    EXPECT_EQ(rows[1].quantity, 1);  // bolt2 is still listed
    EXPECT_EQ(host::partslist::memberships(bolt1), 0);
    EXPECT_EQ(host::partslist::memberships(bolt2), 1);
    // Level 0 releases the row, so the removal that was refused before now succeeds and BOLT is
    // left alone.
    ASSERT_EQ(KX_PLIST_set_frozen_level(list, 0), 0);
    const tag plate_only[] = {plate1};
    EXPECT_EQ(KX_PLIST_remove_entity(list, 1, plate_only), 0);
    EXPECT_EQ(host::partslist::rows(list).size(), 1u);
}

TEST_F(PlistTest, FieldChecksLastFailureWins) {
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    // Pairs at the limits: a title may have 132 characters and a format 50, and one more is
    // refused.
    const std::string t132(132, 't'), t133(133, 't'), f50(50, 'f'), f51(51, 'f');
    KX_PLIST_attribute_spec good = spec(2, "MATERIAL"), bad_kind = spec(4, "MATERIAL"), bad_third = good;
    bad_third.third_value = 5;
    KX_PLIST_attribute_spec unterminated = good;
    // Fills the whole array, leaving no terminating zero within it.
    std::memset(unterminated.second_name, 'n', sizeof unterminated.second_name);
    KX_PLIST_attribute_spec longest = good;
    // The rest of the array is still zero from spec(), so this name ends after its 132 characters.
    std::memset(longest.first_name, 'n', 132);
    // Status 1 stands for the list, 2 for the column, mode, title or format, and 3 for the
    // specification. When several are wrong, 1 wins over 3 and 3 over 2: column 0 with kind 4
    // gives 3, and kind 4 on a line gives 1.
    struct Case {
        const char* what;
        tag list;
        int column, mode;
        const char *title, *format;
        const KX_PLIST_attribute_spec* attribute;
        int status;
    } cases[] = {
        {"column 15 of a line", line, 15, 0, "A", nullptr, &good, 1},
        {"column 15", list, 15, 0, "A", nullptr, &good, 2},
        {"column 0 and kind 4", list, 0, 0, "A", nullptr, &bad_kind, 3},
        {"kind 4 of a line", line, 1, 0, "A", nullptr, &bad_kind, 1},
        {"mode 3", list, 14, 3, "A", nullptr, &good, 2},
        {"a title of 133", list, 1, 0, t133.c_str(), nullptr, &good, 2},
        {"a format of 51", list, 1, 0, "A", f51.c_str(), &good, 2},
        {"third value 5", list, 1, 0, "A", nullptr, &bad_third, 3},
        {"a name with no terminator", list, 1, 0, "A", nullptr, &unterminated, 3},
        {"column 14, a title of 132, a format of 50, a name of 132", list, 14, 2, t132.c_str(), f50.c_str(),
         &longest, 0},
        {"no specification", list, 1, 0, "A", nullptr, nullptr, 1105014},
        // The missing specification is named only when the list and the
        // field pass.
        {"no specification, of a line", line, 1, 0, "A", nullptr, nullptr, 1},
        {"no specification, column 15", list, 15, 0, "A", nullptr, nullptr, 2},
        {"no specification, a format of 51", list, 1, 0, "A", f51.c_str(), nullptr, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KX_PLIST_define_field(c.list, c.column, c.title, nullptr, c.format, c.attribute, 0, c.mode, 0),
                  c.status)
            << c.what;
    // Fields come and go by column.
    EXPECT_EQ(KX_PLIST_remove_field(list, 13), 2);
    EXPECT_EQ(KX_PLIST_remove_field(line, 14), 1);
    // Column 14 exists because the one accepted row of the table defined it; the second removal
    // finds it gone.
    EXPECT_EQ(KX_PLIST_remove_field(list, 14), 0);
    EXPECT_EQ(KX_PLIST_remove_field(list, 14), 2);
}

TEST_F(PlistTest, DisplayModesAndTheHostsSixthMode) {
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    const std::string t50(50, 'd'), t51(51, 'd');
    // The accepted rows show the ranges: m1 0 to 4, m2 0 to 2, m3 1 to 5, m4 0 or 1, m6 0 to 10,
    // and m5 free, negative too. The host stores a non-zero m6 as m6 + 6, so 3 becomes 9 and 10
    // becomes 16. Refused rows must leave the 16 of the last accepted one.
    struct Case {
        const char* what;
        tag list;
        const char* text;
        int m[6];
        double value;
        int status, host_m6;
    } cases[] = {
        {"m6 3", list, "", {4, 2, 5, 1, 99, 3}, 2.5, 0, 9},
        {"m6 0", list, t50.c_str(), {0, 0, 1, 0, -7, 0}, 0.0, 0, 0},
        {"m6 10", list, nullptr, {1, 1, 2, 0, 0, 10}, 1.0, 0, 16},
        {"m6 11", list, "", {0, 0, 1, 0, 0, 11}, 1.0, 1, 16},
        {"m1 5", list, "", {5, 0, 1, 0, 0, 1}, 1.0, 1, 16},
        {"m2 3", list, "", {0, 3, 1, 0, 0, 1}, 1.0, 1, 16},
        {"m3 0", list, "", {0, 0, 0, 0, 0, 1}, 1.0, 1, 16},
        {"m4 2", list, "", {0, 0, 1, 2, 0, 1}, 1.0, 1, 16},
        {"a negative value", list, "", {0, 0, 1, 0, 0, 1}, -0.5, 1, 16},
        {"a value that is no number", list, "", {0, 0, 1, 0, 0, 1}, std::nan(""), 1, 16},
        {"a text of 51", list, t51.c_str(), {0, 0, 1, 0, 0, 1}, 1.0, 1, 16},
        {"a line", line, "", {0, 0, 1, 0, 0, 1}, 1.0, 1, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KX_PLIST_set_display_modes(c.list, c.text, c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5],
                                             c.value),
                  c.status)
            << c.what;
        TEXT_p_t text = nullptr;
        int modes[6];
        double value = 0;
        // Reads the fixture's list on every pass, even when the call was given the line.
        ES_read_report_modes(list, &text, modes, &value);
        TEXT_free(text);
        EXPECT_EQ(modes[5], c.host_m6) << c.what;
    }
}

TEST_F(PlistTest, SecondSortChecks) {
    define_columns();
    // Any second mode but 0 would do; without one, each second sort below would be refused
    // whatever its arguments.
    ASSERT_EQ(KX_PLIST_set_display_modes(list, "", 0, 2, 1, 0, 0, 0, 0.0), 0);
    const std::string t51(51, 's');
    // The rows build on each other: PART with sort 1 is refused because the row before it already
    // made PART the sort text, and MATERIAL then passes as a new text.
    const struct {
        const char* text;
        int sort, status;
    } cases[] = {{nullptr, 1, 1}, {"", 1, 1}, {t51.c_str(), 1, 1}, {"PART", 5, 1}, {"PART", -1, 1}, {"PART", 2, 0},
                 {"PART", 1, 1}, {"MATERIAL", 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(KX_PLIST_set_second_sort(list, c.text, c.sort), c.status) << c.sort;
    // The sort was set while the list was empty and still applies to entries added later.
    add_all();
    // Ascending by material: ALUMINIUM (PLATE) before STEEL (BOLT).
    EXPECT_EQ(host::partslist::rows(list).front().part, plate);
}

TEST_F(PlistTest, FitCharacterSizes) {
    // A later check replaces an earlier code: a missing list with height mode 0 gives the mode's
    // 1105005, and a height factor of 1.5 hides the bad width mode. The width factor is the
    // exception and answers 1105013 ahead of the rest. Odd modes need a factor above 0 and at most
    // 1; even modes take larger ones, but not infinity.
    const struct {
        const char* what;
        tag list;
        int hmode, wmode;
        double hf, wf;
        int status;
    } cases[] = {
        {"no list", NULL_TAG, 1, 1, 0.5, 0.5, 1105004},
        {"no list, height mode 0", NULL_TAG, 0, 1, 0.5, 0.5, 1105005},
        {"width mode 0", list, 0, 0, 0.5, 0.5, 1105006},
        {"odd height mode, factor 1.5", list, 3, 0, 1.5, 0.5, 1105007},
        {"odd height mode, factor 0", list, 1, 2, 0.0, 0.5, 1105007},
        {"odd width mode, factor 0, at once", NULL_TAG, 0, 1, 9.0, 0.0, 1105013},
        {"even height mode, any factor", list, 2, 2, 7.0, 40.0, 0},
        {"odd modes at factor 1", list, 1, 3, 1.0, 1.0, 0},
        {"a factor that is no number", list, 2, 2, std::numeric_limits<double>::infinity(), 0.5, 1105007},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KX_PLIST_set_fit_char_sizes(c.list, c.hmode, c.wmode, c.hf, c.wf), c.status) << c.what;
    // Modes 1 and 3 come from the last accepted row; the refused row after it asked for 2 and 2
    // and changed nothing.
    const host::partslist::Settings s = host::partslist::settings(list);
    EXPECT_EQ(s.height_mode, 1);
    EXPECT_EQ(s.width_mode, 3);

    KX_PLIST_fit_rules_t rules{2, 4};
    EXPECT_EQ(KX_PLIST_set_fit_rules(list, &rules), 0);
    EXPECT_EQ(host::partslist::settings(list).rules.method, 2);
    rules.min_chars = 0;
    EXPECT_EQ(KX_PLIST_set_fit_rules(list, &rules), 1);
    EXPECT_EQ(KX_PLIST_set_fit_rules(list, nullptr), 1);
}

TEST_F(PlistTest, ColumnModesShapeTheListing) {
    define_columns();
    add_all();
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    // Here -1 rows, position 0, a negative gap and an entity that is no list are each refused with
    // 1, so the last row's settings are the ones that shape the listing.
    const struct {
        tag list;
        int rows, position, gap, status;
    } cases[] = {{list, 0, 0, 0, 1}, {list, -1, 1, 0, 1}, {list, 0, 1, -1, 1}, {line, 0, 1, 0, 1},
                 {list, 1, -2, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KX_PLIST_set_column_modes(c.list, c.rows, c.position, c.gap), c.status) << c.position;
    // From the last row, a gap of one line, a block of one row.
    const std::vector<std::string> expected = {"ITEM | PART | QTY | MATERIAL", "2 | PLATE | 1 | ALUMINIUM", "--", "",
                                               "1 | BOLT | 2 | STEEL"};
    EXPECT_EQ(listed(), expected);
}

TEST_F(PlistTest, SortSettingsOneAtATime) {
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    EXPECT_EQ(KX_PLIST_set_report_mode(list, 3), 1);
    EXPECT_EQ(KX_PLIST_set_report_mode(line, 1), 1);
    EXPECT_EQ(KX_PLIST_set_report_mode(list, 2), 0);
    EXPECT_EQ(KX_PLIST_set_skip_level(list, -1), 1);
    EXPECT_EQ(KX_PLIST_set_skip_level(list, 6), 0);
    EXPECT_EQ(KX_PLIST_set_frozen_level(list, -1), 1);
    EXPECT_EQ(KX_PLIST_set_frozen_level(line, 0), 1);
    // Starting from 0, the mode 2 and skip level 6 read below must come from the list. They also
    // show that the later refusals left both alone.
    int second = 0, mode = 0, skip = 0, frozen = 0;
    TEXT_p_t text = nullptr;
    PLIST_ask_sort_of_pl(list, &second, &text, &mode, &skip, &frozen);
    TEXT_free(text);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(skip, 6);
}

TEST_F(PlistTest, BadArraysAndTheNote) {
    EXPECT_EQ(KX_PLIST_add_entities(list, -1, nullptr), 1105005);
    EXPECT_EQ(KX_PLIST_add_entities(list, 2, nullptr), 1105006);
    EXPECT_EQ(KX_PLIST_remove_entity(list, -1, nullptr), 1105005);
    EXPECT_EQ(KX_PLIST_remove_entity(list, 1, nullptr), 1105006);
    // A null array is no error when the count is 0; with a positive count it gives 1105006.
    EXPECT_EQ(KX_PLIST_add_entities(list, 0, nullptr), 0);
    define_columns();
    add_all();
    tag note = NULL_TAG;
    // A missing position answers plain 1, while a missing output, at the end of this test, gives
    // the argument code 1105006.
    EXPECT_EQ(KX_PLIST_create_note(list, nullptr, &note), 1);
    EXPECT_EQ(note, NULL_TAG);
    const double at[3] = {300, 40, 0};
    ASSERT_EQ(KX_PLIST_create_note(list, at, &note), 0);
    ASSERT_NE(note, NULL_TAG);
    EXPECT_EQ(KX_PLIST_ask_tag_of_note(list), note);
    tag again = note;
    // A list has one note: asking for another returns the tag of the first.
    ASSERT_EQ(KX_PLIST_create_note(list, at, &again), 0);
    EXPECT_EQ(again, note);  // brought up to date, not made again
    EXPECT_EQ(KX_PLIST_create_note(list, at, nullptr), 1105006);
}

// The display modes on the fixture's two rows (BOLT 2 STEEL, PLATE 1
// ALUMINIUM): the heading, the titles and second texts, the layout of the
// cells, the rules, the first callout, and the spaces beside "|".
TEST_F(PlistTest, DisplayModesShapeTheListing) {
    define_columns();
    add_all();
    using Lines = std::vector<std::string>;
    // ITEM, PART, QTY and MATERIAL have 4 + 4 + 3 + 8 = 19 characters, and three separators of 3
    // bring the line to 28.
    const std::string rule(28, '-');  // as long as the line of titles
    // With m3 1 the cells are not padded and have one space beside "|" even at value 0; the value
    // counts in the padded layouts. When centring, an odd blank goes to the right: "1" in a column
    // of 4 has one blank before it and two after, then the 3 spaces that 2.5 rounds to. Blanks at
    // the end of a line are dropped.
    const struct {
        const char* what;
        const char* heading;
        int m1, m3, m4, m5;
        double value;
        Lines lines;
    } cases[] = {
        {"titles below, heading last", "PARTS", 1, 1, 0, 0, 0.0,
         {"1 | BOLT | 2 | STEEL", "2 | PLATE | 1 | ALUMINIUM", "ITEM | PART | QTY | MATERIAL", "PARTS"}},
        {"no titles, callouts from 7", nullptr, 2, 1, 0, 7, 0.0, {"7 | BOLT | 2 | STEEL", "8 | PLATE | 1 | ALUMINIUM"}},
        {"callouts from m5 -3 start at 1", "", 2, 1, 0, -3, 0.0, {"1 | BOLT | 2 | STEEL", "2 | PLATE | 1 | ALUMINIUM"}},
        {"second texts under the titles, padded to the left", "PARTS", 3, 2, 0, 0, 1.0,
         {"PARTS", "ITEM | PART  | QTY | MATERIAL", "     |       |     | MAT", "1    | BOLT  | 2   | STEEL",
          "2    | PLATE | 1   | ALUMINIUM"}},
        {"second texts over the titles below, to the right, no spaces", "", 4, 4, 0, 0, 0.0,
         {"   1| BOLT|  2|    STEEL", "   2|PLATE|  1|ALUMINIUM", "    |     |   |      MAT",
          "ITEM| PART|QTY| MATERIAL"}},
        {"centred, 2.5 spaces round to 3", "", 0, 3, 0, 0, 2.5,
         {"ITEM   |   PART    |   QTY   |   MATERIAL", " 1     |   BOLT    |    2    |     STEEL",
          " 2     |   PLATE   |    1    |   ALUMINIUM"}},
        {"numbers to the right, texts to the left", "", 0, 5, 0, 0, 1.0,
         {"ITEM | PART  | QTY | MATERIAL", "   1 | BOLT  |   2 | STEEL", "   2 | PLATE |   1 | ALUMINIUM"}},
        {"rules off the rows", "", 0, 1, 1, 0, 0.0,
         {"ITEM | PART | QTY | MATERIAL", rule, "1 | BOLT | 2 | STEEL", "2 | PLATE | 1 | ALUMINIUM", rule}},
    };
    // Each pass sets all the display modes again, so no row inherits from the one before it.
    for (const auto& c : cases) {
        ASSERT_EQ(KX_PLIST_set_display_modes(list, c.heading, c.m1, 0, c.m3, c.m4, c.m5, 0, c.value), 0) << c.what;
        EXPECT_EQ(listed(), c.lines) << c.what;
    }
    // The note shows the same lines.
    tag note = NULL_TAG;
    const double at[3] = {250, 35, 0};
    // Made while the last row's modes are still in force, hence the rules above and below the rows
    // in its text.
    ASSERT_EQ(KX_PLIST_create_note(list, at, &note), 0);
    EXPECT_EQ(host::drawing::note_text(note),
              "ITEM | PART | QTY | MATERIAL\n" + rule + "\n1 | BOLT | 2 | STEEL\n2 | PLATE | 1 | ALUMINIUM\n" + rule);
}

// The sorting mode m2: 0 keeps the order of listing (and refuses a second
// sort), 1 takes the second sort, 2 also orders equal keys by part name.
TEST_F(PlistTest, SortingModeOrdersTheRows) {
    define_columns();
    const tag nut = host::parts::create("nut.prt");
    const tag nut1 = host::occurrences::create_part_occurrence(part, nut);
    // PLATE and NUT tie on quantity and stand here against their order by name, which tells a tie
    // kept as listed from one settled by name.
    const tag order[] = {plate1, nut1, bolt1, bolt2};  // PLATE 1, NUT 1, BOLT 2
    ASSERT_EQ(KX_PLIST_add_entities(list, 4, order), 0);
    auto parts = [&] {
        std::vector<tag> out;
        for (const host::partslist::Row& r : host::partslist::rows(list)) out.push_back(r.part);
        return out;
    };
    EXPECT_EQ(KX_PLIST_set_second_sort(list, "QTY", 3), 1);  // m2 is 0
    // The order of these rows matters. The first runs before a second sort is set; the second sets
    // QTY, and the rows after it, with no sort of their own, keep using it.
    const struct {
        const char* what;
        int m2;
        const char* sort_by;
        int sort;
        std::vector<tag> parts;
    } cases[] = {
        {"by name, no second sort", 2, nullptr, 0, {bolt, nut, plate}},
        {"ascending quantity, equal ones as listed", 1, "QTY", 3, {plate, nut, bolt}},
        {"ascending quantity, equal ones by name", 2, nullptr, 0, {nut, plate, bolt}},
        {"the second sort kept but not applied", 0, nullptr, 0, {plate, nut, bolt}},
    };
    for (const auto& c : cases) {
        // The mode has to be set before the second sort, which is refused while m2 is 0.
        ASSERT_EQ(KX_PLIST_set_display_modes(list, "", 0, c.m2, 1, 0, 0, 0, 0.0), 0) << c.what;
        if (c.sort_by) {
            ASSERT_EQ(KX_PLIST_set_second_sort(list, c.sort_by, c.sort), 0) << c.what;
        }
        EXPECT_EQ(parts(), c.parts) << c.what;
    }
}

// Fitting one cell, "HEX BOLT M8 X 40 ZINC" (21 characters), to columns
// of 9 characters (m6 3) by the fit rules and the fit character sizes.
TEST_F(PlistTest, FitRulesAndSizesFitTheCells) {
    ATTR_value_t v{};
    v.type = ATTR_STRING;
    v.value.string = const_cast<char*>("HEX BOLT M8 X 40 ZINC");
    // The text goes on the part, so the row made from bolt1 shows it.
    ATTR_assign(bolt, "DESCRIPTION", v);
    const KX_PLIST_attribute_spec description = spec(2, "DESCRIPTION");
    ASSERT_EQ(KX_PLIST_define_field(list, 1, "DESC", nullptr, nullptr, &description, 0, 0, 0), 0);
    const tag one[] = {bolt1};
    ASSERT_EQ(KX_PLIST_add_entities(list, 1, one), 0);
    using Lines = std::vector<std::string>;
    // Wrapping breaks at the last space that leaves min_chars, else at the width: "HEX BOLT" has
    // 8, so a minimum of 9 cuts after 9. An odd height mode allows 1 / factor lines, rounded down:
    // 0.5 and 0.34 give two, 0.9 one, and the last line takes the rest. An odd width mode keeps 9
    // / factor characters: 18 at 0.5, 20 at 0.45, 22 at 0.4, enough for all 21. Method 3 does
    // both: its last line holds 12 at 0.75 but 11 at 0.8.
    const struct {
        const char* what;
        int m6, method, min_chars, height_mode, width_mode;
        double height_factor, width_factor;
        Lines cell;
    } cases[] = {
        {"no column width", 0, 1, 1, 2, 2, 1, 1, {"HEX BOLT M8 X 40 ZINC"}},
        {"none: runs over", 3, 0, 1, 2, 2, 1, 1, {"HEX BOLT M8 X 40 ZINC"}},
        {"wrap at spaces", 3, 1, 1, 2, 2, 1, 1, {"HEX BOLT", "M8 X 40", "ZINC"}},
        {"wrap keeping 8: a space at 8, then at 9", 3, 1, 8, 2, 2, 1, 1, {"HEX BOLT", "M8 X 40 Z", "INC"}},
        {"wrap keeping 9: at 9", 3, 1, 9, 2, 2, 1, 1, {"HEX BOLT ", "M8 X 40 Z", "INC"}},
        {"height factor 0.5: two lines", 3, 1, 1, 1, 2, 0.5, 1, {"HEX BOLT", "M8 X 40 ZINC"}},
        {"height factor 0.34: two lines", 3, 1, 1, 3, 2, 0.34, 1, {"HEX BOLT", "M8 X 40 ZINC"}},
        {"height factor 0.9: one line", 3, 1, 1, 1, 2, 0.9, 1, {"HEX BOLT M8 X 40 ZINC"}},
        {"even height mode: no limit", 3, 1, 1, 2, 2, 0.9, 1, {"HEX BOLT", "M8 X 40", "ZINC"}},
        {"shrink to half: 18 kept", 3, 2, 1, 2, 1, 1, 0.5, {"HEX BOLT M8 X 40 Z"}},
        {"shrink to 0.45: 20 kept", 3, 2, 1, 2, 5, 1, 0.45, {"HEX BOLT M8 X 40 ZIN"}},
        {"shrink to 0.4: all kept", 3, 2, 1, 2, 1, 1, 0.4, {"HEX BOLT M8 X 40 ZINC"}},
        {"no narrowing: 9 kept", 3, 2, 1, 2, 1, 1, 1, {"HEX BOLT "}},
        {"even width mode: all kept", 3, 2, 1, 2, 2, 1, 1, {"HEX BOLT M8 X 40 ZINC"}},
        {"wrap two lines, the last shrunk to 0.75", 3, 3, 1, 1, 1, 0.5, 0.75, {"HEX BOLT", "M8 X 40 ZINC"}},
        {"wrap two lines, the last shrunk to 0.8", 3, 3, 1, 1, 1, 0.5, 0.8, {"HEX BOLT", "M8 X 40 ZIN"}},
        {"16 wide: two lines", 10, 1, 1, 2, 2, 1, 1, {"HEX BOLT M8 X 40", "ZINC"}},
    };
    for (const auto& c : cases) {
        const KX_PLIST_fit_rules_t rules{c.method, c.min_chars};
        ASSERT_EQ(KX_PLIST_set_fit_rules(list, &rules), 0) << c.what;
        ASSERT_EQ(KX_PLIST_set_fit_char_sizes(list, c.height_mode, c.width_mode, c.height_factor, c.width_factor), 0)
            << c.what;
        ASSERT_EQ(KX_PLIST_set_display_modes(list, "", 0, 0, 1, 0, 0, c.m6, 0.0), 0) << c.what;
        // The title comes first in each listing, so the table needs to give the cell's own lines
        // only.
        Lines expected = {"DESC"};
        expected.insert(expected.end(), c.cell.begin(), c.cell.end());
        EXPECT_EQ(listed(), expected) << c.what;
    }
    // A wrapped cell makes its row as tall; the other cells stay blank below
    // (padded to the column of 9 with a space beside "|").
    const KX_PLIST_attribute_spec qty = spec(1, "QTY");
    ASSERT_EQ(KX_PLIST_define_field(list, 2, "QTY", nullptr, nullptr, &qty, 0, 0, 0), 0);
    const KX_PLIST_fit_rules_t wrap{1, 1};
    ASSERT_EQ(KX_PLIST_set_fit_rules(list, &wrap), 0);
    // Mode m3 4 pads on the left, so the blank cells under the quantity leave nothing after "|"
    // once the blanks at the end are dropped.
    ASSERT_EQ(KX_PLIST_set_display_modes(list, "", 0, 0, 4, 0, 0, 3, 1.0), 0);
    const Lines expected = {"     DESC |       QTY", " HEX BOLT |         1", "  M8 X 40 |", "     ZINC |"};
    EXPECT_EQ(listed(), expected);
}

// The report mode and the skip level choose what is listed of an assembly
// tree: FRAME (level 1) with two BOLTs (level 2), and PLATE (level 1).
TEST_F(PlistTest, ReportModeAndSkipLevelChooseWhatIsListed) {
    const tag top = host::parts::create("top.prt");
    const tag frame = host::parts::create("frame.prt");
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Moves 35 along x: the offset is the fourth number of the first row. It keeps the second
    // placement apart from the first.
    const double along[16] = {1, 0, 0, 35, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unsigned int b1 = 0, b2 = 0, fi = 0, pi = 0;
    ASSERT_EQ(ASSY_add_part_to_assembly(frame, bolt, "", "B1", 0, identity, 1, &b1), 0);
    ASSERT_EQ(ASSY_add_part_to_assembly(frame, bolt, "", "B2", 0, along, 1, &b2), 0);
    ASSERT_EQ(ASSY_add_part_to_assembly(top, frame, "", "FRAME", 0, identity, 1, &fi), 0);
    ASSERT_EQ(ASSY_add_part_to_assembly(top, plate, "", "PLATE", 0, along, 1, &pi), 0);
    host::parts::set_display_part(top);
    host::parts::set_work_part(top);
    const tag root = host::assembly::root_occurrence();
    // An instance number counts only under its parent, so the walk goes from the root to FRAME and
    // from there to the two bolts.
    const tag frame_occ = host::assembly::child_by_instance(root, fi);
    const tag occs[] = {frame_occ, host::assembly::child_by_instance(frame_occ, b1),
                        host::assembly::child_by_instance(frame_occ, b2), host::assembly::child_by_instance(root, pi)};
    for (tag t : occs) ASSERT_NE(t, NULL_TAG);
    // The fixture's list was asked for with another work part; this one is asked for after top
    // became the work part.
    list = KX_PLIST_ask_tag();
    ASSERT_EQ(KX_PLIST_add_entities(list, 4, occs), 0);
    using Rows = std::vector<std::pair<tag, int>>;  // part, quantity
    // Mode 0 lists all levels, 1 the highest and 2 the parts with nothing below them. The skip
    // level drops that many levels from the top before the mode chooses: with 1 skipped, FRAME and
    // PLATE are gone and the bolts are the highest level left, so mode 1 lists them.
    const struct {
        int mode, skip;
        Rows rows;
    } cases[] = {
        {0, 0, {{frame, 1}, {bolt, 2}, {plate, 1}}},
        {1, 0, {{frame, 1}, {plate, 1}}},
        {2, 0, {{bolt, 2}, {plate, 1}}},
        {0, 1, {{bolt, 2}}},
        {1, 1, {{bolt, 2}}},
        {2, 1, {{bolt, 2}}},
        {0, 2, {}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(KX_PLIST_set_report_mode(list, c.mode), 0);
        ASSERT_EQ(KX_PLIST_set_skip_level(list, c.skip), 0);
        Rows got;
        for (const host::partslist::Row& r : host::partslist::rows(list)) got.emplace_back(r.part, r.quantity);
        EXPECT_EQ(got, c.rows) << "report mode " << c.mode << ", skip level " << c.skip;
    }
}

// The host refuses report modes out of their ranges, whoever calls it.
TEST_F(PlistTest, HostRefusesBadReportModes) {
    // The sixth mode is in the host's own numbering here, where 0 and 7 to 16 pass, so 6 and 17
    // lie just outside.
    const struct {
        int m[6];
        double value;
        bool refused;
    } cases[] = {{{4, 2, 5, 1, -9, 16}, 132.5, false},
                 {{0, 0, 1, 0, 0, 7}, 0.0, false},
                 {{0, 0, 1, 0, 0, 6}, 1.0, true},
                 {{0, 0, 1, 0, 0, 17}, 1.0, true},
                 {{5, 0, 1, 0, 0, 0}, 1.0, true},
                 {{0, 3, 1, 0, 0, 0}, 1.0, true},
                 {{0, 0, 6, 0, 0, 0}, 1.0, true},
                 {{0, 0, 1, 2, 0, 0}, 1.0, true},
                 {{0, 0, 1, 0, 0, 0}, -0.25, true},
                 {{0, 0, 1, 0, 0, 0}, std::numeric_limits<double>::infinity(), true}};
    for (const auto& c : cases) {
        // The host reports a refusal by raising an error and not by a status; raised_code catches
        // it, and a call that raised nothing counts as 0.
        const int code = host::control::raised_code([&] {
                             ES_edit_report_modes(list, nullptr, c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5],
                                                  c.value);
                         }).value_or(0);
        EXPECT_EQ(code, c.refused ? HOST_ERR_BAD_ARGUMENT : 0)
            << c.m[0] << c.m[1] << c.m[2] << c.m[3] << c.m[5] << " " << c.value;
    }
    // Spaces beside "|" beyond a line's 132 characters are cut with the
    // line: a margin of 500 leaves the first column alone on its lines.
    define_columns();
    add_all();
    ASSERT_EQ(KX_PLIST_set_display_modes(list, "", 0, 0, 2, 0, 0, 0, 500.0), 0);
    const std::vector<std::string> expected = {"ITEM", "1", "2"};
    EXPECT_EQ(listed(), expected);
}

}  // namespace
