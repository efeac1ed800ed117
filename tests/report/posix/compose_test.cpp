#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../rw_fixture.h"
#include "rwcompose.h"
#include "rwdevice.h"
#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "runtext.h"
#include "rwdriver.h"
#include "rwmsg.h"
#include "rwprint.h"
#include "screen_builder.h"
#include "props_cells.h"

namespace {

std::string slurp(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/* A report-format screen with areas, a Format with page lists, an output
 * context on the text driver into a file. */
class RwCompose : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        sm_rw_drivers_register();
        char templ[] = "/tmp/rwcmpXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        format = sm_rw_node_new(RW_NODE_FORMAT);
    }
    void TearDown() override
    {
        sm_rw_tree_free(&format);
        sm_rw_tree_free(&statements);
        model().current_screen = nullptr;
        (void)!std::system(("rm -rf '" + dir + "'").c_str());
        RwTest::TearDown();
    }
    void marker(int line, const char *name)
    {
        BOX_REC *m = screen.box(line, 0, line, 60);
        m->box_flags |= BX_LAYOUT;
        screen.edit(m, 1, name);
    }
    RW_NODE *print(const char *area, const char *indent = nullptr, bool keep = false)
    {
        RW_NODE *s = sm_rw_node_new(RW_NODE_STATEMENT);
        s->ints[0] = RW_ACT_PRINT;
        sm_rw_attr_set_str(s, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), area);
        if (indent)
            sm_rw_attr_set_str(s, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 1), indent);
        if (keep)
            sm_rw_attr_set_int(s, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 16), 1);
        return s;
    }
    /* Keeps body statements owned by the fixture. */
    RW_NODE *body(const char *area, const char *indent = nullptr, bool keep = false)
    {
        RW_NODE *s = print(area, indent, keep);
        s->next = statements;
        statements = s;
        return s;
    }
    void start(const char *lines, const std::string &options = "")
    {
        if (lines)
            sm_rw_attr_set_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), lines);
        std::string text = "r.lib driver=text output=" + dir + "/out.txt" + options;
        ASSERT_EQ(sm_rw_run_text_read(text.c_str(), 0, &options_, 0), 0);
        out = sm_rw_output_open(0, &options_);
        ASSERT_NE(out, 0u);
        inst = sm_rw_instance_make(screen.screen(), nullptr);
        ASSERT_NE(inst, 0u);
        sm_rw_output_instance(out, inst);
        sm_rw_instance_format_set(inst, format);
    }
    std::string finish()
    {
        sm_rw_page_break(out, 1);
        sm_rw_output_close(out);
        sm_rw_instance_release(inst);
        sm_rw_run_options_free(&options_);
        return slurp(dir + "/out.txt");
    }
    ScreenBuilder screen;
    RW_NODE *format = nullptr;
    RW_NODE *statements = nullptr;
    RW_RUN_OPTIONS options_{};
    RW_HANDLE out = 0, inst = 0;
    std::string dir;
};

TEST_F(RwCompose, PageHeaderAndTrailer)
{
    screen.region(0, 0, "HEADER");
    marker(1, "head");
    screen.region(2, 0, "row");
    marker(3, "body");
    screen.region(4, 0, "FOOTER");
    marker(5, "foot");
    format->page_header = print("head");
    format->page_trailer = print("foot");
    start("6");
    RW_NODE *row = body("body");
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(sm_rw_print_area(inst, row, nullptr), 0);
    EXPECT_EQ(finish(), "HEADER\nrow\nrow\nrow\nrow\nFOOTER\n\f"
                        "HEADER\nrow\nrow\nrow\n\nFOOTER\n");
}

TEST_F(RwCompose, FloatingFooterFollowsTheLastLine)
{
    screen.region(0, 0, "HEADER");
    marker(1, "head");
    screen.region(2, 0, "row");
    marker(3, "body");
    screen.region(4, 0, "FOOTER");
    marker(5, "foot");
    format->page_header = print("head");
    format->page_trailer = print("foot");
    sm_rw_attr_set_int(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_BOOL, 0), 1);
    start("6");
    RW_NODE *row = body("body");
    for (int i = 0; i < 2; ++i)
        sm_rw_print_area(inst, row, nullptr);
    EXPECT_EQ(finish(), "HEADER\nrow\nrow\nFOOTER\n");
}

TEST_F(RwCompose, SpaceAfterAndBeforeMerge)
{
    screen.region(0, 0, "A");
    marker(3, "a");
    screen.region(5, 0, "B");
    marker(6, "b");
    start(nullptr, " lines=0");
    sm_rw_print_area(inst, body("a"), nullptr);
    sm_rw_print_area(inst, body("b"), nullptr);
    /* two lines after A and one before B: two blank lines, not three */
    EXPECT_EQ(finish(), "A\n\n\nB\n");
}

TEST_F(RwCompose, IndentAndMissingArea)
{
    screen.region(0, 0, "x");
    marker(1, "a");
    start(nullptr, " lines=0");
    EXPECT_EQ(sm_rw_print_area(inst, body("a", "720"), nullptr), 0);
    EXPECT_EQ(sm_rw_print_area(inst, body("a", "0.5in"), nullptr), 0);
    EXPECT_EQ(sm_rw_print_area(inst, body("nosuch"), nullptr), 0);
    EXPECT_NE(shown().back().find("Area not found in report-format screen."), std::string::npos);
    /* a plain number is in cells: 720 columns, cut at the right margin */
    std::string text = finish();
    EXPECT_NE(text.find("\n     x\n"), std::string::npos) << text;
}

TEST_F(RwCompose, KeptAreaMovesToTheNextPage)
{
    screen.region(0, 0, "one");
    marker(1, "line");
    screen.region(2, 0, "k1");
    screen.region(3, 0, "k2");
    screen.region(4, 0, "k3");
    marker(5, "kept");
    start("4");
    RW_NODE *line = body("line");
    RW_NODE *kept = body("kept", nullptr, true);
    sm_rw_print_area(inst, line, nullptr);
    sm_rw_print_area(inst, line, nullptr);
    /* three kept lines do not fit below two: they start the next page */
    sm_rw_print_area(inst, kept, nullptr);
    sm_rw_print_area(inst, line, nullptr);
    EXPECT_EQ(finish(), "one\none\n\fk1\nk2\nk3\none\n");
}

TEST_F(RwCompose, PageNumbersCountUp)
{
    WIDGET_REC *w = screen.widget(0, 0, 4, "pageno");
    unsigned char settings[] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    screen.edit_bytes(w, 61, std::vector<unsigned char>(settings, settings + sizeof settings));
    marker(1, "head");
    screen.region(2, 0, "row");
    marker(3, "body");
    format->page_header = print("head");
    start("3");
    RW_NODE *row = body("body");
    for (int i = 0; i < 5; ++i)
        sm_rw_print_area(inst, row, nullptr);
    EXPECT_EQ(finish(), "1\nrow\nrow\n\f2\nrow\nrow\n\f3\nrow\n");
}

/* Printed output goes to the print setup's spool command when the output
   closes, and its temporary file goes; viewed output stays the viewer's. */
TEST_F(RwCompose, PrintedOutputIsHandedToTheSpoolCommand)
{
    screen.region(0, 0, "printed");
    marker(1, "a");
    std::string script = dir + "/spool.sh", spooled = dir + "/spooled.txt";
    std::ofstream(script) << "#!/bin/sh\ncat \"$1\" >> '" << spooled << "'\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    struct Case {
        const char *options;
        bool handed_on;
    } cases[] = {{" print", true}, {" view print", false}};
    for (const Case &c : cases) {
        sm_rw_print_text_set(RW_SET_SPOOL_COMMAND, script.c_str());
        sm_rw_print_driver_choose();
        std::remove(spooled.c_str());
        start(nullptr, c.options);
        sm_rw_print_area(inst, body("a"), nullptr);
        std::string output = sm_rw_print_setup().output ? sm_rw_print_setup().output : "";
        finish();
        struct stat st;
        EXPECT_EQ(slurp(spooled), c.handed_on ? "printed\n" : "") << c.options;
        EXPECT_EQ(stat(output.c_str(), &st) == 0, !c.handed_on) << c.options << " " << output;
        std::remove(output.c_str());
    }
}

/* A print that nothing takes is a failure that says why: no spool command
   (and no spool file), or a spool command that refuses the job. */
TEST_F(RwCompose, APrintNothingTakesFails)
{
    screen.region(0, 0, "printed");
    marker(1, "a");
    std::string refuses = dir + "/refuses.sh", takes = dir + "/takes.sh";
    std::ofstream(refuses) << "#!/bin/sh\nexit 1\n";
    std::ofstream(takes) << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(chmod(refuses.c_str(), 0755), 0);
    ASSERT_EQ(chmod(takes.c_str(), 0755), 0);
    struct Case {
        const char *command;
        bool fails;
    } cases[] = {{nullptr, true}, {refuses.c_str(), true}, {takes.c_str(), false}};
    for (const Case &c : cases) {
        sm_rw_messages_reset();
        sm_rw_print_text_set(RW_SET_SPOOL_COMMAND, c.command);
        sm_rw_print_driver_choose();
        start(nullptr, " print");
        sm_rw_print_area(inst, body("a"), nullptr);
        finish();
        EXPECT_EQ(sm_rw_status() != 0, c.fails) << (c.command ? c.command : "no command");
    }
}

/* With the window system's printing its printer driver takes the job
   itself: the device names no file of ours, which nothing would hand on,
   and a printer that cannot be opened fails the print. */
struct GuiPrinterSeen {
    bool opened = false, refuse = false;
    std::string output;
};
GuiPrinterSeen &gui_printer_seen()
{
    static GuiPrinterSeen seen;
    return seen;
}
int gui_printer(RW_HANDLE device, int32_t operation, void *)
{
    GuiPrinterSeen &seen = gui_printer_seen();
    if (operation != RW_OP_OPEN)
        return 0;
    seen.opened = true;
    const char *output = query_out<const char *>(device, RW_Q_OUTPUT);
    seen.output = output ? output : "";
    return seen.refuse ? 1 : 0;
}

TEST_F(RwCompose, AWindowSystemsPrinterTakesThePrintItself)
{
    sm_rw_driver_add("windows", gui_printer);
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    p.gui = 1;
    sm_rw_print_driver_choose();
    sm_rw_print_text_set(RW_SET_SPOOL_FILE, (dir + "/spooled.txt").c_str());
    for (bool refuse : {false, true}) {
        gui_printer_seen() = GuiPrinterSeen{};
        gui_printer_seen().refuse = refuse;
        ASSERT_EQ(sm_rw_run_text_read("r.lib print", 0, &options_, 0), 0);
        RW_HANDLE h = sm_rw_output_open(0, &options_);
        EXPECT_TRUE(gui_printer_seen().opened);
        EXPECT_EQ(gui_printer_seen().output, "") << "the printer's spooler, not a file, takes the job";
        EXPECT_EQ(h != 0, !refuse);
        if (h)
            sm_rw_output_close(h);
        sm_rw_run_options_free(&options_);
    }
    EXPECT_FALSE(std::ifstream(dir + "/spooled.txt").good()) << "the spool file is the character printer's";
    sm_rw_print_reset();
}

/* A page header taller than the page: told once, and the rows still print. */
TEST_F(RwCompose, HeaderTallerThanThePageIsReportedOnce)
{
    for (int i = 0; i < 4; ++i)
        screen.region(i, 0, ("H" + std::to_string(i + 1)).c_str());
    marker(4, "head");
    screen.region(5, 0, "row");
    marker(6, "body");
    format->page_header = print("head");
    start("3");
    int level = sm_rw_warning_level_set(RW_SEV_WARNING);
    RW_NODE *row = body("body");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sm_rw_print_area(inst, row, nullptr), 0);
    std::string text = finish();
    sm_rw_warning_level_set(level);
    int told = 0;
    for (const std::string &s : shown())
        told += s.find("Page header or footer cannot fit on page.") != std::string::npos;
    EXPECT_EQ(told, 1);
    size_t rows = 0;
    for (size_t at = text.find("row\n"); at != std::string::npos; at = text.find("row\n", at + 1))
        ++rows;
    EXPECT_EQ(rows, 3u) << text;
}

TEST_F(RwCompose, KeptAreaTallerThanAPageLosesNoLine)
{
    screen.region(0, 0, "one");
    marker(1, "line");
    for (int i = 0; i < 5; ++i)
        screen.region(2 + i, 0, ("k" + std::to_string(i + 1)).c_str());
    marker(7, "kept");
    start("4");
    RW_NODE *line = body("line");
    RW_NODE *kept = body("kept", nullptr, true);
    sm_rw_print_area(inst, line, nullptr);
    sm_rw_print_area(inst, kept, nullptr);
    sm_rw_print_area(inst, line, nullptr);
    EXPECT_EQ(finish(), "one\n\fk1\nk2\nk3\nk4\n\fk5\none\n");
}

/* A GUI report-format screen printed on a device of whole lines: labels
   half a line apart are snapped onto lines of their own first. */
TEST_F(RwCompose, GuiScreenPrintsOnWholeLines)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    enum { START_ROW = 16, X = 41, Y = 42, CELL_W = 44, CELL_H = 45 };
    auto put = [](void *object, int code, const char *text) {
        std::string copy = text;
        ASSERT_EQ(addin_prop_set(obj_ext_chain(object), code, 0, copy.data()), 0);
    };
    put(screen.screen(), CELL_W, "10");
    put(screen.screen(), CELL_H, "20");
    const char *labels[][4] = {{"A", "0", "0", "0"}, {"B", "0.50", "10", "20"}, {"C", "1.50", "30", "40"}};
    for (auto &l : labels) {
        REGION_REC *label = screen.region(0, 0, l[0]);
        put(label, START_ROW, l[1]);
        put(label, Y, l[2]);
        put(label, X, l[3]);
    }
    BOX_REC *m = screen.box(3, 0, 3, 30);
    m->box_flags |= BX_LAYOUT;
    screen.edit(m, 1, "body");
    put(m, START_ROW, "3");
    put(m, Y, "60");
    start(nullptr, " lines=0");
    EXPECT_EQ(sm_rw_print_area(inst, body("body"), nullptr), 0);
    EXPECT_EQ(finish(), "A\n  B\n    C\n");
    props_reset();
}

/* A run appending to a report file goes on where the last run into it
   stopped: on a continuous device right below; after a page that run
   ended, on a new page; on a page a stopped run left open, down that
   page, which ends under the Format it began with. */
TEST_F(RwCompose, AppendingGoesOnWhereTheLastRunStopped)
{
    screen.region(0, 0, "H");
    marker(1, "head");
    screen.region(2, 0, "row");
    marker(3, "body");
    screen.region(4, 0, "F");
    marker(5, "foot");
    screen.region(6, 0, "G");
    marker(7, "foot2");
    format->page_header = print("head");
    format->page_trailer = print("foot");
    auto rows = [&](int n) {
        RW_NODE *row = body("body");
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(sm_rw_print_area(inst, row, nullptr), 0);
    };
    /* a run that stops without ending its page, as a cancelled one does */
    auto stop = [&]() {
        sm_rw_output_close(out);
        sm_rw_instance_release(inst);
        sm_rw_run_options_free(&options_);
    };
    const std::string file = dir + "/out.txt";

    start(nullptr, " lines=0");
    rows(2);
    EXPECT_EQ(finish(), "H\nrow\nrow\nF\n");
    start(nullptr, " lines=0 append");
    rows(1);
    EXPECT_EQ(finish(), "H\nrow\nrow\nF\nH\nrow\nF\n");

    std::remove(file.c_str());
    start("6");
    rows(2);
    EXPECT_EQ(finish(), "H\nrow\nrow\n\n\nF\n");
    start("6", " append");
    rows(1);
    EXPECT_EQ(finish(), "H\nrow\nrow\n\n\nF\n\fH\nrow\n\n\n\nF\n");

    std::remove(file.c_str());
    start("6");
    rows(2);
    stop();
    sm_rw_tree_free(&format->page_trailer);
    format->page_trailer = print("foot2");
    start("6", " append");
    rows(4);
    EXPECT_EQ(finish(), "H\nrow\nrow\nrow\nrow\nF\n\fH\nrow\nrow\n\n\nG\n");
}

/* A reference names a field of the current screen by its number, or any
   widget by minus its object id (the caller's page number). */
TEST_F(RwCompose, ReferencesReadAndStoreFieldsAndObjects)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    ScreenBuilder caller;
    WIDGET_REC *page = caller.widget(0, 0, 4, "PAGE");
    screen.widget(0, 0, 6, "NAME");
    model().current_screen = screen.screen();
    ASSERT_EQ(sm_putfield(1, "Ann"), 0);
    int id = sm_prop_objid_of(PROP_SPACE_API, page);
    ASSERT_GT(id, 0);
    EXPECT_EQ(sm_rw_ref_text(1), "Ann");
    EXPECT_EQ(sm_rw_ref_store(1, "Bo"), 0);
    EXPECT_EQ(sm_rw_ref_text(1), "Bo");
    EXPECT_EQ(sm_rw_ref_store(-id, "7"), 0);
    EXPECT_EQ(sm_rw_ref_text(-id), "7");
    EXPECT_EQ(std::string(page->elements[0].text).find_first_not_of(" ", 1), std::string::npos);
    EXPECT_EQ(page->elements[0].text[0], '7');
    /* the field of the current screen was left alone */
    EXPECT_EQ(sm_rw_ref_text(1), "Bo");
    EXPECT_EQ(sm_rw_ref_text(0), "");
    EXPECT_EQ(sm_rw_ref_store(0, "x"), -1);
    props_reset();
}

} // namespace
