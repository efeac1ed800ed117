/* Screen files written on one target and read on the other: the same bytes
 * on Linux and Windows, 32-bit or 64-bit, and the same screen read back. */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "model_fixture.h"
#include "screen_builder.h"
#include "xtarget.h"

namespace {

using Bytes = std::vector<unsigned char>;

/* Widgets of one and of several elements, edits of text and of bytes, a
 * group, a table view, a region and a box. */
Bytes sample_screen_file()
{
    ScreenBuilder sb(20, 70);
    SCREEN_REC *s = sb.screen();
    s->attribute = 0x107;
    WIDGET_REC *name = sb.widget(1, 10, 20, "name");
    WIDGET_REC *rows = sb.widget(3, 2, 8, "rows", 4, 1, 0);
    WIDGET_REC *a = sb.widget(12, 0, 1, "a", 2, 0, 3);
    sb.edit(name, HELPSCR, "helpscreen");
    sb.edit(rows, MEMO1, "memo");
    sb.edit_bytes(rows, 62, {1, 2, 0xFE, 0xFF});
    sb.group("grp", {a, name}, 0);
    sb.tview("orders", {rows, name});
    sb.region(0, 0, "Title \xC4\xE4");
    sb.box(2, 1, 8, 30, 0x21);
    sb.edit(s, NAMED, "screen");
    return screen_file_bytes(s);
}

std::string dump_of(const Bytes &file)
{
    int result = 99;
    SCREEN_REC *s = screen_from_bytes(file, &result);
    EXPECT_EQ(result, 0);
    if (!s)
        return "<unreadable>";
    std::string d = screen_dump(s);
    screen_free(s);
    return d;
}

class CrossTarget : public ModelTest {};

TEST_F(CrossTarget, ScreenFileIsTheSameOnEveryTarget)
{
    Bytes own = sample_screen_file();
    ASSERT_FALSE(own.empty());
    std::string mine = xtarget_write_dir("screen") + "/s.scr";
    {
        std::ofstream out(mine, std::ios::binary);
        out.write(reinterpret_cast<const char *>(own.data()), static_cast<std::streamsize>(own.size()));
    }
    std::string want = dump_of(own);
    for (auto &[target, dir] : xtarget_read_dirs("screen")) {
        SCOPED_TRACE("written on " + target);
        Bytes theirs = xtarget_bytes(dir + "/s.scr");
        EXPECT_EQ(theirs, own);
        EXPECT_EQ(dump_of(theirs), want);
    }
}

} // namespace
