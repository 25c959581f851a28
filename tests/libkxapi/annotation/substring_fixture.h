// Fixture of the text substring tests: notes lettered in Blockfont (fixed
// pitch: every character advances a per unit size) at character size
// C = 3.7, aspect 0.85, a character space factor of 1.25 (a spacing
// S = 0.25 x C after each character) and a line space factor of 0.75
// (lines Z = 1.75 x C apart), so that the formulas show in the figures.
// A character drawn at height H advances the pen by 0.85 x H x a + S.
#ifndef TESTS_LIBKXAPI_ANNOTATION_SUBSTRING_FIXTURE_H
#define TESTS_LIBKXAPI_ANNOTATION_SUBSTRING_FIXTURE_H

#include <string>
#include <vector>

#include "host/apps/annotation/text_layout.h"
#include "host/apps/drawing/tabular_notes.h"
#include "host/base/services/objects.h"
#include "kx_drf.h"
#include "tests/libkxapi/draw/draw_fixture.h"

namespace kxtest {

inline constexpr double kC = 3.7;
inline constexpr double kAspect = 0.85;
inline constexpr double kS = 0.25 * kC;
inline constexpr double kLineFactor = 0.75;
inline constexpr double kG = kC / 8;
inline constexpr double kOriginX = 130, kOriginY = 220;

// What the get answers, in one record.
struct Got {
    int status = -99;
    int type = -99;
    int length = -99;
    std::string text;
    double position[2] = {-99, -99};
    double sizes[6] = {-99, -99, -99, -99, -99, -99};
};

// Render tables alive (objects of class "ANN_render_table_c").
inline int render_tables() {
    int n = 0;
    for (unsigned int t : host::objects::live_objects()) {
        const host::objects::Object* o = host::objects::find(t);
        const char* name = o ? OM_ask_class_name(o->cls) : nullptr;
        n += name && std::string(name) == "ANN_render_table_c";
    }
    return n;
}

class SubstringTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        letter(1, 0, kLineFactor, 1.25);
        a = host::annotation::advance(part, 0, "0");
        w = kAspect * kC * a;
        p = w + kS;
    }
    // The general lettering through the whole preference record:
    // justification (slot 27), font (88), line and character space factors.
    static void letter(int justification, int font, double line_factor, double char_factor) {
        int ints[KX_DRF_INT_PREFERENCES];
        double reals[KX_DRF_REAL_PREFERENCES];
        char radius[KX_DRF_SYMBOL_TEXT_SIZE], diameter[KX_DRF_SYMBOL_TEXT_SIZE];
        ASSERT_EQ(KX_DRF_ask_preferences(ints, reals, radius, diameter), 0);
        ints[27] = justification;
        ints[88] = font;
        reals[4] = kC;
        reals[45] = char_factor;
        reals[46] = kAspect;
        reals[47] = line_factor;
        ASSERT_EQ(KX_DRF_set_preferences(ints, reals, radius, diameter), 0);
    }
    int added_font(const char* name) const { return JQFONT_add_font(name, JQFONT_ask_fte_tag_of_part(part)); }
    static tag note(std::vector<const char*> lines) {
        const double origin[3] = {kOriginX, kOriginY, 0};
        tag t = NULL_TAG;
        EXPECT_EQ(KX_DRF_create_note(static_cast<int>(lines.size()), lines.data(), origin, 0, &t), 0);
        return t;
    }
    static KX_DRF_text_source_t source(tag annotation, int index = 0, int kind = 0) {
        return KX_DRF_text_source_t{annotation, {0, 0}, kind, index};
    }
    static Got get(const KX_DRF_text_source_t& s, int line, int number) {
        Got g;
        char text[KX_DRF_SUBSTRING_TEXT_MAX] = "untouched";
        g.status = KX_DRF_get_text_substring(&line, &s, &number, &g.type, &g.length, text, g.position, g.sizes);
        g.text = text;
        return g;
    }
    static Got get(tag annotation, int number, int line = 1) { return get(source(annotation), line, number); }
    static int count(const KX_DRF_text_source_t& s, int line, int* n) {
        return KX_DRF_count_text_substring(&line, &s, n);
    }
    double a = 0;  // Blockfont's advance per unit size
    double w = 0;  // a character's width at C: 0.85 x C x a
    double p = 0;  // a character's pen advance at C: w + S
};

}  // namespace kxtest

#endif
