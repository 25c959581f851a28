// The update's following of a service that keeps its features' inputs in
// rows beside their records (sheets, quilts, wraps, pockets, cutouts ...):
// the one loop each of them runs after the bodies are made again.
#ifndef HOST_MODEL_FEATURE_FOLLOW_ROWS_H
#define HOST_MODEL_FEATURE_FOLLOW_ROWS_H

#include <string>

#include "host/base/model.h"
#include "host/model/feature/feature.h"
#include "host/model/feature/records.h"
#include "host/store/parts/parts.h"

namespace host::feature {

// For each feature of the loaded parts that `pick(f, record)` accepts, that
// is attached and active, that can be made again (unless `any_body`) and
// that has a row in `rows`, runs remake(f, record, row) on copies of both
// under the error service's catch; a failure is raised naming the feature
// ("cannot be made again: " and the reason). `remake` compares what its
// inputs are now with what the row says they were and makes the body again
// only when they changed.
template <class Row, class Pick, class Remake>
void follow_rows(const Call& call, TagTable<Row>& rows, Pick pick, Remake remake, bool any_body = false) {
    for (tag_t part : host::parts::loaded_parts())
        for (tag_t f : features_of_part(part)) {
            const Record* found = find(f);
            if (!found || !pick(f, *found) || found->detached || is_inactive(f) ||
                (!any_body && !can_be_made_again(f, *found)))
                continue;
            const Row* kept = rows.find(f);
            if (!kept) continue;
            const Record r = *found;
            const Row row = *kept;
            std::string text;
            const int code = caught([&] { remake(f, r, row); }, &text);
            if (code != 0) detail::fail_naming(call, f, code, "cannot be made again: " + text);
        }
}

}  // namespace host::feature

#endif
