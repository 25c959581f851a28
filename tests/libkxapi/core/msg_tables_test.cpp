// The message tables of the library's status-code bands: their texts, their
// shape, and the list of bands with its registration order.
#include "libkxapi/core/kx_msg_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// No band holds more rows than its range has codes, so a table that is not
// terminated within range + 1 rows is broken.
std::vector<error_text_entry> rows_of(const kx_message_band& band) {
    std::vector<error_text_entry> rows;
    for (int i = 0; i <= band.range; ++i) {
        const error_text_entry& row = band.table[i];
        // Both fields must be empty to end the table. A row with just one of them empty is
        // returned like any other, so that EveryTableIsWellFormed can report it.
        if (row.code == 0 && row.text == nullptr) return rows;
        rows.push_back(row);
    }
    // A fatal ASSERT needs a function that returns void, so this records a failure and still hands
    // back the rows read so far.
    ADD_FAILURE() << "table of band " << band.base << " is not terminated";
    return rows;
}

// The upper end is exclusive: base 1105000 with range 5000 holds 1105000 to 1109999, and 1110000
// is outside. The returned pointer is used after the loop, so the list behind kx_message_bands()
// has to live on between calls.
const kx_message_band* band_of(int code) {
    for (const kx_message_band& band : kx_message_bands()) {
        if (code >= band.base && code < band.base + band.range) return &band;
    }
    return nullptr;
}

// The text that the band holding `code` gives it, or nullptr.
const char* text_of(int code) {
    // The first matching row wins, so 1765069, which its table holds twice, gives the text of the
    // earlier row. A null result means either no band or no row; callers that care about the
    // difference ask band_of as well.
    const kx_message_band* band = band_of(code);
    if (band == nullptr) return nullptr;
    for (const error_text_entry& row : rows_of(*band)) {
        if (row.code == code) return row.text;
    }
    return nullptr;
}

// The text is compared character by character, so correcting a spelling in a message table means
// changing it here too.
struct expected_row {
    int code;
    const char* text;
};

// First, middle and last rows of every band, the odd spellings (eigth,
// nineth, paramter, placment, connectsion), punctuation and the longest text.
const expected_row known_rows[] = {
    {1105000, "KX_initialize must be called by main routine"},
    {1105001, "Subroutine is not callable from internal kestrix extension"},
    {1105004, "The first parameter passed in was invalid"},
    {1105008, "KLAM calling Kestrix Extension has not been initialized correctly."},
    {1105012, "A part must be loaded to use this function"},
    {1105016, "The eigth parameter passed in was invalid"},
    {1105026, "There is no default printer, or the printer setting is wrong."},
    {1105027, "The nineth parameter passed in was invalid"},
    {1105028, "The tenth parameter passed in was invalid"},
    {1105030, "JQ/Manager is not active."},
    {1105031, "Only ASCII data is supported"},
    {1100000, "The input coordinate system is invalid"},
    {1130000, "Plot error!"},
    {1130010, "Invalid plotter queue name!"},
    {1130020, "Invalid, non-positive, tolerance!"},
    {1155000, "The input object cannot be deleted in KX_OBJ_delete_object"},
    {1155001, "Object has no name assigned to it"},
    {1155003, "Cannot modify view name with KX_OBJ_set_name"},
    {1170000, "The specified view is not in the current layout"},
    {1170017, "Name of new view has more than KX_OBJ_NAME_LEN chars"},
    {1170044, "Smooth Edge width specified out of range"},
    {1170052, "Invalid view name"},
    {1170058, "View not in displayed part"},
    {1175001, "There is an invalid input parameter."},
    {1175080, "kx_drf_set_preferences - Error in k25h7pa."},
    {1175096, "The text arrow placment is invalid."},
    {1175129, "Distance from diameter/radius symbol to dimension text must be greater than or equal to zero"},
    {1175154, "The user defined symbol for this operation is not of the correct type."},
    {1175161, "Objects of this type are not supported for use with custom symbols."},
    {1175164, "The custom symbol specifies a leader, but has no leader connectsion."},
    {1190000, "Attempted to access listing window, when listing window not open"},
    {1190004, "String to be printed to listing window exceeds maximum length"},
    {1190009, "Selection list cannot be changed"},
    {1345000, "Input paramter is out of range"},
    {1345012, "Can not map pointer data"},
    {1345014, "Parameter of UDE is not of type integer"},
    {1345026, "The application data has invalid setting"},
    {1885002, "Unknown rset value type"},
    {1390000, "A specified tag on the expression list does not relate to a dimension"},
    {1390004, "The arc angles must not differ by more than two pi."},
    {1390007, "The image file could not be created."},
    {1405000, "An unrecoverable error has occurred."},
    {1405039, "Only 49 active member views allowed in drawing."},
    {1405076, "Spline must be defined by points, can't have tangency or curvature constraints."},
    {1405101, "Invalid pen number."},
    {1405900, "One or more views have associative view scales."},
    {1405901, "Warning: The parent view is out of date."},
    {1465001, "KX_SMD_initialize must be called by the main function"},
    {1480000, "Input parameter must be a point (KX_point_type)"},
    {1480009, "General conic endpoints have different Z coordinates"},
    {1480016, "Conic endpoints don't select same branch or cannot determine sense"},
    {1480018, "Bspline smooth continuity order exceeds order or is less than 0"},
    {1570001, "Face facet data could not be processed"},
    {1570005, "Csys argument is not the tag of a CSYS"},
    {1570101, "Edge has more than two faces adjacent"},
    {1570105, "Negative coordinates detected in output facets"},
    {1930001, "Input Facet Model not valid for CAM"},
    {1995000, "Cannot edit a smart object"},
    {3025001, "The Clone operation has not been initialised"},
    {3025004, "A Clone operation has already been initialised"},
    {3025006, "Dryrun requested for this operation but no log file specified"},
    {1765000, "Tessaly is not initialized"},
    {1765023, "Blank section name "},
    {1765069, "Language not defined"},
    {1765100, "Unable to edit the midsurface"},
};

// Codes inside a band that its table does not hold: gaps, band bases of
// tables that start above them, and the codes just past the last row.
const int codes_without_text[] = {
    1105003, 1105029, 1105032, 1100001, 1130021, 1155002, 1155004, 1170045, 1170051, 1170059, 1175000, 1175155, 1175160,
    1175165, 1190010, 1345013, 1345027, 1390008, 1405102, 1405899, 1405902, 1465000, 1465002, 1480017, 1480019, 1570000,
    1570006, 1570100, 1570106, 1930000, 1930002, 1995001, 1997999, 3025000, 3025007, 1765001, 1765072, 1765101, 1769999,
};

TEST(MessageTables, KnownRowsHaveTheirExactText) {
    for (const expected_row& row : known_rows) {
        SCOPED_TRACE(row.code);
        const char* text = text_of(row.code);
        // Fatal, so the first missing row ends the loop and later rows go unchecked in that run;
        // the trace names the code that stopped it.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, row.text);
    }
}

TEST(MessageTables, CodesInsideABandWithoutARowHaveNoText) {
    for (int code : codes_without_text) {
        SCOPED_TRACE(code);
        // Without this check a code outside all bands would pass too, because text_of returns null
        // for both cases. 1175155, for example, must lie in band 1175000 and still have no row.
        EXPECT_NE(band_of(code), nullptr);
        EXPECT_EQ(text_of(code), nullptr);
    }
}

TEST(MessageTables, CodesOutsideEveryBandBelongToNoBand) {
    // Several of these sit right at an edge: 1099999 is one below band 1100000, and 1110000 is the
    // first code after band 1105000. 1998000 and 1999999 would fall inside band 1995000 if its
    // range were 5000 instead of 3000.
    for (int code : {0, -1105000, 1099999, 1110000, 1998000, 1999999, 3030000, 875001, 670000})
        EXPECT_EQ(band_of(code), nullptr) << code;
}

TEST(MessageTables, EveryBandHoldsItsNumberOfRows) {
    // Adding a message means raising its band's count here and the total of 530 below. The order
    // of the pairs does not matter, since each band is looked up by its base.
    const std::pair<int, std::size_t> counts[] = {
        {1105000, 30}, {1100000, 1},  {1130000, 21}, {1155000, 3},   {1170000, 52}, {1175000, 158},
        {1190000, 10}, {1345000, 26}, {1390000, 8},  {1405000, 104}, {1465000, 1},  {1480000, 18},
        {1570000, 10}, {1930000, 1},  {1995000, 1},  {3025000, 6},   {1765000, 79}, {1885000, 1},
    };
    std::size_t total = 0;
    for (const auto& [base, count] : counts) {
        SCOPED_TRACE(base);
        const kx_message_band* band = band_of(base);
        ASSERT_NE(band, nullptr);
        // band_of finds the band that contains a number, not one that starts there, so the base is
        // compared separately.
        EXPECT_EQ(band->base, base);
        EXPECT_EQ(rows_of(*band).size(), count);
        total += count;
    }
    // Rows are counted, not distinct codes, so the repeated 1765069 counts twice.
    EXPECT_EQ(total, 530u);
    // Catches a band that was added to the library's list but has no count above, which the loop
    // would not notice.
    EXPECT_EQ(kx_message_bands().size(), std::size(counts));
}

// Every table ends with {0, nullptr} and nowhere earlier, holds each code
// once (but the finite-element module's 1765069, which its table keeps
// twice), only codes of its own band, and short printable texts.
TEST(MessageTables, EveryTableIsWellFormed) {
    for (const kx_message_band& band : kx_message_bands()) {
        SCOPED_TRACE(band.base);
        // Has to come before rows_of, which indexes the table without checking it for null.
        ASSERT_NE(band.table, nullptr);
        std::set<int> seen;
        for (const error_text_entry& row : rows_of(band)) {
            SCOPED_TRACE(row.code);
            EXPECT_GE(row.code, band.base);
            EXPECT_LT(row.code, band.base + band.range);
            // insert reports false for a code already seen. The exception does not limit how often
            // its code may repeat, but the fixed row count in EveryBandHoldsItsNumberOfRows would
            // expose an extra row.
            EXPECT_TRUE(seen.insert(row.code).second || row.code == KX_SF_ERR_LANGUAGE_NOT_COMPLETE)
                << "code occurs twice";
            // rows_of passes on a row that has a code but a null text, and strlen must not be
            // given one.
            ASSERT_NE(row.text, nullptr);
            const std::size_t length = std::strlen(row.text);
            EXPECT_GT(length, 0u);
            // The text of 1175129 is exactly 92 characters long and so sits on this limit.
            EXPECT_LE(length, 92u);
            // Accepts 0x20 to 0x7e, which rules out tabs and line breaks. Bytes above 0x7f fail
            // whether char is signed or not: they compare either as negative or as too large.
            EXPECT_TRUE(std::all_of(row.text, row.text + length, [](char c) { return c >= 0x20 && c < 0x7f; }));
        }
    }
}

TEST(MessageTables, BandsComeInRegistrationOrder) {
    using reg = kx_band_registration;
    // The order is not numeric: 1130000 and 1155000 come before 1100000. Bands registered at
    // startup come first, followed by the two cam_modules bands, the cam_prepro band and the
    // module_first_use band, so a new band has to be inserted at its place in its group.
    const std::pair<int, reg> order[] = {
        {1105000, reg::startup},    {1130000, reg::startup},          {1155000, reg::startup},
        {1100000, reg::startup},    {1170000, reg::startup},          {1190000, reg::startup},
        {1390000, reg::startup},    {1175000, reg::startup},          {1405000, reg::startup},
        {1480000, reg::startup},    {1465000, reg::startup},          {1570000, reg::startup},
        {1995000, reg::startup},    {3025000, reg::startup},          {1345000, reg::cam_modules},
        {1885000, reg::cam_modules}, {1930000, reg::cam_prepro},      {1765000, reg::module_first_use},
    };
    const auto bands = kx_message_bands();
    // Fatal, because the loop indexes both lists with one counter and would run past the end of
    // the shorter one.
    ASSERT_EQ(bands.size(), std::size(order));
    for (std::size_t i = 0; i < bands.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bands[i].base, order[i].first);
        EXPECT_EQ(bands[i].registered_by, order[i].second);
        EXPECT_NE(bands[i].subject, nullptr);
    }
}

// Bands start at multiples of 5000, span 5000 codes (smart objects 3000)
// and never overlap, so a code has at most one decoder.
TEST(MessageTables, BandsAreDisjoint) {
    const auto bands = kx_message_bands();
    for (const kx_message_band& band : bands) {
        SCOPED_TRACE(band.base);
        EXPECT_EQ(band.base % 5000, 0);
        // Band 1995000 therefore ends at 1997999, and the codes from 1998000 up to 1999999 belong
        // to no band.
        EXPECT_EQ(band.range, band.base == 1995000 ? 3000 : 5000);
        for (const kx_message_band& other : bands) {
            // Compares addresses, which works because both loops walk the same list; comparing
            // bases would hide two bands that share one.
            if (&other == &band) continue;
            // Two ranges are apart when one ends at or before the start of the other. Bands that
            // touch are fine: 1100000 + 5000 equals 1105000.
            EXPECT_TRUE(other.base + other.range <= band.base || band.base + band.range <= other.base)
                << "overlaps " << other.base;
        }
    }
}

TEST(MessageTables, TableByBase) {
    for (const kx_message_band& band : kx_message_bands())
        EXPECT_EQ(kx_message_table(band.base), band.table) << band.base;
    // Only a band's base names it; a code inside a band or no band names none.
    for (int code : {1105001, 1175001, 1110000, 0, -1105000}) EXPECT_EQ(kx_message_table(code), nullptr) << code;
}

}  // namespace

// Every status code is listed once in the codes header: two names of one
// number would give one message two meanings (and two lists one code twice).
TEST(StatusCodes, EveryNumberIsNamedOnce) {
    // The header is read as text because a compiler accepts two names for one number without
    // complaint.
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/libkxapi/include/kx_codes.h");
    ASSERT_TRUE(in) << "the codes header";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Matches the start of a list row such as X(NAME, 1105000 and captures the name and the
    // number, with an optional minus sign. A macro definition whose second parameter is a word
    // does not match.
    const std::regex row(R"(X\((\w+),\s*(-?\d+))");
    std::map<long, std::string> names;
    std::set<std::string> seen;
    int rows = 0;
    // The iterator and its matches point into text, so that string has to stay alive and unchanged
    // during the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const long code = std::stol((*it)[2]);
        ++rows;
        EXPECT_TRUE(seen.insert(name).second) << name << " is listed twice";
        // On a repeated number emplace keeps the earlier entry, so at->second is the first name
        // and the message can show both.
        const auto [at, fresh] = names.emplace(code, name);
        // The finite-element table keeps 1765069 twice, with two texts.
        EXPECT_TRUE(fresh || code == 1765069) << code << " is named " << at->second << " and " << name;
    }
    // If the pattern stopped matching the header, the loop would run zero times and the test would
    // pass without checking a row.
    EXPECT_GT(rows, 500) << "the header's rows were not found";
}
