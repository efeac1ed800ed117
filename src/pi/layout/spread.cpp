/*
 * spread.cpp - spreading layout items. Designed values are doubled (so a
 * centre is whole) and scaled by f_s, wanted extents by f_t; a push is a
 * warp of the axis, so everything beyond the pushing item moves with it
 * and the designed order is kept.
 */
#include "spread.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

enum { H = 0, V = 1 };
// Overlapping pairs were designed to overlap on both axes and keep a scaled share of that overlap;
// apart pairs had a gap on at least one axis and get a gap back.
enum { MODE_OVERLAPPING = 1, MODE_APART = 2 };
/* Passes over the pairs of an axis before giving up on a layout that
   keeps moving. */
enum { MAX_PASSES = 16 };

struct Span {
    int64_t o;      /* computed start, common units */
    int64_t w;      /* wanted extent, common units */
    int64_t o0, e0; /* designed start and extent, doubled design pixels */
    int anchor;
    // The point that stays put when the extent grows: anchor 0 is the start, 1 the centre and 2
    // the end.
    int64_t point() const { return o + anchor * w / 2; }
    int64_t end() const { return o + w; }
};

struct Item {
    LAYOUT_ITEM *src;
    Span a[2];
    // An inactive item neither pushes nor causes a push, but warp still moves it with the rest.
    bool active;
    int line; /* -1 none, else the axis the plain line runs along */
};

// The factors bring both pixel systems to one integer scale: a doubled design value times fs and a
// target value times ft are comparable.
struct Axis {
    int64_t fs, ft; /* source and target factors */
    int64_t g;      /* minimum spacing, common units */
    int64_t margin; /* region margin, common units */
    int64_t avail;  /* available extent, doubled design pixels */
    // Sum of the sizes of all cuts made on this axis.
    int64_t growth = 0;
};

// The amount builds up between from and to and holds beyond to. With to above from it shifts what
// lies above, with to below from what lies below.
struct Cut {
    int64_t from, to, amount;
};

int64_t gcd(int64_t a, int64_t b)
{
    while (b) {
        int64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

int line_axis(const LAYOUT_ITEM *item)
{
    if (item->kind & LI_EDGE_MASK)
        return -1;
    return item->kind == LI_HLINE ? H : item->kind == LI_VLINE ? V : -1;
}

/* The displacement a cut gives a point. */
int64_t displacement(const Cut &c, int64_t p)
{
    // For a cut from 100 to 200 with amount 20, a point at 100 stays, 150 moves by 10, and 200 or
    // more by 20.
    if (c.to > c.from) {
        if (p <= c.from)
            return 0;
        return p >= c.to ? c.amount : c.amount * (p - c.from) / (c.to - c.from);
    }
    if (p >= c.from)
        return 0;
    return p <= c.to ? c.amount : c.amount * (c.from - p) / (c.from - c.to);
}

class Spreader {
  public:
    Spreader(SPREAD_REQ *r, int flags) : req_(r), flags_(flags) {}

    // Axes are set up first because make_item needs their factors. Horizontal is finished,
    // placement included, before vertical starts, so the vertical passes test against final
    // columns.
    bool run()
    {
        for (int k : {H, V})
            setup_axis(k);
        items_.reserve(static_cast<size_t>(std::max(req_->count, 0)));
        for (int i = 0; i < req_->count; ++i)
            items_.push_back(make_item(&req_->items[i]));
        for (int k : {H, V}) {
            for (int pass = 0; pass < MAX_PASSES; ++pass) {
                bool moved = overlap_pass(k, MODE_APART);
                // The call stands before the || so that it runs even when the first mode already
                // moved something.
                moved = overlap_pass(k, MODE_OVERLAPPING) || moved;
                if (!moved)
                    break;
            }
            place(k);
        }
        write_back();
        return true;
    }

  private:
    SPREAD_REQ *req_;
    int flags_;
    Axis ax_[2];
    std::vector<Item> items_;

    void setup_axis(int k)
    {
        const SPREAD_AXIS &s = req_->axis[k];
        int64_t su = std::max<int64_t>(s.source_unit, 1), tu = std::max<int64_t>(s.target_unit, 1);
        int64_t l = pi_common_unit(static_cast<int>(su), static_cast<int>(tu), flags_);
        // Source unit 4 and target unit 6 give a common unit of 24, so fs is 3 and ft is 4: 4
        // design pixels, doubled to 8, make 24 units, which are 6 target pixels.
        ax_[k].fs = std::max<int64_t>(l / (2 * su), 1);
        ax_[k].ft = std::max<int64_t>(l / tu, 1);
        ax_[k].g = std::max<int64_t>(s.min_spacing, 0) * ax_[k].fs * 2;
        ax_[k].margin = std::max<int64_t>(s.region_margin, 0) * ax_[k].fs * 2;
        ax_[k].avail = static_cast<int64_t>(s.available) * 2;
    }

    Item make_item(LAYOUT_ITEM *src)
    {
        Item it{src, {}, !(src->flags & LI_HIDDEN_INACTIVE), line_axis(src)};
        for (int k : {H, V}) {
            const LAYOUT_AXIS &in = src->axis[k];
            Span &s = it.a[k];
            s.e0 = std::max<int64_t>(in.designed_extent, 0) * 2;
            s.o0 = static_cast<int64_t>(in.designed_offset) * 2;
            s.w = std::max<int64_t>(in.wanted_extent, 0) * ax_[k].ft;
            s.anchor = std::clamp<int>(in.anchor, ANCHOR_START, ANCHOR_END);
            // Puts the anchor point where the design had it. At equal units (fs 1, ft 2), offset
            // 10, extent 20, wanted 30 and a centre anchor give 40 - 30 = 10, target pixel 5; the
            // centre stays at 20.
            s.o = (s.o0 + s.anchor * s.e0 / 2) * ax_[k].fs - s.anchor * s.w / 2;
        }
        return it;
    }

    bool grown(const Item &i, int k) const { return i.a[k].w > i.a[k].e0 * ax_[k].fs; }

    /* Designed and computed overlap of a pair on axis k (positive:
       overlapping), the lower item by the anchor point first. */
    void overlaps(const Item &a, const Item &b, int k, int64_t &d, int64_t &c) const
    {
        const Span &sa = a.a[k], &sb = b.a[k];
        // The order is decided separately for the design and the computed state. The result d is
        // in doubled design pixels, c in common units.
        int64_t pa = sa.o0 + sa.anchor * sa.e0 / 2, pb = sb.o0 + sb.anchor * sb.e0 / 2;
        const Span &dl = pa < pb ? sa : sb, &du = pa < pb ? sb : sa;
        d = dl.o0 + dl.e0 - du.o0;
        const Span &cl = sa.point() < sb.point() ? sa : sb, &cu = sa.point() < sb.point() ? sb : sa;
        c = cl.end() - cu.o;
    }

    int64_t spacing(const Item &a, const Item &b, int k) const
    {
        return a.line >= 0 && a.line == b.line ? 0 : ax_[k].g;
    }

    /* The axis a conflicting pair is resolved on and its mode; -1: no
       conflict. */
    int resolve(const Item &a, const Item &b, int axis, int *mode) const
    {
        if (!grown(a, axis) && !grown(b, axis))
            return -1;
        // With equal points there is no lower and upper item, hence no direction to push.
        if (a.a[axis].point() == b.a[axis].point())
            return -1;
        int64_t d[2], c[2];
        for (int k : {H, V}) {
            overlaps(a, b, k, d[k], c[k]);
            int64_t g = spacing(a, b, k);
            int64_t fs = ax_[k].fs;
            // The gap to keep is the smaller of the designed gap and the spacing. With fs 1, a
            // designed gap of 4, spacing 6 and a computed gap of 2, c goes from -2 to 2 and the
            // pair conflicts.
            if (d[k] < 1 && c[k] > -g && c[k] > d[k] * fs)
                c[k] += std::min(-d[k] * fs, g);
        }
        if (c[H] < 1 || c[V] < 1)
            return -1;
        bool apart_h = d[H] < 1, apart_v = d[V] < 1;
        *mode = !apart_h && !apart_v ? MODE_OVERLAPPING : MODE_APART;
        // A pair designed apart on one axis only is separated on that axis. Apart on both, the
        // axis with the smaller overlap relative to the pair's total extent is taken, horizontal
        // on a tie.
        if (apart_h != apart_v)
            return apart_h ? H : V;
        if (apart_h) {
            int64_t rel[2];
            for (int k : {H, V}) {
                int64_t lo = std::min(a.a[k].o, b.a[k].o), hi = std::max(a.a[k].end(), b.a[k].end());
                rel[k] = hi > lo ? c[k] * 256 / (hi - lo) : 0;
            }
            return rel[V] < rel[H] ? V : H;
        }
        // A line that runs along the axis may go on crossing the other item.
        return a.line == axis || b.line == axis ? -1 : axis;
    }

    bool overlap_pass(int k, int mode)
    {
        int other = 1 - k;
        std::vector<Item *> active;
        for (Item &i : items_)
            if (i.active)
                active.push_back(&i);
        std::sort(active.begin(), active.end(), [k, other](const Item *x, const Item *y) {
            if (x->a[k].o0 != y->a[k].o0)
                return x->a[k].o0 < y->a[k].o0;
            return x->a[other].o0 < y->a[other].o0;
        });
        bool any_grown = std::any_of(active.begin(), active.end(), [&](const Item *i) { return grown(*i, k); });
        if (!any_grown)
            return false;
        bool moved = false;
        size_t n = active.size();
        // Neighbours in designed order come first, then pairs further apart: for four items 0-1,
        // 1-2, 2-3, then 0-2, 1-3, then 0-3. Near pushes often settle the far pairs.
        for (size_t distance = 1; distance < n; ++distance)
            for (size_t i = 0; i + distance < n; ++i) {
                Item &a = *active[i], &b = *active[i + distance];
                const Span &ao = a.a[other], &bo = b.a[other];
                if (!(ao.o < bo.end() && bo.o < ao.end()))
                    continue;
                int pair_mode = 0;
                if (resolve(a, b, k, &pair_mode) == k && pair_mode == mode)
                    moved = push(a, b, k) || moved;
            }
        return moved;
    }

    bool push(Item &a, Item &b, int k)
    {
        const Axis &x = ax_[k];
        bool a_lower = a.a[k].point() < b.a[k].point();
        Item &lo = a_lower ? a : b, &up = a_lower ? b : a;
        const Span &l = lo.a[k], &u = up.a[k];
        // Only growth towards the other item counts: 40 units of growth on a centre anchor give 20
        // on each side, while an end-anchored lower item gives none.
        int64_t gl = std::max<int64_t>((l.w - l.e0 * x.fs) * (2 - l.anchor) / 2, 0);
        int64_t gu = std::max<int64_t>((u.w - u.e0 * x.fs) * u.anchor / 2, 0);
        int64_t s = gl + gu;
        if (s == 0)
            return false;
        int64_t c = l.end() - u.o;
        int64_t d = l.o0 + l.e0 - u.o0;
        int64_t cl, cu;
        if (d < 1) {
            // The room needed is shared in proportion to the growth: need 20 with gl 30 and gu 10
            // gives cl 15 and cu 5.
            int64_t need = c + std::min(spacing(a, b, k), -d * x.fs);
            cl = (s / 2 + need * gl) / s;
            cu = need - cl;
        } else {
            int64_t e = (l.e0 + u.e0) * x.fs;
            // The designed overlap is scaled with the extents. With fs 1, designed extents of 20
            // each, wanted 30 each and d 10, an overlap of 15 is allowed, so c 25 leaves 10 to
            // push.
            int64_t need = e > 0 ? c - (e / 2 + d * x.fs * (l.w + u.w)) / e : c;
            cl = (s / 2 + need * gl) / s;
            cu = (s / 2 + need * gu) / s;
        }
        if (cl + cu <= 0)
            return false;
        int64_t lp = l.point(), up_point = u.point();
        // Each cut starts at an item's anchor point and ends at its facing edge, so the points
        // move apart while the order along the axis holds.
        Cut lower{lp, l.end() > up_point ? up_point : l.end(), cl};
        // A cut needs a length of at least one unit, since displacement reads its direction from
        // the two ends.
        if (lower.to <= lower.from)
            lower.to = lower.from + 1;
        Cut upper{up_point, u.o < lp ? lp : u.o, -cu};
        if (upper.to >= upper.from)
            upper.to = upper.from - 1;
        warp(k, {lower, upper});
        return true;
    }

    void warp(int k, std::initializer_list<Cut> cuts)
    {
        for (const Cut &c : cuts)
            ax_[k].growth += c.amount < 0 ? -c.amount : c.amount;
        for (Item &i : items_) {
            Span &s = i.a[k];
            // Both cuts are measured from the unmoved point and added, so their order doesn't
            // matter.
            auto moved = [&](int64_t p) {
                int64_t shift = 0;
                for (const Cut &c : cuts)
                    shift += displacement(c, p);
                return p + shift;
            };
            // A line along the axis stretches with its two ends; other items keep their extent and
            // follow their anchor point.
            if (i.line == k) {
                int64_t start = moved(s.o), end = moved(s.end());
                s.o = start;
                s.w = end - start;
            } else {
                s.o += moved(s.point()) - s.point();
            }
        }
    }

    void place(int k)
    {
        const Axis &x = ax_[k];
        if (items_.empty()) {
            req_->axis[k].reserve = 0;
            return;
        }
        auto shift_all = [&](int64_t by) {
            for (Item &i : items_)
                i.a[k].o += by;
        };
        auto smallest = [&]() {
            int64_t m = items_[0].a[k].o;
            for (const Item &i : items_)
                m = std::min(m, i.a[k].o);
            return m;
        };
        int64_t m = smallest();
        if (m < 0) {
            shift_all(-m);
            m = 0;
        }
        int64_t reserve = INT64_MAX, designed_min = INT64_MAX;
        for (const Item &i : items_) {
            reserve = std::min(reserve, (x.avail - (i.a[k].o0 + i.a[k].e0)) * x.fs);
            designed_min = std::min(designed_min, i.a[k].o0 * x.fs);
        }
        reserve = std::max<int64_t>(reserve, 0);
        req_->axis[k].reserve = static_cast<int16_t>(std::min<int64_t>((reserve + x.ft / 2) / x.ft, INT16_MAX));
        int place = flags_ & SPREAD_PLACE_MASK;
        if (!(place == 4 && x.margin == 0)) {
            // Items that moved below the margin start again at the smaller of the designed start
            // and the margin: designed 40, margin 24 and m 0 shift all by 24.
            int64_t d = m - designed_min;
            if (d < 0 && m < x.margin)
                shift_all(std::min(designed_min, x.margin) - m);
            else if ((d > 0 && !(flags_ & 2)) || (d < 0 && (flags_ & 4)))
                shift_all(-d);
        }
        for (Item &i : items_) {
            int64_t &o = i.a[k].o;
            // Rounds to the nearest whole target pixel, halves down: with ft 4, 6 becomes 4 and 7
            // becomes 8. The double remainder keeps r from going negative for a negative offset.
            o += (x.ft - 1) / 2;
            int64_t r = ((o % x.ft) + x.ft) % x.ft;
            o -= r;
        }
    }

    void write_back()
    {
        for (Item &i : items_)
            for (int k : {H, V}) {
                const Axis &x = ax_[k];
                i.src->axis[k].computed_offset = static_cast<int32_t>(i.a[k].o / x.ft);
                // Only a line along the axis was stretched by warp, so only its extent goes back.
                if (i.line == k)
                    i.src->axis[k].wanted_extent = static_cast<int32_t>(i.a[k].w / x.ft);
            }
        for (int k : {H, V})
            req_->axis[k].extra_growth =
                static_cast<int16_t>(std::min<int64_t>(ax_[k].growth / ax_[k].ft, INT16_MAX));
    }
};

} // namespace

int pi_common_unit(int source_unit, int target_unit, int flags)
{
    int64_t a = std::max(source_unit, 1), b = std::max(target_unit, 1);
    // Least common multiple, dividing first to keep the product small; it is doubled unless the
    // plain one is asked for, so 4 and 6 give 24 or 12.
    int64_t l = a / gcd(a, b) * b;
    return static_cast<int>((flags & SPREAD_PLAIN_LCM) ? l : l * 2);
}

int pi_spread(SPREAD_REQ *request, int flags)
{
    if (!request || request->count < 0 || (request->count > 0 && !request->items))
        return -1;
    try {
        // Items receive results only in write_back, so a failed allocation leaves them as they
        // were, though a reserve may already be set.
        Spreader(request, flags).run();
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}
