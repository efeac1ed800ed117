/*
 * Checks big-endian integers, records, file headers, kind rules and built file names against
 * literal bytes and strings. The record tests follow one sequence: fill in a REC_HEADER, begin the
 * record, write payload, count items, end it, then compare the in-memory stream or read it back. A
 * record's length includes its own header, 6 bytes in the short form and 12 in the long, and the
 * boundary sizes are worked out from that. The hook cells and options are shared state, so the
 * tests that change them restore or reset them at the end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "file_fixtures.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/options.h"
#include "korv/foundation/records.h"
#include "vomem.h"

namespace {
// Owns an in-memory stream, empty or preloaded with bytes, and closes it when the scope ends, also
// when a failed ASSERT leaves the test early.
struct MemStream {
    QFILE *f;
    MemStream() : f(cfile_memory_create()) {}
    explicit MemStream(const Bytes &b) : f(cfile_memory_open(b.data(), static_cast<long>(b.size()))) {}
    ~MemStream() { vofile_close(f, 0); }
};

TEST(BigEndian, PutAndGet)
{
    unsigned char b[6] = {};
    // INT32_MIN is a special case: it is stored as four zero bytes, so it does not survive a round
    // trip. The odd offset 1 shows that no alignment is needed.
    be_put32(b, 1, INT32_MIN);
    EXPECT_EQ(Bytes(b + 1, b + 5), (Bytes{0, 0, 0, 0}));
    be_put32(b, 1, -2);
    EXPECT_EQ(Bytes(b + 1, b + 5), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    const unsigned char m2[4] = {0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(be_get32(m2, 0), -2);
    be_put32(b, 0, 0x01020304);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(be_get32(b, 0), 0x01020304);
    // The 16-bit pair has the same special case: -32768 comes back as 0.
    be_put16(b, 2, -32768);
    EXPECT_EQ(be_get16(b, 2), 0);
    be_put16(b, 2, 0x18001); /* only the low 16 bits count */
    EXPECT_EQ(Bytes(b + 2, b + 4), (Bytes{0x80, 0x01}));
    // The stored bytes 0x80 0x01 are read as a signed value: 32769 - 65536 = -32767.
    EXPECT_EQ(be_get16(b, 2), -32767);
}

TEST(Records, ShortFormUpTo65535)
{
    MemStream m;
    REC_HEADER h{};
    h.type = 7;
    h.subtype = 3;
    h.short_form = 1;
    ASSERT_EQ(record_begin(m.f, &h), 0);
    // The 6 header bytes count towards the length, so 65529 payload bytes make exactly 65535, the
    // largest value two length bytes can hold.
    ASSERT_EQ(vofile_skip_fill(m.f, 65535 - 6, 1, 'x'), 0);
    record_count_item(m.f, &h);
    ASSERT_EQ(record_end(m.f, &h), 0);
    EXPECT_EQ(vofile_seek(m.f, 0, 1), 65535);
    Bytes all = stream_bytes(m.f);
    // Layout of the short header: type, subtype, length in two bytes (0xFFFF), item count in two
    // bytes (1).
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 6), (Bytes{7, 3, 0xFF, 0xFF, 0, 1}));

    /* One byte more does not fit the short form. */
    MemStream big;
    h = REC_HEADER{};
    h.type = 7;
    h.short_form = 1;
    record_begin(big.f, &h);
    vofile_skip_fill(big.f, 65536 - 6, 1, 'x');
    // The overflow is reported only when the record is ended, so callers must check the result of
    // record_end.
    EXPECT_EQ(record_end(big.f, &h), -1);

    MemStream lng;
    h = REC_HEADER{};
    h.type = 7;
    h.short_form = 0;
    record_begin(lng.f, &h);
    vofile_skip_fill(lng.f, 65536 - 12, 1, 'x');
    ASSERT_EQ(record_end(lng.f, &h), 0);
    Bytes lb = stream_bytes(lng.f);
    // Two zero bytes where the short length would be mark the long form. The count follows in
    // bytes 4 and 5, still 0 because no item was counted, then the length in bytes 6 to 9: 00 01
    // 00 00 is 65536.
    EXPECT_EQ(Bytes(lb.begin(), lb.begin() + 12), (Bytes{7, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
    vofile_seek(lng.f, 0, 0);
    REC_HEADER r;
    ASSERT_EQ(record_header_read(lng.f, &r), 0);
    EXPECT_EQ(r.short_form, 0);
    EXPECT_EQ(r.length, 65536u);
    // Reading a header leaves the stream on the first payload byte, 12 bytes on for the long form.
    EXPECT_EQ(vofile_seek(lng.f, 0, 1), 12);
}

TEST(Records, SplitStartsContinuation)
{
    MemStream m;
    REC_HEADER h{};
    h.type = 9;
    h.subtype = 2;
    h.short_form = 1;
    record_begin(m.f, &h);
    int splits = 0;
    for (int i = 0; i < 3; ++i) {
        // Ask before writing an item, passing its size, because the decision rests on whether it
        // still fits. The first two items bring the record to 6 + 30000 + 30000 = 60006 bytes; a
        // third would make 90006, over 65535, so the record is closed and another begun. The
        // result is 1 for a split and 0 for none.
        int s = record_split_if_full(m.f, &h, 30000);
        ASSERT_GE(s, 0);
        splits += s;
        vofile_skip_fill(m.f, 30000, 1, 'a' + i);
        record_count_item(m.f, &h);
    }
    ASSERT_EQ(record_end(m.f, &h), 0);
    EXPECT_EQ(splits, 1);
    vofile_seek(m.f, 0, 0);
    REC_HEADER a, b;
    ASSERT_EQ(record_header_read(m.f, &a), 0);
    EXPECT_EQ(a.length, 60006u);
    EXPECT_EQ(a.count, 2);
    // Records follow one another without a gap, so the first length is also the offset of the
    // continuation, which repeats the type and subtype but counts its own items from zero.
    vofile_seek(m.f, static_cast<int32_t>(a.length), 0);
    ASSERT_EQ(record_header_read(m.f, &b), 0);
    EXPECT_EQ(b.type, 9);
    EXPECT_EQ(b.subtype, 2);
    EXPECT_EQ(b.length, 30006u);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(vofile_getc(m.f), 'c');
}

TEST(Records, LongHeaderOf12OrLessSetsStreamError)
{
    // The length covers the 12 header bytes, so 12 or less leaves no payload. The header read
    // still returns 0 and fills in the fields; the fault shows only as a stream error, which makes
    // later reads fail. Callers therefore have to check vofile_error as well as the result.
    for (unsigned len : {0u, 6u, 12u}) {
        Bytes b{255, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(len), 0, 0, 'p'};
        MemStream m(b);
        REC_HEADER h;
        EXPECT_EQ(record_header_read(m.f, &h), 0) << len;
        EXPECT_EQ(h.type, 255); /* 00 00 selects the long form, even for type 255 */
        EXPECT_EQ(h.short_form, 0);
        EXPECT_EQ(vofile_error(m.f), VOE_IO);
        char c;
        EXPECT_EQ(vofile_read(m.f, &c, 1), -1);
    }
    // Length 13 is the smallest accepted here: 12 header bytes and one byte of payload.
    Bytes ok{1, 0, 0, 0, 0, 2, 0, 0, 0, 13, 0, 0, 'p'};
    MemStream m(ok);
    REC_HEADER h;
    EXPECT_EQ(record_header_read(m.f, &h), 0);
    EXPECT_EQ(vofile_error(m.f), 0);
    EXPECT_EQ(h.count, 2);
}

TEST(Records, ShortHeaderInsideItselfSetsStreamError)
{
    // A length of 3 would end the record inside its own 6-byte header. As with the long form, the
    // call returns 0 and sets the stream error.
    Bytes b{4, 0, 0, 3, 0, 0};
    MemStream m(b);
    REC_HEADER h;
    EXPECT_EQ(record_header_read(m.f, &h), 0);
    EXPECT_EQ(vofile_error(m.f), VOE_IO);
}

TEST(Records, TruncatedHeadersFail)
{
    // One and five bytes cut even the short header. Eight would be enough for that, but the zero
    // length bytes select the long form, which needs 12.
    for (size_t n : {1u, 5u, 8u}) {
        Bytes b{3, 0, 0, 0, 0, 0, 0, 0};
        b.resize(n);
        MemStream m(b);
        REC_HEADER h;
        EXPECT_EQ(record_header_read(m.f, &h), -1) << n;
    }
}

TEST(Records, FileHeaderWriteAndRead)
{
    MemStream m;
    // The struct order is version, extra, kind, subkind, while the stream holds version, kind,
    // subkind, extra: 8 3, 6 4, 1 2 after the 6-byte record header.
    FILE_HEADER fh{0x0803, 0x0102, KIND_LIBRARY, 4};
    ASSERT_EQ(file_header_write(m.f, &fh), 0);
    EXPECT_EQ(stream_bytes(m.f), (Bytes{'V', 'O', 0, 12, 0, 0, 8, 3, 6, 4, 1, 2}));
    vofile_seek(m.f, 0, 0);
    FILE_HEADER r{};
    ASSERT_EQ(file_header_read(m.f, &r), 0);
    EXPECT_EQ(r.version, 0x0803);
    EXPECT_EQ(r.extra, 0x0102);
    EXPECT_EQ(r.kind, KIND_LIBRARY);
    EXPECT_EQ(r.subkind, 4);
}

TEST(Records, AnItemEndingAtExactly65535BytesStaysInTheRecord)
{
    MemStream m;
    REC_HEADER h{};
    h.type = 9;
    h.short_form = 1;
    record_begin(m.f, &h);
    int splits = 0;
    // The second item is 65535 - 6 - 30000 = 29529 bytes, which fills the record to the last byte
    // without a split.
    for (int n : {30000, 65535 - REC_SHORT_SIZE - 30000}) {
        int s = record_split_if_full(m.f, &h, n);
        ASSERT_GE(s, 0);
        splits += s;
        vofile_skip_fill(m.f, n, 1, 'a');
        record_count_item(m.f, &h);
    }
    ASSERT_EQ(record_end(m.f, &h), 0);
    EXPECT_EQ(splits, 0);
    vofile_seek(m.f, 0, 0);
    REC_HEADER a{};
    ASSERT_EQ(record_header_read(m.f, &a), 0);
    EXPECT_EQ(a.short_form, 1);
    EXPECT_EQ(a.length, 65535u);
    EXPECT_EQ(a.count, 2);
    /* one byte more does split */
    EXPECT_EQ(record_split_if_full(m.f, &h, 1), 0);
    MemStream n;
    REC_HEADER g{};
    g.type = 9;
    g.short_form = 1;
    record_begin(n.f, &g);
    vofile_skip_fill(n.f, 65535 - REC_SHORT_SIZE, 1, 'a');
    record_count_item(n.f, &g);
    // The record already stands at 65535 bytes, so a single further byte forces a continuation.
    EXPECT_EQ(record_split_if_full(n.f, &g, 1), 1);
}

TEST(Records, FileHeaderPayloadsOf4And10Bytes)
{
    // Length 10 leaves 4 payload bytes, enough for version, kind and subkind. The extra value is
    // optional and reads as 0, and the 0xEE beyond the record is not touched.
    Bytes four{'V', 'O', 0, 10, 0, 0, 1, 2, 11, 0, 0xEE};
    MemStream a(four);
    FILE_HEADER r{};
    ASSERT_EQ(file_header_read(a.f, &r), 0);
    EXPECT_EQ(r.extra, 0);
    EXPECT_EQ(r.kind, 11);
    EXPECT_EQ(vofile_seek(a.f, 0, 1), 10);

    // Length 16 leaves 10 payload bytes. The first 6 are used and the four 7s are skipped, so the
    // stream ends up at the next record.
    Bytes ten{'V', 'O', 0, 16, 0, 0, 1, 2, 5, 1, 0, 9, 7, 7, 7, 7, 0xEE};
    MemStream b(ten);
    ASSERT_EQ(file_header_read(b.f, &r), 0);
    EXPECT_EQ(r.extra, 9);
    EXPECT_EQ(vofile_seek(b.f, 0, 1), 16);
    EXPECT_EQ(vofile_getc(b.f), 0xEE);
}

TEST(Records, BadFileHeadersFail)
{
    // The claimed length is what counts, not the bytes that happen to follow: length 9 gives 9 - 6
    // = 3 payload bytes, one short of the subkind, although the stream holds 12 bytes.
    const Bytes cases[] = {
        {'X', 'O', 0, 12, 0, 0, 1, 0, 0, 0, 0, 0},        /* not VO */
        {'V', 'O', 1, 1, 0, 0, 1, 0, 0, 0, 0, 0},         /* claims 257 bytes */
        {'V', 'O', 0, 8, 0, 0, 1, 0, 0, 0, 0, 0},         /* kind outside the record */
        {'V', 'O', 0, 9, 0, 0, 1, 2, 11, 0, 0, 0},        /* 3 payload bytes: subkind outside */
        {'V', 'O', 0, 12, 0, 0, 1, 0},                    /* cut short */
        {'V', 'O', 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 1, 2}, /* long form without payload */
        {'V', 'O', 0, 3, 0, 0},                           /* length inside the header */
    };
    for (const Bytes &b : cases) {
        MemStream m(b);
        FILE_HEADER r{};
        EXPECT_EQ(file_header_read(m.f, &r), -1);
    }
}

TEST(Records, ClosingRecordBytes)
{
    MemStream m;
    vofile_write(m.f, "abcdefgh", 8);
    // The closing record is a bare 6-byte header of type 255. Written at offset 2 it replaces
    // exactly "cdefgh"; with -1 the second one lands straight after it, at offset 8.
    ASSERT_EQ(record_write_end(m.f, 2), 0);
    ASSERT_EQ(record_write_end(m.f, -1), 0);
    EXPECT_EQ(stream_bytes(m.f), (Bytes{'a', 'b', 0xFF, 0, 0, 6, 0, 0, 0xFF, 0, 0, 6, 0, 0}));
}

TEST(Records, EndRightAfterBeginWithdraws)
{
    MemStream m;
    vofile_write(m.f, "ab", 2);
    REC_HEADER h{};
    h.type = 5;
    h.short_form = 1;
    ASSERT_EQ(record_begin(m.f, &h), 0);
    // With nothing written since record_begin, ending the record moves the stream back to where
    // the record started instead of leaving an empty one.
    ASSERT_EQ(record_end(m.f, &h), 0);
    EXPECT_EQ(vofile_seek(m.f, 0, 1), 2);
    /* The next record overwrites the withdrawn one. */
    REC_HEADER g{};
    g.type = 6;
    g.short_form = 1;
    record_begin(m.f, &g);
    vofile_putc(m.f, 'z');
    record_end(m.f, &g);
    record_write_end(m.f, -1);
    // The new record starts at offset 2. Its length is 6 + 1 = 7 and its count stays 0, since
    // record_count_item was not called.
    EXPECT_EQ(stream_bytes(m.f), (Bytes{'a', 'b', 6, 0, 0, 7, 0, 0, 'z', 0xFF, 0, 0, 6, 0, 0}));
}

TEST(Records, VoReadAsType256)
{
    Bytes b{'V', 'O', 0, 12, 0, 0};
    MemStream m(b);
    REC_HEADER h;
    ASSERT_EQ(record_header_read(m.f, &h), 0);
    // The letters V and O are read together as one type, not as type 'V' with subtype 'O', and
    // writing the header turns that type back into both letters.
    EXPECT_EQ(h.type, REC_TYPE_VO);
    EXPECT_EQ(h.subtype, 0);
    MemStream w;
    ASSERT_EQ(record_header_write(w.f, &h), 0);
    EXPECT_EQ(stream_bytes(w.f), b);
}

TEST(Kinds, DefaultExtensions)
{
    SetupValues setup;
    setup.set("SMFEXTENSION", std::nullopt);
    EXPECT_STREQ(kind_default_ext(0), "scr");
    setup.set("SMFEXTENSION", "frm");
    EXPECT_STREQ(kind_default_ext(0), "frm");
    setup.set("SMFEXTENSION", "");
    EXPECT_STREQ(kind_default_ext(0), "scr");
    const std::pair<int, const char *> table[] = {{5, "bin"},  {6, "lib"},  {7, "bin"},   {11, "qpl"},
                                                  {12, "mnu"}, {13, "rpt"}, {18, "svr"},  {19, "bin"},
                                                  {253, "asc"}, {254, "bin"}, {99, "bin"}};
    for (auto [kind, ext] : table)
        EXPECT_STREQ(kind_default_ext(kind), ext) << kind;
}

// The hooks serve only as non-null pointers; the matrix varies whether one is set.
int any_hook(int, void *) { return 0; }
int rw_hook(int, int, void *) { return 0; }

TEST(Kinds, AcceptsMatrix)
{
    HookCells &c = hook_cells();
    HookCells saved = c;
    // found is the kind at hand, wanted the kind asked for, want the expected answer. In these
    // rows -1 takes kind 6, and a positive wanted needs the same kind. Wanted 0 takes 13 only with
    // the report writer hook, 18 with the XA or middleware hook and 19 with the splitter hook; -2
    // turns this round and takes them only while those hooks are unset.
    struct Case {
        bool rw, xa, mw, split;
        int found, wanted, want;
    } cases[] = {
        {0, 0, 0, 0, 6, 6, 1},   {0, 0, 0, 0, 6, -1, 1},  {0, 0, 0, 0, 13, 0, 0},  {1, 0, 0, 0, 13, 0, 1},
        {0, 0, 0, 0, 18, 0, 0},  {0, 1, 0, 0, 18, 0, 1},  {0, 0, 1, 0, 18, 0, 1},  {0, 0, 0, 0, 19, 0, 0},
        {0, 0, 0, 1, 19, 0, 1},  {1, 1, 1, 1, 5, 0, 0},   {0, 0, 0, 0, 0, -2, 0},  {0, 0, 0, 0, 11, -2, 0},
        {0, 0, 0, 0, 12, -2, 0}, {0, 0, 0, 0, 5, -2, 1},  {0, 0, 0, 0, 254, -2, 1}, {0, 0, 0, 0, 13, -2, 1},
        {1, 0, 0, 0, 13, -2, 0}, {0, 0, 0, 0, 18, -2, 1}, {0, 1, 0, 0, 18, -2, 0}, {0, 0, 1, 0, 18, -2, 0},
        {0, 0, 0, 0, 19, -2, 1}, {0, 0, 0, 1, 19, -2, 0}, {0, 0, 0, 0, 5, 6, 0},   {1, 1, 1, 1, 13, 5, 0},
    };
    for (const Case &k : cases) {
        c.report_writer_hook = k.rw ? rw_hook : nullptr;
        c.xa_hook = k.xa ? any_hook : nullptr;
        c.middleware_hook = k.mw ? any_hook : nullptr;
        c.splitter_hook = k.split ? any_hook : nullptr;
        EXPECT_EQ(kind_accepts(k.found, k.wanted), k.want)
            << k.found << " for " << k.wanted << " hooks " << k.rw << k.xa << k.mw << k.split;
    }
    // The loop uses EXPECT, not ASSERT, so a failing row cannot return before the hooks are
    // restored.
    c = saved;
}

TEST(FileNames, BuildFlags)
{
    options_reset();
    auto build = [](const char *name, const char *dir, const char *ext, int flags) {
        // The built name is allocated for the caller, so it is copied to a string and freed here.
        char *s = file_name_build_alloc(name, dir, ext, flags);
        std::string out = s ? s : "(null)";
        sm_ffree(s);
        return out;
    };
    // Flag 2 replaces an existing extension, while flag 4 adds one only if the name has none. A
    // dot in the directory part, as in a.b/lib, does not count as an extension.
    EXPECT_EQ(build("dir/lib.dat", "", "qlk", 2), "dir/lib.qlk");
    EXPECT_EQ(build("dir/lib.dat", "", "qlk", 4), "dir/lib.dat");
    EXPECT_EQ(build("dir/lib", "", "qlk", 4), "dir/lib.qlk");
    EXPECT_EQ(build("a.b/lib", "", "qlk", 4), "a.b/lib.qlk");
    EXPECT_EQ(build("lib.dat", "", "-", 1), "lib");
    // Flags 1 and 2 together replace both directory and extension; the backslash counts as a
    // separator too.
    EXPECT_EQ(build("x\\y.dat", "/base", "rlk", 3), "/base/y.rlk");
    EXPECT_EQ(build("x/y.dat", "", "", 8), "x/");
    EXPECT_EQ(build("x/y.dat", "z", "", 8), "x/z");
    // With this option set the extension goes in front of the name, so dir/lib and scr give
    // dir/scr.lib.
    sm_option(F_EXTOPT, 1);
    EXPECT_EQ(build("dir/lib", "", "scr", 2), "dir/scr.lib");
    options_reset();
    EXPECT_EQ(file_name_build_alloc(nullptr, "", "x", 2), nullptr);
}
} // namespace
