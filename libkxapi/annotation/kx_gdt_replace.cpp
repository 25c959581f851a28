// A feature control frame replaced through its tolerance feature: the
// feature rebuilds itself from all its frames, handed to it by a cursor in
// the feature's order, the changed frame with its new data and every other
// one with the data it has. Everything asked from the host for the rebuild
// (the feature's output data, its frame list, the other frames' data) is
// given back on every way out, also when the host raises.
#include <utility>

#include "host/apps/tolerancing/tolerance_features.h"
#include "host/apps/tolerancing/tolerancing_codes.h"
#include "host/base/services/error.h"
#include "host/base/services/memory.h"
#include "libkxapi/annotation/kx_gdt_internal.h"
#include "libkxapi/core/frame.h"
#include "libkxapi/core/kx_util.h"

namespace kx::gdt {
namespace {

constexpr const char* kModule = "kx_gdt_replace";

// The library's side of the feature's cursor: the frame iterator, and the
// data of the frame handed out last, held until the next pull or the end.
class Pull {
public:
    Pull(tag feature, tag changed, const FCF_data_t& data) { start_frames(feature, changed, &data, &it_); }
    Pull(const Pull&) = delete;
    Pull& operator=(const Pull&) = delete;
    ~Pull() {
        kx::release([this] { drop_current(); });
        kx::release([this] { finish_frames(&it_); });
    }

    static int next(void* context, unsigned int* fcf, const FCF_data_t** data) {
        return static_cast<Pull*>(context)->pull(fcf, data) ? 1 : 0;
    }

    // Gives back what is held now: a failure raises here.
    void finish() {
        drop_current();
        finish_frames(&it_);
    }

private:
    bool pull(unsigned int* fcf, const FCF_data_t** data) {
        drop_current();
        tag frame = NULL_TAG;
        bool own = false;
        if (!next_frame_of_feature(&it_, &frame, &current_, &own)) return false;
        own_ = own;
        *fcf = frame;
        *data = &current_;
        return true;
    }
    void drop_current() {
        if (!std::exchange(own_, false)) return;
        FCF_free_data(&current_);
    }

    FrameIterator it_{};
    FCF_data_t current_{};
    bool own_ = false;
};

}  // namespace

void replace_fcf(tag fcf, const FCF_data_t& data) {
    const tag feature = FCF_ask_feature(fcf);
    if (feature == NULL_TAG)
        ERROR_raise(kModule, __LINE__, TOL_ERR_NOT_TOLERANCE_FEATURE, "%s",
                    "The feature control frame belongs to no tolerance feature");
    kx::held<TOL_FEAT_output_data_t, drop_output_data> output(TOL_FEAT_ask_output_data(feature));
    Pull frames(feature, fcf, data);
    const TOL_FEAT_fcf_cursor_t cursor{&Pull::next, &frames};
    TOL_FEAT_rebuild_fcfs(feature, output.get(), &cursor, TOL_FEAT_SET_KEEP_FACES);
    frames.finish();
    if (TOL_FEAT_output_data_t* held = output.release()) drop_output_data(held);
}

}  // namespace kx::gdt
