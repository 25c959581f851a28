// The fit tables of limits and fits (fit_tables.h).
//
// Metric zones: ISO 286-1 and 286-2 (ISO system of limits and fits), for
// nominal sizes up to 500 mm. A zone is built as the standard builds it:
// the standard tolerance grade IT of the size range gives the zone's width,
// the fundamental deviation of its letter places it:
//   H        EI = 0,            ES = +IT
//   h        es = 0,            ei = -IT
//   f, g     es = -deviation,   ei = es - IT
//   k, n, p  ei = +deviation,   es = ei + IT   (k: the deviation of grades 4 to 7)
// The finer sub-ranges of ISO 286 (10-14, 14-18 ...) do not change these
// zones. Table 1 keeps the preferred zones of ANSI B4.2 (preferred metric
// limits and fits), which takes ISO 286's values for them.
//
// Inch classes: ANSI B4.1 (preferred limits and fits for cylindrical parts),
// running and sliding fits RC1 to RC9 and locational clearance fits LC1 to
// LC11, as the standard tabulates them: per size range the hole's upper
// limit (its lower limit is 0) and the shaft's upper and lower limits, in
// thousandths of an inch.
#include "host/apps/tolerancing/fit_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/base/hook.h"
#include "host/base/services/error.h"

namespace host::tolerancing {
namespace {

constexpr std::size_t kRanges = 13;
template <class T>
using PerRange = std::array<T, kRanges>;

// The size ranges by their upper limits: a size lies in the first range
// whose limit it does not exceed ("over a up to and including b").
constexpr PerRange<double> kMetricLimits{3, 6, 10, 18, 30, 50, 80, 120, 180, 250, 315, 400, 500};
constexpr PerRange<double> kInchLimits{0.12, 0.24, 0.40, 0.71, 1.19, 1.97, 3.15, 4.73, 7.09, 9.85, 12.41, 15.75, 19.69};

// The range of the size, none for a size not above 0, above the last limit
// or not finite.
std::optional<std::size_t> range_of(const PerRange<double>& limits, double size) {
    if (!(size > 0.0) || !(size <= limits.back())) return std::nullopt;
    return static_cast<std::size_t>(std::lower_bound(limits.begin(), limits.end(), size) - limits.begin());
}

// ---- metric ----------------------------------------------------------------

// Standard tolerance grades IT6 to IT11, micrometres (ISO 286-1, table 1).
constexpr int kFirstGrade = 6;
constexpr std::array<PerRange<int>, 6> kIt{{
    {6, 8, 9, 11, 13, 16, 19, 22, 25, 29, 32, 36, 40},               // IT6
    {10, 12, 15, 18, 21, 25, 30, 35, 40, 46, 52, 57, 63},            // IT7
    {14, 18, 22, 27, 33, 39, 46, 54, 63, 72, 81, 89, 97},            // IT8
    {25, 30, 36, 43, 52, 62, 74, 87, 100, 115, 130, 140, 155},       // IT9
    {40, 48, 58, 70, 84, 100, 120, 140, 160, 185, 210, 230, 250},    // IT10
    {60, 75, 90, 110, 130, 160, 190, 220, 250, 290, 320, 360, 400},  // IT11
}};

// Fundamental deviations of the shafts, micrometres (ISO 286-2): the upper
// deviation's magnitude for f and g (below the zero line), the lower
// deviation for k, n and p (above it).
constexpr PerRange<int> kF{6, 10, 13, 16, 20, 25, 30, 36, 43, 50, 56, 62, 68};
constexpr PerRange<int> kG{2, 4, 5, 6, 7, 9, 10, 12, 14, 15, 17, 18, 20};
constexpr PerRange<int> kK{0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5};
constexpr PerRange<int> kN{4, 8, 10, 12, 15, 17, 20, 23, 27, 31, 34, 37, 40};
constexpr PerRange<int> kP{6, 12, 15, 18, 22, 26, 32, 37, 43, 50, 56, 62, 68};

enum class Place { Hole, Shaft, Below, Above };

struct MetricZone {
    std::string_view designation;
    int grade;
    Place place;
    const PerRange<int>* deviation;  // Below and Above
    bool preferred;                  // in table 1
};

constexpr std::array<MetricZone, 17> kMetricZones{{
    {"H", 6, Place::Hole, nullptr, false},
    {"H", 7, Place::Hole, nullptr, true},
    {"H", 8, Place::Hole, nullptr, true},
    {"H", 9, Place::Hole, nullptr, true},
    {"H", 10, Place::Hole, nullptr, false},
    {"H", 11, Place::Hole, nullptr, true},
    {"h", 6, Place::Shaft, nullptr, true},
    {"h", 7, Place::Shaft, nullptr, true},
    {"h", 8, Place::Shaft, nullptr, false},
    {"h", 9, Place::Shaft, nullptr, true},
    {"h", 10, Place::Shaft, nullptr, false},
    {"h", 11, Place::Shaft, nullptr, true},
    {"g", 6, Place::Below, &kG, true},
    {"f", 7, Place::Below, &kF, true},
    {"k", 6, Place::Above, &kK, true},
    {"n", 6, Place::Above, &kN, true},
    {"p", 6, Place::Above, &kP, true},
}};

const MetricZone* metric_zone(int table, const char* designation, int grade) {
    if (!designation) return nullptr;
    for (const MetricZone& z : kMetricZones)
        if (z.designation == designation && z.grade == grade && (table == LIM_FITS_TABLE_ISO || z.preferred)) return &z;
    return nullptr;
}

// Upper and lower deviation of the zone in the range, micrometres.
std::array<int, 2> metric_deviations(const MetricZone& z, std::size_t range) {
    const int it = kIt[static_cast<std::size_t>(z.grade - kFirstGrade)][range];
    switch (z.place) {
        case Place::Hole: return {it, 0};
        case Place::Shaft: return {0, -it};
        case Place::Below: {
            const int es = -(*z.deviation)[range];
            return {es, es - it};
        }
        case Place::Above: {
            const int ei = (*z.deviation)[range];
            return {ei + it, ei};
        }
    }
    return {0, 0};
}

// ---- inch --------------------------------------------------------------------

// Hole limits (upper; the lower is 0) of the basic holes, thousandths.
constexpr PerRange<double> kH5{0.2, 0.2, 0.25, 0.3, 0.4, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.0};
constexpr PerRange<double> kH6{0.25, 0.3, 0.4, 0.4, 0.5, 0.6, 0.7, 0.9, 1.0, 1.2, 1.2, 1.4, 1.6};
constexpr PerRange<double> kH7{0.4, 0.5, 0.6, 0.7, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.2, 2.5};
constexpr PerRange<double> kH8{0.6, 0.7, 0.9, 1.0, 1.2, 1.6, 1.8, 2.2, 2.5, 2.8, 3.0, 3.5, 4.0};
constexpr PerRange<double> kH9{1.0, 1.2, 1.4, 1.6, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 6.0, 6.0};
constexpr PerRange<double> kH10{1.6, 1.8, 2.2, 2.8, 3.5, 4.0, 4.5, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0};
constexpr PerRange<double> kH11{2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0, 9.0, 10.0, 12.0, 12.0, 14.0, 16.0};
constexpr PerRange<double> kH12{4, 5, 6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 25};
constexpr PerRange<double> kH13{6, 7, 9, 10, 12, 16, 18, 22, 25, 28, 30, 35, 40};

using ShaftLimits = PerRange<std::array<double, 2>>;  // upper, lower

struct InchClass {
    std::string_view family;  // "RC" or "LC"
    int number;
    int hole_grade;
    const PerRange<double>* hole;
    std::string_view shaft_designation;  // empty for a shaft special to the class
    int shaft_grade;                     // 0 for a special shaft
    ShaftLimits shaft;
};

// clang-format off
constexpr std::array<InchClass, 20> kInchClasses{{
    {"RC", 1, 5, &kH5, "g", 4, {{{-0.1, -0.25}, {-0.15, -0.3}, {-0.2, -0.35}, {-0.25, -0.45}, {-0.3, -0.55},
        {-0.4, -0.7}, {-0.4, -0.7}, {-0.5, -0.9}, {-0.6, -1.1}, {-0.6, -1.2}, {-0.8, -1.4}, {-1.0, -1.7}, {-1.2, -2.0}}}},
    {"RC", 2, 6, &kH6, "g", 5, {{{-0.1, -0.3}, {-0.15, -0.35}, {-0.2, -0.45}, {-0.25, -0.55}, {-0.3, -0.7},
        {-0.4, -0.8}, {-0.4, -0.9}, {-0.5, -1.1}, {-0.6, -1.3}, {-0.6, -1.4}, {-0.8, -1.7}, {-1.0, -2.0}, {-1.2, -2.2}}}},
    {"RC", 3, 7, &kH7, "f", 6, {{{-0.3, -0.55}, {-0.4, -0.7}, {-0.5, -0.9}, {-0.6, -1.0}, {-0.8, -1.3},
        {-1.0, -1.6}, {-1.2, -1.9}, {-1.4, -2.3}, {-1.6, -2.6}, {-2.0, -3.2}, {-2.5, -3.7}, {-3.0, -4.4}, {-4.0, -5.6}}}},
    {"RC", 4, 8, &kH8, "f", 7, {{{-0.3, -0.7}, {-0.4, -0.9}, {-0.5, -1.1}, {-0.6, -1.3}, {-0.8, -1.6},
        {-1.0, -2.0}, {-1.2, -2.4}, {-1.4, -2.8}, {-1.6, -3.2}, {-2.0, -3.8}, {-2.5, -4.5}, {-3.0, -5.2}, {-4.0, -6.5}}}},
    {"RC", 5, 8, &kH8, "e", 7, {{{-0.6, -1.0}, {-0.8, -1.3}, {-1.0, -1.6}, {-1.2, -1.9}, {-1.6, -2.4},
        {-2.0, -3.0}, {-2.5, -3.7}, {-3.0, -4.4}, {-3.5, -5.1}, {-4.0, -5.8}, {-5.0, -7.0}, {-6.0, -8.2}, {-8.0, -10.5}}}},
    {"RC", 6, 9, &kH9, "e", 8, {{{-0.6, -1.2}, {-0.8, -1.5}, {-1.0, -1.9}, {-1.2, -2.2}, {-1.6, -2.8},
        {-2.0, -3.6}, {-2.5, -4.3}, {-3.0, -5.2}, {-3.5, -6.0}, {-4.0, -6.8}, {-5.0, -8.0}, {-6.0, -9.5}, {-8.0, -12.0}}}},
    {"RC", 7, 9, &kH9, "d", 8, {{{-1.0, -1.6}, {-1.2, -1.9}, {-1.6, -2.5}, {-2.0, -3.0}, {-2.5, -3.7},
        {-3.0, -4.6}, {-4.0, -5.8}, {-5.0, -7.2}, {-6.0, -8.5}, {-7.0, -9.8}, {-8.0, -11.0}, {-10.0, -13.5}, {-12.0, -16.0}}}},
    {"RC", 8, 10, &kH10, "c", 9, {{{-2.5, -3.5}, {-2.8, -4.0}, {-3.0, -4.4}, {-3.5, -5.1}, {-4.5, -6.5},
        {-5.0, -7.5}, {-6.0, -9.0}, {-7.0, -10.5}, {-8.0, -12.0}, {-10.0, -14.5}, {-12.0, -17.0}, {-14.0, -20.0}, {-16.0, -22.0}}}},
    {"RC", 9, 11, &kH11, "", 0, {{{-4.0, -5.6}, {-4.5, -6.0}, {-5.0, -7.2}, {-6.0, -8.8}, {-7.0, -10.5},
        {-8.0, -12.0}, {-9.0, -13.5}, {-10.0, -15.0}, {-12.0, -18.0}, {-15.0, -22.0}, {-18.0, -26.0}, {-22.0, -31.0}, {-25.0, -35.0}}}},
    {"LC", 1, 6, &kH6, "h", 5, {{{0, -0.2}, {0, -0.2}, {0, -0.25}, {0, -0.3}, {0, -0.4},
        {0, -0.4}, {0, -0.5}, {0, -0.6}, {0, -0.7}, {0, -0.8}, {0, -0.9}, {0, -1.0}, {0, -1.0}}}},
    {"LC", 2, 7, &kH7, "h", 6, {{{0, -0.25}, {0, -0.3}, {0, -0.4}, {0, -0.4}, {0, -0.5},
        {0, -0.6}, {0, -0.7}, {0, -0.9}, {0, -1.0}, {0, -1.2}, {0, -1.2}, {0, -1.4}, {0, -1.6}}}},
    {"LC", 3, 8, &kH8, "h", 7, {{{0, -0.4}, {0, -0.5}, {0, -0.6}, {0, -0.7}, {0, -0.8},
        {0, -1.0}, {0, -1.2}, {0, -1.4}, {0, -1.6}, {0, -1.8}, {0, -2.0}, {0, -2.2}, {0, -2.5}}}},
    {"LC", 4, 10, &kH10, "h", 9, {{{0, -1.0}, {0, -1.2}, {0, -1.4}, {0, -1.6}, {0, -2.0},
        {0, -2.5}, {0, -3.0}, {0, -3.5}, {0, -4.0}, {0, -4.5}, {0, -5.0}, {0, -6.0}, {0, -6.0}}}},
    {"LC", 5, 7, &kH7, "g", 6, {{{-0.1, -0.35}, {-0.15, -0.45}, {-0.2, -0.6}, {-0.25, -0.65}, {-0.3, -0.8},
        {-0.4, -1.0}, {-0.4, -1.1}, {-0.5, -1.4}, {-0.6, -1.6}, {-0.6, -1.8}, {-0.7, -1.9}, {-0.7, -2.1}, {-0.8, -2.4}}}},
    {"LC", 6, 9, &kH9, "f", 8, {{{-0.3, -0.9}, {-0.4, -1.1}, {-0.5, -1.4}, {-0.6, -1.6}, {-0.8, -2.0},
        {-1.0, -2.6}, {-1.2, -3.0}, {-1.4, -3.6}, {-1.6, -4.1}, {-2.0, -4.8}, {-2.2, -5.2}, {-2.5, -6.0}, {-2.8, -6.8}}}},
    {"LC", 7, 10, &kH10, "e", 9, {{{-0.6, -1.6}, {-0.8, -2.0}, {-1.0, -2.4}, {-1.2, -2.8}, {-1.6, -3.6},
        {-2.0, -4.5}, {-2.5, -5.5}, {-3.0, -6.5}, {-3.5, -7.5}, {-4.0, -8.5}, {-4.5, -9.5}, {-5.0, -11.0}, {-5.0, -11.0}}}},
    {"LC", 8, 10, &kH10, "d", 9, {{{-1.0, -2.0}, {-1.2, -2.4}, {-1.6, -3.0}, {-2.0, -3.6}, {-2.5, -4.5},
        {-3.0, -5.5}, {-4.0, -7.0}, {-5.0, -8.5}, {-6.0, -10.0}, {-7.0, -11.5}, {-7.0, -12.0}, {-8.0, -14.0}, {-9.0, -15.0}}}},
    {"LC", 9, 11, &kH11, "c", 10, {{{-2.5, -4.1}, {-2.8, -4.6}, {-3.0, -5.2}, {-3.5, -6.3}, {-4.5, -8.0},
        {-5.0, -9.0}, {-6.0, -10.5}, {-7.0, -12.0}, {-8.0, -14.0}, {-10.0, -17.0}, {-12.0, -20.0}, {-14.0, -23.0}, {-16.0, -26.0}}}},
    {"LC", 10, 12, &kH12, "", 0, {{{-4, -8}, {-4.5, -9.5}, {-5, -11}, {-6, -13}, {-7, -15},
        {-8, -18}, {-10, -22}, {-11, -25}, {-12, -28}, {-16, -34}, {-20, -40}, {-22, -44}, {-25, -50}}}},
    {"LC", 11, 13, &kH13, "", 0, {{{-5, -11}, {-6, -13}, {-7, -16}, {-8, -18}, {-10, -22},
        {-12, -28}, {-14, -32}, {-16, -38}, {-18, -43}, {-22, -50}, {-28, -58}, {-30, -65}, {-35, -75}}}},
}};
// clang-format on

const InchClass* inch_class(const char* family, int number) {
    if (!family) return nullptr;
    for (const InchClass& c : kInchClasses)
        if (c.family == family && c.number == number) return &c;
    return nullptr;
}

void copy_designation(char (&out)[4], std::string_view designation) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, designation.data(), std::min(designation.size(), sizeof out - 1));
}

}  // namespace
}  // namespace host::tolerancing

namespace ht = host::tolerancing;

extern "C" {

int LIM_FITS_ask_values_metric(int table, double size, const char* designation, int grade, double deviations[2]) {
    auto call = HOST_ENTRY_TEXT(designation, table, size, grade, deviations);
    call.need(deviations, "the deviations output");
    if (table != LIM_FITS_TABLE_ISO && table != LIM_FITS_TABLE_PREFERRED)
        call.fail(HOST_ERR_BAD_ARGUMENT, "fit table %d is not 0 or 1", table);
    if (call.outputs() >= 2) {  // deviations a test hands back
        deviations[0] = call.real_out(0, 0);
        deviations[1] = call.real_out(1, 0);
        return 1;
    }
    const ht::MetricZone* zone = ht::metric_zone(table, designation, grade);
    const std::optional<std::size_t> range = ht::range_of(ht::kMetricLimits, size);
    if (!zone || !range) return 0;
    const std::array<int, 2> um = ht::metric_deviations(*zone, *range);
    deviations[0] = um[0] / 1000.0;
    deviations[1] = um[1] / 1000.0;
    return 1;
}

int LIM_FITS_ask_values_english(double size, const char* fit_class, int class_number, LIM_FITS_english_t* values) {
    auto call = HOST_ENTRY_TEXT(fit_class, size, class_number, values);
    call.need(values, "the values output");
    if (call.outputs() >= 4) {  // the hole's and the shaft's deviations a test hands back
        LIM_FITS_english_t out{};
        out.hole[0] = call.real_out(0, 0);
        out.hole[1] = call.real_out(1, 0);
        out.shaft[0] = call.real_out(2, 0);
        out.shaft[1] = call.real_out(3, 0);
        *values = out;
        return 1;
    }
    const ht::InchClass* c = ht::inch_class(fit_class, class_number);
    const std::optional<std::size_t> range = ht::range_of(ht::kInchLimits, size);
    if (!c || !range) return 0;
    LIM_FITS_english_t out{};
    ht::copy_designation(out.hole_designation, "H");
    out.hole_grade = c->hole_grade;
    out.hole[0] = (*c->hole)[*range] / 1000.0;
    out.hole[1] = 0.0;
    ht::copy_designation(out.shaft_designation, c->shaft_designation);
    out.shaft_grade = c->shaft_grade;
    out.shaft[0] = c->shaft[*range][0] / 1000.0;
    out.shaft[1] = c->shaft[*range][1] / 1000.0;
    *values = out;
    return 1;
}

}  // extern "C"
