/* The report viewer on the character terminal: a report output file of a
   few pages shown in a viewer screen by the character preview, paged and
   zoomed through its menu commands, and printed through the print setup
   to a spool command. */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../rw_fixture.h"
#include "devline.h"
#include "installint.h"
#include "keystack.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/display/status.h"
#include "korv/winstack/reset.h"
#include "lineblock.h"
#include "metafile.h"
#include "model_cells.h"
#include "runtext.h"
#include "rwcharprev.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwgeom.h"
#include "rwgui.h"
#include "rwprint.h"
#include "rwviewer.h"
#include "saved.h"
#include "screen_builder.h"

namespace {

enum { IMAGE_SIZE = 65520 };

std::string slurp(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Placed {
    int row, column;
    std::string text;
    bool operator==(const Placed &o) const { return row == o.row && column == o.column && text == o.text; }
};
std::ostream &operator<<(std::ostream &out, const Placed &p)
{
    return out << "{" << p.row << "," << p.column << ",\"" << p.text << "\"}";
}

enum { TITLE_EDIT = 36 };

std::string title_of(SCREEN_REC *s)
{
    int length = 0;
    auto *t = reinterpret_cast<const char *>(edit_find_len(&s->h.extensions, TITLE_EDIT, &length));
    return t && length > 0 ? std::string(t) : "";
}

class RwViewer : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        model_reset();
        model_foundation_cells_fill();
        sm_rw_drivers_register();
        key_stack_clear();
        char templ[] = "/tmp/rwvueXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        /* the viewer screen, small until the preview sizes it */
        ScreenBuilder sb(4, 30);
        sb.edit(sb.screen(), TITLE_EDIT, "Report Viewer");
        std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
        image.assign(IMAGE_SIZE, 0);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        ASSERT_EQ(formlist_add("rptvue", reinterpret_cast<const char *>(image.data()), IMAGE_SIZE), 0);
    }
    void TearDown() override
    {
        if (sm_rw_viewer().preview)
            sm_rw_view_screen_func(nullptr, K_EXIT);
        while (model().current_screen)
            if (window_close_opt(1) != 0)
                break;
        key_stack_clear();
        model_reset();
        install_reset();
        (void)!std::system(("rm -rf '" + dir + "'").c_str());
        RwTest::TearDown();
    }
    std::string path(const char *name) { return dir + "/" + name; }

    RW_ITEM *text(int32_t x, const char *t)
    {
        RW_ITEM *item = sm_rw_text_item_new(t, nullptr, 0, 0);
        item->x = x;
        item->w = static_cast<int32_t>(std::strlen(t)) * 100;
        item->h = 100;
        item->column = x / 100;
        item->width = item->w / 100;
        return item;
    }
    void line(RW_HANDLE h, std::vector<RW_ITEM *> items)
    {
        RW_DEVICE *d = sm_rw_device(h);
        RW_HANDLE b = sm_rw_line_block_new();
        for (RW_ITEM *item : items) {
            item->cell_width = d->geometry.cell_width;
            item->cell_height = d->geometry.cell_height;
            sm_rw_line_block_item(b, item);
        }
        int32_t height = d->geometry.cell_height;
        sm_rw_line_block_finish(b, 0, 0, &height, 0, 0);
        sm_rw_device_line(h, sm_rw_line_block_first(b), nullptr);
        sm_rw_line_block_free(b);
    }
    /* Pages of 6 lines by 20 columns: "page n" on the first line, "ab" in
       column 3 of the third, a text past the right edge on the fourth. */
    std::string report(int pages)
    {
        RW_RUN_OPTIONS o{};
        std::string t = "r.lib driver=rwmetafile lines=6 columns=20 leftmargin=0 rightmargin=0 topmargin=0 "
                        "bottommargin=0 output=" +
                        path("r.rwm");
        EXPECT_EQ(sm_rw_run_text_read(t.c_str(), 0, &o, 0), 0);
        RW_HANDLE h = sm_rw_device_open(0, &o);
        EXPECT_NE(h, 0u);
        RW_GEOMETRY &g = sm_rw_device(h)->geometry;
        sm_rw_geometry_to_twips(&g, 144, 240);
        for (int page = 1; page <= pages; ++page) {
            std::string title = "page " + std::to_string(page);
            line(h, {text(0, title.c_str())});
            line(h, {});
            line(h, {text(200, "ab"), text(1000, "cd")});
            line(h, {text(1700, "right edge")});
            if (page < pages)
                sm_rw_device_page_end(h);
        }
        sm_rw_device_close(h);
        sm_rw_run_options_free(&o);
        return path("r.rwm");
    }
    std::vector<Placed> regions()
    {
        std::vector<Placed> out;
        for (REGION_REC *r = model().current_screen ? model().current_screen->regions : nullptr; r; r = r->next)
            out.push_back({r->row, r->column, r->text});
        return out;
    }
    std::vector<int> pushed()
    {
        std::vector<int> keys;
        while (key_stack_count() > 0)
            keys.push_back(key_stack_pop());
        return keys;
    }
    void open_viewer(const std::string &file)
    {
        ASSERT_EQ(sm_rw_view_file(file.c_str(), RW_VIEW_OPEN), 0);
        ASSERT_NE(model().current_screen, nullptr);
        sm_rw_view_screen_func(const_cast<char *>("rptvue"), K_ENTRY);
        EXPECT_EQ(pushed(), std::vector<int>{APP(3)});
        sm_rw_view_update();
    }
    std::vector<unsigned char> image;
    std::string dir;
};

/* A report written to the viewer is followed: the viewer opens on its
   first item and waits aside while the run's screen stays on top, each
   page shows it again with the pages so far, and once the document is
   written it comes back on top after the run. */
TEST_F(RwViewer, FollowingAReportWhileItIsWritten)
{
    ScreenBuilder run_screen(10, 40);
    std::vector<unsigned char> bytes = screen_file_bytes(run_screen.screen());
    std::vector<unsigned char> run_image(IMAGE_SIZE, 0);
    std::memcpy(run_image.data(), bytes.data(), bytes.size());
    ASSERT_EQ(formlist_add("runscr", reinterpret_cast<const char *>(run_image.data()), IMAGE_SIZE), 0);
    ASSERT_EQ(sm_r_window("runscr", 0, 0), 0);
    SCREEN_REC *under = model().current_screen;
    RW_RUN_OPTIONS o{};
    ASSERT_EQ(sm_rw_run_text_read("r.lib driver=rwmetafile lines=6 columns=20 leftmargin=0 rightmargin=0 "
                                  "topmargin=0 bottommargin=0",
                                  0, &o, 0),
              0);
    RW_HANDLE h = sm_rw_device_open(0, &o);
    ASSERT_NE(h, 0u);
    sm_rw_geometry_to_twips(&sm_rw_device(h)->geometry, 144, 240);
    RW_VIEWER &v = sm_rw_viewer();
    ASSERT_NE(v.file, nullptr) << "the temporary output is viewed from the start";
    std::string temporary = v.temporary;
    line(h, {text(0, "page 1")});
    ASSERT_NE(v.aside, nullptr) << "the viewer opened on the first item";
    EXPECT_EQ(model().current_screen, under) << "and was taken aside";
    EXPECT_EQ(v.status, "(Running...)");
    sm_rw_device_page_end(h);
    line(h, {text(0, "page 2")});
    EXPECT_EQ(v.last, 1) << "the pages written so far";
    EXPECT_EQ(model().current_screen, under);
    sm_rw_device_page_end(h);
    line(h, {text(0, "page 3")});
    EXPECT_EQ(v.last, 2);
    EXPECT_EQ(v.status, "(Running...)");
    EXPECT_EQ(model().current_screen, under) << "a page shows the viewer and puts it aside again";
    EXPECT_EQ(sm_rw_device_close(h), 0);
    sm_rw_run_options_free(&o);
    EXPECT_EQ(v.last, 3);
    EXPECT_EQ(v.status, "");
    EXPECT_TRUE(v.pending);
    EXPECT_EQ(model().current_screen, under) << "the run's own screens close first";
    SCREEN_REC *viewer = v.aside;
    sm_rw_view_pending_show();
    EXPECT_EQ(model().current_screen, viewer);
    EXPECT_EQ(model().current_screen->below, under);
    /* the library's viewer screen calls its screen function on entry */
    sm_rw_view_screen_func(const_cast<char *>("rptvue"), K_ENTRY);
    key_stack_clear();
    sm_rw_view_update();
    ASSERT_FALSE(regions().empty());
    EXPECT_EQ(regions().front().text, "page 1");
    EXPECT_EQ(v.current, 1);
    /* Output without a name of its own and a run without a title: the
       viewer keeps its title, so that no internal name shows instead. */
    EXPECT_EQ(title_of(model().current_screen), "Report Viewer");
    struct stat st;
    EXPECT_EQ(stat(temporary.c_str(), &st), 0) << "the output stays while it is viewed";
}

TEST_F(RwViewer, CharacterPreviewPlacesTextsAtTheirCells)
{
    open_viewer(report(2));
    SCREEN_REC *s = model().current_screen;
    /* the window holds the page, 20 columns by 6 lines, and a cell around */
    EXPECT_EQ(s->lines, 8);
    EXPECT_EQ(s->columns, 22);
    /* the text that runs past the page's last column is cut there */
    EXPECT_EQ(regions(), (std::vector<Placed>{{0, 0, "page 1"}, {2, 2, "ab"}, {2, 10, "cd"}, {3, 17, "rig"}}));
    EXPECT_EQ(sm_rw_viewer().shown, 1);
}

TEST_F(RwViewer, PagingKeepsWithinTheFileAndShowsThePage)
{
    open_viewer(report(3));
    RW_VIEWER &v = sm_rw_viewer();
    struct Step {
        const char *command;
        int current;
        std::vector<int> keys;
        const char *first_text;
    } steps[] = {
        /* a page before the first is the first, shown again */
        {"view_prevpage", 1, {APP(3)}, "page 1"},
        {"view_nextpage", 2, {APP(3)}, "page 2"},
        {"view_nextpage", 3, {APP(3)}, "page 3"},
        /* on the last page the page stays, and is shown again */
        {"view_nextpage", 3, {APP(3)}, "page 3"},
        {"view_prevpage", 2, {APP(3)}, "page 2"},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(sm_rw_view_menu(const_cast<char *>(s.command)), 0);
        EXPECT_EQ(v.current, s.current) << s.command;
        EXPECT_EQ(pushed(), s.keys) << s.command;
        sm_rw_view_update();
        ASSERT_FALSE(regions().empty());
        EXPECT_EQ(regions().front().text, s.first_text) << s.command;
    }
    EXPECT_EQ(sm_rw_view_menu(const_cast<char *>("no_such_command")), -1);
}

TEST_F(RwViewer, ZoomCommandsChangeTheShownPageOnlyWhenTheyChange)
{
    open_viewer(report(1));
    RW_VIEWER &v = sm_rw_viewer();
    EXPECT_EQ(sm_rw_view_menu(const_cast<char *>("view_actsize")), 0);
    EXPECT_EQ(v.zoom, RW_ZOOM_ACTUAL);
    EXPECT_EQ(v.shown, -1);
    EXPECT_EQ(pushed(), std::vector<int>{APP(3)});
    sm_rw_view_update();
    EXPECT_EQ(v.shown, 1);
    /* the same command again leaves the page as shown */
    EXPECT_EQ(sm_rw_view_menu(const_cast<char *>("view_actsize")), 0);
    EXPECT_EQ(v.shown, 1);
    EXPECT_TRUE(pushed().empty());
    EXPECT_EQ(sm_rw_view_menu(const_cast<char *>("view_zoomfit")), 0);
    EXPECT_EQ(v.zoom, RW_ZOOM_FIT);
    EXPECT_EQ(pushed(), std::vector<int>{APP(3)});
}

TEST_F(RwViewer, EmptyFileAndUnknownFormat)
{
    std::ofstream(path("empty.rwm"), std::ios::binary) << std::string("RW\x06\x03", 4);
    open_viewer(path("empty.rwm"));
    RW_VIEWER &v = sm_rw_viewer();
    EXPECT_EQ(v.current, 0);
    EXPECT_TRUE(regions().empty());
    EXPECT_EQ(sm_rw_view_menu(const_cast<char *>("view_nextpage")), 0);
    EXPECT_EQ(v.current, 0);
    /* a file of another kind is refused and the viewed one stays */
    std::ofstream(path("x.rwm")) << "not a report";
    EXPECT_EQ(sm_rw_view_file(path("x.rwm").c_str(), RW_VIEW_REPLACE), -1);
    EXPECT_EQ(v.name, path("empty.rwm"));
}

TEST_F(RwViewer, LeavingTheViewerDeletesTemporaryOutput)
{
    std::string file = report(1);
    ASSERT_EQ(sm_rw_view_file(file.c_str(), RW_VIEW_TEMPORARY), 0);
    EXPECT_EQ(sm_rw_viewer().last, 1);
    ASSERT_EQ(sm_rw_view_file("", RW_VIEW_REPLACE), 0);
    struct stat st;
    EXPECT_NE(stat(file.c_str(), &st), 0);
    EXPECT_EQ(sm_rw_viewed_file(), nullptr);
}

/* Printing the viewed pages with the print setup: the text driver into a
   temporary file handed to the spool command, which here copies it. */
TEST_F(RwViewer, PrintGoesThroughTheSpoolCommand)
{
    open_viewer(report(3));
    std::string script = path("spool.sh");
    std::ofstream(script) << "#!/bin/sh\ncat \"$1\" >> '" << path("spooled.txt") << "'\n";
    chmod(script.c_str(), 0755);
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    sm_rw_print_text_set(RW_SET_SPOOL_COMMAND, script.c_str());
    sm_rw_print_driver_choose();
    p.range = 1;
    p.first = 2;
    p.last = 3;
    EXPECT_EQ(sm_rw_view_print(), 0);
    std::string out = slurp(path("spooled.txt"));
    EXPECT_EQ(out.find("page 1"), std::string::npos) << out;
    EXPECT_NE(out.find("page 2"), std::string::npos) << out;
    EXPECT_NE(out.find("page 3"), std::string::npos) << out;
    /* the temporary output is gone once delivered */
    struct stat st;
    EXPECT_NE(stat(p.output, &st), 0);
    /* a spool file of the setup keeps the output */
    sm_rw_print_text_set(RW_SET_SPOOL_COMMAND, nullptr);
    sm_rw_print_text_set(RW_SET_SPOOL_FILE, path("printed.txt").c_str());
    p.range = 0;
    EXPECT_EQ(sm_rw_view_print(), 0);
    out = slurp(path("printed.txt"));
    EXPECT_NE(out.find("page 1"), std::string::npos) << out;
    EXPECT_NE(out.find("page 3"), std::string::npos) << out;
}

TEST_F(RwViewer, PostScriptPrintingForANamedPrinter)
{
    open_viewer(report(2));
    sm_rw_print_text_set(RW_SET_DRIVER, "Office laser");
    sm_rw_print_text_set(RW_SET_SPOOL_FILE, path("printed.ps").c_str());
    sm_rw_print_driver_choose();
    EXPECT_EQ(sm_rw_view_print(), 0);
    std::string out = slurp(path("printed.ps"));
    EXPECT_EQ(out.rfind("%!PS-Adobe-", 0), 0u) << out.substr(0, 40);
    EXPECT_NE(out.find("(page 2)"), std::string::npos);
}

} // namespace
