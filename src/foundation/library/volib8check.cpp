/*
 * volib8check.cpp - the version-8 library check. It shares the driver's
 * format constants but none of its reading code, so a fault in the driver's
 * own checks cannot hide the same fault here. Every read is bounded by the
 * file's size; the first fault that leaves nothing sound to go on stops it.
 */
#include "volib8check.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>

#include "korv/foundation/bigendian.h"
#include "volib8int.h"

namespace {
// Checks a whole version-8 library held in memory and returns its faults as text, an empty list
// meaning none were found. The stages run in the order library record, map, units, directory, and
// each uses offsets and tables that the one before has checked and stored. The settled level
// demands what a finished commit leaves behind; the other level lets pass several traces of a cut
// commit that a load repairs. Unit lengths are worked out from the starts of neighbouring units
// and then compared with headers and records.
struct Unit {
    int type;
    int slot;
    int64_t start;
    int64_t length; /* up to the next unit or the trailer */
};

// Serves for one run: slots_, units_ and faults_ are only ever added to. The file's bytes are not
// copied and must outlive the object.
class Checker {
public:
    Checker(const unsigned char *f, size_t n, Lib8CheckLevel level) : f_(f), n_(static_cast<int64_t>(n)), level_(level) {}

    std::vector<std::string> run()
    {
        if (library_record() && map() && units())
            directory();
        return faults_;
    }

private:
    const unsigned char *f_;
    int64_t n_;
    Lib8CheckLevel level_;
    std::vector<std::string> faults_;
    int64_t data_start_ = 0, map_at_ = 0, map_length_ = 0, trailer_ = 0;
    std::vector<uint32_t> slots_;
    std::map<int64_t, Unit> units_; /* by start */

    bool settled() const { return level_ == LIB8_CHECK_SETTLED; }
    // Always returns false, so a stage can record a fault and stop in one statement. Where the
    // result is ignored, the check goes on.
    bool fault(const std::string &what)
    {
        faults_.push_back(what);
        return false;
    }
    // Works in 64 bits on values that come from 32-bit fields, so the sum cannot overflow.
    bool inside(int64_t at, int64_t count) const { return at >= 0 && count >= 0 && at + count <= n_; }
    // Read as unsigned, so a damaged offset such as 0xFFFFFFF0 stays a large number that the range
    // tests catch, and does not turn negative.
    int64_t get32(int64_t at) const { return static_cast<uint32_t>(be_get32(f_, static_cast<int>(at))); }
    int get16(int64_t at) const { return static_cast<int>(be_get16u(f_, static_cast<int>(at))); }
    static std::string at(int64_t where) { return " at " + std::to_string(where); }

    bool library_record()
    {
        if (!inside(LIBREC_AT, UNIT_HEADER + LIBREC_DATA))
            return fault("file too short for the library record");
        int64_t length = get32(LIBREC_AT + 6);
        if (f_[LIBREC_AT] != LIBREC_TYPE || length < UNIT_HEADER + LIBREC_DATA)
            return fault("library record: type or length wrong");
        data_start_ = LIBREC_AT + length;
        const int64_t d = LIBREC_AT + UNIT_HEADER;
        map_at_ = get32(d + 4);
        if (data_start_ % 16 != 0)
            return fault("data area does not start on a 16-byte boundary");
        if (get16(d + 8) != MAP_ENTRY_SIZE || get16(d + 10) != INFO_SIZE)
            return fault("library record: entry sizes wrong");
        return true;
    }

    // Checks the map unit and the trailer and copies the map's words into slots_. Nothing is said
    // yet about what the words point to.
    bool map()
    {
        if (map_at_ < data_start_ || map_at_ % 16 != 0 || !inside(map_at_, MAP_HEAD))
            return fault("map position outside the data area" + at(map_at_));
        map_length_ = get32(map_at_ + 6);
        trailer_ = get32(map_at_ + UNIT_HEADER);
        if (f_[map_at_] != UNIT_MAP || map_length_ < MAP_HEAD || map_length_ % 16 != 0 ||
            (map_length_ - MAP_HEAD) / MAP_ENTRY_SIZE > MAX_SLOTS)
            return fault("map unit header wrong" + at(map_at_));
        if (trailer_ % 16 != 0 || map_at_ + map_length_ > trailer_ || !inside(map_at_, map_length_))
            return fault("trailer offset " + std::to_string(trailer_) + " wrong");
        static const unsigned char end[6] = {0xFF, 0, 0, 6, 0, 0};
        bool end_there = inside(trailer_, 6) && std::equal(end, end + 6, f_ + trailer_);
        // Recorded without stopping, since the units can still be read. Below the settled level it
        // is not asked for, because a cut commit may leave bytes past the trailer.
        if (settled() && (!end_there || n_ != trailer_ + 6))
            fault("the file does not end with the end record at the trailer " + std::to_string(trailer_) +
                  " (size " + std::to_string(n_) + (end_there ? ", end record there)" : ")"));
        for (int64_t p = map_at_ + MAP_HEAD; p + 4 <= map_at_ + map_length_; p += 4)
            slots_.push_back(static_cast<uint32_t>(get32(p)));
        return true;
    }

    // Builds units_ from the map's words and checks that together they cover the data area.
    bool units()
    {
        int maps = 0, dirs = 0, texts = 0;
        for (size_t i = 0; i < slots_.size(); ++i) {
            uint32_t w = slots_[i];
            if (w == 0)
                continue;
            // A word of 50 splits into type 2 and start 48.
            Unit u{static_cast<int>(w & 15), static_cast<int>(i), static_cast<int64_t>(w & ~uint32_t{15}), 0};
            if (u.type < UNIT_MAP || u.type > UNIT_FREE || u.start < data_start_ || u.start >= trailer_)
                return fault("map slot " + std::to_string(i) + " names no unit of the data area");
            maps += u.type == UNIT_MAP;
            dirs += u.type == UNIT_DIR;
            texts += u.type == UNIT_TEXT;
            if (u.type == UNIT_MAP && u.start != map_at_)
                return fault("map slot " + std::to_string(i) + " names another map");
            // The table is keyed by start, so a second slot naming the same offset is refused by
            // emplace.
            if (!units_.emplace(u.start, u).second)
                return fault("two map slots name the unit" + at(u.start));
        }
        if (maps != 1 || dirs != 1 || texts > 1)
            return fault("map names " + std::to_string(maps) + " maps, " + std::to_string(dirs) + " directories, " +
                         std::to_string(texts) + " texts");
        // There is a first element to look at, because exactly one map was counted above.
        if (units_.begin()->first != data_start_)
            return fault("the first unit does not start the data area");
        // The table iterates by ascending start, so each length is the distance to the next key,
        // or to the trailer for the last unit.
        for (auto it = units_.begin(); it != units_.end(); ++it) {
            auto next = std::next(it);
            it->second.length = (next == units_.end() ? trailer_ : next->first) - it->first;
        }
        // The lookup cannot fail: the single map unit was required to start at map_at_.
        if (units_.at(map_at_).length != map_length_)
            return fault("map unit length differs from its room");
        /* A wrong map or directory header leaves nothing to read the
         * directory by; a wrong member or free header is a fault alone. */
        bool ok = true;
        // unit_header stands first in the expression, so it runs for every unit and reports all
        // wrong headers even after ok has become false.
        for (const auto &[start, u] : units_)
            ok = (unit_header(u) || (u.type != UNIT_MAP && u.type != UNIT_DIR)) && ok;
        return ok;
    }

    /* Map and directory headers are read by every load; member and text
     * headers have to be right once a commit has gone through. A free
     * unit's header is never read: a cut commit may have written into the
     * room it still covers. */
    bool unit_header(const Unit &u)
    {
        if (u.type == UNIT_FREE || (!settled() && u.type != UNIT_MAP && u.type != UNIT_DIR))
            return true;
        if (!inside(u.start, UNIT_HEADER))
            return fault("unit header past the end of the file" + at(u.start));
        if (f_[u.start] != u.type || f_[u.start + 2] != 0 || f_[u.start + 3] != 0 || get32(u.start + 6) != u.length)
            return fault("unit header differs from the map (type " + std::to_string(u.type) + ")" + at(u.start));
        return true;
    }

    // Returns null for a slot that is out of range or empty, which covers any slot number a
    // damaged record may hold.
    const Unit *unit_of_slot(int slot) const
    {
        if (slot < 0 || static_cast<size_t>(slot) >= slots_.size() || slots_[static_cast<size_t>(slot)] == 0)
            return nullptr;
        auto it = units_.find(static_cast<int64_t>(slots_[static_cast<size_t>(slot)] & ~uint32_t{15}));
        return it == units_.end() ? nullptr : &it->second;
    }

    // Checks each used record, then looks for member units without one. The directory unit exists,
    // since units() counted exactly one.
    void directory()
    {
        const Unit *d = nullptr;
        for (const auto &[start, u] : units_)
            if (u.type == UNIT_DIR)
                d = &u;
        int capacity = static_cast<int>((d->length - DIR_HEAD) / INFO_SIZE);
        if (d->length < DIR_HEAD || !inside(d->start, DIR_HEAD)) {
            fault("directory unit too short");
            return;
        }
        int used = get16(d->start + UNIT_HEADER);
        if (used > capacity || !inside(d->start + DIR_HEAD, int64_t{used} * INFO_SIZE)) {
            fault("directory counts " + std::to_string(used) + " records, room for " + std::to_string(capacity));
            return;
        }
        // Starts of the member units already taken by a record; a second claim on one is a fault.
        std::set<int64_t> claimed;
        for (int i = 0; i < used; ++i)
            record(d->start + DIR_HEAD + int64_t{i} * INFO_SIZE, i, &claimed);
        // Before a commit has settled, a member unit without a record is no fault: the load turns
        // it into free space.
        if (!settled())
            return;
        for (const auto &[start, u] : units_)
            if (u.type == UNIT_MEMBER && !claimed.count(start))
                fault("member unit" + at(start) + " named by no directory record");
    }

    // Checks one directory record. directory() has made sure that all its bytes lie within the
    // file.
    void record(int64_t r, int i, std::set<int64_t> *claimed)
    {
        std::string who = "directory record " + std::to_string(i);
        int nl = get16(r);
        if (nl == 0)
            return;
        int stored = nl < 32 ? nl : 32;
        for (int k = 0; k < stored; ++k)
            if (f_[r + 2 + k] == 0) {
                fault(who + ": NUL inside the name");
                return;
            }
        int kind = f_[r + 34], flags = f_[r + 35];
        // Cast back to a signed value, as the driver reads it, so that a size with the top bit set
        // shows up as negative.
        int64_t size = static_cast<int32_t>(be_get32(f_, static_cast<int>(r + 38)));
        if (size < 0) {
            fault(who + ": negative data size");
            return;
        }
        const Unit *u = unit_of_slot(get16(r + 36));
        // A record without a data unit is what a member that was never finished leaves behind. The
        // load removes it, so it counts as a fault only when settled.
        if (!u || u->type == UNIT_FREE) {
            if (settled())
                fault(who + ": names no data unit");
            return;
        }
        // The type is tested first, so only member units ever enter claimed.
        if (u->type != UNIT_MEMBER || !claimed->insert(u->start).second) {
            fault(who + ": its unit" + at(u->start) + " is not a member of its own");
            return;
        }
        if (settled() && (kind == KIND_UNWRITTEN || (flags & LIBE_F_UPDATING))) {
            fault(who + ": an unfinished write is still marked");
            return;
        }
        if (flags & LIBE_F_UPDATING)
            return; /* its size is taken from the unit when repaired */
        member(*u, r, nl, size, who);
    }

    // Compares a record with its unit: first by size alone, then, when settled, with the member
    // header as well.
    void member(const Unit &u, int64_t r, int nl, int64_t size, const std::string &who)
    {
        // A name of 5 and data of 20 need 15 + 5 + 20 = 40 bytes, rounded to 48, and the unit must
        // be exactly that long.
        if (round16(int64_t{MEMBER_HEAD} + nl + size) != u.length) {
            fault(who + ": name and data do not fill its unit" + at(u.start));
            return;
        }
        if (!settled())
            return;
        int stored = nl < 32 ? nl : 32;
        if (!inside(u.start, MEMBER_HEAD + stored)) {
            fault(who + ": member header past the end of the file");
            return;
        }
        int slack = f_[u.start + 14];
        // The slack must be just what is left over, 48 - 15 - 5 - 20 = 8 in the case above. Of the
        // name only the bytes held in the record, at most 32, are compared.
        if (get16(u.start + UNIT_HEADER) != nl || slack != u.length - MEMBER_HEAD - nl - size ||
            !std::equal(f_ + r + 2, f_ + r + 2 + stored, f_ + u.start + MEMBER_HEAD))
            fault(who + ": member header differs from the record" + at(u.start));
    }
};
} // namespace

std::vector<std::string> volib8_check(const unsigned char *file, size_t size, Lib8CheckLevel level)
{
    return Checker(file, size, level).run();
}
