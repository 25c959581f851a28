// Drawing annotations through a caller's functions: the pieces the text
// queries share with the rendering exports.
#ifndef KX_DRF_RENDER_H
#define KX_DRF_RENDER_H

#include "host/apps/annotation/text_processor.h"
#include "kx_drf.h"

namespace kx::drf {

// Fills `data` with the drafting display data of text `text_index` (0: the
// annotation's own, 1 on: its blocks): whether the annotation is greyed,
// retained, drawn in a datum box, a vertical note, its colour, the text's
// font, its part and the text's row of the host's text table. A text the
// annotation has none of gives font 0 and an empty row. Host errors pass
// to the caller's frame; no frame of its own.
void init_draft_display_data(tag annotation, int text_index, TC_display_data_t* data);

// The text-block counter of text rendering, as it stands (process-wide):
// the annotation last rendered, its number of text blocks, and the block
// (from 1) the next rendering of it draws.
struct TextBlockCounter {
    tag annotation = NULL_TAG;
    int blocks = 0;
    int next = 1;
};
TextBlockCounter text_block_counter();
// Back to its initial state (the library's reset between sessions and tests).
void reset_text_block_counter();

}  // namespace kx::drf

#endif
