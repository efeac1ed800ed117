/*
 * volib8check_test.cpp - the library check on libraries the driver wrote and
 * on damaged copies of one: each damage is found at the level it belongs
 * to, and what the check calls loadable is exactly what the driver loads.
 */
#include <gtest/gtest.h>

#include <functional>

#include "korv/foundation/bigendian.h"
#include "volib8int.h"
#include "volib_fixtures.h"

namespace {
/* Where the parts of a library file lie, found by reading it plainly. */
struct Layout {
    Bytes b;
    int map = 0;      /* map unit */
    int dir = 0;      /* directory unit */
    int slots = 0;    /* map slot count */
    // Slots are four bytes each and follow the map's head, so slot 3 starts at map + MAP_HEAD +
    // 12.
    int slot_at(int i) const { return map + MAP_HEAD + 4 * i; }
    // A slot value packs two things: the low four bits give the kind of the unit, the rest its
    // file position, a multiple of 16. Callers split it with & 15 and & ~15.
    int32_t slot(int i) const { return be_get32(b.data(), slot_at(i)); }
    /* The directory record of a member, by its name. */
    int record(const std::string &name) const
    {
        int used = be_get16u(b.data(), dir + UNIT_HEADER);
        for (int i = 0; i < used; ++i) {
            int r = dir + DIR_HEAD + INFO_SIZE * i;
            // The length is compared before the characters, so "a" does not match a longer name
            // that begins with it.
            if (static_cast<size_t>(be_get16u(b.data(), r)) == name.size() &&
                std::equal(name.begin(), name.end(), b.begin() + r + 2))
                return r;
        }
        // Callers add field offsets to the result without looking at it, so the name asked for has
        // to be in the directory.
        return -1;
    }
    // The record holds a slot number and not a position, so the unit is reached through the map,
    // and the kind bits are then masked off.
    int unit_of(int record) const { return slot(static_cast<int>(be_get16u(b.data(), record + 36))) & ~15; }
};

Layout layout_of(const Bytes &b)
{
    Layout l{b};
    // The map has to be placed first: the slot count is worked out from its size field, and the
    // directory is then found by its kind among the slots.
    l.map = be_get32(b.data(), LIBREC_AT + UNIT_HEADER + 4);
    l.slots = (be_get32(b.data(), l.map + 6) - MAP_HEAD) / 4;
    for (int i = 0; i < l.slots; ++i)
        if ((l.slot(i) & 15) == UNIT_DIR)
            l.dir = l.slot(i) & ~15;
    return l;
}

int first_empty_slot(const Layout &l)
{
    // An unused slot holds zero. A full map gives -1, which must not reach slot_at, as it would
    // then point into the map's head.
    for (int i = 0; i < l.slots; ++i)
        if (l.slot(i) == 0)
            return i;
    return -1;
}

// One way to spoil a sound library. The two fault texts are fragments looked for in the joined
// messages, so they need not be whole messages.
struct Damage {
    const char *what;
    std::function<void(Layout &)> apply;
    const char *loadable_fault; /* "" when a load must accept (and repair) it */
    const char *settled_fault;
};

// Each entry works on its own fresh Layout, so damages do not add up, and the positions in it are
// those of the sound file.
const Damage damages[] = {
    {"end record cut off", [](Layout &l) { l.b.resize(l.b.size() - 6); }, "", "end record"},
    {"map position off the grid", [](Layout &l) { be_put32(l.b.data(), LIBREC_AT + UNIT_HEADER + 4, l.map + 8); },
     "map position", "map position"},
    {"slot past the trailer",
     [](Layout &l) {
         // The position is rounded down to the 16-byte grid yet stays past the end, so only its
         // range is wrong: a size of 1000 gives 1064, rounded to 1056.
         be_put32(l.b.data(), l.slot_at(first_empty_slot(l)), static_cast<int32_t>((l.b.size() + 64) & ~size_t{15}) | UNIT_FREE);
     },
     "names no unit", "names no unit"},
    {"two slots for one unit",
     [](Layout &l) { be_put32(l.b.data(), l.slot_at(first_empty_slot(l)), l.unit_of(l.record("a")) | UNIT_MEMBER); },
     "two map slots", "two map slots"},
    {"a second directory",
     [](Layout &l) { be_put32(l.b.data(), l.slot_at(first_empty_slot(l)), (l.dir + 16) | UNIT_DIR); },
     "directories", "directories"},
    {"record size too large", [](Layout &l) { be_put32(l.b.data(), l.record("a") + 38, 10 + 16); }, "do not fill",
     "do not fill"},
    {"record names another's unit",
     [](Layout &l) { std::copy_n(l.b.begin() + l.record("c") + 36, 2, l.b.begin() + l.record("a") + 36); },
     "not a member of its own", "not a member of its own"},
    {"record names the map", [](Layout &l) {
         // The map is listed in its own slots. The record gets that slot's number, which is in
         // range but leads to a unit of the wrong kind.
         for (int i = 0; i < l.slots; ++i)
             if ((l.slot(i) & 15) == UNIT_MAP)
                 be_put16(l.b.data(), l.record("a") + 36, i);
     },
     "not a member of its own", "not a member of its own"},
    {"used count beyond the room", [](Layout &l) { be_put16(l.b.data(), l.dir + UNIT_HEADER, 0x7FFF); }, "room for",
     "room for"},
    {"record whose unit was freed",
     [](Layout &l) {
         // Only the kind bits change; the position stays, so the slot still names a real unit.
         int slot = static_cast<int>(be_get16u(l.b.data(), l.record("a") + 36));
         be_put32(l.b.data(), l.slot_at(slot), (l.slot(slot) & ~15) | UNIT_FREE);
     },
     "", "names no data unit"},
    {"member no record names", [](Layout &l) { be_put16(l.b.data(), l.record("c"), 0); }, "", "named by no directory"},
    {"update mark left", [](Layout &l) { l.b[static_cast<size_t>(l.record("a") + 35)] |= LIBE_F_UPDATING; }, "",
     "unfinished write"},
    {"member header names another", [](Layout &l) { l.b[static_cast<size_t>(l.unit_of(l.record("a")) + MEMBER_HEAD)] = 'z'; },
     "", "member header differs"},
    {"member unit header stale",
     [](Layout &l) { l.b[static_cast<size_t>(l.unit_of(l.record("c")))] = UNIT_FREE; }, "", "unit header differs"},
};

std::string joined(const std::vector<std::string> &faults)
{
    std::string out;
    for (const std::string &f : faults)
        out += f + "; ";
    return out;
}
} // namespace

class LibCheck : public LibTest {
protected:
    /* a, b, c written, b deleted (leaving free room), a configuration text. */
    Bytes sound_library()
    {
        // EXPECT is used here because the ASSERT macros cannot stand in a function that returns a
        // value.
        QLIB *lib = create();
        EXPECT_EQ(write_member(lib, "a", "0123456789"), 0);
        EXPECT_EQ(write_member(lib, "b", std::string(300, 'b')), 0);
        EXPECT_EQ(write_member(lib, "c", std::string(100, 'c')), 0);
        EXPECT_EQ(volib_member_delete(lib, "b"), 0);
        volib_close(lib);
        return file_bytes(path());
    }
    /* Whether the driver loads the file and lists its members. */
    bool driver_loads(const Bytes &b)
    {
        // The bytes go to a file of their own, overwritten at each call, and are opened without
        // write access.
        write_file(path("damaged.lib"), b);
        LIB_ERROR e;
        QLIB *lib = volib_open(path("damaged.lib").c_str(), 0, &e);
        if (!lib)
            return false;
        // Opening alone proves too little: the listing must work as well, and no error may be left
        // on the library afterwards.
        Members m = all_members(lib);
        bool ok = !m.count("<error>") && volib_error_get(lib, nullptr) == 0;
        volib_close(lib);
        return ok;
    }
};

TEST_F(LibCheck, LibrariesTheDriverWritesAreSettled)
{
    Bytes b = sound_library();
    EXPECT_EQ(joined(volib8_check(b.data(), b.size(), LIB8_CHECK_SETTLED)), "");
    /* A directory that had to move, long names and compaction. */
    QLIB *lib = open();
    // These names have 43 or 44 characters, and there are 40 of them, so both the name length and
    // the directory's room are put to the test.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(write_member(lib, "member_with_a_name_longer_than_thirty_two_" + std::to_string(i), "x"), 0);
    volib_close(lib);
    EXPECT_EQ(library_faults(path(), LIB8_CHECK_SETTLED), "");
    // The whole text is compared, so a missing file must give this one fault and nothing after it.
    EXPECT_EQ(library_faults(path("missing.lib"), LIB8_CHECK_LOADABLE), "file too short for the library record; ");
}

TEST_F(LibCheck, EachDamageIsFoundAtItsLevel)
{
    const Bytes sound = sound_library();
    // If the undamaged file did not load, a refusal further down would say nothing about the
    // damage.
    ASSERT_TRUE(driver_loads(sound));
    for (const Damage &d : damages) {
        Layout l = layout_of(sound);
        ASSERT_GE(l.record("a"), 0);
        ASSERT_GE(first_empty_slot(l), 0);
        d.apply(l);
        std::string loadable = joined(volib8_check(l.b.data(), l.b.size(), LIB8_CHECK_LOADABLE));
        std::string settled = joined(volib8_check(l.b.data(), l.b.size(), LIB8_CHECK_SETTLED));
        // An empty text demands that the loadable level finds nothing whatever, while a non-empty
        // one need only occur among the faults.
        if (*d.loadable_fault)
            EXPECT_NE(loadable.find(d.loadable_fault), std::string::npos) << d.what << ": " << loadable;
        else
            EXPECT_EQ(loadable, "") << d.what;
        EXPECT_NE(settled.find(d.settled_fault), std::string::npos) << d.what << ": " << settled;
        /* The check and the driver agree on what can be loaded. */
        EXPECT_EQ(driver_loads(l.b), loadable.empty()) << d.what << ": " << loadable;
    }
}
