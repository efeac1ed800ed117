/* Check and selection states: changes of the selected bit queued and sent
   only when the state differs, and the forced set-back after a click. */
#include "korv/bitop.h"
#include "korv/foundation/fcells.h"
#include "pimouse.h"
#include "platform_screen.h"
#include "updates.h"

namespace {

enum { WT_CHECK_BOX = 7 };

class CheckState : public PlatformScreen {
  protected:
    void SetUp() override
    {
        PlatformScreen::SetUp();
        foundation_cells().ws_hook = sm_pi_window_system_hook;
    }
    /* The (occurrence, state) of every check state the flush sends; the
       records live only during the call. */
    std::vector<std::pair<int, int>> flush()
    {
        std::vector<std::pair<int, int>> out;
        platform->on(PO_SET_CHECK, [&out](int value, void *data) {
            out.emplace_back(static_cast<PI_CHECK_REQ *>(data)->occurrence, value);
            return 0;
        });
        sm_pi_flush();
        platform->on(PO_SET_CHECK, [](int, void *) { return 0; });
        return out;
    }
};

TEST_F(CheckState, ASelectionIsSentOnlyWhenItEndsDifferent)
{
    struct Case {
        std::vector<int> toggles; /* occurrences toggled, in order */
        std::vector<std::pair<int, int>> sent;
    } const cases[] = {
        {{2}, {{2, 1}}},
        {{2, 2}, {}},
        {{1, 3}, {{1, 1}, {3, 1}}},
    };
    for (const Case &c : cases) {
        for (int o : c.toggles)
            ASSERT_GE(sm_o_bitop(1, o, BIT_TOGL, N_SELECTED), 0);
        EXPECT_EQ(flush(), c.sent);
        for (int o = 1; o <= 15; ++o)
            sm_o_bitop(1, o, BIT_CLR, N_SELECTED);
        flush();
    }
}

TEST_F(CheckState, AClickOnACheckBoxSetsTheControlBackToTheDataOnce)
{
    text->widget_type = WT_CHECK_BOX;
    ASSERT_EQ(sm_pi_window_system_hook(WSR_WIDGET_REBUILD, 1, text), 0);
    sm_pi_flush();
    PI_ELEMENT *box = sm_pi_element_of_field(text_field());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->kind, PK_CHECK_BOX);
    ASSERT_EQ(sm_pi_hook(PIH_START, nullptr), 0);
    PI_MOUSE_REC press{};
    press.screen = sm_pi_screen_of_screen(s);
    press.element = box;
    press.column = 1;
    press.buttons[0] = 1;
    PI_MOUSE_REC release = press;
    release.buttons[0] = 0;
    sm_pi_mouse_event(&press);
    sm_pi_mouse_event(&release);
    EXPECT_EQ(flush(), (std::vector<std::pair<int, int>>{{0, 0}})) << "one forced update: the data says off";
    sm_bitop(text_field()->field_no, BIT_SET, N_SELECTED);
    flush();
    sm_pi_mouse_event(&press);
    EXPECT_EQ(flush(), (std::vector<std::pair<int, int>>{{0, 1}})) << "the data says on";
}

TEST_F(CheckState, AClickOnAPlainListSetsItBackToTheData)
{
    PI_MOUSE_REC click{};
    click.screen = sm_pi_screen_of_screen(s);
    /* a shared window reports its first element and the occurrence */
    click.element = sm_pi_element_of_field(element(1));
    click.value = 2;
    click.column = 1;
    ASSERT_EQ(sm_pi_hook(PIH_START, nullptr), 0);
    sm_pi_mouse_event(&click);
    EXPECT_EQ(flush(), (std::vector<std::pair<int, int>>{{2, 0}})) << "a plain list follows the data";
}

} // namespace
