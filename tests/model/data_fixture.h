/*
 * data_fixture.h - fixture of the data-reference tests: a clean model with
 * the calculator's reference reader installed, and recording hooks.
 */
#ifndef KORV_TEST_DATA_FIXTURE_H
#define KORV_TEST_DATA_FIXTURE_H

#include <string>
#include <vector>

#include "calcref.h"
#include "korv/model/datacells.h"
#include "model_fixture.h"
#include "korv/qpl/modelcells.h"

/* Notices seen by the recording hooks, in order. */
inline std::vector<std::string> &notices()
{
    static std::vector<std::string> seen;
    return seen;
}

class DataTest : public ModelTest {
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        data_cells().ref_parse = calc_reference_eval;
        notices().clear();
    }
    static void record_hooks()
    {
        foundation_cells().ws_hook = [](int request, int value, void *) {
            notices().push_back("ws " + std::to_string(request) + " " + std::to_string(value));
            return 0;
        };
        data_cells().data_change = [](int op, int length, int fldno, int occ, FIELD_REC *) {
            notices().push_back("dc " + std::to_string(op) + " " + std::to_string(length) + " " +
                                std::to_string(fldno) + " " + std::to_string(occ));
            return 0;
        };
    }
};

#endif
