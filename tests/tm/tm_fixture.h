/*
 * tm_fixture.h - fixture of the transaction-manager tests: a screen built
 * in memory made current, the database manager's messages loaded, and
 * helpers that store properties and start a transaction.
 */
#ifndef KORV_TEST_TM_FIXTURE_H
#define KORV_TEST_TM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installint.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/objects.h"
#include "model_cells.h"
#include "korv/model/modelstate.h"
#include "korv/qpl/qplinstall.h"
#include "korv/tm/tm.h"
#include "screen_builder.h"
#include "tmcore.h"
#include "tmrec.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "korv/winstack/reset.h"

/* Of the message layer; its header's names clash with key input's. */
using err_print_hook_fn = int (*)(const char *text, int line_end);
err_print_hook_fn err_print_hook_set(err_print_hook_fn fn);

/* Every text the engine showed as a message during a test. */
inline std::vector<std::string> &shown()
{
    static std::vector<std::string> s;
    return s;
}
/* Whether some shown message holds the text. */
inline bool was_shown(const std::string &text)
{
    for (const std::string &s : shown())
        if (s.find(text) != std::string::npos)
            return true;
    return false;
}

/* A screen whose transactions end before it is freed, as they end when a
   screen closes. */
struct Scene : ScreenBuilder {
    ~Scene() { tm_reset(); }
};

class TmTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        shown().clear();
        err_print_hook_set([](const char *text, int) {
            shown().push_back(text);
            return 0;
        });
        ASSERT_EQ(sm_n_msg_read("DM", 13, 0, KORV_MSGFILE), 0);
    }
    void TearDown() override
    {
        err_print_hook_set(nullptr);
        tm_reset();
        install_reset();
        model_reset();
        sm_msg_del(13);
        smmem_reset();
    }

    static void use(ScreenBuilder &b) { model().current_screen = b.screen(); }
    static void prop(void *object, int number, const char *text)
    {
        ASSERT_GE(tm_item_append(&static_cast<OBJ_HEADER *>(object)->extensions, number, text), 0);
    }
    static WIDGET_REC *link(ScreenBuilder &b, int row, const char *name, const char *parent, const char *child)
    {
        WIDGET_REC *w = b.widget(row, 70, 1, name);
        w->widget_type = WT_LINK;
        prop(w, DM_PTABLE, parent);
        prop(w, DM_CHTABLE, child);
        return w;
    }
    /* Starts a transaction on the current screen and makes it current. */
    static TM_TRANSACTION *start(const char *text)
    {
        TM_TRANSACTION *t = sm_tm_get_transaction(text);
        tm_state().current = t;
        return t;
    }
};

#endif
