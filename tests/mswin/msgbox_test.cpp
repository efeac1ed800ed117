/*
 * msgbox_test.cpp - operation 2560: the built box's layout and template,
 * and the key each answer pushes, with the boxes answered by a timer that
 * runs inside their modal loop as a user's click would; the timer finds
 * the box among the test thread's windows.
 */
#include <cstring>
#include <string>

#include "korv/model.h"
#include "korv/platformops.h"
#include "mwmsgbox.h"
#include "mswin_fixture.h"

namespace {

enum { P_NO = 257 };

/* What the timer does inside the box's loop: the button to press. */
struct Answer {
    int id;
    std::string seen_text; /* the box's static texts, joined */
    std::string seen_title;
    int buttons;
};
Answer g_answer{};

BOOL CALLBACK read_child(HWND w, LPARAM)
{
    char cls[32] = "", text[256] = "";
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, text, sizeof text);
    if (_stricmp(cls, "Button") == 0)
        ++g_answer.buttons;
    else
        g_answer.seen_text += text;
    return TRUE;
}

/* The box of this thread, by its handle: the active window is no guide,
   since another program's window may take the activation from the box. */
BOOL CALLBACK find_box(HWND w, LPARAM found)
{
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) != "#32770" || !IsWindowVisible(w))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = w;
    return FALSE;
}

/* Ticks of 50 ms before the timer gives up looking; the fixture's guard
   then ends the box and fails the test. */
enum { LOOKS = 200 };
int g_looks = 0;

void CALLBACK press(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_box, reinterpret_cast<LPARAM>(&box));
    if (!box) {
        if (++g_looks >= LOOKS)
            KillTimer(nullptr, id);
        return;
    }
    KillTimer(nullptr, id);
    char title[128] = "";
    GetWindowTextA(box, title, sizeof title);
    g_answer.seen_title = title;
    EnumChildWindows(box, read_child, 0);
    /* What a click on the button sends. */
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(g_answer.id, BN_CLICKED), 0);
}

class MessageBoxes : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        g_answer = {};
        g_looks = 0;
    }
    int show(int kind, PI_MESSAGE &m, int press_id)
    {
        g_answer.id = press_id;
        SetTimer(nullptr, 0, 50, press);
        return sm_mw_dispatch(PO_MESSAGE_SHOW, kind, &m);
    }
    char yes_[8] = "&Yes", no_[8] = "&No", later_[8] = "Later";
};

TEST_F(MessageBoxes, ThreeShortButtonsAreSeventyWideInARowOf242)
{
    MW_MSGBOX_LAYOUT l = mw_msgbox_layout(120, 13, {20, 18, 30}, 0);
    EXPECT_EQ(l.button_width, 70);
    EXPECT_EQ(l.row_width, 242);
    ASSERT_EQ(l.buttons.size(), 3u);
    EXPECT_EQ(l.buttons[1].left - l.buttons[0].right, 16);
    EXPECT_EQ(l.buttons[0].bottom - l.buttons[0].top, 28);
    EXPECT_EQ(l.bounds.right, 242 + 36) << "the row is wider than the text";
    EXPECT_EQ((l.buttons[0].left + l.buttons[2].right) / 2, l.bounds.right / 2) << "the row is centred";
    MW_MSGBOX_LAYOUT wide = mw_msgbox_layout(400, 60, {90}, 32);
    EXPECT_EQ(wide.button_width, 90) << "a long label widens the buttons";
    EXPECT_EQ(wide.text.left, 32 + 18 + 18) << "the text stands right of the icon";
    EXPECT_EQ(wide.bounds.bottom, 60 + 36 + 38);
}

TEST_F(MessageBoxes, TheTemplateNamesItsItemsByOrdinalClassAndId)
{
    PI_MESSAGE m{};
    m.box = 1;
    m.buttons[0] = {1, '0' + 6, 1, yes_};
    m.buttons[1] = {1, '0' + 7, 1, no_};
    m.second = 1;
    MW_MSGBOX_LAYOUT l = mw_msgbox_layout(100, 13, {30, 30}, 32);
    std::vector<WORD> t = mw_msgbox_template(l, "Title", "Text", m, 0x1000, true, 8, 16);
    auto *header = reinterpret_cast<const DLGTEMPLATE *>(t.data());
    EXPECT_EQ(header->cdit, 4) << "icon, text and two buttons";
    EXPECT_TRUE(header->style & DS_SYSMODAL) << "system-modal style bit";
    EXPECT_TRUE(header->style & WS_CAPTION);
    EXPECT_EQ(header->cx, l.bounds.right * 4 / 8);
    /* The last item is the default No button: id 7, class 0x80. */
    const WORD *p = t.data() + t.size() - 1;
    ASSERT_EQ(*p, 0) << "no creation data";
    const WORD *item = nullptr;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == 0xFFFF && t[i + 1] == 0x80)
            item = &t[i];
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item[-1], 7);
    auto *style = reinterpret_cast<const DWORD *>(item - 1 - 4 - 2 - 2);
    EXPECT_EQ(*style & 0xF, static_cast<DWORD>(BS_DEFPUSHBUTTON));
}

TEST_F(MessageBoxes, ACustomBoxAnswersWithTheKeyOfTheChosenButton)
{
    char text[] = "Leave the application?", title[] = "Order entry";
    PI_MESSAGE m{};
    m.box = 1;
    m.text = text;
    m.title = title;
    m.buttons[0] = {1, '0' + 1, 1, yes_};
    m.buttons[1] = {1, '0' + 2, 1, no_};
    m.buttons[2] = {1, '0' + 3, 0, later_};
    ASSERT_EQ(show(0, m, 2), 0);
    EXPECT_EQ(g_answer.seen_title, "Order entry");
    EXPECT_EQ(g_answer.seen_text, "Leave the application?");
    EXPECT_EQ(g_answer.buttons, 3);
    ASSERT_EQ(sm_pi_queue_count(), 1);
    EXPECT_EQ(sm_pi_queue_pop(), '2');
}

TEST_F(MessageBoxes, AStandardYesNoBoxAnsweredNoPushesTheNoTextsFirstCharacter)
{
    char text[] = "Save the changes?";
    PI_MESSAGE m{};
    m.text = text;
    ASSERT_EQ(show(5, m, IDNO), 0);
    EXPECT_EQ(g_answer.seen_text.find("Save the changes?") != std::string::npos, true);
    ASSERT_EQ(sm_pi_queue_count(), 1);
    const char *no = sm_pinquire(P_NO);
    ASSERT_TRUE(no && *no);
    EXPECT_EQ(sm_pi_queue_pop(), static_cast<unsigned char>(*no));
}

TEST_F(MessageBoxes, AnIconNameThatNamesNoIconFallsBackToTheStyles)
{
    EXPECT_EQ(sm_mw_msgbox_icon("no-such-icon", MB_ICONQUESTION), LoadIconA(nullptr, IDI_QUESTION));
    EXPECT_EQ(sm_mw_msgbox_icon(nullptr, MB_ICONHAND), LoadIconA(nullptr, IDI_HAND));
    EXPECT_EQ(sm_mw_msgbox_icon("", 0), nullptr);
}

} // namespace
