// The part file's section "CAMP": an operation's path saved and opened
// again has its events back, kinds and bytes; a section the reader cannot
// take makes the file corrupt and leaves no object and no block behind.
#include <cstring>
#include <string>
#include <vector>

#include "host/apps/machining/cam_path.h"
#include "host/apps/machining/cam_path_store.h"
#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/machining/cam_fixture.h"

namespace cam_path_section_test {

namespace ho = host::objects;
namespace pf = host::part_file;

// Works on one operation made from a template, whose path starts empty. The helpers fill that
// path, copy it out for comparison, and turn the part into an image whose sections a test can read
// or replace.
class CamPathSection : public CamTest {
protected:
    void SetUp() override {
        CamTest::SetUp();
        init();
        const unsigned int tmpl = OPT_ask_template(opt(), "mill_planar", "PLANAR_MILL", cls().opr);
        op_ = PARAM_create_object(ptr(tmpl), "OP1");
        ASSERT_NE(op_, nullptr);
        op_tag_ = OM_ask_object_tag(op_);
    }
    // Outputs an event of `kind` whose bytes count up from `first`.
    void output(int kind, unsigned char first) const {
        const int size = CEVENT_kind_size(kind);
        // The data must be a block of this allocator and at least as large as the kind requires,
        // or CEVENT_set_event refuses it.
        auto* data = static_cast<unsigned char*>(CMEM_private_alloc_persistent(1, static_cast<size_t>(size), __LINE__, "t"));
        // The count wraps at 256: a motion's 328 bytes starting from 3 reach 0 at byte 253.
        // Distinct bytes show up a shift that a constant fill would hide.
        for (int i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(first + i);
        // Byte 201 marks the motion as taken. With 0 there, the motion would be left out when
        // lengths are read.
        if (kind == CEVENT_KIND_MOTION) data[201] = 1;
        CEVENT_t e = CEVENT_create_event();
        CEVENT_set_event(e, kind, data);
        // From here the path owns both the event and its data block, so neither is freed in this
        // helper.
        MF_output_event(e, op_);
    }
    // The events of an operation's path: kind and bytes.
    static std::vector<std::pair<int, std::string>> events(unsigned int op) {
        std::vector<std::pair<int, std::string>> out;
        for (int i = 0, n = CAM_PATH_ask_event_count(op); i < n; ++i) {
            int kind = 0, size = 0;
            const void* data = nullptr;
            CAM_PATH_ask_event(op, i, &kind, &data, &size);
            // Copies by size, so zero bytes are kept and the result does not depend on the path's
            // own storage.
            out.emplace_back(kind, std::string(static_cast<const char*>(data), static_cast<size_t>(size)));
        }
        return out;
    }
    static pf::Image saved(unsigned int part) {
        pf::Image image;
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns
        // void.
        EXPECT_EQ(pf::decode(pf::encode(part, nullptr, true), image), 0);
        return image;
    }
    // Returns a pointer into the image, so writing through it changes what apply will read. Null
    // means that the image has no such section.
    static std::string* section(pf::Image& image, const char* id) {
        for (auto& [name, payload] : image.sections)
            if (name == id) return &payload;
        return nullptr;
    }
    void* op_ = nullptr;
    unsigned int op_tag_ = 0;
};

TEST_F(CamPathSection, SaveAndReopenBringThePathBack) {
    // Two motions with other kinds between them, so that a change of order or a mix-up of sizes
    // would show in the comparison.
    output(CEVENT_KIND_MOTION, 3);
    output(205, 40);
    output(227, 90);
    output(CEVENT_KIND_MOTION, 7);
    const auto before = events(op_tag_);
    pf::Image image = saved(part_);
    ASSERT_NE(section(image, "CAMP"), nullptr);
    int code = 0;
    const unsigned int part = pf::apply(image, "reopened.prt", &code);
    ASSERT_EQ(code, 0);
    const unsigned int again =
        ho::next_named(part, "OP1", 0, [&](const ho::Object& x) { return ho::is_subclass(x.cls, cls().opr); });
    ASSERT_NE(again, 0u);
    EXPECT_EQ(events(again), before);
    // The reopened path is a path like any: its motions read alike.
    EXPECT_EQ(CAM_PATH_ask_length(again, CAM_MOTION_ALL), CAM_PATH_ask_length(op_tag_, CAM_MOTION_ALL));
}

TEST_F(CamPathSection, NoPathNoSection) {
    pf::Image image = saved(part_);
    EXPECT_EQ(section(image, "CAMP"), nullptr);
    output(212, 0);
    // A path that was filled and then deleted must save like one that never had events: with no
    // section at all, not an empty one.
    CAM_PATH_delete(op_tag_);
    image = saved(part_);
    EXPECT_EQ(section(image, "CAMP"), nullptr);
}

TEST_F(CamPathSection, WhatTheReaderCannotTakeMakesTheFileCorrupt) {
    output(212, 5);
    const pf::Image sound = saved(part_);
    pf::Image probe = sound;
    const std::string payload = *section(probe, "CAMP");
    // The section starts with its row count at byte 0. The first row follows with its object
    // number at 4, its length at 8 and its content from 12.
    const unsigned op_number = le_word_at(payload, 4);
    // The second row of "CAMS" (the first is the part's) is a
    // manufacturing object made before the operation: no operation.
    const std::string& cams = *section(probe, "CAMS");
    // Steps over the first row: 12 bytes of count, number and length, then as many bytes as that
    // length says. The word found there is the second row's object number.
    const unsigned other_number = le_word_at(cams, 12 + le_word_at(cams, 8));
    ASSERT_NE(other_number, op_number);

    // A section of one row: object number, events (kind, size, bytes).
    struct Ev {
        unsigned kind, size, bytes;
    };
    // One event {212, 88, 88} gives a row of 4 + 8 + 88 = 100 bytes and a section of 112. The row
    // length is always computed from the real content, so a bad case is wrong only in the words or
    // bytes it names.
    const auto build = [](unsigned number, unsigned count, std::vector<Ev> evs) {
        std::string row = le_words({count});
        for (const Ev& e : evs) row += le_words({e.kind, e.size}) + std::string(e.bytes, '\x01');
        return le_words({1, number, static_cast<unsigned>(row.size())}) + row;
    };
    struct Case {
        const char* what;
        std::string payload;
        bool sound;
    };
    // The three sound cases show that build() writes the layout the reader takes, so a refusal
    // further down comes from the one thing altered. 0x80000064 is kind 100 with the top bit set:
    // negative as a signed number, though its low bits name a known kind.
    const Case cases[] = {
        {"as saved", payload, true},
        {"built alike", build(op_number, 1, {{212, 88, 88}}), true},
        {"a kind's size, largest kind", build(op_number, 2, {{100, 328, 328}, {239, 104, 104}}), true},
        {"cut short", payload.substr(0, payload.size() - 1), false},
        {"a size one short of the kind's", build(op_number, 1, {{205, 159, 159}}), false},
        {"a size one over the kind's", build(op_number, 1, {{205, 161, 161}}), false},
        {"an unknown kind", build(op_number, 1, {{204, 96, 96}}), false},
        {"a kind beyond the last", build(op_number, 1, {{240, 96, 96}}), false},
        {"a negative kind", build(op_number, 1, {{0x80000064u, 328, 328}}), false},
        {"no events", build(op_number, 0, {}), false},
        {"more events than the row holds", build(op_number, 2, {{212, 88, 88}}), false},
        {"too many events", build(op_number, host::cam::kMaxSavedEvents + 1, {{212, 88, 88}}), false},
        {"bytes left over", build(op_number, 1, {{212, 88, 89}}), false},
        {"a path of no operation", build(other_number, 1, {{212, 88, 88}}), false},
        {"a path of the part", build(0, 1, {{212, 88, 88}}), false},
    };
    for (const Case& c : cases) {
        pf::Image image = sound;
        *section(image, "CAMP") = c.payload;
        // Counted anew for each case, because a sound case leaves its part open and would upset
        // counts taken before the loop.
        const std::size_t live = ho::live_objects().size();
        const long blocks = CMEM_ask_live_blocks();
        const std::size_t host_blocks = host::control::live_blocks();
        int code = 0;
        const unsigned int part = pf::apply(image, "camp.prt", &code);
        if (c.sound) {
            EXPECT_EQ(code, 0) << c.what;
            EXPECT_NE(part, 0u) << c.what;
            continue;
        }
        // A refused file must give no part and the corrupt code, and must also undo whatever was
        // built before the bad row was met: objects, path blocks and host blocks are all back at
        // their counts.
        EXPECT_EQ(part, 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(ho::live_objects().size(), live) << c.what;
        EXPECT_EQ(CMEM_ask_live_blocks(), blocks) << c.what;
        EXPECT_EQ(host::control::live_blocks(), host_blocks) << c.what;
    }
}

}  // namespace cam_path_section_test
