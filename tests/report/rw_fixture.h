/*
 * rw_fixture.h - what the report writer's tests share: a fresh report
 * writer state and the quiet errors it shows, recorded.
 */
#ifndef KORV_TEST_RW_FIXTURE_H
#define KORV_TEST_RW_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv/foundation/messages.h"
#include "korv/model.h"
#include "msgstate.h"
#include "rwalloc.h"

struct RwShown {
    static std::vector<std::string> &lines()
    {
        static std::vector<std::string> l;
        return l;
    }
};

class RwTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        sm_rw_state_reset();
        message_state_reset();
        RwShown::lines().clear();
        /* A message is printed a line at a time; a line with a label
           starts the next one. */
        err_print_hook_set([](const char *text, int) {
            std::string line = text;
            bool labelled = false;
            for (const char *label : {"RW ERROR:", "RW WARNING:", "stdout/stderr:"})
                labelled = labelled || line.rfind(label, 0) == 0;
            if (labelled || RwShown::lines().empty())
                RwShown::lines().push_back(line);
            else
                RwShown::lines().back() += "\n" + line;
            return 0;
        });
    }
    void TearDown() override
    {
        err_print_hook_set(nullptr);
        sm_rw_state_reset();
        /* the fixtures' screen images die with them */
        sm_rmformlist();
    }
    static const std::vector<std::string> &shown() { return RwShown::lines(); }
};

#endif
