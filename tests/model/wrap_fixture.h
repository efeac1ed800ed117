/*
 * wrap_fixture.h - fixture of the word-wrap tests: the arrays and the
 * engine installed, word-wrapped widgets made and bound as the reader does.
 */
#ifndef KORV_TEST_WRAP_FIXTURE_H
#define KORV_TEST_WRAP_FIXTURE_H

#include <string>
#include <vector>

#include "data_fixture.h"
#include "installint.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/wrap.h"
#include "refinternal.h"
#include "screen_builder.h"
#include "wwstate.h"

class Wrap : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
        install_reset();
        model_wrap_install();
    }
    void TearDown() override
    {
        install_reset();
        DataTest::TearDown();
    }
    /* A word-wrapped widget of `elements` lines of `length` columns. */
    static WIDGET_REC *memo(ScreenBuilder &sb, int length, int elements, const char *name = "memo", int row = 1)
    {
        WIDGET_REC *w = sb.widget(row, 0, length, name, elements);
        for (int k = 0; k < elements; ++k)
            w->elements[k].flags[1] |= FB1_WRAP;
        return w;
    }
    /* The screen made current with its wrapped widgets bound as the reader does. */
    static void bind(ScreenBuilder &sb)
    {
        model().current_screen = sb.screen();
        ww_fields_attach(sb.screen());
    }
    static std::string text(int field)
    {
        std::vector<char> buffer(4096);
        int n = sm_gwrap(buffer.data(), field, static_cast<int>(buffer.size()));
        return std::string(buffer.data(), static_cast<size_t>(n < 0 ? 0 : n));
    }
    static std::string shown(WIDGET_REC *w, int k) { return std::string(w->elements[k].text, w->elem_length); }
    static std::vector<int> lengths(WIDGET_REC *w)
    {
        std::vector<int> out;
        for (WW_LINE *l = widget_ww_state(w)->first_line; l; l = l->next)
            out.push_back(l->length);
        return out;
    }
    static std::string pad(std::string s, size_t n) { return s.append(n - s.size(), ' '); }
};

#endif
