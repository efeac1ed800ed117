/*
 * scaleparams.cpp - the track length a vertical scale keeps in its
 * parameter edit.
 *
 * Edit 14, 12 bytes: [0] length 12, [1] code 14, [2..9] reserved,
 * [10] decimal places, [11] track length of a vertical scale. An older,
 * longer form is converted by the scales' own layer before it is changed
 * here.
 */
#include <cstring>

#include "fsetint.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"

namespace {
enum { ED_SCALE = 14 };
/* Payload of the edit (after length and code) and the track byte in it. */
constexpr int SCALE_PAYLOAD = 10, TRACK_AT = 9;
} // namespace

int scale_track_of(WIDGET_REC *w)
{
    if (!w || w->widget_type != WT_SCALE_V)
        return 1;
    int length = 0;
    const edit_item *item = edit_find_len(obj_ext_chain(w), ED_SCALE, &length);
    return item && length == SCALE_PAYLOAD ? item[TRACK_AT] : 1;
}

int scale_track_store(WIDGET_REC *w, int track)
{
    int length = 0;
    const edit_item *item = edit_find_len(obj_ext_chain(w), ED_SCALE, &length);
    if (item && length != SCALE_PAYLOAD)
        return -1;
    unsigned char payload[SCALE_PAYLOAD] = {};
    if (item)
        std::memcpy(payload, item, SCALE_PAYLOAD);
    payload[TRACK_AT] = static_cast<unsigned char>(track);
    return edit_put(obj_ext_chain(w), ED_SCALE, payload, SCALE_PAYLOAD) == 0 ? 0 : -1;
}
