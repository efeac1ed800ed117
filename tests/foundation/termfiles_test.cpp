/*
 * Checks the readers of video files and key files against fixtures, against images damaged or
 * built in memory, and against the files generated for common terminals. The readers store their
 * results in process-wide state, seen through video_geometry, video_entry and key_lists, so the
 * fixtures clear it before and after each test. Damage tests load or build something good first
 * and then check what a refused read leaves behind. The terminal tests have no fixture and clear
 * up at their own end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "file_fixtures.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/keyfile.h"
#include "korv/foundation/options.h"
#include "korv/foundation/video.h"

namespace {
std::string fixture(const std::string &name) { return std::string(KORV_TESTDATA) + "/" + name; }

// Shows a missing entry as "(null)" so that it differs from one that is present but empty. The
// text ends at the first zero byte, so the two-byte masks are read byte by byte instead.
std::string entry_text(int i)
{
    const unsigned char *e = video_entry(i);
    return e ? reinterpret_cast<const char *>(e) : "(null)";
}

/* Offset of entry i's slot in record 2 of a file written by vidc. */
size_t offset_slot(const Bytes &b, int i)
{
    size_t at = 12;                        /* file header */
    // Lengths are stored high byte first and include the record's own header. A zero here marks
    // the long form, with a four-byte length at bytes 6 to 9; its low half is enough for the small
    // files used here.
    size_t len1 = (b[at + 2] << 8) | b[at + 3];
    if (len1 == 0)
        len1 = (static_cast<size_t>(b[at + 8]) << 8) | b[at + 9];
    at += len1;                            /* record 1 */
    // Six header bytes come before the two-byte offsets. With a first record of 256 bytes, slot 3
    // is at 12 + 256 + 6 + 6 = 280.
    return at + 6 + 2 * static_cast<size_t>(i);
}

class VideoFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        video_reset();
        options_reset();
        video_cells() = VideoCells{};
    }
    void TearDown() override
    {
        video_reset();
        options_reset();
        video_cells() = VideoCells{};
    }
};

TEST_F(VideoFile, HundredOffsetsUseOnlyTheFirst82)
{
    ASSERT_EQ(sm_n_vinit(fixture("video_wide.vid").c_str()), 0);
    const VIDEO_GEOMETRY &g = video_geometry();
    EXPECT_EQ(g.lines, 25);
    EXPECT_EQ(g.columns, 132);
    /* Entry 50 reserves two lines, and without entry 29 the last is lost. */
    EXPECT_EQ(g.usable_lines, 22);
    // The option follows the usable lines plus one: 22 gives 23 here, and 24 gives 25 for the
    // plain file.
    EXPECT_EQ(option_value(SMSGPOS_OPTION), 23);
    // The two parts make 0x0F77: 0x0707 holds the colour bits, which the colour terminal test
    // below looks for.
    EXPECT_EQ(g.lmask, 0x0870 | 0x0707);
    EXPECT_EQ(g.lflags, 5);
    EXPECT_EQ(g.amask, 0x0040);
    EXPECT_EQ(g.aflags, 9);
    EXPECT_EQ(g.fixed_mask, 0x1010);
    EXPECT_EQ(video_entry(VIDEO_ENTRIES), nullptr);

    /* A wild offset among the ignored ones does not matter... */
    Bytes b = file_bytes(fixture("video_wide.vid"));
    Bytes wild = b;
    size_t slot = offset_slot(wild, 95);
    // Writes the offset 0xFFF0, high byte first, which is far past the data. Slot 95 lies beyond
    // the 82 entries in use, so it is never followed.
    wild[slot] = 0xFF;
    wild[slot + 1] = 0xF0;
    EXPECT_EQ(sm_vinit(reinterpret_cast<const char *>(wild.data())), 0);
    /* ...but one among the 82 refuses the file. */
    slot = offset_slot(wild, 5);
    wild[slot] = 0xFF;
    wild[slot + 1] = 0xF0;
    EXPECT_EQ(sm_vinit(reinterpret_cast<const char *>(wild.data())), VIDEO_BAD);
}

TEST_F(VideoFile, DefaultsFillEmptyEntries)
{
    ASSERT_EQ(sm_n_vinit(fixture("video_wide.vid").c_str()), 0);
    EXPECT_EQ(entry_text(VC_BARS), "<>-#^v|#");
    EXPECT_EQ(entry_text(VC_DROPDOWN), "v");
    EXPECT_EQ(entry_text(VC_GROUP_MARK), "X");
    EXPECT_EQ(entry_text(VC_GROUP_UNMARK), " ");
    const unsigned char *m = video_entry(VC_INACTIVE_MASK), *s = video_entry(VC_INACTIVE_SET);
    // Attribute words are stored high byte first, so the bytes 0x20 and 0x68 make 0x2068.
    EXPECT_EQ((m[0] << 8) | m[1], 0x2068);
    EXPECT_EQ((s[0] << 8) | s[1], 0x1080);
    m = video_entry(VC_BORDER_HI_MASK);
    s = video_entry(VC_BORDER_HI_SET);
    EXPECT_EQ((m[0] << 8) | m[1], 0xEFEE);
    EXPECT_EQ((s[0] << 8) | s[1], 0x0084);
    /* The overstrike cursor equal to cursor-off is dropped. */
    EXPECT_EQ(entry_text(VC_OVERSTRIKE), "");
    EXPECT_EQ(entry_text(VC_CURSOR_OFF), "\x1b[?25l");
}

TEST_F(VideoFile, GivenEntriesStayAndStatusLineCounts)
{
    // A value the file cannot lead to, so the 25 expected below proves that loading replaces an
    // option set earlier.
    sm_option(SMSGPOS_OPTION, 5);
    ASSERT_EQ(sm_n_vinit(fixture("video_plain").c_str()), -1); /* no such name, even with .bin */
    ASSERT_EQ(sm_n_vinit(fixture("video_plain.vid").c_str()), 0);
    const VIDEO_GEOMETRY &g = video_geometry();
    EXPECT_EQ(g.usable_lines, 24);
    EXPECT_EQ(option_value(SMSGPOS_OPTION), 25);
    EXPECT_EQ(g.lmask, 0);
    EXPECT_EQ(g.amask, 0x0700); /* background colours, as area attributes */
    EXPECT_EQ(entry_text(VC_OVERSTRIKE), "\x1b[?12h");
    EXPECT_EQ(entry_text(VC_GROUP_MARK), "*");
    EXPECT_EQ(entry_text(VC_GROUP_UNMARK), "-");
    EXPECT_EQ(entry_text(VC_DROPDOWN), "V");
    EXPECT_EQ(entry_text(VC_BARS), "ABCDEFGH");
    /* One of the pair given: the other is not defaulted. */
    EXPECT_EQ(entry_text(VC_INACTIVE_SET), "");
    const unsigned char *m = video_entry(VC_BORDER_HI_MASK);
    EXPECT_EQ((m[0] << 8) | m[1], 0xEFEE);
}

TEST_F(VideoFile, ColourIndexMapsThroughItsLowFourBits)
{
    ASSERT_EQ(sm_n_vinit(fixture("video_wide.vid").c_str()), 0);
    /* (attribute | value of index) & (entry 41 mask | 0x1010) */
    EXPECT_EQ(video_attr_map(1, 0x0007), 0x0200);
    // 17 and 1 share the low four bits, so they select the same value. It contributes 0x0200,
    // while the 0x0007 passed in is masked away.
    EXPECT_EQ(video_attr_map(17, 0x0007), 0x0200);
    // Index 0 contributes 0x0100, and 0x0010 survives because it is part of the fixed mask 0x1010.
    // The same holds for 0x1000 in the next check.
    EXPECT_EQ(video_attr_map(0, 0x0010), 0x0110);
    EXPECT_EQ(video_attr_map(2, 0x1000), 0x1000);
}

TEST_F(VideoFile, PlatformDefaults)
{
    int calls = 0;
    static int *counter;
    // A lambda without captures cannot see calls, so it goes through this static pointer. The
    // pointer is valid only while this test runs.
    counter = &calls;
    // The comma expression counts the call and then returns 0, which means success.
    video_cells().key_options_init = [] { return ++*counter, 0; };
    EXPECT_EQ(video_platform_defaults(), 0);
    EXPECT_EQ(calls, 1);
    const VIDEO_GEOMETRY &g = video_geometry();
    EXPECT_EQ(g.lines, 254);
    EXPECT_EQ(g.columns, 254);
    EXPECT_EQ(g.lmask, 0x8787);
    EXPECT_EQ(g.amask, 0);
    EXPECT_EQ(g.fixed_mask, 0);
    // No file stands behind these defaults, so an entry can be missing altogether, as here, or
    // present and empty like VC_BARS below, which is not filled with the usual characters.
    EXPECT_EQ(video_entry(VC_LINEDRAW), nullptr);
    EXPECT_EQ(entry_text(VC_BELL), "7");
    EXPECT_EQ(entry_text(VC_PLATFORM), "PI");
    EXPECT_EQ(video_entry(VC_COLOUR_FLAGS)[0], 2);
    const unsigned char *mask = video_entry(VC_STATUS_MASK);
    EXPECT_EQ((mask[0] << 8) | mask[1], 0x870F);
    EXPECT_EQ(entry_text(VC_BARS), "");
    // The fixed mask is 0 in this mode too, so no bit of the attribute gets through.
    EXPECT_EQ(video_attr_map(3, 0xFFFF), 0);
}

TEST_F(VideoFile, DamagedFilesAreRefusedAndTheOldVideoStays)
{
    // The plain video has 24 lines and the mark "*", whereas the file damaged below has 25 lines.
    // If a refused read had already replaced anything, the checks at the end of the loop would
    // show it.
    ASSERT_EQ(sm_n_vinit(fixture("video_plain.vid").c_str()), 0);
    Bytes good = file_bytes(fixture("video_wide.vid"));
    struct Case {
        const char *what;
        void (*damage)(Bytes &);
    } cases[] = {
        {"wrong kind", [](Bytes &b) { b[8] = 7; }},
        {"first record not type 1", [](Bytes &b) { b[12] = 2; }},
        {"second record not type 2", [](Bytes &b) { b[offset_slot(b, 0) - 6] = 3; }},
        {"more offsets than the record holds", [](Bytes &b) { b[offset_slot(b, 0) - 2] = 0x7F; }},
        {"offset at the end of the data", [](Bytes &b) {
             // The first record's length without its six header bytes is the size of the data, so
             // this offset points one past the last byte, the smallest value that must be refused.
             size_t s = offset_slot(b, 3);
             size_t len1 = (b[14] << 8) | b[15];
             b[s] = static_cast<unsigned char>((len1 - 6) >> 8);
             b[s + 1] = static_cast<unsigned char>(len1 - 6);
         }},
        {"cut short", [](Bytes &b) { b.resize(40); }},
        {"data record longer than the file", [](Bytes &b) { b[14] = b[15] = 0xFF; }},
        {"data record of 2 GB", [](Bytes &b) {
             // Keeps the 12-byte file header and adds a long-form record that claims 0x7FFFFFF0
             // bytes although the image ends right after it. Adding the 24 bytes already passed
             // would exceed a signed 32-bit integer.
             Bytes head(b.begin(), b.begin() + 12);
             Bytes rec = {1, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xF0, 0, 0};
             head.insert(head.end(), rec.begin(), rec.end());
             b = head;
         }},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh copy, so one kind of damage cannot hide another.
        Bytes b = good;
        c.damage(b);
        QFILE *f = cfile_memory_open(b.data(), static_cast<long>(b.size()));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(video_file_reader(f), VIDEO_BAD) << c.what;
        vofile_close(f, 0);
        EXPECT_EQ(video_geometry().lines, 24) << c.what;
        EXPECT_EQ(entry_text(VC_GROUP_MARK), "*") << c.what;
    }
}

TEST_F(VideoFile, KeyOptionsAndDisplayAreToldAfterLoading)
{
    static int order;
    static int key_at, display_at;
    order = key_at = display_at = 0;
    // Stores its place in the sequence and returns 0. Both callbacks draw on the same counter, so
    // 1 and 2 prove the order as well as the calls.
    video_cells().key_options_init = [] { return key_at = ++order, 0; };
    video_cells().display_setup = [] { display_at = ++order; };
    ASSERT_EQ(sm_n_vinit(fixture("video_plain.vid").c_str()), 0);
    EXPECT_EQ(key_at, 1);
    EXPECT_EQ(display_at, 2);
    // A non-zero answer from the callback becomes VIDEO_KEYOPTS, although the file itself is good.
    video_cells().key_options_init = [] { return 1; };
    EXPECT_EQ(sm_n_vinit(fixture("video_plain.vid").c_str()), VIDEO_KEYOPTS);
}

/* ---- key files ---- */

class KeyFile : public ::testing::Test {
  protected:
    void SetUp() override { key_lists_free(); }
    void TearDown() override { key_lists_free(); }
};

// Finds the nth translation of a key, counting from 0. The counter goes down only on a match,
// because && skips it for other keys: with nth 1 the first match lowers it to 0 and the second is
// returned. Null means there are not that many.
const KEY_TRANS *find_key(const KEY_LIST *l, int key, int nth = 0)
{
    for (int i = 0; i < l->count; ++i)
        if (l->trans[i].key == key && nth-- == 0)
            return &l->trans[i];
    return nullptr;
}

// A sequence that fills its field may have no terminator, so the length is limited to KEY_SEQ_MAX.
std::string seq(const KEY_TRANS *t) { return std::string(reinterpret_cast<const char *>(t->sequence), strnlen(reinterpret_cast<const char *>(t->sequence), KEY_SEQ_MAX)); }

TEST_F(KeyFile, TwoGroupsGiveTwoListsNewestFirst)
{
    ASSERT_EQ(sm_n_keyinit(fixture("keys_two.key").c_str()), 0);
    // Each group goes to the head of the chain, so the last one in the file comes first.
    KEY_LIST *second = key_lists();
    ASSERT_NE(second, nullptr);
    KEY_LIST *first = second->next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_STREQ(second->name, "second");
    EXPECT_STREQ(first->name, "first");
    EXPECT_EQ(first->flags, KL_ENABLED | KL_OWNS);
    EXPECT_EQ(first->extra[0] | first->extra[1] | first->extra[2], 0);

    ASSERT_EQ(first->count, 3);
    const KEY_TRANS *up = find_key(first, 283);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(seq(up), "\x1bOA");
    EXPECT_STREQ(up->label, "Up");
    // One key may have several sequences. The label is attached to the first of them and the later
    // one has none.
    const KEY_TRANS *pf1 = find_key(first, 24833), *pf1b = find_key(first, 24833, 1);
    ASSERT_TRUE(pf1 && pf1b);
    EXPECT_STREQ(pf1->label, "F1");
    EXPECT_EQ(pf1b->label, nullptr);
    EXPECT_EQ(seq(pf1b), "\x1b[11~");

    ASSERT_EQ(second->count, 2);
    EXPECT_EQ(seq(find_key(second, 260)), "\r");
    EXPECT_STREQ(find_key(second, 25089)->label, "F2");

    // The result is the state before the call: the list was on, so switching it off gives 1, and
    // switching it on again gives 0. An unknown name gives -1.
    EXPECT_EQ(key_list_enable("first", 0), 1);
    EXPECT_EQ(first->flags & KL_ENABLED, 0);
    EXPECT_EQ(key_list_enable("first", 1), 0);
    EXPECT_EQ(key_list_enable("none", 1), -1);

    /* A second read replaces the chain. */
    ASSERT_EQ(sm_n_keyinit(fixture("keys_two.key").c_str()), 0);
    // There are two lists again and not four. The pointers first and second belong to the old
    // chain and must not be used from here on.
    ASSERT_NE(key_lists()->next, nullptr);
    EXPECT_EQ(key_lists()->next->next, nullptr);
}

/* Builds a key file record by record. */
struct KeyImage {
    // The 12-byte file header. Byte 8 is the kind of file, 7 for key files; the video test above
    // writes the same value as a wrong kind.
    Bytes data{'V', 'O', 0, 12, 0, 0, 0x01, 0x00, 7, 0, 0, 0};
    // Adds a six-byte header and the payload. The length counts both, so 8 bytes of payload give
    // 14, and it has to fit in two bytes. Returning the object lets records be chained.
    KeyImage &record(int type, int count, const Bytes &payload)
    {
        size_t len = payload.size() + 6;
        data.insert(data.end(), {static_cast<unsigned char>(type), 0, static_cast<unsigned char>(len >> 8),
                                 static_cast<unsigned char>(len), static_cast<unsigned char>(count >> 8),
                                 static_cast<unsigned char>(count)});
        data.insert(data.end(), payload.begin(), payload.end());
        return *this;
    }
    // Works on a copy and adds the closing record, so data itself stays open; a test uses that to
    // build an image without an end.
    Bytes done() const
    {
        Bytes out = data;
        out.insert(out.end(), {0xFF, 0, 0, 6, 0, 0});
        return out;
    }
};

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

int read_image(const Bytes &b)
{
    QFILE *f = cfile_memory_open(b.data(), static_cast<long>(b.size()));
    int r = key_file_reader(f);
    vofile_close(f, 0);
    return r;
}

TEST_F(KeyFile, LabelWithoutTranslationIsIgnored)
{
    // Each translation takes 8 bytes: the key, high byte first, then six bytes of sequence padded
    // with zeros.
    Bytes trans = {0x01, 0x1B, 0x1B, 'O', 'A', 0, 0, 0};  /* key 283 */
    // Pairs of key and offset into the text pool that follows them: 283 points at "Up" and 284,
    // which has no translation, at "Dn".
    Bytes labels = {0x01, 0x1B, 0x00, 0x00, 0x01, 0x1C, 0x00, 0x03};
    // The length is given explicitly because the text contains zero bytes, at which the string
    // would otherwise end.
    Bytes pool = text(std::string("Up\0Dn\0", 6));
    labels.insert(labels.end(), pool.begin(), pool.end());
    ASSERT_EQ(read_image(KeyImage().record(13, 0, text("only")).record(11, 1, trans).record(12, 2, labels).done()), 0);
    KEY_LIST *l = key_lists();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1);
    EXPECT_STREQ(l->trans[0].label, "Up");
}

TEST_F(KeyFile, DamagedRecordsStopTheReadAndKeepEarlierLists)
{
    Bytes trans = {0x01, 0x1B, 0x1B, 'O', 'A', 0, 0, 0};
    // Offset 9 lies outside the pool, which holds just the three bytes "Up" and its terminator.
    Bytes bad_offset = {0x01, 0x1B, 0x00, 0x09, 'U', 'p', 0};
    /* The first list is whole; the second one's label points past its pool. */
    KeyImage img;
    img.record(13, 0, text("one")).record(11, 1, trans).record(13, 0, text("two")).record(11, 1, trans).record(12, 1, bad_offset);
    EXPECT_EQ(read_image(img.done()), -1);
    ASSERT_NE(key_lists(), nullptr);
    // The list whose labels failed is still at the head of the chain, so the complete one is found
    // behind it.
    EXPECT_STREQ(key_lists()->next->name, "one");

    // The counts are checked against the payload: two translations need 16 bytes where 8 are
    // given, and three label pairs need 12 where 4 are given.
    struct Case {
        const char *what;
        Bytes image;
    } cases[] = {
        {"more translations than bytes", KeyImage().record(11, 2, trans).done()},
        {"more label pairs than bytes", KeyImage().record(11, 1, trans).record(12, 3, {0x01, 0x1B, 0, 0}).done()},
        {"no closing record", KeyImage().record(11, 1, trans).data},
        {"wrong kind", [] { Bytes b = KeyImage().done(); b[8] = 8; return b; }()},
        {"skipped record reaching past 2 GB", [] {
             // Type 20 would normally be passed over, but this length of 0x7FFFFFFF, added to the
             // position, exceeds a signed 32-bit integer. Skipping has to check the length too.
             KeyImage k;
             k.data.insert(k.data.end(), {20, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0});
             return k.done();
         }()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(read_image(c.image), -1) << c.what;

    /* Records of other types are passed over. */
    EXPECT_EQ(read_image(KeyImage().record(20, 0, {1, 2, 3}).record(11, 1, trans).done()), 0);
    EXPECT_EQ(key_lists()->count, 1);
}

TEST_F(KeyFile, ReadFromMemory)
{
    Bytes b = file_bytes(fixture("keys_two.key"));
    // No size is passed, so the reader depends on the records, down to the closing one, to know
    // where the image ends.
    ASSERT_EQ(key_file_read_memory(reinterpret_cast<const char *>(b.data())), 0);
    EXPECT_STREQ(key_lists()->name, "second");
    EXPECT_EQ(sm_n_keyinit(fixture("missing.key").c_str()), -1);
}

/* ---- the files made from terminfo for the common terminals ---- */

std::vector<std::string> terminals()
{
    std::vector<std::string> out;
    std::stringstream list(KORV_TERMINALS);
    for (std::string t; std::getline(list, t, ',');)
        out.push_back(t);
    return out;
}

TEST(TerminalFiles, EveryTerminalLoads)
{
    auto terms = terminals();
    // Without this check an empty list would let the loop below pass with nothing tested.
    ASSERT_GE(terms.size(), 5u);
    for (const std::string &t : terms) {
        std::string dir = std::string(KORV_TERMDIR) + "/" + t;
        ASSERT_EQ(sm_n_vinit((dir + ".vid").c_str()), 0) << t;
        const VIDEO_GEOMETRY &g = video_geometry();
        EXPECT_GE(g.lines, 24) << t;
        EXPECT_GE(g.columns, 80) << t;
        EXPECT_EQ(g.usable_lines, g.lines - 1) << t;
        // rfind with position 0 looks only at the start, so this asks whether the entry begins
        // with the escape character.
        EXPECT_EQ(entry_text(4).rfind("\x1b", 0), 0u) << t << ": clear screen";
        EXPECT_NE(entry_text(12).find('%'), std::string::npos) << t << ": cursor move";
        EXPECT_EQ(entry_text(VC_BARS), "<>-#^v|#") << t;
        EXPECT_NE(g.lmask & 0x10, 0) << t << ": reverse";

        ASSERT_EQ(sm_n_keyinit((dir + ".key").c_str()), 0) << t;
        KEY_LIST *l = key_lists();
        ASSERT_NE(l, nullptr) << t;
        EXPECT_STREQ(l->name, t.c_str());
        EXPECT_EQ(l->next, nullptr);
        const KEY_TRANS *up = find_key(l, 283);
        ASSERT_NE(up, nullptr) << t;
        EXPECT_EQ(up->sequence[0], 0x1B) << t;
        /* Keys every terminal has the same way: Esc, the refresh key, both
           backspace codes, and Home and End as multiplexers send them. */
        std::map<std::string, int> by_sequence;
        // emplace keeps the first key when a sequence occurs twice, so the order of the list
        // decides.
        for (int i = 0; i < l->count; ++i)
            by_sequence.emplace(seq(&l->trans[i]), l->trans[i].key);
        const std::pair<const char *, int> same[] = {
            {"\x1b", EXIT}, {"\x0c", REFR}, {"\x7f", BKSP}, {"\x08", BKSP}, {"\x05", EXIT},
            {"\x1b[1~", HOME}, {"\x1b[4~", EMOH}, {"\x1b[A", UARR}, {"\x1bOA", UARR}};
        // A sequence the file lacks is inserted with key 0 by the subscript and then fails the
        // comparison. The message skips the first character, which is a control character.
        for (auto [sequence, key] : same)
            EXPECT_EQ(by_sequence[sequence], key) << t << ": " << sequence + 1;
        /* Not every terminal describes its function keys; F1 and F2 are
           the help and zoom keys. */
        if (const KEY_TRANS *f3 = find_key(l, 25345)) {
            // 25345 is 0x6301, in line with 0x6101 and 0x6201 for F1 and F2 in the fixture file. A
            // terminal without it must be "ansi".
            EXPECT_STREQ(f3->label, "F3") << t;
            const KEY_TRANS *help = find_key(l, HELP), *zoom = find_key(l, ZOOM);
            ASSERT_TRUE(help && zoom) << t;
            EXPECT_STREQ(help->label, "F1") << t;
            EXPECT_STREQ(zoom->label, "F2") << t;
        }
        else
            EXPECT_EQ(t, "ansi");
    }
    video_reset();
    key_lists_free();
}

/* The shifted keys the system menu shows are keys a user can press, in
   the xterm form also where terminfo has no string for them (a terminal
   multiplexer sends that form). */
TEST(TerminalFiles, TheSystemMenusShiftedKeysArePressable)
{
    // The shifted codes lie 0x2000 below the plain ones: 0x6101 becomes 0x4101 and 0x6301 becomes
    // 0x4301.
    enum { SHIFT_F1 = 0x4101, SHIFT_F3 = 0x4301 };
    for (const char *t : {"xterm", "xterm-256color", "screen", "screen-256color", "tmux", "tmux-256color"}) {
        ASSERT_EQ(sm_n_keyinit((std::string(KORV_TERMDIR) + "/" + t + ".key").c_str()), 0) << t;
        KEY_LIST *l = key_lists();
        ASSERT_NE(l, nullptr) << t;
        std::map<std::string, int> by_sequence;
        for (int i = 0; i < l->count; ++i)
            by_sequence.emplace(seq(&l->trans[i]), l->trans[i].key);
        // In the xterm form the 2 stands for Shift, and the final letter gives the key, P for F1
        // and R for F3.
        EXPECT_EQ(by_sequence["\x1b[1;2P"], SHIFT_F1) << t;
        EXPECT_EQ(by_sequence["\x1b[1;2R"], SHIFT_F3) << t;
        // find_key gives the first translation of the key, so the label has to be on that one,
        // whichever sequence it holds.
        const KEY_TRANS *f3 = find_key(l, SHIFT_F3);
        ASSERT_NE(f3, nullptr) << t;
        EXPECT_STREQ(f3->label, "S-F3") << t;
    }
    key_lists_free();
}

TEST(TerminalFiles, ColourTerminalsMapColours)
{
    ASSERT_EQ(sm_n_vinit((std::string(KORV_TERMDIR) + "/xterm-256color.vid").c_str()), 0);
    // All the bits of 0x0707 must be present for a colour terminal and none of them for vt100; the
    // second load replaces the first.
    EXPECT_EQ(video_geometry().lmask & 0x0707, 0x0707);
    ASSERT_EQ(sm_n_vinit((std::string(KORV_TERMDIR) + "/vt100.vid").c_str()), 0);
    EXPECT_EQ(video_geometry().lmask & 0x0707, 0);
    video_reset();
    // Loading a video also sets SMSGPOS_OPTION, so the options are reset along with the video.
    options_reset();
}
} // namespace
