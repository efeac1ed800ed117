/*
 * calc_bench.cpp - the calculator's parse cache against parsing every time,
 * measured in one run: a ten-operator expression, field references, and an
 * sm_calc statement. Not a test; prints nanoseconds per evaluation.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "calcstate.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/qpl.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"

namespace {
// Measures what the calculator gains by remembering parsed text. main puts three fields on a
// current screen and gives two of them values, because the later cases refer to fields by name.
// per_call then evaluates one text ROUNDS times with the memo on or off and returns the mean time
// in nanoseconds.
constexpr int ROUNDS = 100000;

double per_call(bool cached, const char *text, bool statement)
{
    calc_state_reset();
    // Set after the reset, so the chosen mode holds whatever the reset leaves in the switch.
    calc_state().memo_enabled = cached;
    auto start = std::chrono::steady_clock::now();
    double sink = 0;
    for (int i = 0; i < ROUNDS; ++i) {
        if (statement) {
            sink += sm_calc(0, 0, text);
            continue;
        }
        // The evaluator gets the cursor's address, so each round starts again from the beginning
        // of the text with a zeroed value.
        QPL_VALUE v{};
        const char *cursor = text;
        calc_expr_eval(&v, 0, 0, &cursor, 0, nullptr);
        sink += v.type == QV_REAL ? v.v.real : 0;
        calc_value_free(&v);
    }
    auto end = std::chrono::steady_clock::now();
    // Using sink here keeps the compiler from dropping the sums as unused.
    if (sink == 12345.678)
        std::puts("");
    return std::chrono::duration<double, std::nano>(end - start).count() / ROUNDS;
}
} // namespace

int main()
{
    qpl_install();
    ScreenBuilder sb;
    sb.widget(0, 0, 10, "price");
    sb.widget(1, 0, 10, "qty");
    sb.widget(2, 0, 12, "total");
    model().current_screen = sb.screen();
    sm_n_putfield("price", "2.5");
    sm_n_putfield("qty", "3");
    struct Case {
        const char *name, *text;
        bool statement;
    } cases[] = {
        {"ten operators", "1 + 2 * 3 - 4 / 5 + 6 * 7 - 8 + 9 * 10 - 11.5", false},
        {"field references", "price * qty + price - qty * 2", false},
        {"sm_calc statement", "total = price * qty", true},
    };
    std::printf("%-20s %14s %14s %8s\n", "case", "parsed ns/op", "cached ns/op", "ratio");
    for (const Case &c : cases) {
        /* The best of five runs each, alternating, against the shared machine's noise. */
        double parsed = 1e30, cached = 1e30;
        for (int run = 0; run < 5; ++run) {
            parsed = std::min(parsed, per_call(false, c.text, c.statement));
            cached = std::min(cached, per_call(true, c.text, c.statement));
        }
        // A ratio above 1 favours the cache: 300 ns parsed against 100 ns cached prints 3.00.
        std::printf("%-20s %14.0f %14.0f %8.2f\n", c.name, parsed, cached, parsed / cached);
    }
    model().current_screen = nullptr;
    return 0;
}
