/*
 * calc_fixture.h - a screen with named fields, the calculator installed
 * and its number services filled, and a helper that evaluates one text.
 */
#ifndef KORV_TEST_CALC_FIXTURE_H
#define KORV_TEST_CALC_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calcstate.h"
#include "installint.h"
#include "korv/foundation/messages.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/foundation/smmem.h"
#include "korv/qpl/qplinstall.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"
#include "qpl_cells.h"

/* Holds copies, so it stays valid after eval has freed the calculator's value. Only the member
   that fits type is filled; the others keep their defaults. */
struct Evaluated {
    int rc = 0;            /* calc_expr_eval's answer */
    uint32_t type = 0;     /* the value's type */
    double real = 0;
    int32_t integer = 0;
    std::string text;
    std::string rest;      /* the text after the expression */
    long error_at = -1;    /* offset of the error position, -1 none */
};

class CalcTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        /* The resets come before the installs, so nothing an earlier test left behind survives,
           and nothing just installed is wiped. */
        model_reset();
        qpl_reset();
        install_reset();
        qpl_install();
        qpl_model_cells_fill();

        /* Month, day and four-digit year, the order in which the tests write dates such as
           12/31/1999. */
        sm_msg_set(SM_CALC_DATE, "%m/%d/%4y");
    }
    void TearDown() override
    {
        /* The screen belongs to sb_, which is destroyed after TearDown, so the model must let go
           of it here. */
        model().current_screen = nullptr;
        qpl_reset();
        install_reset();
        model_reset();
        messages_reset();
        smmem_reset();
    }

    /* A screen whose fields have the given names and lengths. */
    void fields(std::initializer_list<std::pair<const char *, int>> list)
    {
        int row = 0;
        for (auto &f : list)
            sb_.widget(row++, 0, f.second, f.first);
        model().current_screen = sb_.screen();
    }
    /* A failed ASSERT leaves only this helper; the calling test runs on. */
    void put(const char *name, const char *text) { ASSERT_EQ(sm_n_putfield(name, text), 0) << name; }
    /* The return code is ignored. The buffer starts empty, so a lookup that writes nothing reads
       as an empty string. */
    std::string get(const char *name)
    {
        char buffer[256];
        buffer[0] = 0;
        sm_n_getfield(buffer, name);
        return buffer;
    }

    /* want asks for a result type, and 0 accepts whatever type the expression has. */
    static Evaluated eval(const char *text, uint32_t want = 0, int field_number = 0, int occurrence = 0,
                          int flags = 0)
    {
        Evaluated e;
        QPL_VALUE v{};
        v.type = want;
        const char *cursor = text;
        const char *error_at = nullptr;
        e.rc = calc_expr_eval(&v, field_number, occurrence, &cursor, flags, &error_at);
        e.type = v.type;
        if (v.type == QV_REAL)
            e.real = v.v.real;
        else if (v.type == QV_INT || v.type == QV_BOOL)
            e.integer = v.v.integer;
        else if ((v.type & (QV_TEXT | QV_STRING)) && v.v.text)
            e.text = v.v.text;
        e.rest = cursor;
        if (error_at)
            e.error_at = error_at - text;
        /* The text has to be copied into e before this releases it. */
        calc_value_free(&v);
        return e;
    }

    ScreenBuilder sb_;
};

#endif
