// The part file's section "TOLF": a section out of the service's ranges
// makes the file corrupt, and nothing of it stays.
#include <string>

#include "host/store/parts/part_file.h"
#include "host/store/parts/parts.h"
#include "tests/host/apps/tolerancing/tolerance_records.h"

namespace {

namespace pf = host::part_file;

class TolfSection : public ToleranceFeatureTest {};

// Little-endian words as they stand in the section.
std::string words(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
    return out;
}

TEST_F(TolfSection, RowsOutOfTheirRangesMakeTheFileCorrupt) {
    // A feature of type 23 and pattern 3 with a frame of characteristic 13
    // and zone shape 8 (a run of words found once in the section).
    FeatureRecord r({hole_}, 23, 3);
    const unsigned int f = TOL_FEAT_create_feature(part_, r.get());
    FcfRecord frame(13);
    frame.data.first.zone.shape = 8;
    TOL_FEAT_add_fcf(f, frame.get());
    make_datums();
    pf::Image sound;
    ASSERT_EQ(pf::decode(pf::encode(part_, nullptr, true), sound), 0);
    std::size_t tolf = sound.sections.size();
    for (std::size_t i = 0; i < sound.sections.size(); ++i)
        if (sound.sections[i].first == "TOLF") tolf = i;
    ASSERT_LT(tolf, sound.sections.size());

    struct Case {
        const char* what;
        std::string from, to;
    };
    const Case cases[] = {
        {"feature type 26", words({23, 3}), words({26, 3})},
        {"pattern type 4", words({23, 3}), words({23, 4})},
        {"characteristic 16", words({13, 8}), words({16, 8})},
        {"zone shape 4", words({13, 8}), words({13, 4})},
        {"a payload cut short", "", ""},
    };
    for (const Case& c : cases) {
        pf::Image image = sound;
        std::string& payload = image.sections[tolf].second;
        if (c.from.empty()) {
            payload.pop_back();
        } else {
            const std::size_t at = payload.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.what;
            ASSERT_EQ(payload.find(c.from, at + 1), std::string::npos) << c.what;
            payload.replace(at, c.from.size(), c.to);
        }
        const std::size_t live = host::objects::live_objects().size();
        int code = 0;
        EXPECT_EQ(pf::apply(image, "tolf.prt", &code), 0u) << c.what;
        EXPECT_EQ(code, PART_ERR_CORRUPT) << c.what;
        EXPECT_EQ(host::objects::live_objects().size(), live) << c.what;
    }
    int code = 0;
    const unsigned int part = pf::apply(sound, "tolf.prt", &code);
    ASSERT_NE(part, 0u);
    EXPECT_EQ(host::tolerancing::live_objects(part), host::tolerancing::live_objects(part_));
}

}  // namespace
