/*
 * keys_fixture.h - a clean key-input state for each test, a scripted
 * driver, and key lists built in memory.
 */
#ifndef KORV_TEST_KEYS_FIXTURE_H
#define KORV_TEST_KEYS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "installint.h"
#include "korv/devops.h"
#include "korv/executive/keys.h"
#include "korv/foundation/keyfile.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/timer.h"
#include "korv/foundation/video.h"
#include "korv/model/modelstate.h"
#include "korv/termfiles.h"
#include "korv/winstack/reset.h"
#include "scripted_driver.h"

struct KeyRow {
    std::string sequence;
    int key;
    const char *label = nullptr;
};

/* A key list at the head of the chain, enabled, owning its rows. */
inline KEY_LIST *add_key_list(const char *name, std::initializer_list<KeyRow> rows)
{
    KEY_LIST *l = key_list_new();
    l->name = sm_strdup(name);
    size_t pool = 1;
    for (const KeyRow &r : rows)
        pool += r.label ? std::strlen(r.label) + 1 : 0;
    l->labels = static_cast<char *>(sm_fmalloc(pool));
    l->trans = static_cast<KEY_TRANS *>(sm_fmalloc(rows.size() * sizeof(KEY_TRANS)));
    size_t used = 0;
    for (const KeyRow &r : rows) {
        KEY_TRANS &t = l->trans[l->count++];
        std::memset(t.sequence, 0, sizeof t.sequence);
        std::memcpy(t.sequence, r.sequence.data(), std::min<size_t>(r.sequence.size(), KEY_SEQ_MAX));
        t.key = r.key;
        t.label = nullptr;
        if (r.label) {
            std::strcpy(l->labels + used, r.label);
            t.label = l->labels + used;
            used += std::strlen(r.label) + 1;
        }
    }
    return l;
}

class KeysTest : public ::testing::Test {
  protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean()
    {
        keys_reset();
        install_reset();
        key_lists_free();
        timer_reset();
        video_reset();
        model_reset();
    }
    /* The next keys read, n of them. */
    std::vector<int> read(int n)
    {
        std::vector<int> keys;
        for (int i = 0; i < n; ++i)
            keys.push_back(sm_getkey());
        return keys;
    }
    /* The display's bell: a terminal whose video file has one, and the
       rings the driver was asked for since the last reset. */
    void bell_terminal()
    {
        ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
        bells_reset();
    }
    void bells_reset() { bell_mark = driver.calls.size(); }
    int bells() const
    {
        int n = 0;
        for (size_t i = bell_mark; i < driver.calls.size(); ++i)
            n += driver.calls[i].operation == DEV_CONTROL && driver.calls[i].value == VC_BELL;
        return n;
    }
    ScriptedDriver driver;
    size_t bell_mark = 0;
};

#endif
