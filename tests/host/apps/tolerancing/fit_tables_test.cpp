// The fit tables of limits and fits: metric zones of both tables and inch
// fit classes looked up by size, on both sides of the range limits and of
// the tables' ends, the designations, grades and classes they refuse, and
// the outputs and tables that raise.
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/tolerancing/fit_tables.h"
#include "host/base/services/error.h"
#include "tests/host/host_test.h"

namespace {

// Checks the lookups of limits and fits: a size with a designation and grade, or with an inch fit
// class, must give the listed deviations. Most cases stand in tables whose rows a loop feeds to
// the lookup, with outputs prefilled by values no row expects, so a written result and an
// untouched output can be told apart. Not found is an answer of 0 and leaves the output alone,
// while a null output or an unknown table number raises. One further test compares the inch
// answers with each other instead of with listed numbers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Matches no deviation in the cases, so finding it after a call means the call did not write
// there.
constexpr double kUnwritten = -999.0;

class FitTables : public HostTest {};

struct MetricCase {
    int table;
    // An upper-case letter is a hole's zone and a lower-case one a shaft's. H zones start at 0 and
    // go up, h zones start at 0 and go down: at 20 mm H7 reaches 0.021 and h6 reaches -0.013.
    const char* designation;
    int grade;
    double size;  // mm
    bool found;
    double upper, lower;  // mm
};

// Names the row in a failure, as in "table 0 H7 at 20.000000". The null check is needed because
// one row has a null designation, which must not be added to a string.
std::string describe(const MetricCase& c) {
    return "table " + std::to_string(c.table) + " " + (c.designation ? c.designation : "(null)") +
           std::to_string(c.grade) + " at " + std::to_string(c.size);
}

TEST_F(FitTables, MetricZonesAnswerTheirDeviationsOrNoValues) {
    // The rows can be checked by their widths: at 20 mm g6 runs from -0.007 to -0.020, which is
    // 0.013, and h6, k6, n6 and p6 are 0.013 wide too. At a range limit both sides are asked, so
    // H7 gives 0.025 at 50 and 0.030 at 50.001.
    const std::vector<MetricCase> cases = {
        // Well-known zones at 20 mm (range 18-30).
        {0, "H", 7, 20, true, 0.021, 0},
        {0, "g", 6, 20, true, -0.007, -0.020},
        {0, "h", 6, 20, true, 0, -0.013},
        {0, "k", 6, 20, true, 0.015, 0.002},
        {0, "n", 6, 20, true, 0.028, 0.015},
        {0, "p", 6, 20, true, 0.035, 0.022},
        {0, "f", 7, 20, true, -0.020, -0.041},
        {0, "H", 11, 20, true, 0.130, 0},
        // A size on a range's upper limit belongs to that range.
        {0, "H", 7, 50, true, 0.025, 0},
        {0, "H", 7, 50.001, true, 0.030, 0},
        {0, "H", 8, 3, true, 0.014, 0},
        {0, "H", 8, 3.0001, true, 0.018, 0},
        {0, "p", 6, 500, true, 0.108, 0.068},
        {0, "p", 6, 500.001, false, 0, 0},
        // Every grade and letter in ranges of its own.
        {0, "h", 9, 0.5, true, 0, -0.025},
        {0, "h", 10, 6, true, 0, -0.048},
        {0, "H", 9, 10, true, 0.036, 0},
        {0, "h", 8, 18, true, 0, -0.027},
        {0, "h", 11, 80, true, 0, -0.190},
        {0, "n", 6, 120, true, 0.045, 0.023},
        {0, "H", 10, 180, true, 0.160, 0},
        {0, "k", 6, 250, true, 0.033, 0.004},
        {0, "g", 6, 315, true, -0.017, -0.049},
        {0, "f", 7, 400, true, -0.062, -0.119},
        {0, "h", 7, 450, true, 0, -0.063},
        {0, "H", 6, 2, true, 0.006, 0},
        {0, "k", 6, 5, true, 0.009, 0.001},
        {0, "f", 7, 12, true, -0.016, -0.034},
        {0, "p", 6, 40, true, 0.042, 0.026},
        {0, "g", 6, 100, true, -0.012, -0.034},
        {0, "n", 6, 150, true, 0.052, 0.027},
        {0, "H", 11, 300, true, 0.320, 0},
        // The preferred zones' table: the same values, without H6, H10, h8, h10.
        {1, "H", 7, 20, true, 0.021, 0},
        {1, "f", 7, 400, true, -0.062, -0.119},
        {1, "p", 6, 500, true, 0.108, 0.068},
        {1, "h", 11, 80, true, 0, -0.190},
        {1, "H", 6, 20, false, 0, 0},
        {1, "H", 10, 20, false, 0, 0},
        {1, "h", 8, 20, false, 0, 0},
        {1, "h", 10, 20, false, 0, 0},
        // Sizes outside the table.
        {0, "H", 7, 0, false, 0, 0},
        {0, "H", 7, -20, false, 0, 0},
        {0, "H", 7, kNaN, false, 0, 0},
        {0, "H", 7, kInf, false, 0, 0},
        {1, "H", 7, 0, false, 0, 0},
        // Designations and grades outside the table.
        {0, "H", 5, 20, false, 0, 0},
        {0, "H", 12, 20, false, 0, 0},
        {0, "G", 6, 20, false, 0, 0},
        {0, "g", 7, 20, false, 0, 0},
        {0, "f", 6, 20, false, 0, 0},
        {0, "", 7, 20, false, 0, 0},
        {0, "HH", 7, 20, false, 0, 0},
        {0, nullptr, 7, 20, false, 0, 0},
    };
    for (const MetricCase& c : cases) {
        SCOPED_TRACE(describe(c));
        double deviations[2] = {kUnwritten, kUnwritten};
        int found = -1;
        // The result of caught must be 0 for each row, also for NaN, infinity and the null
        // designation: a request the table cannot answer is no error.
        ASSERT_EQ(host::caught(
                      [&] { found = LIM_FITS_ask_values_metric(c.table, c.size, c.designation, c.grade, deviations); }),
                  0);
        EXPECT_EQ(found, c.found ? 1 : 0);
        EXPECT_DOUBLE_EQ(deviations[0], c.found ? c.upper : kUnwritten);
        EXPECT_DOUBLE_EQ(deviations[1], c.found ? c.lower : kUnwritten);
    }
}

struct InchCase {
    const char* fit_class;
    int number;
    double size;       // in
    const char* hole;  // designation
    int hole_grade;
    double hole_upper;  // thousandths; the lower is 0
    // Empty, with grade 0, for the shafts of RC 9, LC 10 and LC 11, which have deviations but no
    // letter and grade.
    const char* shaft;
    int shaft_grade;
    double shaft_upper, shaft_lower;  // thousandths
};

std::string describe(const InchCase& c) {
    return std::string(c.fit_class ? c.fit_class : "(null)") + std::to_string(c.number) + " at " +
           std::to_string(c.size);
}

TEST_F(FitTables, InchClassesAnswerTheirHoleAndShaft) {
    const std::vector<InchCase> cases = {
        {"RC", 4, 1.5, "H", 8, 1.6, "f", 7, -1.0, -2.0},
        {"LC", 2, 0.5, "H", 7, 0.7, "h", 6, 0, -0.4},
        // A size on a range's upper limit belongs to that range.
        {"RC", 3, 0.12, "H", 7, 0.4, "f", 6, -0.3, -0.55},
        {"RC", 3, 0.1201, "H", 7, 0.5, "f", 6, -0.4, -0.7},
        {"LC", 11, 19.69, "H", 13, 40, "", 0, -35, -75},
        {"LC", 9, 7.09, "H", 11, 10, "c", 10, -8, -14},
        {"LC", 9, 7.0901, "H", 11, 12, "c", 10, -10, -17},
        // Each class in a range of its own.
        {"RC", 1, 0.05, "H", 5, 0.2, "g", 4, -0.1, -0.25},
        {"RC", 2, 5.0, "H", 6, 1.0, "g", 5, -0.6, -1.3},
        {"RC", 5, 0.3, "H", 8, 0.9, "e", 7, -1.0, -1.6},
        {"RC", 6, 14.0, "H", 9, 6.0, "e", 8, -6.0, -9.5},
        {"RC", 7, 2.0, "H", 9, 3.0, "d", 8, -4.0, -5.8},
        {"RC", 8, 3.15, "H", 10, 4.5, "c", 9, -6.0, -9.0},
        {"RC", 9, 10.0, "H", 11, 12.0, "", 0, -18.0, -26.0},
        {"LC", 1, 0.2, "H", 6, 0.3, "h", 5, 0, -0.2},
        {"LC", 3, 4.0, "H", 8, 2.2, "h", 7, 0, -1.4},
        {"LC", 4, 0.6, "H", 10, 2.8, "h", 9, 0, -1.6},
        {"LC", 5, 11.0, "H", 7, 2.0, "g", 6, -0.7, -1.9},
        {"LC", 6, 1.0, "H", 9, 2.0, "f", 8, -0.8, -2.0},
        {"LC", 7, 16.0, "H", 10, 10.0, "e", 9, -5.0, -11.0},
        {"LC", 8, 9.0, "H", 10, 7.0, "d", 9, -7.0, -11.5},
        {"LC", 10, 0.3, "H", 12, 6, "", 0, -5, -11},
    };
    for (const InchCase& c : cases) {
        SCOPED_TRACE(describe(c));
        LIM_FITS_english_t v{};
        v.hole[0] = v.hole[1] = v.shaft[0] = v.shaft[1] = kUnwritten;
        v.hole_grade = v.shaft_grade = -1;
        // Filled so that an empty shaft designation has to be written and cannot be just what v{}
        // left there; the same goes for grade 0 against the -1.
        std::strcpy(v.hole_designation, "zzz");
        std::strcpy(v.shaft_designation, "zzz");
        int found = -1;
        ASSERT_EQ(host::caught([&] { found = LIM_FITS_ask_values_english(c.size, c.fit_class, c.number, &v); }), 0);
        EXPECT_EQ(found, 1);
        EXPECT_STREQ(v.hole_designation, c.hole);
        EXPECT_EQ(v.hole_grade, c.hole_grade);
        // The rows are in thousandths while the answer is in inches: 1.6 stands for 0.0016.
        EXPECT_DOUBLE_EQ(v.hole[0], c.hole_upper / 1000);
        EXPECT_EQ(v.hole[1], 0.0);
        EXPECT_STREQ(v.shaft_designation, c.shaft);
        EXPECT_EQ(v.shaft_grade, c.shaft_grade);
        EXPECT_DOUBLE_EQ(v.shaft[0], c.shaft_upper / 1000);
        EXPECT_DOUBLE_EQ(v.shaft[1], c.shaft_lower / 1000);
    }
}

struct InchRefusal {
    const char* fit_class;
    int number;
    double size;
};

TEST_F(FitTables, InchClassesAnswerNoValuesOutsideTheTableAndLeaveTheOutput) {
    // LC 11 at 19.6901 lies just past the end, as 19.69 is still answered above. Lower-case rc is
    // refused although RC 4 at 1.5 has values, so the class is matched by case.
    const std::vector<InchRefusal> cases = {
        // Sizes outside the table.
        {"LC", 11, 19.6901},
        {"RC", 4, 0},
        {"RC", 4, -1.5},
        {"RC", 4, kNaN},
        {"RC", 4, kInf},
        // Classes outside the table.
        {"RC", 10, 1.5},
        {"RC", 0, 1.5},
        {"LC", 0, 1.5},
        {"LC", 12, 1.5},
        {"rc", 4, 1.5},
        {"FN", 1, 1.5},
        {"", 4, 1.5},
        {nullptr, 4, 1.5},
    };
    for (const InchRefusal& c : cases) {
        SCOPED_TRACE(std::string(c.fit_class ? c.fit_class : "(null)") + std::to_string(c.number) + " at " +
                     std::to_string(c.size));
        LIM_FITS_english_t v{};
        v.hole_designation[0] = 'X';
        v.hole_grade = v.shaft_grade = -1;
        v.hole[0] = v.hole[1] = v.shaft[0] = v.shaft[1] = kUnwritten;
        int found = -1;
        ASSERT_EQ(host::caught([&] { found = LIM_FITS_ask_values_english(c.size, c.fit_class, c.number, &v); }), 0);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(v.hole_designation[0], 'X');
        EXPECT_EQ(v.hole_grade, -1);
        EXPECT_EQ(v.shaft[1], kUnwritten);
    }
}

// A shaft of a grade is as wide as the basic hole of that grade in every
// size range: a row or column misplaced in the inch table shows here.
TEST_F(FitTables, InchShaftsAreAsWideAsTheHolesOfTheirGrade) {
    // Fourteen limits bound thirteen ranges. Asking at the middle of each, as 0.06 for the first,
    // keeps clear of the limits, which the listed cases test.
    const std::array<double, 14> limits{0,    0.12, 0.24, 0.40, 0.71,  1.19,  1.97,
                                        3.15, 4.73, 7.09, 9.85, 12.41, 15.75, 19.69};
    const std::vector<std::pair<const char*, int>> classes = {
        {"RC", 1}, {"RC", 2}, {"RC", 3}, {"RC", 4}, {"RC", 5}, {"RC", 6}, {"RC", 7}, {"RC", 8}, {"RC", 9},  {"LC", 1},
        {"LC", 2}, {"LC", 3}, {"LC", 4}, {"LC", 5}, {"LC", 6}, {"LC", 7}, {"LC", 8}, {"LC", 9}, {"LC", 10}, {"LC", 11}};
    std::map<std::pair<int, std::size_t>, double> hole_width;  // by grade and range
    // Kept for a second pass, so that each shaft is compared once all the hole widths of its range
    // are in the map.
    std::vector<std::pair<std::string, LIM_FITS_english_t>> answers;
    for (std::size_t range = 0; range + 1 < limits.size(); ++range)
        for (const auto& [family, number] : classes) {
            LIM_FITS_english_t v{};
            ASSERT_EQ(LIM_FITS_ask_values_english((limits[range] + limits[range + 1]) / 2, family, number, &v), 1);
            hole_width[{v.hole_grade, range}] = v.hole[0] - v.hole[1];
            answers.emplace_back(family + std::to_string(number) + " range " + std::to_string(range), v);
        }
    int compared = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto& [what, v] = answers[i];
        // The answers were added range by range with 20 classes each, so the quotient is the
        // range: answer 45 belongs to range 2. Changing the nesting of the loops above would break
        // this.
        const auto hole = hole_width.find({v.shaft_grade, i / classes.size()});
        if (hole == hole_width.end()) continue;  // grade 4 and the special shafts
        // In the range from 0.12 to 0.24, for example, the f6 shaft of RC 3 runs from -0.4 to -0.7
        // thousandths and the H6 hole of LC 1 from 0 to 0.3, both 0.3 wide. The small tolerance
        // takes up the rounding of the two subtractions.
        EXPECT_NEAR(v.shaft[0] - v.shaft[1], hole->second, 1e-12) << what;
        ++compared;
    }
    // Four of the 20 classes are skipped, RC 1 for its grade 4 and RC 9, LC 10 and LC 11 for
    // having none, which leaves 16 in each of 13 ranges, 208 in all. Without this count, shafts
    // that found no hole would drop out unnoticed.
    EXPECT_EQ(compared, 16 * 13);
}

TEST_F(FitTables, NullOutputsAndUnknownTablesRaise) {
    double deviations[2] = {kUnwritten, kUnwritten};
    EXPECT_EQ(host::caught([&] { LIM_FITS_ask_values_metric(0, 20, "H", 7, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    EXPECT_EQ(host::caught([&] { LIM_FITS_ask_values_english(1.5, "RC", 4, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // Also where the size is outside the table.
    EXPECT_EQ(host::caught([&] { LIM_FITS_ask_values_english(-1, "RC", 4, nullptr); }), HOST_ERR_NULL_ARGUMENT);
    // The neighbours of the two known tables, 0 and 1.
    for (int table : {2, -1})
        EXPECT_EQ(host::caught([&] { LIM_FITS_ask_values_metric(table, 20, "H", 7, deviations); }),
                  HOST_ERR_BAD_ARGUMENT)
            << "table " << table;
    EXPECT_EQ(deviations[0], kUnwritten);
}

}  // namespace
