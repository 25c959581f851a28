// Appended text of dimensions (appended_text.h): the host record of four
// locations, the dimension object's query, edit test and setter, the
// double flag, and the tolerance-feature ownership test.
#include "host/apps/annotation/appended_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "host/apps/annotation/dimensions.h"
#include "host/apps/annotation/text_annotations.h"
#include "host/base/hook.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "host/base/services/objects.h"
#include "host/model/feature/feature.h"

namespace host::annotation {

// Moves the lines placed around a dimension's main text between the dimension service and C
// records whose memory the caller owns. The queries take a DimensionView from the service and read
// from it; the two setters check their arguments and then hand the change to the service, which
// keeps the state. Texts going out are new host blocks, to be given back through
// ANN_TEXT_free_appended_text, while texts coming in are copied into strings before the service
// gets them.
int appended_location_of_block(tag_t dimension, int index) {
    if (index < 1) return 0;
    const DimensionView v = host::annotation::dimension(dimension);
    // Index is one-based: with 3 blocks, index 3 reads blocks[2] and index 4 answers 0. The cast
    // to an unsigned type relies on the test above having turned away 0 and negative values.
    if (!v.found || static_cast<std::size_t>(index) > v.blocks.size()) return 0;
    return v.blocks[static_cast<std::size_t>(index - 1)].location;
}

namespace {

// The feature kind of tolerance features (none is registered yet: no
// feature of the kind exists).
constexpr const char* kToleranceFeatureKind = "TOLERANCE_FEATURE";

// A dimension the service keeps, for the dimension object's routines.
DimensionView need_dimension(const Call& call, unsigned int t) {
    // This raises for tags of the wrong type, but a dimension that passes can still give a view
    // with found or kept false, so callers test those themselves.
    call.live_of_type(t, HOST_TYPE_DIMENSION);
    DimensionView v = dimension(t);
    return v;
}

// A dimension tied to an expression (nonzero tag) is refused even when the service keeps it.
bool editable(const DimensionView& v) { return v.kept && v.expression == 0; }

void need_location(const Call& call, int location) {
    if (location < 1 || location > ANN_APPENDED_LOCATIONS) call.fail(HOST_ERR_BAD_ARGUMENT, "appended text location %d", location);
}

// The texts of one location of a record, copied into host blocks.
void fill(ANN_TEXT_appended_location_t& at, const std::vector<std::string>& lines) {
    // An empty location keeps the count 0 and null array it was cleared to.
    if (lines.empty()) return;
    auto* array = static_cast<TEXT_p_t*>(SM_alloc(lines.size() * sizeof(TEXT_p_t)));
    // Counts the finished entries. SM_alloc's memory is not initialised here, so after a failure
    // only the first `made` entries may be freed.
    std::size_t made = 0;
    try {
        for (; made < lines.size(); ++made) array[made] = TEXT_create_string(lines[made].c_str());
    } catch (...) {
        for (std::size_t i = 0; i < made; ++i) TEXT_free(array[i]);
        SM_free(array);
        throw;
    }
    // The slot is set only once every text exists. After a throw it still reads as empty, so the
    // caller's cleanup of the whole record does not free this array a second time.
    at.lines = array;
    at.num_lines = static_cast<int>(lines.size());
}

}  // namespace
}  // namespace host::annotation

namespace han = host::annotation;

extern "C" {

// Overwrites the record without freeing anything, so it is meant for a new record; one that
// already holds texts goes through ANN_TEXT_free_appended_text, which leaves it cleared too.
void ANN_TEXT_init_appended_text(ANN_TEXT_appended_text_t* text) {
    auto call = HOST_ENTRY(text);
    call.need(text, "the appended text record");
    *text = ANN_TEXT_appended_text_t{};
}

void ANN_TEXT_free_appended_text(ANN_TEXT_appended_text_t* text) {
    auto call = HOST_ENTRY(text);
    call.need(text, "the appended text record");
    // Each text and array is cleared once freed: a record whose freeing
    // failed part-way holds only what is still to be freed.
    for (ANN_TEXT_appended_location_t& at : text->locations) {
        // A null array or a null entry is passed over, so a partly filled or already cleared
        // record can be given here.
        for (int i = 0; at.lines && i < at.num_lines; ++i)
            if (at.lines[i]) TEXT_free(std::exchange(at.lines[i], nullptr));
        SM_free(at.lines);
        at = ANN_TEXT_appended_location_t{};
    }
}

int DIM_ask_appended_text(unsigned int dimension, ANN_TEXT_appended_text_t* text) {
    auto call = HOST_ENTRY(dimension, text);
    call.need(text, "the appended text record");
    const han::DimensionView v = han::need_dimension(call, dimension);
    // The caller's record is left untouched on this path, not cleared.
    if (!v.found) return 0;
    // The copies are gathered in a local record, so a failure at a later location frees the
    // earlier ones and leaves the caller's record as it was. On success the record is overwritten
    // without being freed first.
    ANN_TEXT_appended_text_t out{};
    try {
        for (int i = 0; i < ANN_APPENDED_LOCATIONS; ++i)
            han::fill(out.locations[i], v.placed[static_cast<std::size_t>(i)]);
    } catch (...) {
        ANN_TEXT_free_appended_text(&out);
        throw;
    }
    *text = out;
    for (const auto& at : text->locations)
        if (at.num_lines > 0) return 1;
    return 0;
}

int DIM_can_edit_appended_text(unsigned int dimension) {
    HOST_ENTRY(dimension);
    // An edit test answers 0 for a null or dead tag where the other dimension routines raise an
    // error.
    if (dimension == 0 || !host::objects::is_alive(dimension)) return 0;
    return han::editable(han::dimension(dimension)) ? 1 : 0;
}

void DIM_set_appended_text(unsigned int dimension, int location, const ANN_TEXT_appended_text_t* text) {
    auto call = HOST_ENTRY(dimension, location, text);
    call.need(text, "the appended text record");
    han::need_location(call, location);
    const han::DimensionView v = han::need_dimension(call, dimension);
    if (!han::editable(v)) call.fail(HOST_ERR_WRONG_CLASS, "dimension %u takes no appended text", dimension);
    // Only the slot of the given location is read; what the record holds at the other three is
    // ignored.
    const ANN_TEXT_appended_location_t& at = text->locations[location - 1];
    if (at.num_lines < 0) call.fail(HOST_ERR_BAD_ARGUMENT, "%d appended lines", at.num_lines);
    if (at.num_lines > 0) call.need(at.lines, "the appended lines");
    // Every line is read before the dimension changes, so a text that fails to read leaves it
    // alone. A count of 0 passes an empty list, which empties the location.
    std::vector<std::string> lines;
    for (int i = 0; i < at.num_lines; ++i) lines.push_back(han::text_chars(call, at.lines[i]));
    han::set_appended_lines(dimension, location, lines);
}

void rm422_(const unsigned int* dimension, int* flag) {
    auto call = HOST_ENTRY(dimension, flag);
    call.need(dimension, "the dimension"), call.need(flag, "the flag output");
    const han::DimensionView v = han::need_dimension(call, *dimension);
    // Tests kept, not found as DIM_ask_appended_text does: a dimension the service does not keep
    // raises an error here instead of answering 0.
    if (!v.kept) call.fail(HOST_ERR_WRONG_CLASS, "%u is no dimension of the dimension service", *dimension);
    *flag = v.double_flag;
}

void rm432_(const unsigned int* dimension, const int* flag) {
    auto call = HOST_ENTRY(dimension, flag);
    call.need(dimension, "the dimension"), call.need(flag, "the flag");
    if (*flag != 0 && *flag != 1) call.fail(HOST_ERR_BAD_ARGUMENT, "double flag %d", *flag);
    call.live_of_type(*dimension, HOST_TYPE_DIMENSION);
    // The type check above does not tell whether the service keeps the dimension; a false answer
    // from the setter does.
    if (!han::set_double_flag(*dimension, *flag))
        call.fail(HOST_ERR_WRONG_CLASS, "%u is no dimension of the dimension service", *dimension);
}

int TOL_FEAT_is_owned_by_tf(unsigned int object) {
    HOST_ENTRY(object);
    const host::objects::Object* o = object != 0 ? host::objects::find(object) : nullptr;
    if (!o || !host::objects::is_alive(object)) return 0;
    // An owning tolerance feature lists the object among its results.
    for (unsigned int f : host::feature::features_of_part(o->part)) {
        const host::feature::Record* r = host::feature::find(f);
        if (r && r->kind == han::kToleranceFeatureKind &&
            std::find(r->results.begin(), r->results.end(), object) != r->results.end())
            return 1;
    }
    return 0;
}

}  // extern "C"
