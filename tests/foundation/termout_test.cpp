/*
 * Checks where characters sent to the terminal end up: with an output function installed in slot
 * 3, or with the device driver. The fixture installs a driver that appends to one string, while
 * the sample output function appends to another, so a test can tell who got a character. These
 * strings, the flush counter and the library's hook and terminal state are global, so SetUp resets
 * them before a test runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "korv/foundation/fncall.h"
#include "installint.h"
#include "korv/foundation/termout.h"

namespace {
std::string device;
std::string taken;
int flushes;

int driver(int op, int value, void *)
{
    if (op == DEV_PUTC)
        device += static_cast<char>(value);
    // The running count is the answer, so a first flush giving 1 shows that the driver's result is
    // passed back.
    if (op == DEV_OUTPUT_FLUSH)
        return ++flushes;
    return 0;
}

class TermOut : public ::testing::Test {
  protected:
    void SetUp() override
    {
        device.clear();
        taken.clear();
        flushes = 0;
        install_reset();
        term_out_state() = TermOutState{};
        term_out_state().driver = driver;
    }
    void TearDown() override
    {
        install_reset();
        term_out_state() = TermOutState{};
        installed_call_cell() = nullptr;
    }
};

/* Takes letters, leaves everything else to the device. */
int take_letters(char *c)
{
    if (*c < 'a' || *c > 'z')
        return 0;
    taken += *c;
    return 1;
}

TEST_F(TermOut, OutputFunctionTakesWhatItAnswersFor)
{
    install_single_hook(3, reinterpret_cast<sm_func_t>(take_letters));
    for (char c : std::string("ab1c2"))
        EXPECT_EQ(term_putc(c), c);
    EXPECT_EQ(taken, "abc");
    EXPECT_EQ(device, "12");
    /* term_puts passes the output function by. */
    EXPECT_STREQ(term_puts("xy"), "");
    EXPECT_EQ(device, "12xy");
}

TEST_F(TermOut, WithoutOutputFunctionCharactersGoToTheDevice)
{
    term_putc('A');
    term_rawputc('B');
    const char *text = "CD";
    EXPECT_EQ(term_puts(text), text + 2);
    EXPECT_EQ(device, "ABCD");
    EXPECT_EQ(display_output_flush(), 1);
    term_out_state().driver = nullptr;
    EXPECT_EQ(display_output_flush(), 0);
}

TEST_F(TermOut, SuppressedOutputReachesNobody)
{
    install_single_hook(3, reinterpret_cast<sm_func_t>(take_letters));
    // The answer is the previous setting, hence 0 here and 1 when output is turned on again.
    EXPECT_EQ(term_output_suppress(1), 0);
    term_putc('a');
    term_putc('1');
    term_rawputc('2');
    term_puts("xyz");
    EXPECT_EQ(taken, "");
    EXPECT_EQ(device, "");
    EXPECT_EQ(term_output_suppress(0), 1);
    term_putc('1');
    EXPECT_EQ(device, "1");
}

TEST_F(TermOut, InstalledCallerIsUsedWhenPresent)
{
    install_single_hook(3, reinterpret_cast<sm_func_t>(take_letters));
    static int calls;
    calls = 0;
    installed_call_cell() = [](int type, const FNC_ENTRY *, intptr_t, void *data) -> intptr_t {
        ++calls;
        // Only 'q' is claimed, so 'r' falls through to the device. take_letters stays installed
        // but is not run.
        return type == 3 && *static_cast<char *>(data) == 'q';
    };
    term_putc('q');
    term_putc('r');
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(device, "r");
    EXPECT_EQ(taken, "");
}
} // namespace
