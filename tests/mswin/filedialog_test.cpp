/*
 * filedialog_test.cpp - the file-type filters and the native open and
 * save dialogs, driven from a second thread as a user would: the filter
 * list read from the dialog's type box, a file chosen, a cancel.
 */
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "filedialog.h"
#include "mwfonts.h"
#include "mswin_fixture.h"

namespace {

/* The file-name box: a combo box (1148) in Windows' Explorer dialogs, an
   edit box (1152) in Wine's. */
enum { FILE_NAME_COMBO = 1148, FILE_NAME_EDIT = 1152, TYPE_BOX = 1136 };

// Makes the zero bytes of a filter list visible: the texts a and b, each with its closing zero,
// and the zero that ends the list become "a|b||". The length comes from the string object, since a
// plain C comparison would stop at the first zero.
std::string texts(const std::string &list)
{
    std::string out;
    for (char c : list)
        out += c ? c : '|';
    return out;
}

// The dialogs are modal, so the tests show them on the main thread while a second one plays the
// user through the two helpers here. The base's set-up comes first and its tear-down last.
class FileDialogTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        // Filters and dialog state outlive a single test, so they are reset before it and again
        // after it.
        filebox_filter_reset();
        mw_file_dialog_reset();
        mw_gdi_reset();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        dir_ = dir;
        // The process id in the name keeps test programs that run side by side from using the same
        // file.
        file_ = dir_ + "korv-fd-" + std::to_string(GetCurrentProcessId()) + ".txt";
        FILE *f = std::fopen(file_.c_str(), "w");
        std::fputs("x", f);
        std::fclose(f);
    }
    void TearDown() override
    {
        filebox_filter_reset();
        mw_file_dialog_reset();
        DeleteFileA(file_.c_str());
        MswinTest::TearDown();
    }
    /* Types the name and presses Open; a dialog still there after five
       seconds is cancelled, so that a failure cannot hang the test. */
    static void choose(HWND dialog, const std::string &name)
    {
        // GetDlgItem gives null for a control the dialog does not have, and the edit box is used
        // in that case.
        HWND box = GetDlgItem(dialog, FILE_NAME_COMBO);
        SetWindowTextA(box ? box : GetDlgItem(dialog, FILE_NAME_EDIT), name.c_str());
        // Posted and not sent, so that this thread goes on to its bounded wait while the dialog
        // works on the command.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        // 100 looks of 50 milliseconds make the five seconds.
        for (int i = 0; i < 100 && IsWindow(dialog); ++i)
            Sleep(50);
        if (IsWindow(dialog))
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    /* Waits (bounded) for the dialog of that title on another thread. Only
       this program's: a test program running beside it may show a dialog of
       the same title on the same desktop. */
    static HWND wait_dialog(const char *title)
    {
        // 400 looks of 50 milliseconds, 20 seconds in all, before null tells the caller that no
        // dialog came up.
        for (int i = 0; i < 400; ++i) {
            // #32770 is the window class of Windows dialogs. Passing the last window found
            // continues the search behind it, so one of another process does not hide ours.
            for (HWND d = FindWindowExA(nullptr, nullptr, "#32770", title); d;
                 d = FindWindowExA(nullptr, d, "#32770", title)) {
                DWORD process = 0;
                GetWindowThreadProcessId(d, &process);
                if (process == GetCurrentProcessId() && IsWindowVisible(d))
                    return d;
            }
            Sleep(50);
        }
        return nullptr;
    }
    std::string dir_, file_;
};

TEST_F(FileDialogTest, FileTypesAppendPairsAndEmptyTextsClearThem)
{
    int length = -1;
    // An empty text clears the list while a null one adds nothing, so the two are not
    // interchangeable.
    EXPECT_EQ(sm_filetypes("", ""), 0) << "nothing to clear";
    EXPECT_EQ(filebox_filter_list(&length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(sm_filetypes("Text (*.txt)", "*.txt"), 0);
    // Description and pattern may come in separate calls. "Data" with no pattern and then "*.dat"
    // with no description form one pair.
    EXPECT_EQ(sm_filetypes("Data", nullptr), 0);
    EXPECT_EQ(sm_filetypes(nullptr, "*.dat"), 0);
    const char *list = filebox_filter_list(&length);
    ASSERT_NE(list, nullptr);
    // The length includes the zero that closes the list, hence the two bars at the end.
    EXPECT_EQ(texts(std::string(list, static_cast<size_t>(length))), "Text (*.txt)|*.txt|Data|*.dat||");
    EXPECT_EQ(sm_filetypes(nullptr, ""), 0);
    EXPECT_EQ(filebox_filter_list(&length), nullptr);
}

TEST_F(FileDialogTest, DefaultFiltersFollowThePattern)
{
    // The extension is recognised in either letter case, while the pattern keeps the case it was
    // given. An unknown extension serves as its own description. "*.*" and texts that do not start
    // with "*." leave just the entry for all files.
    struct {
        const char *pattern, *want;
    } const rows[] = {
        {"*.scr", "Korvimund Screens (*.scr)|*.scr|All Files (*.*)|*.*||"},
        {"*.SCR", "Korvimund Screens (*.SCR)|*.SCR|All Files (*.*)|*.*||"},
        {"*.qpl", "QPL Files (*.qpl)|*.qpl|All Files (*.*)|*.*||"},
        {"*.TXT", "Text Files (*.txt)|*.TXT|All Files (*.*)|*.*||"},
        {"*.abc", "*.abc|*.abc|All Files (*.*)|*.*||"},
        {"*.", "*.|*.|All Files (*.*)|*.*||"},
        {"*.*", "All Files (*.*)|*.*||"},
        {"name.txt", "All Files (*.*)|*.*||"},
        {"", "All Files (*.*)|*.*||"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(texts(mw_file_dialog_filters(r.pattern)), r.want) << r.pattern;
}

TEST_F(FileDialogTest, AnOpenDialogShowsTheFiltersAndReturnsTheChosenFile)
{
    sm_filetypes("Text (*.txt)", "*.txt");
    sm_filetypes("Everything", "*.*");
    std::vector<std::string> types;
    std::atomic<bool> seen{false};
    // The dialog call below does not return until the dialog is closed, so the user's part must
    // already be running.
    std::thread user([&] {
        HWND d = wait_dialog("Pick one");
        if (!d)
            return;
        seen = true;
        // The type box shows the descriptions without their patterns. It is read before the name
        // is typed, as the dialog is gone afterwards.
        HWND combo = GetDlgItem(d, TYPE_BOX);
        for (int i = 0, n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
            char text[128] = {};
            SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            types.push_back(text);
        }
        choose(d, file_);
    });
    FILEBOX_REQUEST r{nullptr, nullptr, dir_.c_str(), "*.txt", "Pick one", 0};
    int answer = sm_mw_file_dialog(FB_OPEN, &r);
    // Joined before any assertion: leaving the test with the thread still joinable would end the
    // program. The join also makes the texts the thread gathered ready to be read.
    user.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(types, (std::vector<std::string>{"Text (*.txt)", "Everything"}));
    ASSERT_EQ(answer, 0);
    ASSERT_NE(r.result, nullptr);
    // File names on Windows do not depend on letter case, and the dialog may give them back in
    // another one.
    EXPECT_EQ(_stricmp(r.result, file_.c_str()), 0) << r.result;
    ASSERT_NE(r.end_directory, nullptr);
    EXPECT_EQ(_stricmp(r.end_directory, dir_.c_str()), 0) << r.end_directory;
    EXPECT_FALSE(mw_gdi().modal & MWM_MODAL) << "the modal state ended";
}

TEST_F(FileDialogTest, ACancelledDialogAnswersMinusSixteen)
{
    std::thread user([&] {
        if (HWND d = wait_dialog("Save as"))
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    FILEBOX_REQUEST r{nullptr, nullptr, dir_.c_str(), "*.csv", "Save as", 0};
    // Cancelling has an answer of its own, and both result pointers stay null.
    EXPECT_EQ(sm_mw_file_dialog(FB_SAVE, &r), MW_FILE_CANCELLED);
    user.join();
    EXPECT_EQ(r.result, nullptr);
    EXPECT_EQ(r.end_directory, nullptr);
}

TEST_F(FileDialogTest, TheFileBoxsCheckBoxesGiveTheirState)
{
    // The same clicks are made with exclusive boxes and with independent ones. In the first case
    // checking the second box clears the first, in the other both stay checked.
    struct {
        int exclusive;
        bool first_stays;
    } const rows[] = {{1, false}, {0, true}};
    // The ampersand in "Read &only" marks its access key and stays single. The one between blanks
    // is meant as a character, and in a control's text that takes two.
    filebox_texts_set("Read &only", "A & B");
    for (const auto &row : rows) {
        filebox_flags_set(row.exclusive);
        std::string first, second;
        std::atomic<bool> both{false}, after{false};
        std::thread user([&] {
            HWND d = wait_dialog("With boxes");
            if (!d)
                return;
            char text[64] = {};
            GetDlgItemTextA(d, MW_FILE_BOX1, text, sizeof text);
            first = text;
            GetDlgItemTextA(d, MW_FILE_BOX2, text, sizeof text);
            second = text;
            // A command with the box's id and a high word of 0 is what a click sends. It is sent
            // and not posted, so both are handled before the states are read.
            SendMessageA(d, WM_COMMAND, MW_FILE_BOX1, 0);
            SendMessageA(d, WM_COMMAND, MW_FILE_BOX2, 0);
            both = IsDlgButtonChecked(d, MW_FILE_BOX1) == BST_CHECKED;
            after = IsDlgButtonChecked(d, MW_FILE_BOX2) == BST_CHECKED;
            choose(d, file_);
        });
        FILEBOX_REQUEST r{nullptr, nullptr, dir_.c_str(), "*.txt", "With boxes", 0};
        int answer = sm_mw_file_dialog(FB_OPEN | FB_BUTTON1 | FB_BUTTON2, &r);
        user.join();
        EXPECT_EQ(answer, 0) << "exclusive " << row.exclusive;
        EXPECT_EQ(first, "Read &only");
        EXPECT_EQ(second, "A && B") << "a lone ampersand is doubled";
        EXPECT_TRUE(after) << "exclusive " << row.exclusive;
        EXPECT_EQ(both.load(), row.first_stays) << "checking one clears the other only when they are exclusive";
        // The bits name the second box in both rounds, even when the first is still checked.
        EXPECT_EQ(r.button_bits, MW_FILE_BOX2) << "the box checked last";
    }
    // Texts and exclusive flag are set back, so that later dialogs do not inherit them.
    filebox_texts_set(nullptr, nullptr);
    filebox_flags_set(0);
}

TEST_F(FileDialogTest, ASaveDialogAddsThePatternsExtensionToANewName)
{
    // The name has no extension, so the ".csv" expected in the result can come only from the
    // request's pattern.
    const std::string name = "korv-fd-new-" + std::to_string(GetCurrentProcessId());
    std::thread user([&] {
        if (HWND d = wait_dialog("Save here"))
            choose(d, name);
    });
    FILEBOX_REQUEST r{nullptr, nullptr, dir_.c_str(), "*.csv", "Save here", 0};
    int answer = sm_mw_file_dialog(FB_SAVE, &r);
    user.join();
    ASSERT_EQ(answer, 0);
    ASSERT_NE(r.result, nullptr);
    EXPECT_EQ(_stricmp(r.result, (dir_ + name + ".csv").c_str()), 0) << r.result;
    // No file was created, so there is none to delete here.
    EXPECT_EQ(GetFileAttributesA(r.result), INVALID_FILE_ATTRIBUTES) << "the dialog only names the file";
}

} // namespace
