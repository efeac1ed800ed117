/*
 * cfgmgt_test.cpp - reservations and batches without configuration
 * management, and check-out and check-in through a fake list-26 hook with
 * members exchanged in binary form; conversions whose utility is missing;
 * status replies; prefix-line rewriting.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cfgmgtint.h"
#include "installint.h"
#include "korv/foundation/libcells.h"
#include "korv/foundation/osfile.h"
#include "volib_fixtures.h"
#include "volibmem.h"
#include "volibres.h"

namespace {
// Shared state between the tests and fake_hook: a test sets the answers here before it calls the
// library, and reads back afterwards what the hook recorded. The status operation looks only at
// holder and bare_reply, so a test chooses who holds a member by editing the map.
struct FakeCm {
    std::vector<int> ops;
    std::map<std::string, std::string> holder; /* member -> user holding it */
    std::string repo_text = "from-cm";
    std::string checked_in;
    int answer_override = 0; /* non-zero: every non-status op answers it */
    int library_number = 0;
    std::string arguments;
    bool bare_reply = false; /* status reply without tabs */
};
// The hook receives only an operation and a request, with no user pointer, so its state has to be
// reachable from a function. The reference also lets SetUp assign a fresh FakeCm over the old one.
FakeCm &fake()
{
    static FakeCm f;
    return f;
}

// Binary mode keeps CR LF visible to the comparison. A file that cannot be opened gives an empty
// string, not a failure.
std::string slurp(const char *file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/* A text as a text file holds it: lines end in CR LF on Windows. */
std::string text_file(std::string s)
{
#ifdef _WIN32
    // After the insert the line feed sits at at + 1, so stepping by 2 moves past it and it is not
    // found again: "a\nb" is hit at 1, becomes "a\r\nb", and the search resumes at 3.
    for (size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += 2)
        s.insert(at, 1, '\r');
#endif
    return s;
}

// Records the call, then answers in a fixed order: status first, then the forced answer, then the
// operation itself.
int fake_hook(int op, CM_REQUEST *r)
{
    FakeCm &f = fake();
    f.ops.push_back(op);
    f.library_number = r->library_number;
    // Copied into a string, so the test can read it after the request is gone. A null pointer is
    // recorded as empty text.
    f.arguments = r->arguments ? r->arguments : "";
    r->message[0] = '\0';
    std::string member = r->member ? r->member : "";
    // Status comes before answer_override, so a test that forces a refusal still gets the true
    // holder. The answer is 0 for a free member, 1 for one held by "tester" and -1 for one held by
    // another user.
    if (op == CM_OP_STATUS) {
        auto it = f.holder.find(member);
        if (it == f.holder.end())
            return 0;
        // The full reply has three fields parted by tabs, with the user second and the time third.
        // Without tabs there is nothing to take a user or time from.
        if (f.bare_reply)
            std::snprintf(r->arg[2], 100, "x");
        else
            std::snprintf(r->arg[2], 100, "x\t%s\t20240102 030405", it->second.c_str());
        return it->second == "tester" ? 1 : -1;
    }
    // CM_OP_VALIDATE is exempt too, so a forced answer does not touch validation of the hook.
    if (f.answer_override && op != CM_OP_VALIDATE)
        return f.answer_override;
    switch (op) {
    case CM_OP_CHECKOUT: {
        // arg[0] names the file that the check-out has to fill. The holder becomes "tester"
        // whatever user the library has set, and later status calls answer from that.
        std::ofstream out(r->arg[0], std::ios::binary);
        out << f.repo_text;
        f.holder[member] = "tester";
        return 0;
    }
    case CM_OP_CHECKIN:
        // The text is copied during the call, so the test does not depend on the file staying
        // there afterwards.
        f.checked_in = slurp(r->arg[0]);
        f.holder.erase(member);
        return 0;
    case CM_OP_RELEASE: f.holder.erase(member); return 0;
    default: return 0;
    }
}

// Installs fake_hook under the name "fakecm" for each test. A library uses it only after its text
// has been set to name it; until then the built-in reservations apply.
class CmTest : public LibTest {
protected:
    void SetUp() override
    {
        LibTest::SetUp();
        // Both resets come before sm_install, so no row or state from an earlier test is present
        // when the fake hook goes in.
        install_reset();
        cfgmgt_reset();
        fake() = FakeCm{};
        // The row is static, so it outlives SetUp whether or not the list copies it. The function
        // pointer is stored under a general type and must be cast back to the hook's own signature
        // before it is called.
        static FNC_ENTRY row[] = {{const_cast<char *>("fakecm"), reinterpret_cast<sm_func_t>(fake_hook), 0, 0, 0, 0}};
        int count = 1;
        sm_install(CM_LIST, row, &count);
    }
    void TearDown() override
    {
        LibTest::TearDown();
        install_reset();
        // Tests put their own message_box and run_command into the cells; a fresh LibraryCells
        // keeps those from reaching the next test.
        library_cells() = LibraryCells{};
    }
};
} // namespace

TEST_F(CmTest, ReservationsWithoutConfigurationManagement)
{
    QLIB *lib = create();
    // The result is 1 when the reservation creates the member, 0 when the member existed and is
    // now held by the caller, and -1 when another user holds it.
    EXPECT_EQ(volib_member_reserve(lib, "new", 0), 1);
    EXPECT_STREQ(volib_member_find(lib, "new")->reserved.user, "tester");
    EXPECT_EQ(volib_member_reserve(lib, "new", 0), 0);
    volib_set_user(lib, "bob");
    EXPECT_EQ(volib_member_reserve(lib, "new", 0), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_RESERVED);
    EXPECT_EQ(volib_member_status_by_name(lib, "new"), STATUS_OTHER);
    // The last argument forces the reservation: bob takes the block over from "tester", which the
    // same call without force refused.
    EXPECT_EQ(volib_member_reserve(lib, "new", 1), 0);
    EXPECT_STREQ(volib_member_find(lib, "new")->reserved.user, "bob");
    EXPECT_EQ(volib_member_release(lib, "new"), 0);
    // The two failures differ: releasing a member nobody holds gives LIBE_RESERVED, while an
    // unknown name gives LIBE_NOENTRY.
    EXPECT_EQ(volib_member_release(lib, "new"), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_RESERVED);
    EXPECT_EQ(volib_member_release(lib, "absent"), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_NOENTRY);
    /* Cancelling a new empty member deletes it; one with data stays. A
     * release made "new" known, so a cancel only clears its block. */
    EXPECT_EQ(volib_member_reserve(lib, "fresh", 0), 1);
    EXPECT_EQ(volib_member_cancel(lib, "fresh"), 0);
    EXPECT_EQ(volib_member_find(lib, "fresh"), nullptr);
    EXPECT_EQ(volib_member_reserve(lib, "new", 0), 0);
    EXPECT_EQ(volib_member_cancel(lib, "new"), 0);
    EXPECT_EQ(volib_member_find(lib, "new")->reserved.user[0], '\0');
    ASSERT_EQ(write_member(lib, "full", "data"), 0);
    EXPECT_EQ(volib_member_reserve(lib, "full", 0), 0);
    EXPECT_EQ(volib_member_cancel(lib, "full"), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_NEW);
    // The refused cancel left "full" reserved, and it is the only one, since "new" was cancelled
    // above.
    EXPECT_EQ(volib_reserved_count(lib, 0), 1);
    /* An open member is busy. */
    QFILE *f = volib_member_open(lib, "full", 0, -1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(volib_member_release(lib, "full"), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_BUSY);
    // The member must be closed here, or the release further down would fail as busy again.
    vofile_close(f, 0);
    /* The text cannot change while a member is reserved. */
    EXPECT_EQ(volib_cm_set_text(lib, "fakecm"), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_RESERVED);
    // A refused text leaves the mode flag unset; it appears only once the last reservation is gone
    // and the same call succeeds.
    EXPECT_EQ(volib_mode(lib, 0, 0) & LIBS_CM_TEXT, 0);
    EXPECT_EQ(volib_member_release(lib, "full"), 0);
    EXPECT_EQ(volib_cm_set_text(lib, "fakecm"), 0);
    EXPECT_NE(volib_mode(lib, 0, 0) & LIBS_CM_TEXT, 0);
}

TEST_F(CmTest, BatchesCollectReleases)
{
    QLIB *lib = create();
    // "w" takes part in no batch, so reading it at the end shows that neither the cancels nor the
    // reopening touched other members.
    ASSERT_EQ(write_member(lib, "w", "kept"), 0);
    EXPECT_EQ(volib_member_reserve(lib, "a", 0), 1);
    EXPECT_EQ(volib_member_reserve(lib, "b", 0), 1);
    ASSERT_EQ(volib_batch_begin(lib, 7), 0);
    EXPECT_EQ(volib_member_release(lib, "a"), 0);
    EXPECT_EQ(volib_member_release(lib, "b"), 0);
    /* Only collected so far. */
    EXPECT_STREQ(volib_member_find(lib, "a")->reserved.user, "tester");
    // The second argument commits: the collected releases of "a" and "b" take effect now, and both
    // members stay.
    EXPECT_EQ(volib_batch_end(lib, 1), 0);
    EXPECT_EQ(volib_member_find(lib, "a")->reserved.user[0], '\0');
    EXPECT_EQ(volib_member_find(lib, "b")->reserved.user[0], '\0');
    /* Without commit the releases become cancels: new empty members go. */
    EXPECT_EQ(volib_member_reserve(lib, "c", 0), 1);
    ASSERT_EQ(volib_batch_begin(lib, 0), 0);
    EXPECT_EQ(volib_member_release(lib, "c"), 0);
    EXPECT_EQ(volib_batch_end(lib, 0), 0);
    EXPECT_EQ(volib_member_find(lib, "c"), nullptr);
    /* Closing with an open batch cancels it too. */
    EXPECT_EQ(volib_member_reserve(lib, "d", 0), 1);
    ASSERT_EQ(volib_batch_begin(lib, 0), 0);
    EXPECT_EQ(volib_member_release(lib, "d"), 0);
    volib_close(lib);
    // The old pointer is dead after volib_close, so the handle is replaced before the library is
    // looked at again.
    lib = open();
    EXPECT_EQ(volib_member_find(lib, "d"), nullptr);
    EXPECT_EQ(read_member(lib, "w"), "kept");
}

// Walks one member through the whole cycle: check-out creates a private version, an edit changes
// only that, and check-in hands it to the hook and makes it the shared one.
TEST_F(CmTest, BinaryCheckOutAndCheckInThroughTheHook)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "shared text"), 0);
    ASSERT_EQ(volib_cm_set_text(lib, "  fakecm  -b   repo path  "), 0);
    char text[VOLIB_INFO_SIZE];
    // Outer blanks go and the gap after the hook name shrinks to one, but the three blanks after
    // -b stay. The hook itself is given only what follows the options, "repo path".
    EXPECT_STREQ(volib_info(lib, 2, text), "fakecm -b   repo path");
    fake().holder.clear();
    ASSERT_EQ(volib_member_reserve(lib, "m", 0), 0) << lib->error.code;
    EXPECT_EQ(lib->flags & LIBF_CM_BINARY, LIBF_CM_BINARY);
    EXPECT_EQ(fake().arguments, "repo path");
    EXPECT_EQ(fake().library_number, volib_number(lib));
    std::vector<int> ops = fake().ops;
    ASSERT_GE(ops.size(), 3u);
    // Only presence is tested, so the order of the operations and any further ones are left open.
    EXPECT_NE(std::find(ops.begin(), ops.end(), CM_OP_PRE_CHECKOUT), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), CM_OP_CHECKOUT), ops.end());
    /* The user works on a private version; the others see the shared one. */
    EXPECT_EQ(read_member(lib, "m"), "from-cm");
    // Both versions carry the name "m"; the current user decides which one a read finds, as the
    // switch to bob and back shows.
    EXPECT_EQ(volib_is_private(volib_number(lib), "m"), 1);
    volib_set_user(lib, "bob");
    EXPECT_EQ(read_member(lib, "m"), "shared text");
    volib_set_user(lib, "tester");
    QFILE *f = volib_member_open(lib, "m", VOM_WRITE | VOM_CREATE, -1);
    ASSERT_NE(f, nullptr);
    vofile_write(f, "edited", 6);
    ASSERT_EQ(vofile_close(f, 0), 0);
    // Drops the operations of the check-out, so that the search below can only find those of the
    // check-in.
    fake().ops.clear();
    ASSERT_EQ(volib_member_release(lib, "m"), 0) << lib->error.code;
    EXPECT_EQ(fake().checked_in, "edited");
    EXPECT_NE(std::find(fake().ops.begin(), fake().ops.end(), CM_OP_PRE_CHECKIN), fake().ops.end());
    EXPECT_EQ(list_members(lib), std::vector<std::string>{"m"});
    EXPECT_EQ(read_member(lib, "m"), "edited");
    volib_set_user(lib, "bob");
    EXPECT_EQ(read_member(lib, "m"), "edited");
    // One entry remains: the private and the shared version have become one, and both users read
    // "edited".
    EXPECT_EQ(lib->directory->size, 1u);
}

TEST_F(CmTest, ReleaseOfACheckOutDropsThePrivateVersion)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "shared"), 0);
    ASSERT_EQ(volib_cm_set_text(lib, "fakecm -b"), 0);
    ASSERT_EQ(volib_member_reserve(lib, "m", 0), 0);
    // The check-out added a private entry beside the shared one. Cancel removes it and also clears
    // both flags on the entry that stays, so "m" is an ordinary member again.
    EXPECT_EQ(lib->directory->size, 2u);
    ASSERT_EQ(volib_member_cancel(lib, "m"), 0) << lib->error.code;
    EXPECT_EQ(lib->directory->size, 1u);
    EXPECT_EQ(read_member(lib, "m"), "shared");
    EXPECT_EQ(volib_member_find(lib, "m")->flags & (LIBE_F_SHARED | LIBE_F_PRIVATE), 0u);
}

TEST_F(CmTest, HookAnswersAndStatusBlocks)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "data"), 0);
    ASSERT_EQ(volib_cm_set_text(lib, "fakecm -b"), 0);
    /* Answer 2 for a block naming another user rewrites the block. */
    fake().holder["m"] = "tester";
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int not_known = -1;
    // The entry is looked up and changed directly, so the write lock is held until LOCK_POP, and
    // the pointer is not used after that.
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    LIB_ENTRY *e = volib_find_locked(lib, "m");
    // Makes the block disagree with the hook: the block says "zed", the hook says "tester". The
    // hook wins and the block is rewritten.
    volib_user_block(&e->reserved, "zed", 1);
    EXPECT_EQ(volib_member_status(lib, e, &not_known), STATUS_MINE);
    EXPECT_EQ(not_known, 0);
    EXPECT_STREQ(e->reserved.user, "tester");
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    /* Force does not take a member configuration management knows. */
    fake().holder["m"] = "other";
    EXPECT_EQ(volib_member_reserve(lib, "m", 1), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_RESERVED);
    /* A refusal with a message is warning 108; a negative answer error 106. */
    fake().holder.clear();
    fake().answer_override = 1;
    // A lambda without captures can still name a static, which it could not do with a plain local.
    static std::string shown;
    library_cells().message_box = [](const char *t, const char *, int) {
        shown = t;
        return 1;
    };
    EXPECT_EQ(volib_member_reserve(lib, "m", 0), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_CANCEL);
    EXPECT_EQ(shown, ""); /* the hook left no message */
    // The sign decides: the positive answer above ended in LIBE_CANCEL, a negative one ends in
    // LIBE_BADCM.
    fake().answer_override = -3;
    EXPECT_EQ(volib_member_reserve(lib, "m", 0), -1);
    EXPECT_EQ(lib->error.code, LIBE_BADCM);
}

TEST_F(CmTest, TextConversionWithoutTheUtilityFails)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "data"), 0);
    // Without -b the member has to be converted to text by an outside command. run_command is not
    // replaced here, so the test relies on that utility being absent.
    ASSERT_EQ(volib_cm_set_text(lib, "fakecm repo"), 0);
    fake().holder.clear();
    EXPECT_EQ(volib_member_reserve(lib, "m", 0), -1);
    EXPECT_EQ(lib->error.code, LIBE_BADCM);
}

TEST_F(CmTest, ConversionCommandLinesQuoteFileNames)
{
    static std::vector<std::string> lines;
    // The vector is static and would keep its lines if the test ran again in the same process.
    lines.clear();
    library_cells().run_command = [](const char *line) {
        lines.push_back(line);
        // A non-zero result counts as failure, so the conversion stops after this one command and
        // returns -1.
        return 1;
    };
    char out[KIND_TEMP_NAME_SIZE];
    EXPECT_EQ(cm_member_to_text("/tmp/it's here.bin", KIND_FILE_MEMBER, "m", out), -1);
    ASSERT_EQ(lines.size(), 1u);
#ifdef _WIN32
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(lines[0].rfind("bin2hex -cf ^\"", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" ^\"/tmp/it's here.bin^\""), std::string::npos) << lines[0];
#else
    EXPECT_EQ(lines[0].rfind("bin2hex -cf '", 0), 0u) << lines[0];
    // A single quote cannot stand inside a single-quoted shell word, so it's is written as
    // 'it'\''s': close, escaped quote, open again.
    EXPECT_NE(lines[0].find(" '/tmp/it'\\''s here.bin'"), std::string::npos) << lines[0];
#endif
}

TEST_F(CmTest, UnknownOptionsAndMissingHooks)
{
    const char *rest = nullptr;
    // -b sets the flag, -- ends the options, and so -x is plain text in the rest. Without the --
    // the same -x is an unknown option and gives -1.
    EXPECT_EQ(volib_cm_options("-b -- -x rest", &rest), LIBF_CM_BINARY);
    EXPECT_STREQ(rest, "-x rest");
    EXPECT_EQ(volib_cm_options("-x", &rest), -1);
    EXPECT_EQ(volib_cm_options("plain words", &rest), 0);
    EXPECT_STREQ(rest, "plain words");
    QLIB *lib = create();
    // Setting the text accepts the unknown -q; the error shows only when volib_cm has to build the
    // connection.
    ASSERT_EQ(volib_cm_set_text(lib, "fakecm -q"), 0);
    EXPECT_EQ(volib_cm(lib), nullptr);
    EXPECT_EQ(lib->error.code, LIBE_BADCM);
    EXPECT_EQ(cm_create("lib", "nohook", nullptr), nullptr);
    EXPECT_EQ(cm_hook_validate("nohook", 1), 0);
    EXPECT_EQ(cm_hook_validate("fakecm", 1), 1);
}

TEST_F(CmTest, StatusReplies)
{
    CM *cm = cm_create("lib", "fakecm", nullptr);
    ASSERT_NE(cm, nullptr);
    char user[101] = "";
    uint32_t t = 0;
    // cm_status uses its own numbers: the hook's 0 comes back as 1 and its -1 as 3.
    EXPECT_EQ(cm_status(cm, 1, "free", user, &t), 1);
    fake().holder["m"] = "other";
    EXPECT_EQ(cm_status(cm, 1, "m", user, &t), 3);
    EXPECT_STREQ(user, "other");
    EXPECT_EQ(t, static_cast<uint32_t>(cm_time_parse("20240102 030405")));
    // Without this, a parse that gave 0 on both sides would pass the comparison above.
    EXPECT_GT(t, 0u);
    /* Without a tab only the status comes back. */
    fake().bare_reply = true;
    // A known value shows that the buffer is left alone; the time likewise keeps the value of the
    // earlier call.
    std::strcpy(user, "kept");
    EXPECT_EQ(cm_status(cm, 1, "m", user, &t), 3);
    EXPECT_STREQ(user, "kept");
    EXPECT_EQ(t, static_cast<uint32_t>(cm_time_parse("20240102 030405")));
    cm_free(cm);
}

TEST_F(CmTest, PrefixLinesAreRewritten)
{
    std::string in = dir / "in.txt", out = dir / "out.txt";
    {
        std::ofstream f(in);
        // Only the first two lines may change. The prefix and the name match in any case, blanks
        // and trailing text survive, "member.scrx" shows that the whole name must match, and the
        // last line has no prefix.
        f << "S: member.scr // the screen\ns:  MEMBER.SCR\nS: other.scr\nS: member.scrx\nplain member.scr\n";
    }
    ASSERT_EQ(cm_rewrite_refs(in.c_str(), out.c_str(), "S:", "member.scr", "/tmp/t1.scr"), 0);
    EXPECT_EQ(slurp(out.c_str()),
              text_file("S: /tmp/t1.scr // the screen\ns:  /tmp/t1.scr\nS: other.scr\nS: member.scrx\nplain member.scr\n"));
    EXPECT_EQ(cm_rewrite_refs((dir / "none").c_str(), out.c_str(), "S:", "a", "b"), -1);
}
