/*
 * scales.cpp - scale widgets: a horizontal bar with its value label on the
 * row above, or a vertical bar with the label left of the thumb.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "dispstate.h"
#include "korv/display/compose.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/display/rect.h"
#include "korv/foundation/video.h"
#include "korv/model/fieldset.h"
#include "paintint.h"

namespace {
// The order is that of the fallback string in bar_char, so a new entry needs a matching character
// there.
enum { LEFT_ARROW, RIGHT_ARROW, H_TRACK, H_THUMB, UP_ARROW, DOWN_ARROW, V_TRACK, V_THUMB };

unsigned char bar_char(int i)
{
    const unsigned char *p = video_entry(VC_BARS);
    return p && static_cast<size_t>(i) < video_entry_size(VC_BARS) ? p[i] : "<>-#^v|#"[i];
}

// Returns the text without its outer spaces; text of spaces only gives an empty label, which the
// painter leaves out.
std::string label_of(FIELD_REC *e)
{
    std::string t = e->text ? e->text : "";
    size_t a = t.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    size_t b = t.find_last_not_of(' ');
    return t.substr(a, b - a + 1);
}

void put(int col, int first, int last, unsigned char ch, uint32_t attr)
{
    if (col >= first && col <= last) {
        dlines().compose_chars[col] = ch;
        dlines().compose_attrs[col] = attr;
    }
}
} // namespace

// Called for each line near the widget. A horizontal scale answers on its own row and the one
// above, a vertical one on every row of its track.
void scale_paint(FIELD_REC *e, int line, int first, int last, int active)
{
    WIDGET_REC *w = e->widget;
    SCREEN_REC *s = w->h.owner;
    int row = e->row + s->origin_line, col = e->column + s->origin_column;
    int len = w->elem_length;
    auto thumb_of = display_cells().scale_thumb;
    int thumb = thumb_of ? thumb_of(e) : 0;
    uint32_t attr = attr_active_map(field_effective_attr(e) & ~A_UNDERLN, active, 1);
    std::string label = label_of(e);
    if (w->widget_type == WT_HSCALE) {
        // The inner max keeps the upper bound at 0 when the length is 0, since clamp needs bounds
        // in order.
        thumb = std::clamp(thumb, 0, std::max(len - 1, 0));
        if (line == row) {
            for (int i = 0; i < len; ++i) {
                int ch = i == 0 ? LEFT_ARROW : i == len - 1 ? RIGHT_ARROW : H_TRACK;
                // The thumb is drawn only between the arrows: length 5 with thumb 2 gives "<-#->"
                // from the fallback characters, but thumb 0 or 4 leaves the arrow showing.
                put(col + i, first, last, bar_char(i == thumb && i > 0 && i < len - 1 ? H_THUMB : ch), attr);
            }
        } else if (line == row - 1 && !label.empty()) {
            int n = static_cast<int>(label.size());
            // Centred on the thumb: column 10, thumb 4 and a label of three characters start at 10
            // + 4 - 1 = 13. A label that would cross the display's edge is left out whole, not
            // cut.
            int start = col + thumb - n / 2;
            if (start >= 0 && start + n <= dgeo().columns)
                for (int i = 0; i < n; ++i)
                    put(start + i, first, last, static_cast<unsigned char>(label[i]), attr);
        }
        return;
    }
    int track = scale_track_of(w);
    if (line < row || line >= row + track)
        return;
    int k = line - row;
    thumb = std::clamp(thumb, 0, std::max(track - 1, 0));
    int ch = k == 0 ? UP_ARROW : k == track - 1 ? DOWN_ARROW : V_TRACK;
    put(col, first, last, bar_char(k == thumb && k > 0 && k < track - 1 ? V_THUMB : ch), attr);
    // The label ends just before the bar: with column 20, "50" fills columns 18 and 19. It follows
    // the thumb's row even where an arrow hides the thumb.
    if (k == thumb && !label.empty()) {
        int n = static_cast<int>(label.size());
        for (int i = 0; i < n; ++i)
            put(col - n + i, first, last, static_cast<unsigned char>(label[i]), attr);
    }
}
