/*
 * volib_test.cpp - the library layer: version dispatch, numbers, deferred
 * close, warnings read once, lookup of private and shared versions, the
 * error text and the listing line.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "message_texts.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "vodisk.h"
#include "volib_fixtures.h"
#include "volibres.h"

using namespace libmsg;

namespace {
// Builds a 64-byte file with little more than a header. The two-byte fields are stored high byte
// first, so version 0x074F becomes 0x07 at offset 6 and 0x4F at offset 7.
Bytes header_file(int version, int kind, int extra)
{
    Bytes b(64, 0);
    b[0] = 'V';
    b[1] = 'O';
    b[3] = 12;
    b[6] = static_cast<unsigned char>(version >> 8);
    b[7] = static_cast<unsigned char>(version);
    b[8] = static_cast<unsigned char>(kind);
    b[10] = static_cast<unsigned char>(extra >> 8);
    b[11] = static_cast<unsigned char>(extra);
    return b;
}

} // namespace

TEST_F(LibTest, DispatchByHeader)
{
    /* unit: where the answer comes from, the dispatch or a driver; code -1:
       whatever the driver makes of a header with nothing after it. */
    struct Case {
        // version, kind and extra go into the header; code and value are what the failed open
        // should report.
        int version, kind, extra;
        const char *unit;
        int code;
        int32_t value;
    } cases[] = {
        {0x074F, 5, 0x0201, "volib.cpp", LIBE_NOTLIB, 0},     /* a message file */
        {0x0401, 6, 0x0000, "volib.cpp", LIBE_VERSION, 0x0401}, /* major 4 */
        {0x0901, 6, 0x0201, "volib.cpp", LIBE_VERSION, 0x0901}, /* unknown major */
        /* Version 7 without a format word and versions 5 and 6 go to the
         * version-6 driver. */
        {0x074F, 6, 0x0000, "volib6", -1, 0},
        {0x0500, 6, 0x0000, "volib6", -1, 0},
        {0x0602, 6, 0x0000, "volib6", LIBE_VERSION, 0x0602}, /* the version it refuses */
        {0x074F, 6, 0x0301, "volib8", LIBE_VERSION, 0x0301}, /* format word 3.x: the driver refuses */
    };
    for (const Case &c : cases) {
        // The trace shows the version in decimal, so 0x0401 appears as 1025. Three rows share
        // 0x074F and appear alike as 1871.
        SCOPED_TRACE(c.version);
        write_file(path(), header_file(c.version, c.kind, c.extra));
        LIB_ERROR e;
        // An open that succeeds is accepted just for rows with code -1, and the library must then
        // belong to the version-6 driver.
        if (QLIB *lib = volib_open(path().c_str(), 0, &e)) {
            EXPECT_EQ(c.code, -1);
            EXPECT_EQ(lib->driver, VOLIB_DRIVER6);
            volib_close(lib);
            continue;
        }
        // The unit is matched by a fragment, so "volib8" accepts any unit name that contains it. A
        // null unit counts as empty and fails the match.
        EXPECT_NE(std::string(e.unit ? e.unit : "").find(c.unit), std::string::npos) << e.unit;
        if (c.code < 0)
            continue;
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.value, c.value);
    }
}

TEST_F(LibTest, Version7WithFormatWordGoesToVersion8Driver)
{
    // A real library is written and closed first, then only its format word is changed to 0x0200,
    // so the rest of the file stays loadable.
    volib_close(create());
    Bytes b = file_bytes(path());
    b[10] = 0x02;
    b[11] = 0x00;
    write_file(path(), b);
    QLIB *lib = open();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->driver, VOLIB_DRIVER8);
    // A failed listing would give one name, "<error>", so the empty list shows that the directory
    // was really read.
    EXPECT_EQ(list_members(lib), std::vector<std::string>{});
}

TEST_F(LibTest, NumbersKeepGrowing)
{
    // Asking for the next number does not use it up: the library created next gets this very
    // number.
    int first = volib_next_number();
    QLIB *lib = create();
    EXPECT_EQ(volib_number(lib), first);
    volib_close(lib);
    lib = open();
    // Opening the same file again gives a new number, and the old one finds nothing, so a number
    // kept from before a close cannot reach the later library.
    EXPECT_EQ(volib_number(lib), first + 1);
    EXPECT_EQ(volib_by_number(first), nullptr);
    EXPECT_EQ(volib_by_number(first + 1), lib);
    EXPECT_EQ(volib_by_number(-1), nullptr);
    EXPECT_EQ(volib_next_number(), first + 2);
}

TEST_F(LibTest, CloseWaitsForIterators)
{
    QLIB *a = create("a.lib");
    QLIB *b = create("b.lib");
    QLITER *it = volib_iter_new();
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(volib_iter_next(it), a);
    // The iterator is still alive, so the close is put off: the structure stays valid, carries the
    // pending flag, and the walk goes on to b.
    volib_close(a);
    EXPECT_EQ(a->magic, QLIB_MAGIC); /* only marked */
    EXPECT_NE(volib_mode(a, 0, 0) & LIBS_CLOSE_PENDING, 0);
    EXPECT_EQ(volib_iter_next(it), b);
    EXPECT_EQ(volib_iter_next(it), nullptr);
    // The number is taken while a still exists, because freeing the iterator carries out the
    // waiting close and a must not be touched after that.
    int number_a = volib_number(a);
    volib_iter_free(it);
    EXPECT_EQ(volib_by_number(number_a), nullptr);
    // The closed library leaves no gap in the table; b is the one item left.
    EXPECT_EQ(volib_state().table->size, 1u);
}

TEST_F(LibTest, MoveChangesSearchOrder)
{
    QLIB *a = create("a.lib");
    QLIB *b = create("b.lib");
    // b was opened second and is moved to the place of a, so the walk below meets b first.
    ASSERT_EQ(volib_move(volib_number(b), volib_number(a)), 0);
    QLITER *it = volib_iter_new();
    EXPECT_EQ(volib_iter_next(it), b);
    EXPECT_EQ(volib_iter_next(it), a);
    // The iterator is still alive here, so the order must not change under it and the move is
    // refused.
    EXPECT_EQ(volib_move(volib_number(a), volib_number(b)), -1); /* not while iterating */
    volib_iter_free(it);
}

TEST_F(LibTest, LockTimeoutIsReportedOnce)
{
    /* Lock files time out; byte-range locks fail outright. */
    volib_close(create());
    // Two opens of one file stand in for two separate users competing for its lock.
    QLIB *holder = open("test.lib", VOM_WRITE | VOM_LOCK | VOM_LOCKFILES);
    QLIB *other = open("test.lib", VOM_WRITE | VOM_LOCK | VOM_LOCKFILES);
    ASSERT_EQ(volib_lock(holder, VOLIB_HERE, LOCK_WRITE), 0);
    // Null here comes from the timeout and not from the missing member, which is why the error
    // code is checked next.
    EXPECT_EQ(volib_member_find(other, "x"), nullptr);
    LIB_ERROR e;
    EXPECT_EQ(volib_error_get(other, &e), LIBE_LOCK);
    // Reading the lock error cleared it, so a second call reports nothing and the library can be
    // used again once the holder lets go.
    EXPECT_EQ(volib_error_get(other, &e), 0);
    volib_lock(holder, VOLIB_HERE, LOCK_POP);
    EXPECT_EQ(write_member(other, "x", "data"), 0);
    // The holder opened the file before the member was written, so this read has to pick up the
    // other side's change.
    EXPECT_EQ(read_member(holder, "x"), "data");
}

TEST_F(LibTest, ErrorBlocksUntilClosed)
{
    QLIB *lib = create();
    volib_error_at(lib, LIBE_FORMAT, VOLIB_HERE, 0);
    EXPECT_EQ(volib_member_find(lib, "x"), nullptr);
    // The state is the blocked flag alone: the writable flag is no longer reported, although the
    // library was created for writing.
    EXPECT_EQ(volib_mode(lib, 0, 0), LIBS_BLOCKED);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_FORMAT);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_FORMAT); /* errors stay */
}

TEST_F(LibTest, MiddlewareHookAnswers)
{
    volib_close(create());
    // The hook is a plain function pointer and its lambda can capture nothing, so the path and the
    // wanted answer are passed through static variables.
    static std::string name;
    static int answer;
    name = path();
    hook_cells().middleware_hook = [](int request, void *data) {
        auto *rec = static_cast<MW_LIB_OPEN_REC *>(data);
        EXPECT_EQ(request, MW_LIB_OPEN);
        // The opens below ask for VOM_WRITE alone, so the lock mode seen here was added on the way
        // to the hook.
        EXPECT_NE(rec->mode & VOM_LOCK, 0);
        if (answer == 0) /* a stream without write access for a write request */
            *rec->stream = vodisk_open(name.c_str(), VOM_LOCK);
        return answer;
    };
    LIB_ERROR e;
    // The three answers are tried in turn: -1 is reported as a system error, 1 gives no library
    // and no error, and 0 means that the hook has supplied the stream.
    answer = -1;
    EXPECT_EQ(volib_open(name.c_str(), VOM_WRITE, &e), nullptr);
    EXPECT_EQ(e.code, LIBE_SYSTEM);
    EXPECT_EQ(e.value, VOE_IO);
    answer = 1;
    EXPECT_EQ(volib_open(name.c_str(), VOM_WRITE, &e), nullptr);
    EXPECT_EQ(e.code, 0);
    answer = 0;
    QLIB *lib = volib_open(name.c_str(), VOM_WRITE, &e);
    // The hook is removed before the first assertion that can end the test, so it cannot stay
    // behind and point at this test's file.
    hook_cells().middleware_hook = nullptr;
    ASSERT_NE(lib, nullptr);
    // This read clears the first warning, so the same code after the failed write shows that the
    // write raised it anew. The last call then finds none.
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_READONLY); /* the read-only fallback */
    EXPECT_EQ(write_member(lib, "x", "y"), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_READONLY);
    EXPECT_EQ(volib_error_get(lib, nullptr), 0);
    // The fallback refuses writes but still lists; an empty list and not "<error>" is expected.
    EXPECT_EQ(list_members(lib), std::vector<std::string>{});
}

TEST_F(LibTest, NoUserRefusesWritableDiskLibrary)
{
    // This replaces the name that SetUp provided; with no user, the open for writing must fail
    // even though it may create the file.
    volib_state().user_name = [] { return static_cast<const char *>(nullptr); };
    LIB_ERROR e;
    EXPECT_EQ(volib_open(path().c_str(), VOM_WRITE | VOM_CREATE, &e), nullptr);
    EXPECT_EQ(e.code, LIBE_READONLY);
}

TEST_F(LibTest, ErrorText)
{
    // The fields are code, unit, line and value. The value appears in decimal in the text: 0x0401
    // is 4 * 256 + 1 = 1025.
    LIB_ERROR e{LIBE_VERSION, "x", 1, 0x0401};
    char buf[VOLIB_ERROR_TEXT_SIZE];
    {
        // The texts hold just within this block, so the check after it sees an error with no
        // message text at all.
        MessageTexts texts{{SM_LIB_FATAL_ERR, "Library error"},
                           {SM_LIB_REC_ERR, "Library warning"},
                           {SM_LIB_NO_ERR, "No error"},
                           {SM_LIB_LERR_BADVERS, "unsupported version"},
                           {SM_LIB_LERR_LOCK, "lock timed out"}};
        EXPECT_STREQ(volib_error_text(&e, buf), "Library error -> unsupported version (errno=1025).");
        // For a lock error the heading is the warning one, and the value 7 does not appear in the
        // text.
        e = LIB_ERROR{LIBE_LOCK, "x", 1, 7};
        // With a null buffer the text is allocated, and the caller has to free it with sm_ffree.
        char *text = volib_error_text(&e, nullptr);
        EXPECT_STREQ(text, "Library warning -> lock timed out.");
        sm_ffree(text);
        e = LIB_ERROR{};
        EXPECT_STREQ(volib_error_text(&e, buf), "No error.");
    }
    e = LIB_ERROR{LIBE_SYSTEM, "x", 1, 0};
    EXPECT_STREQ(volib_error_text(&e, buf), " -> .");
}

TEST_F(LibTest, ListingLine)
{
    QLIB *lib = create();
    char buf[VOLIB_INFO_SIZE];
    std::string expect = std::to_string(volib_number(lib));
    // The number is padded to two columns: 7 becomes " 7", while 12 stays as it is.
    expect = std::string(expect.size() < 2 ? " " : "") + expect + ": Korvimund Ver 7.79 Lib Ver 2.01 - " + path();
    EXPECT_EQ(std::string(volib_info(lib, 1, buf)), expect);
    volib_error_at(lib, LIBE_FORMAT, VOLIB_HERE, 0);
    EXPECT_EQ(std::string(volib_info(lib, 1, buf)), expect + ", Error Blocked");
    volib_close(lib);
    lib = open("test.lib", 0);
    EXPECT_NE(std::string(volib_info(lib, 1, buf)).find(", Opened Read Only"), std::string::npos);
    // Detaching hands the open stream to the caller, who has to close it, as the last line does.
    // The library itself remains and can still be listed, now without a file.
    QFILE *s = volib_detach(lib);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(std::string(volib_info(lib, 1, buf)).find("(No File), Detached"), std::string::npos);
    EXPECT_STREQ(volib_info(lib, 0, buf), "(No File)");
    vofile_close(s, 0);
}

TEST_F(LibTest, RegisteredNameAndModes)
{
    QLIB *lib = create();
    // The same parameter takes a name in for request 3 and text out for request 4, so it is a
    // writable array here and not a literal.
    char name[] = "mylib";
    volib_info(lib, 3, name);
    char buf[VOLIB_INFO_SIZE];
    EXPECT_STREQ(volib_info(lib, 4, buf), "mylib");
    // Calls that change the options return the value from before. The first returns 0 and leaves
    // LIBO_SYSTEM; the second returns that and adds 0x100; the third returns both and leaves
    // 0x100, which request 2 then reads.
    EXPECT_EQ(volib_mode(lib, 1, LIBO_SYSTEM), 0);
    EXPECT_EQ(volib_mode(lib, 4, 0x100), LIBO_SYSTEM);
    EXPECT_EQ(volib_mode(lib, 3, 0x100), LIBO_SYSTEM | 0x100);
    EXPECT_EQ(volib_mode(lib, 2, 0), 0x100);
    EXPECT_EQ(volib_mode(lib, 0, 0), LIBS_WRITABLE | LIBS_CHANGES);
    // The writable state shows up among the options only after this call; 0x100 is kept beside it.
    volib_sync_flags(lib);
    EXPECT_EQ(volib_mode(lib, 2, 0), 0x100 | LIBO_WRITABLE);
    volib_set_user(lib, "averylongname");
    // The user name is cut to eight characters.
    EXPECT_STREQ(volib_user(lib), "averylon");
}

TEST_F(LibTest, PrivateAndSharedVersions)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "shared"), 0);
    volib_set_user(lib, "alice");
    /* The private copy alice made when she checked the member out. */
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    // The existing entry is marked shared, reserved for alice and stored before the second entry
    // of the same name is made. The write lock is held throughout, so the pair is not seen half
    // made.
    LIB_ENTRY *shared = volib_find_locked(lib, "m");
    shared->flags |= LIBE_F_SHARED;
    ASSERT_EQ(volib_user_block(&shared->reserved, "alice", 5), 0);
    ASSERT_EQ(lib->ops->entry_update(lib, shared), 0);
    LIB_ENTRY *priv = lib->ops->entry_new(lib, "m");
    ASSERT_NE(priv, nullptr);
    priv->flags |= LIBE_F_PRIVATE;
    ASSERT_EQ(lib->ops->entry_update(lib, priv), 0);
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    // The lookup inside write_member now finds alice's private entry, so the shared data stays as
    // it was, which bob's read below confirms.
    ASSERT_EQ(write_member(lib, "m", "private"), 0);
    EXPECT_EQ(read_member(lib, "m"), "private");
    EXPECT_EQ(volib_is_private(volib_number(lib), "m"), 1);
    volib_set_user(lib, "bob");
    EXPECT_EQ(read_member(lib, "m"), "shared");
    EXPECT_EQ(volib_is_private(volib_number(lib), "m"), 0);
    EXPECT_EQ(list_members(lib), std::vector<std::string>{"m"});
    /* Without a user name every entry is seen: both versions of the pair. */
    volib_set_user(lib, nullptr);
    EXPECT_EQ(list_members(lib), (std::vector<std::string>{"m", "m"}));
    /* A fresh load keeps the pair. */
    volib_close(lib);
    lib = open();
    volib_set_user(lib, "alice");
    EXPECT_EQ(read_member(lib, "m"), "private");
    // The reservation was stored with the shared entry, so it too is there after the file is
    // loaded again.
    EXPECT_EQ(volib_reserved_count(lib, 0), 1);
}

TEST_F(LibTest, IteratorSeesChangesBetweenCalls)
{
    QLIB *lib = create();
    for (const char *n : {"b", "d", "f"})
        ASSERT_EQ(write_member(lib, n, n), 0);
    QEITER *it = volib_entry_iter_new(lib, KIND_ANY);
    ASSERT_NE(it, nullptr);
    // A first step is taken before the iterator is given up, so the second walk has to start
    // afresh and not carry on after "b".
    EXPECT_STREQ(volib_entry_iter_next(it)->name, "b");
    /* The iterator holds a read lock; changes come after it is freed. */
    volib_entry_iter_free(it);
    ASSERT_EQ(write_member(lib, "c", "c"), 0);
    ASSERT_EQ(volib_member_delete(lib, "d"), 0);
    it = volib_entry_iter_new(lib, KIND_ANY);
    std::vector<std::string> seen;
    while (LIB_ENTRY *e = volib_entry_iter_next(it))
        seen.push_back(e->name);
    volib_entry_iter_free(it);
    // c was written last but comes between b and f: the walk follows the names and not the order
    // of writing.
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c", "f"}));
    EXPECT_EQ(volib_member_delete(lib, "nothere"), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_NOENTRY);
}

TEST_F(LibTest, MemoryCopyOfALibrary)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "data"), 0);
    volib_close(lib);
    QLIB *copy = volib_open_copy(path().c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(read_member(copy, "m"), "data");
    // The copy can be written to, but its changes stay in memory; the file opened below still
    // holds the old data.
    ASSERT_EQ(write_member(copy, "m", "changed"), 0);
    EXPECT_EQ(read_member(copy, "m"), "changed");
    lib = open();
    EXPECT_EQ(read_member(lib, "m"), "data");
    // Without a path the result is a new, empty library, whose size must be that of a freshly made
    // one.
    QLIB *empty = volib_open_copy(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(vofile_size(empty->stream), LIB8_NEW_SIZE);
}
