// Notes of a given lettering in the host's annotation tests: a part made
// the display and work part, the drafting preferences that letter the
// notes made from there on, and the host texts a test makes, freed when it
// ends.
#ifndef TESTS_HOST_APPS_ANNOTATION_LETTERED_NOTES_H
#define TESTS_HOST_APPS_ANNOTATION_LETTERED_NOTES_H

#include <numbers>
#include <string>
#include <vector>

#include "host/apps/annotation/annotations.h"
#include "host/apps/annotation/drafting_preferences.h"
#include "host/base/services/text.h"
#include "host/model/display/layout.h"
#include "host/store/parts/parts.h"
#include "tests/host/host_test.h"

class LetteredNotesTest : public HostTest {
protected:
    // `file`: the name of the test's part.
    void make_part(const char* file) {
        part = host::parts::create(file);
        host::parts::set_display_part(part);
        host::parts::set_work_part(part);
    }
    void TearDown() override {
        for (TEXT_p_t t : texts_) TEXT_free(t);
        texts_.clear();
        HostTest::TearDown();
    }
    // The lettering of the notes made from here on: size C, aspect ratio,
    // spacing and line spacing in character sizes, the text angle in
    // degrees, justification and font.
    static void letter(double size, double aspect, double spacing, double line_spacing, double degrees,
                       int justification, int font = 0) {
        dimspc_[DIMSPC_REAL(4)] = size;
        dimspc_[DIMSPC_REAL(3)] = degrees * std::numbers::pi / 180;
        dimspc_[DIMSPC_INT(27)] = justification;
        dmcfwp_.lettering[45 - 32] = 1 + spacing;
        dmcfwp_.lettering[46 - 32] = aspect;
        dmcfwp_.lettering[47 - 32] = line_spacing;
        dmcfwp_.attributes[88 - 41] = font;
    }
    // A host text of the characters, freed when the test ends.
    TEXT_p_t text(const std::string& chars) {
        texts_.push_back(TEXT_create_string(chars.c_str()));
        return texts_.back();
    }
    unsigned int note(const std::vector<std::string>& lines, double x, double y) {
        std::vector<TEXT_p_t> t;
        for (const std::string& l : lines) t.push_back(text(l));
        const double origin[3] = {x, y, 0};
        unsigned int n = 0;
        EXPECT_EQ(DRF_create_note(static_cast<int>(t.size()), t.data(), origin, 0, &n), 0);
        return n;
    }

    unsigned int part = 0;

private:
    std::vector<TEXT_p_t> texts_;
};

#endif
