/*
 * textsel_test.cpp - selections made in the layer's text control as the
 * core reads them: a typed key over a selection, copying the selected
 * characters to the clipboard, and a pasted text of two lines.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "mtext.h"
#include "widget_windows.h"

namespace {

// Drives a text control and the core's window system hook together. Each test puts a selection in
// the control or a text on the clipboard, calls the hook, and then looks at the key queue or the
// clipboard for the result. SetUp leaves one field holding "abcdefg" as the current field and an
// empty queue, which the tests build on.
class TextSelection : public WidgetWindows {
  protected:
    void SetUp() override
    {
        WidgetWindows::SetUp();
        ScreenBuilder &b = builder(20, 60);
        text_ = b.widget(2, 1, 10, "text");
        text_->widget_type = WT_TEXT;
        screen_ = open(b);
        field_ = &text_->elements[0];
        sm_putfield(field_->field_no, "abcdefg");
        // The text has to reach the control before a test can select in it.
        sm_pi_flush();
        screen_->cur_field = field_;
        screen_->cur_field_no = field_->field_no;
        // Words left from opening the screen are dropped, so that queued() later returns only what
        // the test itself caused.
        while (sm_pi_queue_count() > 0)
            sm_pi_queue_pop();
    }
    // Empties the queue as it reads, so a second call would not see the same words again.
    static std::vector<int> queued()
    {
        std::vector<int> words;
        while (sm_pi_queue_count() > 0)
            words.push_back(sm_pi_queue_pop());
        return words;
    }
    static void clipboard(const char *text)
    {
        // The clipboard needs a movable block. Once SetClipboardData has taken it the block
        // belongs to the system, which is why it is not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
        std::memcpy(GlobalLock(block), text, std::strlen(text) + 1);
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    }
    static std::string clipboard()
    {
        std::string text;
        if (!OpenClipboard(nullptr))
            return text;
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            // The characters are copied while the block is locked. The handle stays the
            // clipboard's own and is not freed.
            text = static_cast<const char *>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }
    WIDGET_REC *text_ = nullptr;
    FIELD_REC *field_ = nullptr;
    SCREEN_REC *screen_ = nullptr;
};

TEST_F(TextSelection, ATypedCharacterOverThreeSelectedGivesThreeDeletionsAndTheCharacter)
{
    HWND w = window(text_);
    ASSERT_EQ(class_of(w), MW_MTEXT_CLASS);
    // The end is exclusive: 2 to 5 selects "cde", three characters, hence three deletions.
    SendMessageA(w, EM_SETSEL, 2, 5);
    EXPECT_EQ(sm_pi_window_system_hook(WSR_SELECTION_DELETE, 'x', field_), 2);
    std::vector<int> words = queued();
    // Three deletions and the 'x' make at least four words. Other words may stand among them, so
    // the test counts deletions and checks the last word instead of comparing the whole list.
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(std::count(words.begin(), words.end(), DELE), 3);
    EXPECT_EQ(words.back(), 'x');
    DWORD start = 0, end = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, end) << "the core clears the control's selection";
}

TEST_F(TextSelection, CopyPutsTheSelectedCharactersOnTheClipboard)
{
    SendMessageA(window(text_), EM_SETSEL, 1, 4);
    // A known text goes in first, so a copy that did nothing would show up as "old".
    clipboard("old");
    EXPECT_EQ(sm_pi_window_system_hook(WSR_COPY, 0, nullptr), 0);
    EXPECT_EQ(clipboard(), "bcd");
}

TEST_F(TextSelection, ATwoLinePasteIntoAFieldWithoutWrapBreaksOnce)
{
    clipboard("ab\r\ncd");
    EXPECT_EQ(sm_pi_window_system_hook(WSR_PASTE, 0, nullptr), 0);
    std::vector<int> words = queued();
    std::vector<int> shown;
    // Words that are neither the pasted letters nor a break are left out. '\r' is let through on
    // purpose: a carriage return queued as a character would then spoil the comparison.
    for (int word : words)
        if (word == 'a' || word == 'b' || word == 'c' || word == 'd' || word == PI_EV_LINE_BREAK || word == '\r')
            shown.push_back(word);
    EXPECT_EQ(shown, (std::vector<int>{'a', 'b', PI_EV_LINE_BREAK, 'c', 'd'}))
        << "CR-LF is one line break, not a character";
}

} // namespace
