/*
 * forms_fixture.h - a program run twice, once with the compiled forms and
 * once without: the tables of programs require both ways to agree.
 */
#ifndef KORV_TEST_QPL_FORMS_FIXTURE_H
#define KORV_TEST_QPL_FORMS_FIXTURE_H

#include <cctype>
#include <string>
#include <vector>

#include "qpl_fixture.h"
#include "qplstmtform.h"
#include "qplnumeric.h"

struct FormsOutcome {
    std::string result;              /* what the call answered */
    std::vector<std::string> shown;  /* the messages shown, in order */
    long runs = 0;                   /* statements a form finished */
    long loops = 0;                  /* loops run at once */
    long calls = 0;                  /* procedures a form called itself */
    long plans = 0;                  /* procedure runs a plan started */
    long pure = 0;                   /* pure numeric runs finished */
    long handled = 0;                /* plan runs statement by statement by their handlers */
};

class QplFormsTest : public QplTest {
  protected:
    /* Compiles the module text as the screen's module and calls a string
       procedure with the forms on or off. */
    FormsOutcome run_forms(const std::string &module_text, const char *call, bool forms)
    {
        module(module_text.c_str());
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms;
        qpl_numeric_state() = NumericState{};
        qpl_numeric_state().enabled = pure_;
        shown().clear();
        FormsOutcome out;
        out.result = squery(call);
        out.shown = shown();
        out.runs = qpl_form_state().runs;
        out.loops = qpl_form_state().loops;
        out.calls = qpl_form_state().calls;
        out.plans = qpl_form_state().plans;
        out.pure = qpl_numeric_state().runs;
        out.handled = qpl_form_state().handled;
        return out;
    }
    /* A body run as the string procedure t of its own module. */
    FormsOutcome run_body(const char *body, bool forms)
    {
        return run_forms(std::string("string proc t()\n") + body + "\n", "t", forms);
    }
    bool pure_ = true; /* pure numeric runs in use */
};

/* A table row's name made a test name. */
template <class Row> std::string forms_row_name(const ::testing::TestParamInfo<Row> &info)
{
    std::string name = info.param.name;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

#endif
