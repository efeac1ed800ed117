/*
 * dm_fixture.h - fixture of the database-manager tests: a clean manager
 * after both start-up steps, mock drivers in every slot, and helpers that
 * register engines and log connections on.
 */
#ifndef KORV_TEST_DM_FIXTURE_H
#define KORV_TEST_DM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dmstate.h"
#include "installint.h"
#include "mock_driver.h"
#include "statusvars.h"
#include "korv/dm/dmcells.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"
#include "korv/model/fieldacc.h"
#include "korv/model/globals.h"
#include "korv/model/modelstate.h"
#include "korv/winstack/reset.h"

class DmTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        mock_drivers_reset();
        mock_engine_lookup() = dm_engine_find;
        dm_dbi_init();
        dm_dbi_init_2();
    }
    void TearDown() override
    {
        dm_state_reset();
        mock_drivers_reset();
        settings_reset();
        install_reset();
        model_reset();
        smmem_reset();
    }

    /* Registers a mock engine; the driver of slot n. */
    static int engine(const char *name, int slot, const char *args = "")
    {
        return dm_init(name, mock_driver_fn(slot), 0, args);
    }
    static MockDriver &driver(int slot = 0) { return mock_driver(slot); }

    /* A connection on the current engine, with a DATABASE option, logged on
     * as a declaration does it. */
    static DM_CONNECTION *logged_on(const char *name, const char *database = "db")
    {
        if (dm_connection_create_unique(name) != 0)
            return nullptr;
        DM_ENGINE *e = dm_current();
        DM_CONNECTION *c = e->cur_conn;
        c->opt_values = static_cast<char **>(sm_fmalloc(DM_OPT_COUNT * sizeof(char *)));
        std::memset(c->opt_values, 0, DM_OPT_COUNT * sizeof(char *));
        c->opt_values[DM_OPT_DATABASE] = sm_strdup(database);
        if (dm_logon("", "") != 0)
            return nullptr;
        c->flags |= DM_CONN_LOGGED_ON;
        ++e->logged_on_count;
        return c;
    }

    /* The text a global variable shows at an occurrence. */
    static std::string global_text(const char *name, int occ = 1)
    {
        DATA_REF ref{};
        if (!global_var_lookup(&ref, name, occ))
            return "<none>";
        return std::string(ref.text, strnlen(ref.text, ref.length));
    }
};

#endif
