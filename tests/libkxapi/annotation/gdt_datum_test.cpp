// Datum identifiers, multiple datums and labels on the holed block: the
// story of datums made, read, changed and removed; multiple datums and
// their refusals; labels; the class tests; a feature holding more than one
// datum.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/apps/tolerancing/tolerance_datums.h"
#include "host/base/services/memory.h"
#include "host/model/feature/undo.h"
#include "host/store/parts/parts.h"
#include "kx_core.h"
#include "kx_gdt.h"
#include "libkxapi/core/kx_session.h"
#include "tests/libkxapi/annotation/gdt_fixture.h"

namespace {

// Drives the datum calls of the KX_GDT interface on the holed block and compares the returned
// status codes and the model's answers with expected ones. The static helpers build the caller's
// records and hand the status back unjudged, so refused calls can be tested as easily as accepted
// ones. The askers copy a result out, free the returned memory and hand over plain values. Outputs
// often start at an odd value such as 55 or 77, which shows whether a refused call wrote to them.
// The count of live objects before and after tells whether a refusal left something behind.
class GdtDatum : public GdtSessionTest {
protected:
    // A datum identifier feature on the face; its status.
    static int identifier(tag face, const char* label, tag* made, int item = 0) {
        tag faces[] = {face};
        KX_GDT_feature_parms parms{};
        parms.num_faces = 1;
        parms.faces = faces;
        parms.feature_type = 2;
        // The record's label is a non-const pointer, hence the cast. A null or empty label goes
        // through untouched, because the story needs the call itself to refuse it.
        KX_GDT_datum_ident_parms ident{const_cast<char*>(label), item, 0};
        return KX_GDT_create_datum_identifier(&parms, &ident, made);
    }
    // Takes the vector by non-const reference because the record wants a writable pointer. Callers
    // compare the vector afterwards to see that the call left the order and the tags alone. An
    // empty vector gives a count of 0.
    static int multiple(tag face, std::vector<tag>& members, tag* made, int item = 0) {
        tag faces[] = {face};
        KX_GDT_feature_parms parms{};
        parms.num_faces = 1;
        parms.faces = faces;
        KX_GDT_datum_multiple_parms m{static_cast<int>(members.size()), members.data(), item};
        return KX_GDT_create_datum_multiple(&parms, &m, made);
    }
    static tag of_label(const char* label) {
        // Starts from a made-up tag: a call that succeeds without writing its answer would give
        // 1234, which can't be confused with NULL_TAG, the answer for a label nobody carries.
        tag found = 1234;
        EXPECT_EQ(KX_GDT_ask_datum_of_label(label, &found), 0) << label;
        return found;
    }
    // Copies the text before the block is freed. A null answer becomes "(none)", so it stays
    // distinct from an empty label.
    static std::string label_of(tag object) {
        char* label = nullptr;
        EXPECT_EQ(KX_GDT_ask_label_of_datum(object, &label), 0);
        std::string out = label ? label : "(none)";
        KX_free(label);
        return out;
    }
    static std::vector<tag> members_of(tag feature, int* item = nullptr) {
        KX_GDT_datum_multiple_parms* parms = nullptr;
        EXPECT_EQ(KX_GDT_ask_datum_multiple_parms(feature, &parms), 0);
        // No record gives an empty list and leaves the caller's item as it was, so a caller that
        // passes item should start it at a known value.
        if (!parms) return {};
        std::vector<tag> out(parms->datums, parms->datums + parms->num_datums);
        if (item) *item = parms->item;
        // The members have been copied by now. KX_GDT_free goes first because it still needs the
        // record, and KX_free then gives back the record's own block.
        KX_GDT_free(KX_GDT_DATUM_REFERENCE_RECORD, parms);
        KX_free(parms);
        return out;
    }
    int objects() const { return host::tolerancing::live_objects(part_); }
};

// The story of the issue, step by step: each step's status and what the
// model answers after it.
TEST_F(GdtDatum, Story) {
    // The steps below capture these by reference and the tags are filled as the story runs. Later
    // steps use what earlier ones made, so their order can't be changed freely.
    tag a = NULL_TAG, b = NULL_TAG, ab = NULL_TAG;
    std::vector<tag> members;
    // The call under test is kept apart from the questions asked after it, so that the memory
    // check in the loop surrounds the call and not the questions.
    struct Step {
        const char* what;
        std::function<int()> act;
        int status;
        std::function<void()> then;
    };
    const std::vector<Step> story = {
        {"identifier A on the bottom face", [&] { return identifier(bottom_, "A", &a); }, 0,
         [&] {
             // An ASSERT inside a lambda leaves that lambda alone; the story goes on with its next
             // step.
             ASSERT_TRUE(TOL_FEAT_is_tolerance_feature(a));
             EXPECT_TRUE(TOL_FEAT_is_datum_feature(a));
             EXPECT_EQ(of_label("A"), a);
         }},
        {"labels differing in case or carried by none", [&] { return 0; }, 0,
         [&] {
             EXPECT_EQ(of_label("a"), NULL_TAG);
             EXPECT_EQ(of_label("Z"), NULL_TAG);
             EXPECT_EQ(of_label("A "), NULL_TAG);
         }},
        {"an empty label creates nothing", [&] {
             tag none = 77;
             const int before = objects();
             const int st = identifier(left_, "", &none);
             EXPECT_EQ(none, 77u);
             EXPECT_EQ(objects(), before);
             return st;
         }, 1830022, [] {}},
        {"a null label creates nothing", [&] {
             const int before = objects();
             const int st = identifier(left_, nullptr, &b);
             EXPECT_EQ(objects(), before);
             return st;
         }, 1830022, [] {}},
        {"no parameters to add change nothing", [&] { return KX_GDT_add_datum_identifier(a, nullptr); }, 0,
         [&] { EXPECT_EQ(label_of(a), "A"); }},
        {"identifier B on the left face", [&] { return identifier(left_, "B", &b); }, 0,
         [&] { EXPECT_EQ(of_label("B"), b); }},
        {"multiple A-B of both features", [&] {
             // Filled inside the step, since a and b are still NULL_TAG while the table is being
             // built.
             members = {a, b};
             return multiple(front_, members, &ab, 9);
         }, 0,
         [&] {
             EXPECT_EQ(members, (std::vector<tag>{a, b}));  // the caller's array as given
             int item = 0;
             EXPECT_EQ(members_of(ab, &item), (std::vector<tag>{a, b}));
             EXPECT_EQ(item, 9);
             EXPECT_EQ(label_of(ab), "A-B");
             EXPECT_EQ(of_label("A-B"), ab);
             EXPECT_EQ(of_label("A"), a);
         }},
        {"B removed", [&] { return KX_GDT_set_datum_identifier(b, nullptr); }, 0,
         [&] {
             EXPECT_FALSE(TOL_FEAT_is_datum_feature(b));
             EXPECT_TRUE(TOL_FEAT_is_tolerance_feature(b));
             EXPECT_EQ(of_label("B"), NULL_TAG);
             // The multiple datum passes over its dead member.
             EXPECT_EQ(members_of(ab), (std::vector<tag>{a}));
             // The label is put together from the living members, joined with a hyphen: {a, b}
             // answered "A-B", and with b's datum gone just "A" is left.
             EXPECT_EQ(label_of(ab), "A");
         }},
        {"B removed again", [&] { return KX_GDT_set_datum_identifier(b, nullptr); }, 1810050, [] {}},
        {"B back through add", [&] {
             KX_GDT_datum_ident_parms p{const_cast<char*>("B"), 4, 0};
             return KX_GDT_add_datum_identifier(b, &p);
         }, 0,
         [&] {
             // Removal took the datum but left the feature, so the same tag b can carry a datum
             // again and is found under its label.
             EXPECT_EQ(of_label("B"), b);
             KX_GDT_datum_ident_parms* p = nullptr;
             ASSERT_EQ(KX_GDT_ask_datum_ident_parms(b, &p), 0);
             EXPECT_STREQ(p->label, "B");
             EXPECT_EQ(p->item, 4);
             EXPECT_EQ(p->spare, 0);
             KX_GDT_free(KX_GDT_DATUM_IDENT_PARMS_RECORD, p);
             KX_free(p);
         }},
        {"A-B formed again", [&] {
             // The order is turned round on purpose: the label follows the order of the members,
             // so {b, a} must answer "B-A" and not a sorted name.
             std::vector<tag> again = {b, a};
             KX_GDT_datum_multiple_parms m{2, again.data(), 3};
             return KX_GDT_set_datum_multiple(ab, &m);
         }, 0, [&] { EXPECT_EQ(label_of(ab), "B-A"); }},
        {"A renamed C", [&] { return KX_GDT_set_datum_label(a, "C"); }, 0,
         [&] {
             EXPECT_EQ(of_label("C"), a);
             EXPECT_EQ(of_label("A"), NULL_TAG);
             // No call touched ab in this step. Its label changes from "B-A" to "B-C" because it
             // is made from the labels the members have now.
             EXPECT_EQ(label_of(ab), "B-C");
         }},
    };
    for (const Step& s : story) {
        SCOPED_TRACE(s.what);
        // Taken anew for each step and compared before the questions run, so a host block left
        // behind is charged to the step that left it. Steps that create a feature must also bring
        // the count back.
        const std::size_t blocks = host::memory::stats().live_blocks;
        EXPECT_EQ(s.act(), s.status);
        EXPECT_EQ(host::memory::stats().live_blocks, blocks);
        s.then();
    }
}

// The members of a multiple datum: datum features or datums, two at least,
// each a datum identifier, none twice; a refusal creates nothing and the
// caller's array stays as given.
TEST_F(GdtDatum, MultipleRefusals) {
    tag a = NULL_TAG, b = NULL_TAG;
    ASSERT_EQ(identifier(bottom_, "A", &a), 0);
    ASSERT_EQ(identifier(left_, "B", &b), 0);
    const tag plain = plain_feature(part_, {right_});
    // A second tag for the same datum. The list {a, datum_a} has two different tags but names one
    // datum, so it must be refused as a repeat.
    const tag datum_a = TOL_FEAT_ask_datum_of_feature(a);
    struct Case {
        const char* what;
        std::vector<tag> members;
        int status;
    };
    // An empty list, a member of the wrong kind and a list without two different datums have
    // separate codes. A single wrong member is enough to refuse the list, even behind a good one.
    const std::vector<Case> cases = {
        {"no datums", {}, 1810008},
        {"a face", {a, top_}, 1105005},
        {"a feature that is no datum feature", {a, plain}, 1105005},
        {"a dead tag", {a, 0xdead}, 1105005},
        {"one datum", {a}, 1810043},
        {"a datum twice", {a, datum_a}, 1810043},
        {"a datum and a feature", {datum_a, b}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<tag> members = c.members;
        const int before = objects();
        tag made = 55;
        EXPECT_EQ(multiple(front_, members, &made), c.status);
        EXPECT_EQ(members, c.members);
        if (c.status != 0) {
            EXPECT_EQ(made, 55u);
            EXPECT_EQ(objects(), before);
        } else {
            // The accepted case gave the datum of a and the feature b, yet both come back as
            // features.
            EXPECT_EQ(members_of(made), (std::vector<tag>{a, b}));
        }
    }
    // A multiple datum is no member of another.
    tag ab = NULL_TAG;
    std::vector<tag> members = {a, b};
    ASSERT_EQ(multiple(top_, members, &ab), 0);
    members = {ab, a};
    tag made = NULL_TAG;
    // A multiple datum counts as a member of the wrong kind and gets the same code as a face,
    // although its tag is that of a datum feature.
    EXPECT_EQ(multiple(hole_, members, &made), 1105005);
}

TEST_F(GdtDatum, SetMultipleNeedsAMultipleDatum) {
    tag a = NULL_TAG, b = NULL_TAG, c = NULL_TAG, abc = NULL_TAG;
    ASSERT_EQ(identifier(bottom_, "A", &a), 0);
    ASSERT_EQ(identifier(left_, "B", &b), 0);
    ASSERT_EQ(identifier(right_, "C", &c), 0);
    std::vector<tag> members = {a, b};
    ASSERT_EQ(multiple(front_, members, &abc), 0);
    std::vector<tag> three = {a, b, c};
    KX_GDT_datum_multiple_parms m{3, three.data(), 0};
    // The list is good; the object is not. A feature that holds a plain identifier can't be turned
    // into a multiple datum this way.
    EXPECT_EQ(KX_GDT_set_datum_multiple(a, &m), 1830024);
    EXPECT_EQ(KX_GDT_set_datum_multiple(abc, &m), 0);
    EXPECT_EQ(members_of(abc), three);
    // Its own datum is no member; nor is a tag twice.
    std::vector<tag> own = {a, abc};
    KX_GDT_datum_multiple_parms o{2, own.data(), 0};
    // Its own datum is refused with the code for repeated members, not with the 1105005 that
    // creation gives for another multiple datum as a member.
    EXPECT_EQ(KX_GDT_set_datum_multiple(abc, &o), 1810043);
    std::vector<tag> twice = {c, c};
    KX_GDT_datum_multiple_parms t{2, twice.data(), 0};
    EXPECT_EQ(KX_GDT_set_datum_multiple(abc, &t), 1810043);
    // Both refused lists must leave the three members from the last accepted call in place.
    EXPECT_EQ(members_of(abc), three);
    // The datum object itself takes new members.
    std::vector<tag> two = {c, b};
    KX_GDT_datum_multiple_parms d{2, two.data(), 0};
    EXPECT_EQ(KX_GDT_set_datum_multiple(TOL_FEAT_ask_datum_of_feature(abc), &d), 0);
    EXPECT_EQ(members_of(abc), two);
    EXPECT_EQ(label_of(abc), "C-B");
}

// A datum object stands for itself; with no parameters it has nothing to
// set.
TEST_F(GdtDatum, DatumObjects) {
    tag a = NULL_TAG;
    ASSERT_EQ(identifier(bottom_, "A", &a, 6), 0);
    const tag datum = TOL_FEAT_ask_datum_of_feature(a);
    KX_GDT_datum_ident_parms p{const_cast<char*>("D"), 8, 0};
    EXPECT_EQ(KX_GDT_set_datum_identifier(datum, &p), 0);
    EXPECT_EQ(label_of(datum), "D");
    // Asking through the feature shows the change made through its datum: the two tags reach the
    // same label.
    EXPECT_EQ(label_of(a), "D");
    // On a feature, null parameters remove the identifier. On the datum object the same call is
    // refused, and the checks below find label, item and feature as they were.
    EXPECT_EQ(KX_GDT_set_datum_identifier(datum, nullptr), 1830022);
    KX_GDT_datum_ident_parms* asked = nullptr;
    ASSERT_EQ(KX_GDT_ask_datum_ident_parms(datum, &asked), 0);
    EXPECT_STREQ(asked->label, "D");
    EXPECT_EQ(asked->item, 8);
    KX_GDT_free(KX_GDT_DATUM_IDENT_PARMS_RECORD, asked);
    KX_free(asked);
    EXPECT_TRUE(TOL_FEAT_is_datum_feature(a));
}

TEST_F(GdtDatum, LabelsOfFeatures) {
    tag a = NULL_TAG, b = NULL_TAG, ab = NULL_TAG;
    ASSERT_EQ(identifier(bottom_, "A", &a), 0);
    ASSERT_EQ(identifier(left_, "B", &b), 0);
    std::vector<tag> members = {a, b};
    ASSERT_EQ(multiple(front_, members, &ab), 0);
    const tag plain = plain_feature(part_, {right_});
    EXPECT_EQ(KX_GDT_set_datum_label(plain, "P"), 1830041);
    EXPECT_EQ(KX_GDT_set_datum_label(a, ""), 1830022);
    EXPECT_EQ(KX_GDT_set_datum_label(a, nullptr), 1830022);
    // A recognisable text in the output shows that a refused question doesn't overwrite the
    // caller's pointer, not even with null.
    char* label = const_cast<char*>("kept");
    EXPECT_EQ(KX_GDT_ask_label_of_datum(plain, &label), 1830041);
    EXPECT_STREQ(label, "kept");
    // A multiple datum's own label stands for its members' while it has one.
    EXPECT_EQ(KX_GDT_set_datum_label(ab, "AB"), 0);
    EXPECT_EQ(label_of(ab), "AB");
    EXPECT_EQ(of_label("AB"), ab);
    // Once the multiple datum has its own label, the joined name "A-B" no longer finds it,
    // although both members still carry A and B.
    EXPECT_EQ(of_label("A-B"), NULL_TAG);
    KX_GDT_datum_ident_parms* parms = nullptr;
    EXPECT_EQ(KX_GDT_ask_datum_ident_parms(ab, &parms), 1830071);
    EXPECT_EQ(KX_GDT_ask_datum_ident_parms(plain, &parms), 1830071);
    EXPECT_EQ(parms, nullptr);
    tag found = 66;
    // An empty label is an error that leaves the output alone, while a well-formed label carried
    // by nothing succeeds with NULL_TAG.
    EXPECT_EQ(KX_GDT_ask_datum_of_label("", &found), 1830022);
    EXPECT_EQ(found, 66u);
}

// Objects of the wrong class: the code of the class test, no output
// written, nothing changed.
TEST_F(GdtDatum, ClassTests) {
    tag a = NULL_TAG;
    ASSERT_EQ(identifier(bottom_, "A", &a), 0);
    KX_GDT_datum_ident_parms ident{const_cast<char*>("Q"), 0, 0};
    // The list repeats a tag, which would be refused with 1810043 on a real multiple datum. The
    // class code expected below therefore shows that the object is tested before the members.
    std::vector<tag> members = {a, a};
    KX_GDT_datum_multiple_parms m{2, members.data(), 0};
    // Made-up addresses that are compared and not followed. They stand in for the output pointers,
    // so a write by a refused call would show.
    auto* const kSentinelRecord = reinterpret_cast<KX_GDT_datum_ident_parms*>(0x10);
    auto* const kSentinelMultiple = reinterpret_cast<KX_GDT_datum_multiple_parms*>(0x10);
    char* const kSentinelText = reinterpret_cast<char*>(0x10);
    struct Case {
        const char* what;
        std::function<int(tag)> call;
        int status;
    };
    // Adding an identifier and asking for multiple parameters answer 1830002; the other six calls
    // answer 1830069.
    const std::vector<Case> cases = {
        {"add", [&](tag t) { return KX_GDT_add_datum_identifier(t, &ident); }, 1830002},
        {"set identifier", [&](tag t) { return KX_GDT_set_datum_identifier(t, &ident); }, 1830069},
        {"remove", [&](tag t) { return KX_GDT_set_datum_identifier(t, nullptr); }, 1830069},
        {"set multiple", [&](tag t) { return KX_GDT_set_datum_multiple(t, &m); }, 1830069},
        {"set label", [&](tag t) { return KX_GDT_set_datum_label(t, "Q"); }, 1830069},
        {"ask identifier", [&](tag t) {
             KX_GDT_datum_ident_parms* out = kSentinelRecord;
             const int st = KX_GDT_ask_datum_ident_parms(t, &out);
             EXPECT_EQ(out, kSentinelRecord);
             return st;
         }, 1830069},
        {"ask multiple", [&](tag t) {
             KX_GDT_datum_multiple_parms* out = kSentinelMultiple;
             const int st = KX_GDT_ask_datum_multiple_parms(t, &out);
             EXPECT_EQ(out, kSentinelMultiple);
             return st;
         }, 1830002},
        {"ask label", [&](tag t) {
             char* out = kSentinelText;
             const int st = KX_GDT_ask_label_of_datum(t, &out);
             EXPECT_EQ(out, kSentinelText);
             return st;
         }, 1830069},
    };
    // Eight calls on four objects each: a face, the null tag, a tag that belongs to nothing, and
    // the part itself. The datum on the bottom face is a bystander whose label must survive.
    for (const Case& c : cases)
        for (tag object : {top_, NULL_TAG, tag{0xdead}, part_}) {
            SCOPED_TRACE(std::string(c.what) + " of " + std::to_string(object));
            const int before = objects();
            EXPECT_EQ(c.call(object), c.status);
            EXPECT_EQ(objects(), before);
            EXPECT_EQ(label_of(a), "A");
        }
}

// A feature that took over a datum target holds two datums: the label
// operations refuse it.
TEST_F(GdtDatum, FeatureWithTwoDatums) {
    const tag holder = plain_feature(part_, {right_});
    TOL_FEAT_datum_data_t target{};
    target.kind = TOL_DATUM_RECTANGULAR_TARGET;
    unsigned int target_tag = 0;
    // Built with host calls, because the second datum has to be a target that first belongs to
    // another feature.
    ASSERT_EQ(run([&] { target_tag = TOL_FEAT_add_datum(holder, &target); }), 0);
    tag two = NULL_TAG;
    ASSERT_EQ(run([&] {
                  TOL_FEAT_datum_data_t* data = TOL_FEAT_alloc_datum_data();
                  unsigned int faces[] = {top_};
                  const TOL_FEAT_face_refs_t refs{1, faces, nullptr};
                  TOL_FEAT_set_datum_feature_atts(data, &refs);
                  TOL_FEAT_datum_type_t type{};
                  type.kind = TOL_DATUM_IDENTIFIER;
                  type.label = "T";
                  TOL_FEAT_set_datum_type(data, &type);
                  // Naming the target in this list passes it to the new feature, which then holds
                  // it beside its own identifier T.
                  const TOL_FEAT_tag_list_t list{1, &target_tag};
                  two = TOL_FEAT_create_datum(part_, data, &list);
                  TOL_FEAT_free_datum_data(data);
                  SM_free(data);
              }),
              0);
    ASSERT_EQ(TOL_FEAT_ask_num_datums(two), 2);
    // The target moved and was not copied: one datum of its own plus the target gives two here,
    // and the holder is left with none.
    EXPECT_EQ(TOL_FEAT_ask_num_datums(holder), 0);
    char* label = nullptr;
    EXPECT_EQ(KX_GDT_ask_label_of_datum(two, &label), 1830067);
    EXPECT_EQ(KX_GDT_set_datum_label(two, "U"), 1830067);
    KX_GDT_datum_ident_parms* parms = nullptr;
    EXPECT_EQ(KX_GDT_ask_datum_ident_parms(two, &parms), 1830067);
    // The search by label still finds the feature, though a question for its label is refused
    // because it holds two datums.
    EXPECT_EQ(of_label("T"), two);
    EXPECT_EQ(label, nullptr);
}

TEST_F(GdtDatum, NullArguments) {
    tag a = NULL_TAG;
    ASSERT_EQ(identifier(bottom_, "A", &a), 0);
    KX_GDT_feature_parms fp{};
    tag faces[] = {top_};
    fp.num_faces = 1;
    fp.faces = faces;
    KX_GDT_datum_ident_parms ident{const_cast<char*>("Q"), 0, 0};
    std::vector<tag> members = {a, a};
    KX_GDT_datum_multiple_parms m{2, members.data(), 0};
    tag out = NULL_TAG;
    const int before = objects();
    // For the create calls the code tells which argument was null: 1105004 for the first, 1105005
    // for the second, 1105006 for the third.
    EXPECT_EQ(KX_GDT_create_datum_identifier(nullptr, &ident, &out), 1105004);
    EXPECT_EQ(KX_GDT_create_datum_identifier(&fp, nullptr, &out), 1105005);
    EXPECT_EQ(KX_GDT_create_datum_identifier(&fp, &ident, nullptr), 1105006);
    EXPECT_EQ(KX_GDT_create_datum_multiple(nullptr, &m, &out), 1105004);
    EXPECT_EQ(KX_GDT_create_datum_multiple(&fp, nullptr, &out), 1105005);
    // The member list repeats a, yet the answer is the one for the null output, so the pointers
    // are tested before the members.
    EXPECT_EQ(KX_GDT_create_datum_multiple(&fp, &m, nullptr), 1105006);
    EXPECT_EQ(KX_GDT_set_datum_multiple(a, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_ask_datum_ident_parms(a, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_ask_label_of_datum(a, nullptr), 1105005);
    EXPECT_EQ(KX_GDT_ask_datum_of_label("A", nullptr), 1105005);
    // A null label is treated as a bad label and gets the same code as an empty one, not a code by
    // position.
    EXPECT_EQ(KX_GDT_ask_datum_of_label(nullptr, &out), 1830022);
    EXPECT_EQ(objects(), before);
}

// Undo takes a creation back; the labels answer as before.
TEST_F(GdtDatum, UndoTakesACreationBack) {
    tag a = NULL_TAG;
    ASSERT_EQ(identifier(bottom_, "A", &a), 0);
    int st = 0;
    // Set after A exists, so going back to it must keep A while it takes back the two changes that
    // follow: B created and A's identifier removed.
    const unsigned int mark = UNDO_JQ_set_mark(1, "datums", &st);
    ASSERT_EQ(st, 0);
    tag b = NULL_TAG;
    ASSERT_EQ(identifier(left_, "B", &b), 0);
    ASSERT_EQ(KX_GDT_set_datum_identifier(a, nullptr), 0);
    ASSERT_EQ(UNDO_JQ_undo_to_mark(mark, "datums"), 0);
    EXPECT_EQ(of_label("B"), NULL_TAG);
    EXPECT_EQ(of_label("A"), a);
    // Stronger than an unlabelled feature: the tag b is no tolerance feature at all after the
    // undo, whereas removing an identifier leaves the feature.
    EXPECT_FALSE(TOL_FEAT_is_tolerance_feature(b));
}

}  // namespace
