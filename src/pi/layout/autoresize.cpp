/*
 * autoresize.cpp - sharing a window's size change. Integer shares in
 * proportion to each size; the last object of a band takes what rounding
 * left, so the band's total change is exact.
 */
#include "autoresize.h"

#include <algorithm>
#include <vector>

namespace {

/* The end of the band starting at `first`: every item overlapping its
   vertical span; -1 when one of them does not share its position, height
   and anchor. */
int band_end(const RESIZE_ITEM *items, int count, int first)
{
    // The scan relies on the order made by pi_resize_sort: it stops at the first item that starts
    // at or below the bottom of items[first], so an unsorted array would break a band apart.
    const RESIZE_ITEM &a = items[first];
    int end = first + 1;
    while (end < count && items[end].position[AXIS_V] < a.position[AXIS_V] + a.size[AXIS_V]) {
        const RESIZE_ITEM &b = items[end];
        if (b.position[AXIS_V] != a.position[AXIS_V] || b.size[AXIS_V] != a.size[AXIS_V] ||
            b.anchor[AXIS_V] != a.anchor[AXIS_V])
            return -1;
        ++end;
    }
    return end;
}

/* One band's width change shared out; a share that would pass a limit
   lowers the change, and the shares are made again with it. */
void widths(RESIZE_ITEM *items, int first, int end, int dw)
{
    // The first pass finds how much of dw the limits allow; the second shares out that lowered
    // change without looking at the limits again. What still falls outside is clamped at the end
    // of pi_resize_distribute.
    for (int pass = 0; pass < 2; ++pass) {
        int64_t sum = 0;
        for (int i = first; i < end; ++i)
            if (items[i].resizes[AXIS_H])
                sum += items[i].size[AXIS_H];
        int64_t rest = dw;
        int64_t limited = dw;
        for (int i = first; i < end; ++i) {
            RESIZE_ITEM &r = items[i];
            if (!r.resizes[AXIS_H])
                continue;
            int64_t w = r.size[AXIS_H];
            // Both rest and sum shrink with each item, so the last one takes all that is left.
            // Three widths of 10 with dw 10 get 100/30 = 3, 70/20 = 3 and 40/10 = 4.
            int64_t share = sum > 0 ? w * rest / sum : 0;
            r.new_size[AXIS_H] = static_cast<int32_t>(w + share);
            // The change at which the item just meets its limit is worked back from its share. For
            // widths 100 (maximum 110) and 100 with dw 40, the first would reach 120, so limited
            // becomes 200 * 10 / 100 = 20 and the second pass makes both 110. A width of 0 is left
            // out because it is the divisor.
            if (pass == 0 && w > 0) {
                if (w + share > r.maximum[AXIS_H])
                    limited = std::min(limited, sum * (r.maximum[AXIS_H] - w) / w);
                if (w + share < r.minimum[AXIS_H])
                    limited = std::max(limited, -(sum * (w - r.minimum[AXIS_H]) / w));
            }
            sum -= w;
            rest -= share;
        }
        if (limited == dw)
            return;
        dw = static_cast<int>(limited);
    }
}

} // namespace

void pi_resize_sort(RESIZE_ITEM *items, int count)
{
    // Stable, so items at the same position keep the order the caller gave them.
    std::stable_sort(items, items + count, [](const RESIZE_ITEM &a, const RESIZE_ITEM &b) {
        if (a.position[AXIS_V] != b.position[AXIS_V])
            return a.position[AXIS_V] < b.position[AXIS_V];
        return a.position[AXIS_H] < b.position[AXIS_H];
    });
}

int pi_resize_distribute(RESIZE_ITEM *items, int count, int dw, int dh)
{
    struct Band {
        int first, end;
        bool vertical;
    };
    std::vector<Band> bands;
    // Every band is checked before a share is made, so a return of -1 leaves no item with a
    // changed size.
    for (int i = 0; i < count;) {
        int end = band_end(items, count, i);
        if (end < 0)
            return -1;
        // One item that does not resize vertically keeps its whole band at the old height.
        bool vertical = true;
        for (int k = i; k < end; ++k) {
            items[k].new_size[AXIS_H] = items[k].size[AXIS_H];
            items[k].new_size[AXIS_V] = items[k].size[AXIS_V];
            vertical = vertical && items[k].resizes[AXIS_V];
        }
        bands.push_back({i, end, vertical});
        i = end;
    }
    for (const Band &band : bands)
        widths(items, band.first, band.end, dw);
    for (int pass = 0; pass < 2; ++pass) {
        int64_t total = 0;
        for (size_t b = 0; b < bands.size(); ++b)
            if (bands[b].vertical)
                total += items[bands[b].first].size[AXIS_V];
        int64_t rest = dh;
        int64_t limited = dh;
        for (size_t b = 0; b < bands.size(); ++b) {
            if (!bands[b].vertical)
                continue;
            // The first item's height stands for the band, because band_end accepts only items of
            // equal height.
            int64_t h = items[bands[b].first].size[AXIS_V];
            int64_t share = total > 0 ? rest * h / total : 0;
            for (int k = bands[b].first; k < bands[b].end; ++k) {
                RESIZE_ITEM &r = items[k];
                r.new_size[AXIS_V] = static_cast<int32_t>(h + share);
                if (pass == 0 && h > 0) {
                    if (h + share > r.maximum[AXIS_V])
                        limited = std::min(limited, total * (r.maximum[AXIS_V] - h) / h);
                    if (h + share < r.minimum[AXIS_V])
                        limited = std::max(limited, -(total * (h - r.minimum[AXIS_V]) / h));
                }
            }
            total -= h;
            rest -= share;
        }
        if (limited == dh)
            break;
        dh = static_cast<int>(limited);
    }
    // Here the limits win over an exact total. Each minimum must not exceed its maximum, or
    // std::clamp is undefined.
    for (int i = 0; i < count; ++i)
        for (int a : {AXIS_H, AXIS_V})
            items[i].new_size[a] = std::clamp<int32_t>(items[i].new_size[a], items[i].minimum[a], items[i].maximum[a]);
    return 0;
}

// The outputs count only when 0 is returned; on -1 they hold the sums of the bands before the one
// that failed.
int pi_resize_slack(const RESIZE_ITEM *items, int count, int *width, int *height)
{
    *width = *height = 0;
    for (int i = 0; i < count;) {
        int end = band_end(items, count, i);
        if (end < 0)
            return -1;
        bool vertical = true;
        int tallest_minimum = 0;
        for (int k = i; k < end; ++k) {
            const RESIZE_ITEM &r = items[k];
            if (r.resizes[AXIS_H])
                *width += r.size[AXIS_H] - r.minimum[AXIS_H];
            vertical = vertical && r.resizes[AXIS_V];
            tallest_minimum = std::max<int>(tallest_minimum, r.minimum[AXIS_V]);
        }
        // A band can shrink no further than its tallest minimum: height 40 with minimums 10 and 25
        // gives 15.
        if (vertical)
            *height += items[i].size[AXIS_V] - tallest_minimum;
        i = end;
    }
    return 0;
}

int pi_resize_change(int old_size, int new_size, int canvas, int minimum, bool scrolled)
{
    int change = new_size - old_size;
    if (!scrolled) {
        // Growth first uncovers the canvas that the old client did not show: from 300 to 350 with
        // a canvas of 320, the change is 50 - 20 = 30.
        if (old_size < canvas) {
            change = new_size < minimum ? 0 : std::max(change - (canvas - old_size), 0);
        } else if (new_size < minimum) {
            // The shrinking stops at the minimum: from 400 to 150 with a minimum of 200, -250 + 50
            // = -200.
            change += minimum - new_size;
        }
    }
    // This floor holds for a scrolled axis too, which otherwise takes the plain difference of the
    // client sizes.
    if (canvas + change < minimum)
        change = minimum - canvas;
    return change;
}
