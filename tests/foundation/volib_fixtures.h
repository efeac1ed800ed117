/*
 * volib_fixtures.h - helpers of the library tests: a fresh library layer per
 * test with the version-8 driver and a user, and member writes and reads done
 * straight through the driver's data operations.
 */
#ifndef KORV_TEST_VOLIB_FIXTURES_H
#define KORV_TEST_VOLIB_FIXTURES_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "file_fixtures.h"
#include "korv/foundation/records.h"
#include "smflock.h"
#include "volib.h"
#include "volib8.h"
#include "volib8check.h"

using Members = std::map<std::string, std::string>;

class LibTest : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override
    {
        /* The reset comes first, since the user name is set in the state it prepares. */
        volib_reset();
        volib_state().user_name = [] { return static_cast<const char *>("tester"); };
        /* Short limits let a test that has to run into a lock timeout finish quickly: 200 ms of
           waiting with a retry every 20 ms is about ten tries. */
        flock_config().wait_limit_ms = 200;
        flock_config().range_retry_ms = 20;
        flock_config().lockfile_retry_ms = 20;
    }
    void TearDown() override
    {
        /* Closing compacts the table: take the first left each time. */
        for (bool any = true; any;) {
            /* One library is closed per pass and the table is fetched anew for the next; a pass
               that finds none ends the loop. Tests should free their iterators before they end,
               because a close waits for them and the same library could be met again on each pass. */
            any = false;
            SMVECTOR *t = volib_state().table;
            for (size_t i = 0; t && i < t->size && !any; ++i)
                if (auto *lib = static_cast<QLIB *>(smvector_ptr_at(t, i))) {
                    volib_close(lib);
                    any = true;
                }
        }
        volib_reset();
        flock_reset();
    }
    std::string path(const char *name = "test.lib") { return dir / name; }
    QLIB *create(const char *name = "test.lib")
    {
        LIB_ERROR e;
        QLIB *lib = volib_open(path(name).c_str(), VOM_WRITE | VOM_CREATE, &e);
        /* A failure is recorded and null is returned, so a test that goes on to use the library
           relies on the open having worked. */
        EXPECT_NE(lib, nullptr) << e.code;
        return lib;
    }
    QLIB *open(const char *name = "test.lib", int mode = VOM_WRITE)
    {
        LIB_ERROR e;
        QLIB *lib = volib_open(path(name).c_str(), mode, &e);
        EXPECT_NE(lib, nullptr) << e.code << " at " << e.line;
        return lib;
    }
};

/* Writes data as the member's new contents (creating it), 0 or -1. */
inline int write_member(QLIB *lib, const std::string &name, const std::string &data)
{
    /* Without the lock there is nothing to pop, so this return skips the LOCK_POP that the other
       paths share. */
    if (volib_lock(lib, VOLIB_HERE, LOCK_WRITE) != 0)
        return -1;
    int r = -1;
    /* Lock, sync and lookup keep this order, so that the entry is looked up after the sync and
       stays under the lock while its data is written. */
    if (lib->ops->sync(lib) == 0) {
        LIB_ENTRY *e = volib_find_locked(lib, name.c_str());
        if (!e)
            e = lib->ops->entry_new(lib, name.c_str());
        MEMBER_STREAM m{};
        m.lib = lib;
        m.mode = VOM_WRITE;
        m.entry = e;
        m.size = static_cast<int32_t>(data.size());
        /* A null entry, when entry_new failed, is caught here and leaves the result at -1. */
        if (e && lib->ops->data_begin(&m) == 0) {
            int32_t at = 0;
            r = 0;
            /* Empty data skips the loop but still reaches data_end, so an empty member is
               completed like any other. */
            while (at < m.size && r == 0) {
                /* n goes in as the bytes still wanted and comes back as the bytes that can be
                   written at this place. If 300 bytes are cut to 200, the next pass starts at 200
                   and asks for 100. A count of zero or less is an error, as the loop would not
                   advance. */
                int32_t n = m.size - at;
                if (lib->ops->data_seek(lib, e, at, &n) != 0 || n <= 0 ||
                    vofile_write(lib->stream, data.data() + at, n) != n)
                    r = -1;
                at += n;
            }
            /* The member is finished only after all its bytes are written, and the result of
               data_end becomes the result of the whole write. */
            if (r == 0)
                r = lib->ops->data_end(&m);
        }
    }
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    return r;
}

/* The member's data, or "<none>" / "<error>". */
inline std::string read_member(QLIB *lib, const std::string &name)
{
    if (volib_lock(lib, VOLIB_HERE, LOCK_READ) != 0)
        return "<error>";
    std::string out = "<none>";
    if (lib->ops->sync(lib) != 0) {
        out = "<error>";
    } else if (LIB_ENTRY *e = volib_find_locked(lib, name.c_str())) {
        out.clear();
        int32_t at = 0;
        while (at < e->size) {
            int32_t n = e->size - at;
            /* The buffer is sized for the full request before data_seek may lower n, so just the
               first n bytes are appended. */
            std::string piece(static_cast<size_t>(n), '\0');
            if (lib->ops->data_seek(lib, e, at, &n) != 0 || n <= 0 || vofile_read(lib->stream, piece.data(), n) != n) {
                out = "<error>";
                break;
            }
            out.append(piece.data(), static_cast<size_t>(n));
            at += n;
        }
    }
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    return out;
}

/* Names are copied in the order of the iterator, which is freed before the return so that its read
   lock does not outlast the call. A failure gives the single name "<error>", unlike the empty list
   of an empty library. */
inline std::vector<std::string> list_members(QLIB *lib, int kind = KIND_ANY)
{
    std::vector<std::string> names;
    QEITER *it = volib_entry_iter_new(lib, kind);
    if (!it)
        return {"<error>"};
    while (LIB_ENTRY *e = volib_entry_iter_next(it))
        names.push_back(e->name);
    volib_entry_iter_free(it);
    return names;
}

/* Every visible member with its data; "<error>" as the only key on failure. */
inline Members all_members(QLIB *lib)
{
    Members out;
    /* Reading starts once the listing is complete, and each read takes its own lock. Names are
       keys, so two visible versions of one member end up as a single item. */
    for (const std::string &n : list_members(lib)) {
        if (n == "<error>")
            return {{"<error>", ""}};
        out[n] = read_member(lib, n);
    }
    return out;
}

/* The faults the library check finds in a library file, joined for a message. */
inline std::string library_faults(const std::string &path, Lib8CheckLevel level)
{
    Bytes b = file_bytes(path);
    std::string out;
    for (const std::string &f : volib8_check(b.data(), b.size(), level))
        out += f + "; ";
    return out;
}

#endif
