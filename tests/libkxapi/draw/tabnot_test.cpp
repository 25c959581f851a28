// Tabular notes: parameters and their customer defaults, cells, row heights
// and column widths.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "draw_fixture.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/text.h"
#include "host/base/services/error.h"
#include "host/control/control.h"
#include "host/platform/preferences/customer_defaults.h"
#include "host/store/entities/entity_store.h"
#include "host/store/entities/entity_types.h"
#include "kx_draw_tabnot.h"

namespace {

// Every test starts from its own 3 by 2 note, built in SetUp, so valid rows are 0 to 2 and valid
// columns 0 to 1. Tests that need untouched font or size maps, or another shape, make a further
// note themselves.
class TabnotTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        note = make(3, 2);
    }
    // The code set is put back here and not at the end of the test that changes it, because a
    // failed ASSERT leaves a test body early while TearDown still runs. Without it, later tests
    // would have their UTF-8 literals taken as Latin-1.
    void TearDown() override {
        host::text::set_codeset(TEXT_CODESET_UTF8);
        DrawTest::TearDown();
    }
    // The struct is zeroed first, so all flags but flags[3] are 0 and whole arrays can be compared
    // with memcmp after a round trip. Border type 2 is an accepted one; tests of refused types
    // overwrite it.
    static KX_DRAW_tabular_note_params params(int rows, int columns) {
        KX_DRAW_tabular_note_params p{};
        p.origin[0] = 40, p.origin[1] = 250, p.origin[2] = 0;
        const int s[6] = {rows, columns, -2, -2, -3, -3};
        std::memcpy(p.settings, s, sizeof s);
        p.aspect_ratio = 0.8;
        p.border_type = 2;
        p.border_width = 0.35;
        p.flags[3] = 1;
        return p;
    }
    // Uses EXPECT because ASSERT returns without a value and cannot compile in a function that
    // returns a tag. When creation fails, the test is marked as failed but goes on with whatever
    // tag came back.
    static tag make(int rows, int columns) {
        const KX_DRAW_tabular_note_params p = params(rows, columns);
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_tabular_note(&p, &t), 0);
        return t;
    }
    // The struct borrows both pointers, so the strings must outlive the write call; the const_cast
    // is there only because the fields are not const. A null font is passed on as null and reads
    // back as Blockfont. The default settings 2 and 5 both differ from the default cell's 1 and 4,
    // so a write that dropped them would show.
    static KX_DRAW_tabnot_cell_params cell(const char* text, const char* font, double size, int first = 2,
                                             int second = 5) {
        KX_DRAW_tabnot_cell_params c{};
        c.text = const_cast<char*>(text);
        c.font_name = const_cast<char*>(font);
        c.char_size = size;
        c.first_setting = first;
        c.second_setting = second;
        c.values[0] = 11, c.values[1] = -4;
        c.flags[1] = 1, c.flags[5] = 1;
        return c;
    }
    // Holds copies of the strings, so a test can compare them without owning any memory from the
    // library. The pointers inside raw and eval are null by the time a test sees them; only their
    // other fields are usable.
    struct Read {
        int status;
        std::string text, font, eval_text;
        bool eval_null;
        double size;
        int first, second;
        KX_DRAW_tabnot_cell_params raw;
        KX_DRAW_tabnot_cell_eval eval;
    };
    // The status is handed back unchecked, so the caller must test it. Strings are copied before
    // they are freed, and the freed pointers are then nulled so that no test can follow them.
    Read read(int row, int column) const {
        Read r{};
        r.status = KX_DRAW_read_tabnot_cell(note, row, column, &r.raw, &r.eval);
        if (r.raw.text) r.text = r.raw.text;
        if (r.raw.font_name) r.font = r.raw.font_name;
        // Recorded separately, since a null evaluated text and an empty one both leave eval_text
        // empty. It has to be taken before the pointers are nulled below.
        r.eval_null = r.eval.text == nullptr;
        if (r.eval.text) r.eval_text = r.eval.text;
        r.size = r.raw.char_size, r.first = r.raw.first_setting, r.second = r.raw.second_setting;
        KX_free(r.raw.text), KX_free(r.raw.font_name), KX_free(r.eval.text);
        r.raw.text = r.raw.font_name = r.eval.text = nullptr;
        return r;
    }
    tag note = NULL_TAG;
};

TEST_F(TabnotTest, CellsWrittenWithFontsAndSizesReadBack) {
    KX_DRAW_tabnot_cell_params a = cell("BOLT M8", "Helvetica", 0.25);
    ASSERT_EQ(KX_DRAW_write_tabnot_cell(note, 0, 1, &a), 0);
    KX_DRAW_tabnot_cell_params b = cell("Ø 12 – ü", nullptr, 0.5, 3, 6);
    ASSERT_EQ(KX_DRAW_write_tabnot_cell(note, 2, 0, &b), 0);

    const Read r = read(0, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "BOLT M8");
    EXPECT_EQ(r.font, "Helvetica");
    EXPECT_EQ(r.size, 0.25);
    EXPECT_EQ(r.first, 2);
    EXPECT_EQ(r.second, 5);
    EXPECT_EQ(r.raw.values[0], 11);
    EXPECT_EQ(r.raw.values[1], -4);
    EXPECT_EQ(r.raw.flags[1], 1);
    EXPECT_EQ(r.raw.flags[5], 1);
    EXPECT_EQ(r.raw.flags[0], 0);
    // The column got width 1.0; at size 0.25 and aspect 0.8 a line holds 5
    // characters: "BOLT " and "M8", markers taken out of both texts.
    EXPECT_EQ(r.eval_text, "BOLT M8");
    EXPECT_EQ(r.eval.words[0], 0);
    EXPECT_EQ(r.eval.words[1], 1);
    EXPECT_EQ(r.eval.words[4], 2);
    // Counts the characters of "BOLT M8", space included: 7.
    EXPECT_EQ(r.eval.words[5], 7);
    EXPECT_EQ(r.eval.last, 0);

    const Read u = read(2, 0);
    EXPECT_EQ(u.text, "Ø 12 – ü");  // UTF-8 in and out under a UTF-8 locale
    EXPECT_EQ(u.font, "Blockfont");
    EXPECT_EQ(u.first, 3);
    EXPECT_EQ(u.second, 6);
    // The text has 8 characters but takes 12 bytes in UTF-8: two each for Ø and ü, three for the
    // dash, and five single ones.
    EXPECT_EQ(u.eval.words[5], 8);  // characters, not bytes
    int client[4];
    host::tabnot::client_values(note, 2, 0, client);
    EXPECT_EQ(client[1], 15);

    double h = 0, w = 0;
    // Writing a cell gives its row and column the size 1.0 if they have none. The writes touched
    // rows 0 and 2, so row 1 still reads 0.0; column 1 got its width from the cell at 0, 1.
    ASSERT_EQ(KX_DRAW_read_tabnot_row_hgt(note, 2, &h), 0);
    EXPECT_EQ(h, 1.0);
    ASSERT_EQ(KX_DRAW_read_tabnot_row_hgt(note, 1, &h), 0);
    EXPECT_EQ(h, 0.0);
    ASSERT_EQ(KX_DRAW_read_tabnot_col_wdt(note, 1, &w), 0);
    EXPECT_EQ(w, 1.0);
}

TEST_F(TabnotTest, AnUnwrittenCellReadsAsTheDefaultCell) {
    const Read r = read(1, 1);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.font, "Blockfont");
    EXPECT_EQ(r.size, 0.15625);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.second, 4);
    EXPECT_TRUE(r.eval_null);
    for (int word : r.eval.words) EXPECT_EQ(word, 0);
}

TEST_F(TabnotTest, CellAddressesOutsideTheNote) {
    // In a 3 by 2 note, row 3 and column 2 are the first indexes past the end, and 2, 1 is the
    // last valid cell. Reads and writes must agree on the status for each address.
    const struct {
        int row, column, status;
    } cases[] = {{3, 0, 1405081}, {0, 2, 1405081}, {-1, 0, 1405081}, {2, 1, 0}};
    for (const auto& c : cases) {
        KX_DRAW_tabnot_cell_params out{};
        KX_DRAW_tabnot_cell_eval eval{};
        // A value no cell here has, so a 0.0 afterwards proves that a failed read cleared the
        // struct and did not merely leave it alone.
        out.char_size = 9;
        EXPECT_EQ(KX_DRAW_read_tabnot_cell(note, c.row, c.column, &out, &eval), c.status) << c.row << c.column;
        if (c.status != 0) EXPECT_EQ(out.char_size, 0.0);  // cleared first
        KX_free(out.text), KX_free(out.font_name), KX_free(eval.text);
        KX_DRAW_tabnot_cell_params in = cell("x", nullptr, 0.2);
        EXPECT_EQ(KX_DRAW_write_tabnot_cell(note, c.row, c.column, &in), c.status) << c.row << c.column;
    }
}

TEST_F(TabnotTest, SettingsOutsideTheirRangesAreStoredAsTheFirst) {
    const struct {
        int first, second, read_first, read_second;
    } cases[] = {{7, 4, 1, 4}, {3, 6, 3, 6}, {0, 3, 1, 4}, {1, 7, 1, 4}};
    for (const auto& c : cases) {
        KX_DRAW_tabnot_cell_params in = cell("v", "", 0.2, c.first, c.second);
        ASSERT_EQ(KX_DRAW_write_tabnot_cell(note, 1, 0, &in), 0);
        const Read r = read(1, 0);
        EXPECT_EQ(r.first, c.read_first) << c.first;
        EXPECT_EQ(r.second, c.read_second) << c.second;
        EXPECT_EQ(r.font, "Blockfont");  // an empty name is font 0
    }
}

TEST_F(TabnotTest, FullFontAndSizeMaps) {
    // The font map holds TABNOT_FONT_MAP_SIZE fonts: one more fails and
    // leaves the cell, while the new font stays in the part's table.
    const tag table = JQFONT_ask_fte_tag_of_part(part);
    // The writes cycle through three cells, so later ones overwrite earlier ones. The map still
    // fills up, which shows that a font keeps its place after the last cell using it is
    // overwritten.
    for (int i = 0; i < TABNOT_FONT_MAP_SIZE; ++i) {
        const std::string font = "font" + std::to_string(i);
        KX_DRAW_tabnot_cell_params in = cell("f", font.c_str(), 0.2);
        ASSERT_EQ(KX_DRAW_write_tabnot_cell(note, i % 3, 0, &in), 0) << i;
    }
    // Taken before the refused write, so the check below sees exactly the one font that write adds
    // to the part's table.
    const int fonts = host::tabnot::font_count(table);
    KX_DRAW_tabnot_cell_params extra = cell("lost", "Courier", 0.2);
    EXPECT_EQ(KX_DRAW_write_tabnot_cell(note, 0, 1, &extra), 1405082);
    EXPECT_EQ(read(0, 1).font, "Blockfont");
    EXPECT_EQ(host::tabnot::font_count(table), fonts + 1);
    // A font already mapped still writes.
    KX_DRAW_tabnot_cell_params mapped = cell("kept", "font3", 0.2);
    EXPECT_EQ(KX_DRAW_write_tabnot_cell(note, 0, 1, &mapped), 0);

    // A fresh note starts with an empty size map; the first one has already used size 0.2. Null
    // fonts keep the font map from filling here, so only the sizes can cause the refusal.
    const tag sizes = make(2, 2);
    for (int i = 0; i < TABNOT_SIZE_MAP_SIZE; ++i) {
        KX_DRAW_tabnot_cell_params in = cell("s", nullptr, 0.1 + 0.05 * i);
        ASSERT_EQ(KX_DRAW_write_tabnot_cell(sizes, 0, 0, &in), 0) << i;
    }
    KX_DRAW_tabnot_cell_params more = cell("s", nullptr, 2.5);
    EXPECT_EQ(KX_DRAW_write_tabnot_cell(sizes, 1, 1, &more), 1405083);
    // The same expression as in the loop with i = 3, so it yields the identical double and is
    // found in the full map. A literal 0.25 could differ in the last bit.
    KX_DRAW_tabnot_cell_params same = cell("s", nullptr, 0.1 + 0.05 * 3);
    EXPECT_EQ(KX_DRAW_write_tabnot_cell(sizes, 1, 1, &same), 0);
}

TEST_F(TabnotTest, RowHeightsAndColumnWidths) {
    ASSERT_EQ(KX_DRAW_write_tabnot_row_hgt(note, 1, 2.75), 0);
    KX_DRAW_tabnot_cell_params in = cell("h", nullptr, 0.3);
    ASSERT_EQ(KX_DRAW_write_tabnot_cell(note, 1, 0, &in), 0);
    double h = 0;
    ASSERT_EQ(KX_DRAW_read_tabnot_row_hgt(note, 1, &h), 0);
    EXPECT_EQ(h, 2.75);  // a row with a height keeps it
    // Overwrites the 1.0 that the cell write above gave this column. Being below 1e-10, the new
    // width counts as unset, so the next cell write replaces it with 1.0 again.
    ASSERT_EQ(KX_DRAW_write_tabnot_col_wdt(note, 0, 1e-11), 0);
    ASSERT_EQ(KX_DRAW_write_tabnot_cell(note, 1, 0, &in), 0);
    double w = 0;
    ASSERT_EQ(KX_DRAW_read_tabnot_col_wdt(note, 0, &w), 0);
    EXPECT_EQ(w, 1.0);  // zero within 1e-10
    EXPECT_EQ(KX_DRAW_write_tabnot_row_hgt(note, 1, std::numeric_limits<double>::infinity()), 1105006);
    EXPECT_EQ(KX_DRAW_write_tabnot_col_wdt(note, 0, std::nan("")), 1105006);
    EXPECT_EQ(KX_DRAW_read_tabnot_row_hgt(note, 1, nullptr), 1105006);
    // A negative height is finite, so it gets the host's error and not the 1105006 used for
    // infinite, NaN and null arguments. A row outside the note also gets the host's error, unlike
    // cell calls, which answer 1405081.
    EXPECT_EQ(KX_DRAW_write_tabnot_row_hgt(note, 1, -1.0), HOST_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KX_DRAW_read_tabnot_row_hgt(note, 3, &h), HOST_ERR_BAD_ARGUMENT);

    ASSERT_EQ(KX_DRAW_delete_tabnot_cell(note, 1, 0), 0);
    EXPECT_EQ(read(1, 0).font, "Blockfont");
}

TEST_F(TabnotTest, TagsThatAreNoTabularNotes) {
    const tag line = host::entity::create({OM_CLASS_RM_ENTITY, HOST_TYPE_LINE, 0, part});
    // Border type 0 would be refused on a real note with 1405046. Getting the tag's status from
    // the set call therefore shows that the tag is checked first.
    KX_DRAW_tabular_note_params p{};
    KX_DRAW_tabular_note_eval_data e{};
    KX_DRAW_tabnot_cell_params c = cell("x", nullptr, 0.2);
    double v = 0;
    // A null tag and a live tag of another type have different statuses, and each call has to
    // report the same pair.
    for (const auto& [t, status] : {std::pair{NULL_TAG, 1405045}, std::pair{line, 1405001}}) {
        EXPECT_EQ(KX_DRAW_ask_tabular_note_params(t, &p, &e), status);
        EXPECT_EQ(KX_DRAW_set_tabular_note_params(t, &p), status);
        EXPECT_EQ(KX_DRAW_write_tabnot_cell(t, 0, 0, &c), status);
        EXPECT_EQ(KX_DRAW_delete_tabnot_cell(t, 0, 0), status);
        EXPECT_EQ(KX_DRAW_read_tabnot_row_hgt(t, 0, &v), status);
        EXPECT_EQ(KX_DRAW_write_tabnot_col_wdt(t, 0, 1.5), status);
        EXPECT_EQ(KX_DRAW_update_tabnot(t), status);
    }
}

TEST_F(TabnotTest, ParametersRoundTripAndBorderTypesAreChecked) {
    KX_DRAW_tabular_note_params p{};
    KX_DRAW_tabular_note_eval_data e{};
    KX_DRAW_tabnot_cell_params in = cell("A", "Helvetica", 0.25);
    ASSERT_EQ(KX_DRAW_write_tabnot_cell(note, 1, 1, &in), 0);
    ASSERT_EQ(KX_DRAW_ask_tabular_note_params(note, &p, &e), 0);
    const KX_DRAW_tabular_note_params made = params(3, 2);
    EXPECT_EQ(std::memcmp(p.origin, made.origin, sizeof p.origin), 0);
    EXPECT_EQ(std::memcmp(p.settings, made.settings, sizeof p.settings), 0);
    EXPECT_EQ(p.aspect_ratio, 0.8);
    EXPECT_EQ(p.border_type, 2);
    EXPECT_EQ(p.border_width, 0.35);
    EXPECT_EQ(std::memcmp(p.flags, made.flags, sizeof p.flags), 0);
    EXPECT_EQ(e.values[0], 3);
    EXPECT_EQ(e.values[1], 2);
    // Only the written cell is counted, not the six the note has room for.
    EXPECT_EQ(e.values[2], 1);
    // Must be an ASSERT, as the lines below read entries[0]. The entries belong to the caller and
    // are freed after the last check.
    ASSERT_EQ(e.count, 1);
    EXPECT_EQ(e.entries[0].block1[0], 1);
    EXPECT_EQ(e.entries[0].block1[1], 1);
    EXPECT_EQ(e.entries[0].block1[2], 1);  // Helvetica: the first font after Blockfont
    EXPECT_EQ(e.entries[0].block1[4], 2);
    EXPECT_EQ(e.entries[0].block1[5], 2);  // second setting 5 is the host's 2
    KX_free(e.entries);
    TABNOT_params_t host{};
    TABNOT_ask_params(note, &host);
    EXPECT_EQ(host.values[0], 0.4);
    EXPECT_EQ(host.values[1], 0.4);

    // Types 0 and 4 lie just outside the accepted range and 3 is its upper end. Creating and
    // setting must give the same answer, and a refused creation must leave the tag null.
    for (const auto& [border, status] : {std::pair{0, 1405046}, std::pair{4, 1405046}, std::pair{3, 0}}) {
        KX_DRAW_tabular_note_params q = params(4, 3);
        q.border_type = border;
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRAW_create_tabular_note(&q, &t), status) << border;
        EXPECT_EQ(t == NULL_TAG, status != 0);
        EXPECT_EQ(KX_DRAW_set_tabular_note_params(note, &q), status) << border;
    }
    KX_DRAW_tabular_note_params bad = params(3, 2);
    bad.origin[1] = std::numeric_limits<double>::infinity();
    tag t = NULL_TAG;
    EXPECT_EQ(KX_DRAW_create_tabular_note(&bad, &t), 1105004);
    EXPECT_EQ(KX_DRAW_create_tabular_note(nullptr, &t), 1105004);
    EXPECT_EQ(KX_DRAW_ask_tabular_note_params(note, nullptr, &e), 1105005);
}

TEST_F(TabnotTest, DefaultsCarryTheCustomerDefaults) {
    KX_DRAW_tabular_note_params p{};
    // Junk values put in beforehand, to show that the call clears the struct before filling it.
    p.origin[0] = 5;
    p.flags[2] = 1;
    ASSERT_EQ(KX_DRAW_ask_tabular_note_defaults(&p), 0);
    EXPECT_EQ(p.origin[0], 0.0);
    EXPECT_EQ(p.flags[2], 0);
    EXPECT_EQ(p.aspect_ratio, 0.0);  // no defaults set: the fields stay cleared

    host::preferences::set_customer_default(0, "Drafting_tabnoteAspectRatio", "0.875");
    host::preferences::set_customer_default(0, "Drafting_tabnoteBorderType", "3");
    host::preferences::set_customer_default(0, "Drafting_tabnoteBorderWidth", "0.7");
    ASSERT_EQ(KX_DRAW_ask_tabular_note_defaults(&p), 0);
    // The defaults leave rows and columns, the first two settings, at -1; a caller has to fill
    // them in.
    const int settings[6] = {-1, -1, -2, -2, -3, -3};
    EXPECT_EQ(std::memcmp(p.settings, settings, sizeof settings), 0);
    EXPECT_EQ(p.aspect_ratio, 0.875);
    EXPECT_EQ(p.border_type, 3);
    EXPECT_EQ(p.border_width, 0.7);
    EXPECT_EQ(KX_DRAW_ask_tabular_note_defaults(nullptr), 1105004);
}

// Runs without the fixture, so it resets the host itself: at the start to drop defaults left by
// others, at the end so that its own do not leak into later tests.
TEST(CustomerDefaults, RealsAndIntegersAreWrittenAtTheValuesAddress) {
    host::control::reset();
    host::preferences::set_customer_default(4, "real", "-2.5e-3");
    host::preferences::set_customer_default(4, "int", "-17");
    host::preferences::set_customer_default(4, "trailing", "12mm");
    host::preferences::set_customer_default(4, "empty", "");
    host::preferences::set_customer_default(4, "big", "99999999999");
    double d = 7;
    int i = 7;
    const char* text = nullptr;
    EXPECT_EQ(cdUIgetDefault("real", CD_TYPE_REAL, 4, &d), 1);
    EXPECT_EQ(d, -2.5e-3);
    EXPECT_EQ(cdUIgetDefault("int", CD_TYPE_INTEGER, 4, &i), 1);
    EXPECT_EQ(i, -17);
    // The text "-2.5e-3" is refused as an integer rather than cut to -2 or 0, and the earlier -17
    // stays in place. The reverse works: "-17" reads as the real -17.0.
    EXPECT_EQ(cdUIgetDefault("real", CD_TYPE_INTEGER, 4, &i), 0);  // not a whole integer
    EXPECT_EQ(i, -17);
    EXPECT_EQ(cdUIgetDefault("int", CD_TYPE_REAL, 4, &d), 1);
    EXPECT_EQ(d, -17.0);
    for (const char* refused : {"trailing", "empty", "missing"}) {
        // Reset on each pass, so the check shows that a refused default leaves the caller's value
        // untouched. "12mm" is refused even though it starts with a number.
        d = 3;
        EXPECT_EQ(cdUIgetDefault(refused, CD_TYPE_REAL, 4, &d), 0) << refused;
        EXPECT_EQ(d, 3.0) << refused;
    }
    // 99999999999 is above 2147483647, the largest 32-bit int, and is refused rather than wrapped
    // or clamped.
    EXPECT_EQ(cdUIgetDefault("big", CD_TYPE_INTEGER, 4, &i), 0);
    // The default itself is valid here; the refusal comes from the type code 5.
    EXPECT_EQ(cdUIgetDefault("int", 5, 4, &i), 0);
    EXPECT_EQ(cdUIgetDefault("trailing", CD_TYPE_TEXT, 4, &text), 1);
    EXPECT_STREQ(text, "12mm");
    host::control::reset();
}

TEST_F(TabnotTest, TextsGoOutInTheLocalesCodeSet) {
    // Has to come before the write, since the code set decides how the incoming bytes are read. It
    // stays in force for the read, so the text goes out in Latin-1 too.
    host::text::set_codeset(TEXT_CODESET_LATIN1);
    KX_DRAW_tabnot_cell_params in = cell("caf\xe9", nullptr, 0.2);  // Latin-1 é
    ASSERT_EQ(KX_DRAW_write_tabnot_cell(note, 0, 0, &in), 0);
    const Read r = read(0, 0);
    EXPECT_EQ(r.text, "caf\xe9");
    // One byte is one character in Latin-1, so "café" counts 4. In UTF-8 the byte e9 on its own
    // would not be a complete character.
    EXPECT_EQ(r.eval.words[5], 4);
}

}  // namespace
