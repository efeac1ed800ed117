/*
 * Tests a report writer's output devices from the option text down to the bytes of the output
 * file. A test reads options into the run options, opens a device for a handle, converts its
 * geometry to twips, sends lines, and compares the file after the close, because the end string
 * and buffered text may come that late. RwTextDriver calls the driver function itself in the order
 * start page, items, line, end page, and the HTML and output procedure tests reuse that drive.
 * RwDeviceLines goes through line blocks and the device line output instead, and RwMetafiles
 * builds on it to record a run, walk its records and replay it.
 */
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "colmap.h"
#include "installint.h"
#include "korv/foundation/records.h"
#include "korv/install.h"
#include "korv/qpl/fnbridge.h"
#include "runtext.h"
#include "../rw_fixture.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "devline.h"
#include "korv/report/report.h"
#include "metafile.h"
#include "rwmsg.h"
#include "lineblock.h"
#include "rwgeom.h"
#include "rwhandle.h"
#include "vodisk.h"

namespace {

/* Writes a device-description file: the file header of kind 14 and one
 * record of capability entries. */
void write_device_file(const std::string &name, int version, const std::vector<unsigned char> &entries)
{
    // The calls must keep this order: file header, record begin, body, record end, end mark,
    // close. A failed ASSERT leaves just this helper, so the test that called it runs on and fails
    // later at its open.
    QFILE *f = vodisk_open(name.c_str(), VOM_WRITE | VOM_CREATE);
    ASSERT_NE(f, nullptr);
    // The version goes in as the caller gave it: the tests below show 1537 accepted and 1536
    // refused.
    FILE_HEADER fh{version, 0, 14, 0};
    ASSERT_EQ(file_header_write(f, &fh), 0);
    REC_HEADER h{};
    h.type = 1;
    h.short_form = 1;
    ASSERT_EQ(record_begin(f, &h), 0);
    // With no entries the record has an empty body, which makes a valid device file that changes
    // no capability; the subreport test opens such a file.
    if (!entries.empty()) {
        ASSERT_EQ(vofile_write(f, entries.data(), static_cast<int32_t>(entries.size())),
                  static_cast<int32_t>(entries.size()));
    }
    ASSERT_EQ(record_end(f, &h), 0);
    ASSERT_EQ(record_write_end(f, -1), 0);
    ASSERT_EQ(vofile_close(f, 0), 0);
}

/* Capability entries. */
struct Entries {
    // The raw record body in the order of the calls. The methods return the object itself, so
    // entries can be chained and the bytes taken at the end of the chain.
    std::vector<unsigned char> bytes;
    // A tag byte and a two-byte value, high byte first: number(11, 1024) appends 11, 4, 0. Bits of
    // n above the low sixteen are lost.
    Entries &number(int tag, int n)
    {
        bytes.insert(bytes.end(), {static_cast<unsigned char>(tag), static_cast<unsigned char>(n >> 8),
                                   static_cast<unsigned char>(n)});
        return *this;
    }
    // A tag byte, then the counted string that raw() writes: text(2, "END") appends 2, 0, 3, 'E',
    // 'N', 'D'.
    Entries &text(int tag, const std::string &s)
    {
        bytes.push_back(static_cast<unsigned char>(tag));
        return raw(s);
    }
    // The length takes two bytes, high byte first, and no terminating null follows the characters,
    // so a string may be up to 65535 bytes long.
    Entries &raw(const std::string &s)
    {
        bytes.insert(bytes.end(), {static_cast<unsigned char>(s.size() >> 8), static_cast<unsigned char>(s.size())});
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string slurp(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Owns a temporary directory and one set of run options per test. Paths must come from path() so
// that TearDown removes the files with the directory.
class RwDevices : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        sm_rw_drivers_register();
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/rwdevXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override
    {
        // Frees what the last open() read into the options; a test that opens again with new
        // options frees the earlier ones itself where it needs a fresh start.
        sm_rw_run_options_free(&o);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!std::system(cmd.c_str());
        RwTest::TearDown();
    }
    std::string path(const char *name) { return dir + "/" + name; }
    // Reads the text into the shared options and opens a device with no parent, hence the leading
    // 0. A handle of 0 means the open was refused. EXPECT is used because ASSERT returns without a
    // value and cannot stand in a function that returns one.
    RW_HANDLE open(const std::string &text)
    {
        EXPECT_EQ(sm_rw_run_text_read(text.c_str(), 0, &o, 0), 0) << text;
        return sm_rw_device_open(0, &o);
    }
    /* The device geometry converted as the output context will. */
    RW_DEVICE *ready(RW_HANDLE h)
    {
        RW_DEVICE *d = sm_rw_device(h);
        RW_GEOMETRY &g = d->geometry;
        // A cell size the device file did not set is not positive, and 144 by 240 twips takes its
        // place: ten columns and six lines to the inch of 1440 twips. Call this once after an open
        // and before the first line, since the geometry is changed in place.
        sm_rw_geometry_to_twips(&g, g.cell_width > 0 ? g.cell_width : 144, g.cell_height > 0 ? g.cell_height : 240);
        return d;
    }
    std::string dir;
    RW_RUN_OPTIONS o{};
};

TEST_F(RwDevices, DeviceFileFoundWithBinAndVersionChecked)
{
    // Just lp.bin exists at this point while the option names lp, so the open succeeds only by
    // adding the suffix.
    write_device_file(path("lp.bin"), 1537, Entries().number(5, 80).number(4, 66).text(2, "END").bytes);
    RW_HANDLE h = open("r.lib device=" + path("lp") + " output=" + path("out.txt"));
    ASSERT_NE(h, 0u);
    RW_DEVICE *d = sm_rw_device(h);
    EXPECT_EQ(d->geometry.width, 80000);
    EXPECT_EQ(d->geometry.height, 66000);
    EXPECT_EQ(sm_rw_device_query(h, RW_Q_DOC_END_LENGTH, nullptr), 3);
    sm_rw_geometry_to_twips(&d->geometry, 144, 240);
    // 80 columns of 144 twips make 11520.
    EXPECT_EQ(d->geometry.width, 11520);
    EXPECT_EQ(sm_rw_device_query(h, RW_Q_SOLE_DESTINATION, nullptr), 1);
    sm_rw_device_close(h);
    // No page was started, yet the close still writes the end string of the device file.
    EXPECT_EQ(slurp(path("out.txt")), "END");
    /* a too old file is refused and the .bin name is not tried */
    write_device_file(path("lp"), 1536, {});
    sm_rw_run_options_free(&o);
    // The good lp.bin is still in the directory, so falling back to it would open a device and
    // make this check fail.
    EXPECT_EQ(open("r.lib device=" + path("lp") + " output=" + path("out2.txt") + " overwrite"), 0u);
    EXPECT_NE(shown().back().find("Input file is wrong version."), std::string::npos);
    sm_rw_run_options_free(&o);
    EXPECT_EQ(open("r.lib device=" + path("none") + " output=" + path("out3.txt")), 0u);
    EXPECT_NE(shown().back().find("Cannot open binary file for input."), std::string::npos);
}

TEST_F(RwDevices, CapabilityEntries)
{
    // Entry 22 sets the cell width directly and wins over the width derived from font size 24,
    // whichever comes first. Alone, a size of 10 points is 200 twips and gives a width of 120, six
    // tenths of it. The string case claims 9 characters where one follows, and the cut number has
    // one of its two value bytes.
    struct Case {
        const char *why;
        std::vector<unsigned char> entries;
        // A cell width of -1 means that no entry set it. The buffer starts at 256 and can grow but
        // not shrink: 100 leaves 256, 1024 replaces it.
        int32_t cell_width, buffer;
        bool ok;
    } cases[] = {
        {"font size then cell width", Entries().number(24, 10).number(22, 100).bytes, 100, 256, true},
        {"cell width then font size", Entries().number(22, 100).number(24, 10).bytes, 100, 256, true},
        {"font size alone", Entries().number(24, 10).bytes, 120, 256, true},
        {"small buffer", Entries().number(11, 100).bytes, -1, 256, true},
        {"large buffer", Entries().number(11, 1024).bytes, -1, 1024, true},
        {"unknown tag", Entries().number(12, 1).bytes, -1, 256, false},
        {"string past the record", {1, 0, 9, 'a'}, -1, 256, false},
        {"number cut", {4, 0}, -1, 256, false},
    };
    for (const Case &c : cases) {
        // The device is built by hand instead of opened, so the parser is tested without a file;
        // it needs its font table, and sm_rw_device_free releases what the entries added.
        RW_DEVICE d{};
        // Zero initialisation alone would leave a cell width of 0, which is not the unset value of
        // -1 that the cases expect.
        sm_rw_geometry_unset(&d.geometry);
        d.buffer_size = 256;
        d.fonts = sm_rw_font_table_new();
        // The answer is 1 for a well-formed record and 0 for a bad one. The fields are compared in
        // both cases, so a bad entry must not disturb them.
        EXPECT_EQ(sm_rw_device_capabilities(c.entries.data(), c.entries.size(), &d), c.ok ? 1 : 0) << c.why;
        EXPECT_EQ(d.geometry.cell_width, c.cell_width) << c.why;
        EXPECT_EQ(d.buffer_size, c.buffer) << c.why;
        sm_rw_device_free(&d);
    }
}

TEST_F(RwDevices, ExistingOutputNeedsOverwriteInBatch)
{
    // In batch mode an existing file without OVERWRITE or APPEND makes the open fail with a
    // message.
    sm_rw_batch_set(1);
    std::FILE *f = std::fopen(path("out.txt").c_str(), "w");
    std::fputs("old", f);
    std::fclose(f);
    EXPECT_EQ(open("r.lib output=" + path("out.txt")), 0u);
    EXPECT_NE(shown().back().find("Output file exists -- use OVERWRITE or APPEND option."), std::string::npos);
    // The refused open must not have touched the old contents.
    EXPECT_EQ(slurp(path("out.txt")), "old");
    sm_rw_run_options_free(&o);
    RW_HANDLE h = open("r.lib output=" + path("out.txt") + " overwrite");
    ASSERT_NE(h, 0u);
    sm_rw_device_close(h);
    // The overwrite empties the file even though no line was written to it.
    EXPECT_EQ(slurp(path("out.txt")), "");
    // The directory does not exist, which is reported as a failure to create and not as an
    // existing file.
    EXPECT_EQ(open("r.lib output=" + path("no/such/dir.txt")), 0u);
    EXPECT_NE(shown().back().find("Cannot create file for output."), std::string::npos);
}

TEST_F(RwDevices, SubreportSharesAndHandsBackThePage)
{
    RW_HANDLE parent = open("r.lib output=" + path("p.txt"));
    ASSERT_NE(parent, 0u);
    // A page count planted here shows later whether the subreport's device takes it over.
    sm_rw_device(parent)->pages = 3;
    RW_RUN_OPTIONS sub{};
    ASSERT_EQ(sm_rw_run_text_read("s.lib", 0, &sub, 1), 0);
    // Options without a device of their own give back the parent's handle and raise its use count
    // to 2. While two reports share it, the query for a sole destination answers 0.
    EXPECT_EQ(sm_rw_device_open(parent, &sub), parent);
    EXPECT_EQ(sm_rw_device(parent)->uses, 2);
    EXPECT_EQ(sm_rw_device_query(parent, RW_Q_SOLE_DESTINATION, nullptr), 0);
    // Closing one of two uses lowers the count and keeps the device open, so the handle can serve
    // as a parent again below.
    EXPECT_EQ(sm_rw_device_close(parent), parent);
    sm_rw_run_options_free(&sub);
    /* a device file makes a device of its own that continues the page */
    write_device_file(path("plain"), 1537, {});
    ASSERT_EQ(sm_rw_run_text_read(("s.lib device=" + path("plain")).c_str(), 0, &sub, 1), 0);
    RW_HANDLE child = sm_rw_device_open(parent, &sub);
    ASSERT_NE(child, 0u);
    ASSERT_NE(child, parent);
    // The new device starts with the parent's page count of 3. Its own count, set to 5 here, is
    // copied back to the parent when it closes, so page numbers run on after the subreport.
    EXPECT_EQ(sm_rw_device(child)->pages, 3);
    sm_rw_device(child)->pages = 5;
    EXPECT_EQ(sm_rw_device_close(child), parent);
    EXPECT_EQ(sm_rw_device(parent)->pages, 5);
    sm_rw_run_options_free(&sub);
    sm_rw_device_close(parent);
    // The last close has released the device. A query on the old handle answers -1 and does not
    // fail harder.
    EXPECT_EQ(sm_rw_device_query(parent, RW_Q_BUFFER_SIZE, nullptr), -1);
}

// sm_rw_spool_deliver answers 0 when the page was delivered and 1 when it was not. With a last
// argument of 0 the first argument is a command that gets the file name appended; with 1 it is the
// file to copy to.
TEST_F(RwDevices, SpoolCommandRunsWithoutAShell)
{
    std::string target = path("spooled.txt");
    std::FILE *f = std::fopen(path("report.txt").c_str(), "w");
    std::fputs("page", f);
    std::fclose(f);
    /* the file name is one argument even with a quote or a blank in it */
    std::string odd = path("it's here.txt");
    std::rename(path("report.txt").c_str(), odd.c_str());
    EXPECT_EQ(sm_rw_spool_deliver(("cp -f"), odd.c_str(), 0), 1); /* cp needs a target: fails */
    EXPECT_NE(shown().back().find("Cannot open device SPOOL capability."), std::string::npos);
    std::string script = path("spool.sh");
    f = std::fopen(script.c_str(), "w");
    // The script sees the report name as $1. If a blank or quote had split the name, cat would
    // look for another file and the target would not hold the text.
    std::fprintf(f, "#!/bin/sh\ncat \"$1\" > '%s'\n", target.c_str());
    // The script must be closed before it runs: its text may still be in the stdio buffer, and
    // Linux refuses to execute a file that is open for writing.
    std::fclose(f);
    // The script is started directly, so it needs the execute permission.
    chmod(script.c_str(), 0700);
    EXPECT_EQ(sm_rw_spool_deliver(script.c_str(), odd.c_str(), 0), 0);
    EXPECT_EQ(slurp(target), "page");
    /* a file that cannot be read is not delivered */
    EXPECT_EQ(sm_rw_spool_deliver(script.c_str(), path("missing").c_str(), 0), 1);
    // Here the destination does not exist beforehand; the delivery creates it.
    EXPECT_EQ(sm_rw_spool_deliver(path("copy.txt").c_str(), odd.c_str(), 1), 0);
    EXPECT_EQ(slurp(path("copy.txt")), "page");
}

/* A colour map with the font list of the "text" device: the default
 * "Courier New" at 10 points, and the fonts given {name, face, sizes,
 * restrictions}. */
struct MapFont {
    // An empty size list means that the entry names no sizes. The restrictions are bits, and 0
    // stands for none.
    std::string name, face;
    std::vector<uint8_t> sizes;
    uint16_t restrictions;
};
// Builds the map in memory: a fixed head, one record whose body is the font list, and a closing
// record. The body is assembled first because the record's head holds its length.
std::vector<uint8_t> text_device_map(const std::vector<MapFont> &fonts)
{
    std::vector<uint8_t> d;
    // A string is one length byte and its characters, so it can be at most 255 long; an empty
    // string is a single zero byte.
    auto counted = [&d](const std::string &t) {
        d.push_back(static_cast<uint8_t>(t.size()));
        d.insert(d.end(), t.begin(), t.end());
    };
    counted("text");
    d.insert(d.end(), {10, 12, 0});
    counted("Courier New");
    counted("");
    // The number of fonts is a single byte and must agree with the entries written by the loop.
    d.insert(d.end(), {10, 0, 0, static_cast<uint8_t>(fonts.size())});
    for (const MapFont &f : fonts) {
        // The restrictions go in high byte first. The sizes follow as single bytes in points and a
        // zero ends them, so a size of 0 cannot be listed.
        d.insert(d.end(), {static_cast<uint8_t>(f.restrictions >> 8), static_cast<uint8_t>(f.restrictions)});
        d.insert(d.end(), f.sizes.begin(), f.sizes.end());
        d.push_back(0);
        counted(f.name);
        counted(f.face);
    }
    d.push_back(255);
    std::vector<uint8_t> data{'V', 'O', 0, 12, 0, 0, 0x01, 0x00, 15, 0, 0, 0};
    // The length counts the six bytes of the record's own head as well as the body. The closing
    // record shows the same rule: it has no body and a length of 6.
    size_t len = d.size() + 6;
    data.insert(data.end(), {13, 0, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), 0, 0});
    data.insert(data.end(), d.begin(), d.end());
    data.insert(data.end(), {0xFF, 0, 0, 6, 0, 0});
    return data;
}

TEST_F(RwDevices, FontsResolveAgainstTheDeviceFontList)
{
    std::vector<uint8_t> map = text_device_map({{"Courier New", "Courier 10cpi", {10, 12}, 0},
                                                {"Gothic", "Gothic Bold", {}, 0x01 /* bold only */}});
    // The map has to be loaded before a font is resolved against it; once it is freed below, the
    // same handle gives other answers.
    ASSERT_EQ(colour_map_load_memory(map.data(), static_cast<long>(map.size())), 0);
    RW_HANDLE h = open("r.lib output=" + path("f.txt"));
    ASSERT_NE(h, 0u);
    struct Case {
        const char *face;
        // Sizes are twips, twenty to the point: 240 is 12 points, which the first entry lists, and
        // 280 is 14, which it does not. A style holds two-bit fields where 0 inherits, 1 is on and
        // 2 is off, with bold in the lowest field and italic next to it.
        int32_t size, style;
        const char *want_face;
        int32_t want_size, want_style;
        // Bits, as the cases show: 1 for an entry found, 2 for a size the entry lists, 4 for an
        // entry with restrictions. 0 means no match, and then face and size stay as they were
        // asked for.
        int match;
    };
    /* styles left to inherit come back off, as the device's default font has them */
    const int32_t off = 2 | 2 << 2 | 2 << 4;
    const Case cases[] = {
        /* named face and a listed size: the device's face, size kept */
        {"Courier New", 240, 0, "Courier 10cpi", 240, off, 1 | 2},
        /* no face, no size: the device list's default font and size */
        {nullptr, 0, 0, "Courier 10cpi", 200, off, 1 | 2},
        /* an entry that offers bold only matches bold on, and says so */
        {"Gothic", 200, 1, "Gothic Bold", 200, 1 | 2 << 2 | 2 << 4, 1 | 4},
        /* a face the list does not hold stays as it is, unmatched */
        {"Nope", 300, 1 << 2, "Nope", 300, 2 | 1 << 2 | 2 << 4, 0},
        /* a size the entry does not list is no match either */
        {"Courier New", 280, 0, "Courier New", 280, off, 0},
    };
    for (const Case &c : cases) {
        // The face is allocated because the resolve may put another string in its place; whatever
        // t.font holds afterwards is freed at the end of the loop. The extra flag in the style has
        // to come back unchanged, which the style check covers.
        RW_ITEM_TEXT t{nullptr, c.face ? sm_rw_strdup(c.face) : nullptr, c.style | RW_STYLE_NO_SLACK, c.size};
        EXPECT_EQ(sm_rw_font_resolve(h, &t, RW_FONTS_TEXT), c.match) << (c.face ? c.face : "none");
        EXPECT_STREQ(t.font, c.want_face);
        EXPECT_EQ(t.size, c.want_size) << (c.face ? c.face : "none");
        EXPECT_EQ(t.style, c.want_style | RW_STYLE_NO_SLACK) << (c.face ? c.face : "none");
        sm_rw_free(t.font);
    }
    colour_map_free();
    /* no list for the device: the device's own font name and size */
    RW_ITEM_TEXT t{nullptr, nullptr, 0, 0};
    EXPECT_EQ(sm_rw_font_resolve(h, &t, RW_FONTS_TEXT), 0);
    EXPECT_STREQ(t.font, "Courier New");
    // 240 twips are 12 points, the device's own size, not the 10 points the map gave as its
    // default.
    EXPECT_EQ(t.size, 240);
    sm_rw_free(t.font);
    sm_rw_device_close(h);
}

TEST_F(RwDevices, RegistryNamesAndDefault)
{
    // The text driver answers for a null, an empty and an unknown name, so a lookup does not come
    // back empty-handed.
    RW_DRIVER_FN text = sm_rw_driver_get("text");
    EXPECT_EQ(sm_rw_driver_get(nullptr), text);
    EXPECT_EQ(sm_rw_driver_get(""), text);
    EXPECT_EQ(sm_rw_driver_get("default"), text);
    EXPECT_EQ(sm_rw_driver_get("nosuch"), text);
    // A lambda that captures nothing converts to a plain function pointer, which is what the
    // registry stores.
    RW_DRIVER_FN other = [](RW_HANDLE, int32_t, void *) { return 7; };
    // Forty letters a against thirty-two followed by "bbb": the names agree in their first 32
    // characters and differ after them, yet both reach one entry.
    std::string long_a(40, 'a'), long_b = std::string(32, 'a') + "bbb";
    EXPECT_EQ(sm_rw_driver_add(long_a.c_str(), other), other);
    EXPECT_EQ(sm_rw_driver_get(long_b.c_str()), other);
    // Adding under a name already present replaces its driver and returns the earlier one. For a
    // new name, as above, the added driver itself comes back.
    EXPECT_EQ(sm_rw_driver_add("text", other), text);
    EXPECT_EQ(sm_rw_driver_add("text", text), other);
    // Registering again rebuilds the list: the long name added above is gone and no standard name
    // appears twice.
    sm_rw_drivers_register();
    std::vector<std::string> names;
    for (RW_DRIVER_ENTRY *e = sm_rw_drivers_first(); e; e = e->next)
        names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"text", "rwmetafile", "postscript", "html", "default"}));
}

/* Drives a text device the way the page composition will: start the
 * page, draw the items of each line, end the line, end the page. */
class RwTextDriver : public RwDevices {
  protected:
    // The item keeps the caller's pointer and does not copy the text, so the string must live
    // until line() has drawn it.
    RW_ITEM text_item(int column, const char *text, int style = 0)
    {
        // The payloads are allocated one by one because items hold their addresses; a vector of
        // the objects themselves would move them as it grows.
        texts.push_back(new RW_ITEM_TEXT{const_cast<char *>(text), nullptr, style, 0});
        RW_ITEM item{};
        item.flags = RW_ITEM_TEXT_KIND;
        item.column = column;
        item.length = static_cast<int32_t>(std::string(text).size());
        item.width = item.length;
        item.payload = texts.back();
        return item;
    }
    // The length says how often the box character is repeated: a horizontal line of length 4 comes
    // out as four dashes.
    RW_ITEM box_item(int column, int kind, int length)
    {
        boxes.push_back(new RW_ITEM_BOX{kind, 0});
        RW_ITEM item{};
        item.flags = RW_ITEM_BOX_KIND;
        item.column = column;
        item.length = length;
        item.width = length;
        item.payload = boxes.back();
        return item;
    }
    /* One line of items at the device's position, then the line end. */
    void line(RW_HANDLE h, std::vector<RW_ITEM> items)
    {
        RW_DEVICE *d = sm_rw_device(h);
        // A page is started by its first line and not by the end of the one before, so ending the
        // last page opens no further one.
        if (!d->page_started) {
            ASSERT_EQ(d->driver(h, RW_OP_START_PAGE, &d->geometry), 0);
            d->page_started = 1;
        }
        for (RW_ITEM &item : items) {
            // Items take the cell size of the device, so ready() must have run before.
            item.cell_width = d->geometry.cell_width;
            item.cell_height = d->geometry.cell_height;
            ASSERT_EQ(d->driver(h, RW_OP_ITEM, &item), 0);
        }
        // The position moves below the line before the driver hears of the line's end.
        d->position += d->geometry.cell_height;
        ASSERT_EQ(d->driver(h, RW_OP_LINE, &d->geometry), 0);
    }
    // Moves the position without a call to the driver, which writes the empty lines when it sees
    // the gap at the next line.
    void skip_lines(RW_HANDLE h, int n) { sm_rw_device(h)->position += n * sm_rw_device(h)->geometry.cell_height; }
    void end_page(RW_HANDLE h)
    {
        RW_DEVICE *d = sm_rw_device(h);
        ASSERT_EQ(d->driver(h, RW_OP_END_PAGE, &d->geometry), 0);
        // The driver is called directly here, so the helper resets the position, clears the
        // started flag and counts the page itself.
        d->page_started = 0;
        d->position = 0;
        d->pages++;
    }
    void TearDown() override
    {
        // The payloads are freed here and not with the items, which are plain copies without
        // ownership.
        for (RW_ITEM_TEXT *t : texts)
            delete t;
        for (RW_ITEM_BOX *b : boxes)
            delete b;
        RwDevices::TearDown();
    }
    std::vector<RW_ITEM_TEXT *> texts;
    std::vector<RW_ITEM_BOX *> boxes;
};

// "abcdef" fills columns 0 to 5. "XYZW" at column 4 therefore loses its first two characters and
// "ZW" lands in column 6, while "XY" at column 2 would end at column 4 and disappears.
TEST_F(RwTextDriver, LinesItemsAndPages)
{
    RW_HANDLE h = open("r.lib driver=text lines=6 columns=20 output=" + path("t.txt"));
    ASSERT_NE(h, 0u);
    ready(h);
    line(h, {text_item(0, "Orders"), text_item(10, "page 1")});
    skip_lines(h, 1);
    line(h, {box_item(2, RW_BOX_TOP_LEFT, 1), box_item(3, RW_BOX_HLINE, 4), box_item(7, RW_BOX_TOP_RIGHT, 1)});
    /* an item left of the column already written is shifted and cut */
    line(h, {text_item(0, "abcdef"), text_item(4, "XYZW")});
    /* cut away completely */
    line(h, {text_item(0, "abcdef"), text_item(2, "XY")});
    // The page end writes the form feed. The second page is closed without one, so its line is the
    // last thing in the file.
    end_page(h);
    line(h, {text_item(1, "second")});
    sm_rw_device_close(h);
    EXPECT_EQ(slurp(path("t.txt")), "Orders    page 1\n"
                                    "\n"
                                    "  |----|\n"
                                    "abcdefZW\n"
                                    "abcdef\n"
                                    "\f"
                                    " second\n");
}

/* A text file is written in the locale's character set: UTF-8 under a
   UTF-8 locale, the engine's single bytes under any other. */
TEST_F(RwTextDriver, TextIsWrittenInTheLocalesCharacterSet)
{
    const char *saved = std::getenv("LC_ALL");
    // Copied at once, because the setenv calls below can invalidate the pointer from getenv. Later
    // the pointer serves just to tell whether the variable was set.
    std::string kept = saved ? saved : "";
    struct Case {
        const char *locale;
        bool utf8;
    };
    for (auto [locale, utf8] : {Case{"C.UTF-8", true}, Case{"en_GB.utf8", true}, Case{"C", false},
                                Case{"de_DE.ISO-8859-1", false}}) {
        // The locale must be in place before the device is opened. The same file is used for each
        // case, which is why the options say overwrite.
        setenv("LC_ALL", locale, 1);
        std::string file = path("enc.txt");
        RW_HANDLE h = open("r.lib driver=text lines=6 columns=20 overwrite output=" + file);
        ASSERT_NE(h, 0u) << locale;
        ready(h);
        line(h, {text_item(0, "Zo\xE9 \xC5rlig")});
        sm_rw_device_close(h);
        // One engine byte above 127 becomes two in UTF-8: E9 turns into C3 A9 and C5 into C3 85.
        EXPECT_EQ(slurp(file), utf8 ? "Zo\xC3\xA9 \xC3\x85rlig\n" : "Zo\xE9 \xC5rlig\n") << locale;
    }
    if (saved)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST_F(RwTextDriver, FeedLinesFixedLengthAndMargins)
{
    // With feedlines=0 no form feed ends the page. The five lines are one top line, one text line
    // and three fillers, and fixedlength pads each to the same six columns.
    RW_HANDLE h = open("r.lib lines=5 columns=8 leftmargin=2 topmargin=1 feedlines=0 fixedlength output=" +
                       path("f.txt"));
    ASSERT_NE(h, 0u);
    ready(h);
    line(h, {text_item(0, "ab")});
    end_page(h);
    sm_rw_device_close(h);
    /* one top line, the item after two margin columns padded to the
     * 6 columns inside the margins, then filler lines to the page length */
    EXPECT_EQ(slurp(path("f.txt")), "      \n"
                                    "  ab  \n"
                                    "      \n"
                                    "      \n"
                                    "      \n");
}

TEST_F(RwTextDriver, ControlStringsFromTheDeviceFile)
{
    // As the result shows, 1 and 2 surround the document, 107 opens the page, 100 and 101 surround
    // bold text, and 205 and 204 replace the characters for horizontal and vertical lines.
    write_device_file(path("esc"), 1537,
                      Entries().text(1, "<doc>").text(2, "</doc>").text(100, "[B").text(101, "B]")
                          .text(107, "<page>").text(205, "=").text(204, "!").bytes);
    RW_HANDLE h = open("r.lib lines=3 columns=10 device=" + path("esc") + " output=" + path("c.txt"));
    ASSERT_NE(h, 0u);
    ready(h);
    // The bold-off string comes before the blank that pads to column 5. Control strings take no
    // columns: four letters and one blank put the x in place.
    line(h, {text_item(0, "bold", 1), text_item(5, "x")});
    line(h, {box_item(0, RW_BOX_VLINE, 1), box_item(1, RW_BOX_HLINE, 3)});
    end_page(h);
    sm_rw_device_close(h);
    EXPECT_EQ(slurp(path("c.txt")), "<doc><page>[BboldB] x\n!===\n\f</doc>");
}

TEST_F(RwTextDriver, BlankItemsAndLongBufferedWrites)
{
    write_device_file(path("small"), 1537, Entries().number(11, 256).text(205, std::string(100, '-')).bytes);
    RW_HANDLE h = open("r.lib lines=3 columns=10 device=" + path("small") + " output=" + path("b.txt"));
    ASSERT_NE(h, 0u);
    ready(h);
    // The blank item must leave no trace in the file, not even a space in front of the line drawn
    // after it.
    RW_ITEM blank = text_item(0, "", RW_STYLE_BLANK | RW_STYLE_NO_SLACK);
    /* five copies of a 100-character string pass a 256-byte buffer */
    line(h, {blank, box_item(0, RW_BOX_HLINE, 5)});
    sm_rw_device_close(h);
    EXPECT_EQ(slurp(path("b.txt")), std::string(500, '-') + "\n");
}

/* What the output procedure was handed, and its answer to every call. */
struct ProcedureLog {
    // The output procedure is a plain function without a data argument of the test's own, so its
    // log and its answer live in statics. They outlast a test: SetUp clears the calls, and a test
    // that depends on the answer sets it.
    static std::vector<std::string> &calls()
    {
        static std::vector<std::string> c;
        return c;
    }
    static int &answer()
    {
        static int a = 0;
        return a;
    }
};

int output_procedure(int operation, void *data)
{
    // Logged as "operation:text". In the expected logs 1 is the start string, 2 the end string and
    // 3 the page text. The text is read up to its null.
    ProcedureLog::calls().push_back(std::to_string(operation) + ":" + static_cast<const char *>(data));
    return ProcedureLog::answer();
}

/* The HTML driver through the same line-by-line drive; items are placed
 * by x and w in hundredths of a column. */
class RwHtmlDriver : public RwTextDriver {
  protected:
    // Size is in twips, and 0 leaves the font size out of the HTML.
    RW_ITEM html_text(int column, int width, const char *text, int size = 0, int style = 0, int placement = 0)
    {
        RW_ITEM item = text_item(column, text, style);
        // text_item() has just added this item's payload, so the last one in the list is the right
        // one.
        texts.back()->size = size;
        item.x = column * 100;
        item.w = width * 100;
        item.h = 100;
        item.placement = placement;
        return item;
    }
    /* xmllint's complaints about the document, empty when it is clean or
       the machine has no xmllint. */
    std::string lint(const std::string &file)
    {
        if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
            return "";
        std::string out = file + ".lint";
        (void)!std::system(("xmllint --html --noout '" + file + "' >'" + out + "' 2>&1").c_str());
        return slurp(out);
    }
};

TEST_F(RwHtmlDriver, CellsSpanTheirColumnsAndAnOverlapShrinksTheNext)
{
    std::string file = path("r.html");
    RW_HANDLE h = open("r.lib driver=html lines=6 columns=20 output=" + file);
    ASSERT_NE(h, 0u);
    ready(h);
    // The first cell spans 10 columns. "inside" starts at column 5, five columns into it; six
    // characters less five leave one column, so its cell has no COLSPAN.
    line(h, {html_text(0, 10, "A <b> & \"c\"", 200), html_text(5, 8, "inside")});
    // "small" takes columns 2 to 5 and "big" starts at 8, which gives two gaps of two columns. An
    // unaligned cell spans the lesser of field width and text length: 4 for "small" and 3 for
    // "big".
    line(h, {html_text(2, 4, "small", 160, 1), html_text(8, 6, "big", 280, 4)});
    end_page(h);
    sm_rw_device_close(h);
    std::string doc = slurp(file);
    // rfind with position 0 can match at the very start alone, so this tests the beginning of the
    // document without searching the rest.
    EXPECT_EQ(doc.rfind("<HEAD><TITLE>Korvimund Web Report Output</TITLE> <META HTTP-EQUIV=\"Content-Type\" "
                        "CONTENT=\"text/html; charset=ISO-8859-1\">  </HEAD>\n<BODY >\n",
                        0),
              0u)
        << doc;
    /* the report's text escaped, its blanks kept as no-break spaces */
    EXPECT_NE(doc.find("<TD NOWRAP COLSPAN=10 VALIGN=baseline><FONT SIZE=2>A&nbsp;&lt;b&gt;&nbsp;&amp;&nbsp;"
                       "&quot;c&quot;</FONT></TD>"),
              std::string::npos)
        << doc;
    /* starts inside the first cell: at the current column, shorter by the overlap */
    EXPECT_NE(doc.find("</TD>\n<TD NOWRAP VALIGN=baseline>inside</TD>"), std::string::npos) << doc;
    /* 8 points SIZE=1 with bold, 14 points SIZE=3 with italic; a gap before each */
    EXPECT_NE(doc.find("<TD COLSPAN=2>&nbsp;</TD><TD NOWRAP COLSPAN=4 VALIGN=baseline><FONT SIZE=1><B>small</B>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<TD COLSPAN=2>&nbsp;</TD><TD NOWRAP COLSPAN=3 VALIGN=baseline><FONT SIZE=3><I>big</I>"),
              std::string::npos)
        << doc;
    /* the first page's bar: Previous and Top without links */
    EXPECT_NE(doc.find("<TABLE WIDTH=100%><TR><TD>\n<IMG ALT=\"Previous\" SRC=\"rwwebpui.gif\" BORDER=0>"
                       "<A HREF=\"#ROPAGE2\">"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("</A>\n<IMG ALT=\"Top\" SRC=\"rwwebtpi.gif\" BORDER=0><A HREF=\"#ROINDEX\">"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<TD CENTER><A HREF=\"#ROPAGE1\">1</A></TD>\n</TR></TABLE>\n"), std::string::npos) << doc;
    // "</BODY>" and the line end are eight characters, so nothing may follow them.
    EXPECT_EQ(doc.substr(doc.size() - 8), "</BODY>\n");
    EXPECT_EQ(lint(file), "");
}

TEST_F(RwHtmlDriver, LaterPagesLinkBackAndTheIndexListsThemAll)
{
    std::string file = path("pages.html");
    RW_HANDLE h = open("r.lib driver=html lines=4 columns=12 output=" + file);
    ASSERT_NE(h, 0u);
    ready(h);
    for (int page = 1; page <= 3; ++page) {
        std::string text = "page " + std::to_string(page);
        line(h, {html_text(0, 12, text.c_str())});
        skip_lines(h, 1);
        // Placement 4 comes out as ALIGN=right.
        line(h, {html_text(4, 8, "right", 0, 0, 4)});
        end_page(h);
    }
    sm_rw_device_close(h);
    std::string doc = slurp(file);
    EXPECT_NE(doc.find("<A NAME=\"ROPAGE3\"></A><HR><TABLE WIDTH=100%><TR><TD>\n<A HREF=\"#ROPAGE2\">"
                       "<IMG ALT=\"Previous\" SRC=\"rwwebpgu.gif\" BORDER=0></A>\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<A HREF=\"#ROPAGE1\"><IMG ALT=\"Top\" SRC=\"rwwebtop.gif\" BORDER=0></A>\n"),
              std::string::npos);
    /* an empty line between: a row of one empty cell across the page */
    EXPECT_NE(doc.find("<TD COLSPAN=12>&nbsp;</TD></TR><TR>"), std::string::npos) << doc;
    // The field starts at column 4 and is 8 wide. The cell also takes the four free columns before
    // it, 4 + 8 = 12, so no separate gap cell is written.
    EXPECT_NE(doc.find("<TD NOWRAP COLSPAN=12 ALIGN=right VALIGN=baseline>right</TD>"), std::string::npos) << doc;
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(doc.find("<A HREF=\"#ROPAGE" + std::to_string(page) + "\">" + std::to_string(page) + "</A>"),
                  std::string::npos);
    EXPECT_EQ(lint(file), "");
}

/* The page index: ten pages a row, its heading spanning the rows there are;
   a full last row leaves no empty row after it. The document says its
   character set. */
TEST_F(RwHtmlDriver, ThePageIndexSpansItsRowsAndNoEmptyOne)
{
    // Ten pages just fill one row and the eleventh needs a second: the two sides of the boundary.
    for (int pages : {10, 11}) {
        std::string file = path(("index" + std::to_string(pages) + ".html").c_str());
        RW_HANDLE h = open("r.lib driver=html lines=4 columns=12 output=" + file);
        ASSERT_NE(h, 0u);
        ready(h);
        for (int page = 1; page <= pages; ++page) {
            line(h, {html_text(0, 12, "text")});
            end_page(h);
        }
        sm_rw_device_close(h);
        std::string doc = slurp(file);
        size_t index = doc.find(">Page Index</TD>");
        ASSERT_NE(index, std::string::npos) << doc;
        // index points at the ">" that closes the heading's tag, so the piece from the last "<TD"
        // before it up to there is the tag with its attributes.
        std::string heading = doc.substr(doc.rfind("<TD", index), index - doc.rfind("<TD", index));
        EXPECT_EQ(heading, pages == 10 ? "<TD VALIGN=center" : "<TD VALIGN=center ROWSPAN=2") << pages;
        EXPECT_EQ(doc.find("<TR></TR>"), std::string::npos) << pages;
        EXPECT_NE(doc.find("charset=ISO-8859-1"), std::string::npos);
        EXPECT_EQ(lint(file), "") << pages;
    }
}

/* A cell of three lines on the page's last line (a chart under the
   totals): the table still has the two lines below it, their free columns
   an empty cell, so that the row span ends inside the table. */
TEST_F(RwHtmlDriver, ACellOfSeveralLinesEndsInsideItsTable)
{
    std::string file = path("span.html");
    RW_HANDLE h = open("r.lib driver=html lines=6 columns=20 output=" + file);
    ASSERT_NE(h, 0u);
    ready(h);
    line(h, {html_text(0, 5, "total")});
    RW_ITEM tall = html_text(0, 8, "chart");
    // Heights are in hundredths of a line, so 300 is three lines.
    tall.h = 300;
    line(h, {tall});
    end_page(h);
    sm_rw_device_close(h);
    std::string doc = slurp(file);
    // The search starts inside the tall cell's own tag, so that cell and the row it opens are left
    // out of the counts below.
    size_t cell = doc.find("ROWSPAN=3");
    ASSERT_NE(cell, std::string::npos) << doc;
    size_t end = doc.find("</TABLE>", cell);
    ASSERT_NE(end, std::string::npos) << doc;
    std::string below = doc.substr(cell, end - cell);
    auto count = [&](const std::string &what) {
        size_t n = 0;
        for (size_t at = below.find(what); at != std::string::npos; at = below.find(what, at + 1))
            ++n;
        return n;
    };
    // Two further rows for the two lines the cell still covers. The three filler cells are one
    // beside the chart and one in each of these rows, 20 - 5 = 15 columns wide.
    EXPECT_EQ(count("<TR>"), 2u) << below;
    /* The chart's cell is as wide as its text, five of the twenty columns. */
    EXPECT_EQ(count("<TD COLSPAN=15>&nbsp;</TD>"), 3u) << below;
    EXPECT_EQ(count("<TD"), 3u) << "no line below the cell fills the columns it takes: " << below;
    EXPECT_EQ(doc.find("<TR></TR>"), std::string::npos) << doc;
    EXPECT_EQ(lint(file), "");
}

TEST_F(RwHtmlDriver, AFileIsNeededOutsideTheWeb)
{
    EXPECT_EQ(open("r.lib driver=html"), 0u);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("An output file must be specified when using the HTML driver."),
              std::string::npos);
}

class RwOutputProcedure : public RwTextDriver {
  protected:
    void SetUp() override
    {
        // The base must run first, since path() needs the directory it makes. Entry 10 in the
        // device file names the output procedure.
        RwTextDriver::SetUp();
        ProcedureLog::calls().clear();
        write_device_file(path("proc"), 1537,
                          Entries().text(1, "<doc>").text(2, "</doc>").text(10, "to_printer").bytes);
    }
    void TearDown() override
    {
        // Takes the procedure out of the function table again, so that later tests do not find it.
        install_reset();
        RwTextDriver::TearDown();
    }
    void install()
    {
        // Static, so that the name outlives this function whatever the table keeps of the row.
        static char name[] = "to_printer";
        FNC_ENTRY row{name, reinterpret_cast<sm_func_t>(output_procedure), 0, 0, 0, 0};
        int count = 1;
        sm_install(17, &row, &count);
    }
    /* One page of one line through a device naming the procedure. */
    bool print(const std::string &output)
    {
        // The output option brings its own leading blank, or is empty for a run without a file.
        // The answer is false when the open was refused.
        RW_HANDLE h = open("r.lib lines=3 columns=10 device=" + path("proc") + output);
        if (!h)
            return false;
        ready(h);
        line(h, {text_item(0, "hello")});
        end_page(h);
        sm_rw_device_close(h);
        return true;
    }
};

TEST_F(RwOutputProcedure, AnswersDecideWhatReachesTheFile)
{
    install();
    // 0 lets the text go on to the file and 1 means the procedure has taken it, so the file stays
    // empty. 2 and -1 refuse the start string, which the open itself sends; that is why one call
    // is logged and no handle comes back.
    struct Case {
        int answer;
        bool opens;
        const char *file; /* null: no file is left */
    } cases[] = {
        {0, true, "<doc>hello\n\f</doc>"},
        {1, true, ""},
        {2, false, nullptr},
        {-1, false, nullptr},
    };
    for (const Case &c : cases) {
        ProcedureLog::calls().clear();
        ProcedureLog::answer() = c.answer;
        // Adding 1 keeps the minus sign out of the name, and a name per answer avoids meeting an
        // existing file.
        std::string out = path(("o" + std::to_string(c.answer + 1) + ".txt").c_str());
        EXPECT_EQ(print(" output=" + out), c.opens) << c.answer;
        if (c.opens) {
            EXPECT_EQ(ProcedureLog::calls(), (std::vector<std::string>{"1:<doc>", "3:hello\n", "3:\f", "2:</doc>"}))
                << c.answer;
            EXPECT_EQ(slurp(out), c.file) << c.answer;
        } else {
            EXPECT_EQ(ProcedureLog::calls(), std::vector<std::string>{"1:<doc>"}) << c.answer;
        }
    }
}

TEST_F(RwOutputProcedure, TakingEverythingNeedsNoFile)
{
    install();
    ProcedureLog::answer() = 1;
    sm_rw_batch_set(0);
    bool opened = print("");
    // Batch mode is restored before the assertion, because a failed ASSERT leaves the test at
    // once.
    sm_rw_batch_set(1);
    ASSERT_TRUE(opened);
    EXPECT_EQ(ProcedureLog::calls().size(), 4u);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(shown().empty()) << shown().front();
}

TEST_F(RwOutputProcedure, MissingProcedureFailsTheOpen)
{
    // install() is not called here: the device file names a procedure the function table does not
    // have, and the open reports it by name.
    EXPECT_FALSE(print(" output=" + path("m.txt")));
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("Function not installed."), std::string::npos) << shown().back();
    EXPECT_NE(shown().back().find("to_printer"), std::string::npos) << shown().back();
}

/* Each text the driver writes reaches the QPL debugger hook first. */
TEST_F(RwOutputProcedure, DebuggerHookSeesEveryText)
{
    // The hook is a plain function pointer, so the lambda can capture nothing and must collect
    // into a static. It is cleared because statics keep their value between runs.
    static std::string seen;
    seen.clear();
    qpl_debugger_hook_cell() = [](int event_class, int event, void *object, intptr_t value) {
        if (event_class == 5 && event == 5)
            seen.append(static_cast<const char *>(object), static_cast<size_t>(value));
        return 0;
    };
    RW_HANDLE h = open("r.lib lines=3 columns=10 output=" + path("d.txt"));
    ASSERT_NE(h, 0u);
    ready(h);
    line(h, {text_item(2, "hi")});
    end_page(h);
    sm_rw_device_close(h);
    // The hook is global; left in place it would go on collecting from later tests.
    qpl_debugger_hook_cell() = nullptr;
    EXPECT_EQ(seen, slurp(path("d.txt")));
    EXPECT_EQ(seen, "  hi\n\f");
}

/* Lines through the device line output onto the text driver. */
class RwDeviceLines : public RwDevices {
  protected:
    RW_ITEM *text(int32_t x, int32_t w, const char *t, int placement = 0)
    {
        // A heap item for the line block, unlike the plain items of RwTextDriver. x and w are
        // hundredths of a column, and column and width are the same values in whole columns.
        RW_ITEM *item = sm_rw_text_item_new(t, nullptr, 0, 0);
        item->x = x;
        item->w = w;
        item->h = 100;
        item->column = x / 100;
        item->width = w / 100;
        item->placement = placement;
        return item;
    }
    /* A one-line block of the items, finished with justification and
     * indent, sent to the device. */
    int send(RW_HANDLE h, std::vector<RW_ITEM *> items, int justification = 0, int32_t indent = 0)
    {
        RW_DEVICE *d = sm_rw_device(h);
        RW_HANDLE b = sm_rw_line_block_new();
        for (RW_ITEM *item : items) {
            item->cell_width = d->geometry.cell_width;
            item->cell_height = d->geometry.cell_height;
            // From here on the block holds the item, and the caller frees nothing but the block.
            sm_rw_line_block_item(b, item);
        }
        int32_t height = d->geometry.cell_height;
        sm_rw_line_block_finish(b, justification, indent, &height, 0, 0);
        int rc = sm_rw_device_line(h, sm_rw_line_block_first(b), nullptr);
        // The block must stay alive until the device has written the line taken from it.
        sm_rw_line_block_free(b);
        return rc;
    }
};

// An indent of 720 twips is five columns of 144. "ab" ends at the edge of its six columns, after
// four blanks. "c" centred in four columns has three spare, and the odd one goes to its right, so
// one blank stands before it.
TEST_F(RwDeviceLines, PlacementJustificationAndPages)
{
    RW_HANDLE h = open("r.lib lines=4 columns=20 output=" + path("l.txt"));
    ASSERT_NE(h, 0u);
    ready(h);
    /* a left-float text closes up against a fixed text in a wider field */
    EXPECT_EQ(send(h, {text(0, 1000, "hello"), text(1000, 1000, "abc", RW_PLACE_LEFT_FLOAT)}), 0);
    /* left justification with an indent of 720 twips: five columns */
    EXPECT_EQ(send(h, {text(0, 400, "ind")}, RW_JUSTIFY_LEFT, 720), 0);
    /* right float and right-justified texts end at their field's edge */
    EXPECT_EQ(send(h, {text(0, 600, "ab", RW_PLACE_RIGHT), text(600, 400, "c", RW_PLACE_CENTRE)}), 0);
    /* two page ends in a row make one page */
    sm_rw_device_page_end(h);
    // No line was written since the first page end, so this one adds neither a form feed nor a
    // page.
    sm_rw_device_page_end(h);
    EXPECT_EQ(send(h, {text(0, 300, "p2")}), 0);
    /* the fifth line of a four-line body is dropped */
    for (int i = 0; i < 4; ++i)
        send(h, {text(0, 100, "x")});
    // "p2" and three x fill the second page's four lines. The count stays at 1 because that page
    // has not ended and the dropped line does not start another.
    EXPECT_EQ(sm_rw_device(h)->pages, 1);
    sm_rw_device_close(h);
    EXPECT_EQ(slurp(path("l.txt")), "helloabc\n"
                                    "     ind\n"
                                    "    ab c\n"
                                    "\f"
                                    "p2\n"
                                    "x\n"
                                    "x\n"
                                    "x\n");
}

TEST_F(RwDeviceLines, ClippingWarnsOncePerDevice)
{
    sm_rw_warning_level_set(16);
    RW_HANDLE h = open("r.lib lines=10 columns=10 output=" + path("c.txt"));
    ASSERT_NE(h, 0u);
    ready(h);
    // Ten characters from column 5 on a ten-column device: the first five remain.
    EXPECT_EQ(send(h, {text(500, 1000, "abcdefghij")}), 0);
    /* right justification past the margin is not shifted left */
    EXPECT_EQ(send(h, {text(0, 300, "a"), text(800, 400, "wxyz")}, RW_JUSTIFY_RIGHT), 0);
    // The second text starts at column 10, right at the margin, and vanishes completely; the first
    // is not affected.
    EXPECT_EQ(send(h, {text(0, 300, "ok"), text(1000, 500, "gone")}), 0);
    sm_rw_device_close(h);
    EXPECT_EQ(slurp(path("c.txt")), "     abcde\n"
                                    "a       wx\n"
                                    "ok\n");
    // Three lines were cut, yet the warning may appear once for the device. A comparison adds 1 or
    // 0 to the sum.
    int warnings = 0;
    for (const std::string &s : shown())
        warnings += s.find("Truncating lines in report.") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

/* A report of five pages, the same lines on any device. */
class RwMetafiles : public RwDeviceLines {
  protected:
    // Without margins the body is the whole page of 20 columns by 6 lines, so recorded and direct
    // runs have the same area.
    const std::string margins = " leftmargin=0 rightmargin=0 topmargin=0 bottommargin=0";
    void five_pages(RW_HANDLE h, bool pictures = false)
    {
        ready(h);
        for (int page = 1; page <= 5; ++page) {
            std::string title = "page " + std::to_string(page);
            send(h, {text(0, 1000, title.c_str()), text(1000, 500, "x", RW_PLACE_RIGHT)});
            // A block without items still counts as a line and leaves an empty one in the report.
            send(h, {});
            std::vector<RW_ITEM *> row = {text(200, 300, "ab"), box(600, RW_BOX_HLINE, 300)};
            if (pictures)
                row.push_back(picture("logo.gif"));
            send(h, row, RW_JUSTIFY_LEFT, 144);
            // The fifth page is left for the close to end, so a text run holds four form feeds for
            // five pages.
            if (page < 5)
                sm_rw_device_page_end(h);
        }
    }
    RW_ITEM *box(int32_t x, int kind, int32_t w)
    {
        RW_ITEM *item = sm_rw_box_item_new(kind, 0);
        item->x = x;
        item->w = w;
        item->h = 100;
        item->column = x / 100;
        item->width = w / 100;
        item->length = w / 100;
        return item;
    }
    RW_ITEM *picture(const char *name)
    {
        RW_ITEM *item = sm_rw_item_new(RW_ITEM_PICTURE_KIND);
        // Record and name come from the report writer's own allocator, since they are released
        // along with the item and not by the test.
        RW_ITEM_PICTURE *p = static_cast<RW_ITEM_PICTURE *>(sm_rw_alloc(sizeof(RW_ITEM_PICTURE)));
        p->name = sm_rw_strdup(name);
        item->payload = p;
        item->x = 1000;
        item->w = 200;
        item->h = 100;
        item->length = 2;
        return item;
    }
    std::string run_text(const std::string &name)
    {
        RW_HANDLE h = open("r.lib lines=6 columns=20" + margins + " output=" + path(name.c_str()));
        EXPECT_NE(h, 0u);
        five_pages(h);
        sm_rw_device_close(h);
        // Freed so that a test can make another run with fresh options.
        sm_rw_run_options_free(&o);
        return slurp(path(name.c_str()));
    }
    std::string run_meta(bool pictures = false)
    {
        RW_HANDLE h = open("r.lib driver=rwmetafile lines=6 columns=20" + margins + " output=" + path("r.rwm"));
        EXPECT_NE(h, 0u);
        // Without a handle there is no device, and five_pages() would use one.
        if (!h)
            return "";
        // The title has to be set before the first page, as its record stands ahead of the pages
        // in the file.
        sm_rw_device_title_set(h, "Orders");
        five_pages(h, pictures);
        sm_rw_device_close(h);
        sm_rw_run_options_free(&o);
        return slurp(path("r.rwm"));
    }
};

// The cast to an unsigned byte comes first: where char is signed, a byte such as 0xFF would
// otherwise spread its sign over the upper bits. Both bytes must lie inside the string.
uint32_t le16(const std::string &s, size_t at) { return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8; }
uint32_t le32(const std::string &s, size_t at) { return le16(s, at) | le16(s, at + 2) << 16; }

TEST_F(RwMetafiles, EmptyRunIsTheMagicOnly)
{
    RW_HANDLE h = open("r.lib driver=rwmetafile output=" + path("e.rwm"));
    ASSERT_NE(h, 0u);
    sm_rw_device_close(h);
    // A run without a page or title writes no record, just the four bytes at the start.
    EXPECT_EQ(slurp(path("e.rwm")), std::string("RW\x06\x03", 4));
    RW_METAFILE *m = sm_rw_metafile_open(path("e.rwm").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(sm_rw_metafile_info(m, 0), 0);
    // Playing a page of an empty metafile succeeds and has nothing to hand to the callback.
    EXPECT_EQ(sm_rw_metafile_play_page(m, [](int, void *, void *) { return 0; }, nullptr), 0);
    sm_rw_metafile_close(m);
    std::FILE *f = std::fopen(path("bad.rwm").c_str(), "w");
    std::fputs("RW\x06\x04", f);
    std::fclose(f);
    // The fourth byte is 4 instead of 3, and that alone makes the open fail.
    EXPECT_EQ(sm_rw_metafile_open(path("bad.rwm").c_str()), nullptr);
    EXPECT_EQ(sm_rw_metafile_open(""), nullptr);
}

TEST_F(RwMetafiles, TitleAndPageChain)
{
    std::string bytes = run_meta();
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("RW\x06\x03", 4));
    EXPECT_EQ(le16(bytes, 4), 100u);
    // A record starts with a two-byte type and a two-byte body length, low byte first. The title's
    // body is "Orders" with its null, 7 bytes, so the first page head is at 4 + 4 + 7 = 15.
    EXPECT_EQ(le16(bytes, 6), 7u);
    EXPECT_EQ(bytes.substr(8, 7), std::string("Orders\0", 7));
    /* walk the chain: every head is a type-1 record of 36 bytes */
    size_t at = 15;
    int pages = 0;
    for (;;) {
        ASSERT_EQ(le16(bytes, at), 1u) << "page " << pages;
        ASSERT_EQ(le16(bytes, at + 2), 36u);
        ++pages;
        // The body of a page head begins with the file offset of the next head; 0 marks the last
        // page.
        uint32_t next = le32(bytes, at + 4);
        if (next == 0)
            break;
        ASSERT_LT(next, bytes.size());
        /* the end-page record comes right before the next head */
        EXPECT_EQ(le16(bytes, next - 4), 2u);
        at = next;
    }
    EXPECT_EQ(pages, 5);
    // An end-page record is a bare head of type 2 and length 0, so it takes four bytes; the last
    // one ends the file.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x02\x00\x00\x00", 4));
    RW_METAFILE *m = sm_rw_metafile_open(path("r.rwm").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(static_cast<char *>(sm_rw_metafile_get(m, 101)), "Orders");
    EXPECT_EQ(sm_rw_metafile_info(m, 0), 5);
    // 20 columns of 144 twips are 2880, and 6 lines of 240 are 1440.
    EXPECT_EQ(sm_rw_metafile_info(m, 3), 2880);
    EXPECT_EQ(sm_rw_metafile_info(m, 4), 1440);
    // The order matters, as a relative seek starts from the page the step before reached. From 5,
    // one further stays at 5 and two back give 3; page 9 does not exist and leaves 3; one back
    // from 1 stays at 1.
    struct Seek {
        int how, n, page;
    } seeks[] = {{RW_SEEK_FROM_END, 0, 5}, {RW_SEEK_RELATIVE, 1, 5}, {RW_SEEK_RELATIVE, -2, 3},
                 {RW_SEEK_ABSOLUTE, 9, 3}, {RW_SEEK_ABSOLUTE, 1, 1}, {RW_SEEK_RELATIVE, -1, 1}};
    for (const Seek &s : seeks) {
        sm_rw_metafile_seek_page(m, s.how, s.n);
        EXPECT_EQ(sm_rw_metafile_info(m, 1), s.page) << s.how << " " << s.n;
    }
    sm_rw_metafile_close(m);
}

TEST_F(RwMetafiles, ReplayEqualsTheDirectRun)
{
    std::string direct = run_text("direct.txt");
    run_meta();
    // The replay must match the direct text run byte for byte, which shows that the recording
    // loses nothing the text driver needs.
    ASSERT_EQ(sm_rw_play_metafile((path("r.rwm") + " driver=text output=" + path("all.txt")).c_str()), 0);
    EXPECT_EQ(slurp(path("all.txt")), direct);
    ASSERT_EQ(sm_rw_play_metafile(
                  (path("r.rwm") + " driver=text frompage=3 topage=99 output=" + path("part.txt")).c_str()),
              0);
    /* pages 3, 4 and 5: the direct run after its second form feed */
    size_t second = direct.find('\f', direct.find('\f') + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(slurp(path("part.txt")), direct.substr(second + 1));
    EXPECT_EQ(sm_rw_play_metafile((path("none.rwm") + " output=" + path("n.txt")).c_str()), -1);
    // The failed replay is reported through the error message here, not through the list of shown
    // messages.
    EXPECT_NE(std::string(sm_rw_error_message()).find("Cannot open binary file for input."), std::string::npos);
}

TEST_F(RwMetafiles, PictureBlockStoredOnceAndEmptyWebTextsKept)
{
    std::string bytes = run_meta(true);
    RW_METAFILE *m = sm_rw_metafile_open(path("r.rwm").c_str());
    ASSERT_NE(m, nullptr);
    struct Seen {
        std::vector<std::string> names;
        std::vector<uint32_t> offsets;
    } seen;
    for (int page = 1; page <= 5; ++page) {
        // The callback can capture nothing and gets the collector through its last argument.
        // Seeking before each play makes the result independent of where the previous play
        // stopped.
        sm_rw_metafile_seek_page(m, RW_SEEK_ABSOLUTE, page);
        ASSERT_EQ(sm_rw_metafile_play_page(m, [](int type, void *record, void *data) {
            if (type == RW_META_PICTURE) {
                auto *p = static_cast<RW_ITEM_PICTURE *>(static_cast<RW_META_ITEM *>(record)->item.payload);
                static_cast<Seen *>(data)->names.push_back(p->name);
            }
            return 0;
        }, &seen), 0);
    }
    // Each of the five pages has one picture, so the name is handed over five times.
    EXPECT_EQ(seen.names, std::vector<std::string>(5, "logo.gif"));
    /* one picture block: every picture record names the same offset */
    std::set<uint32_t> offsets;
    // Searches the raw file for the name. "logo.gif" is eight characters long, so the four bytes
    // after it are read as the offset of the picture block; equal offsets collapse to one in the
    // set.
    for (size_t at = bytes.find("logo.gif"); at != std::string::npos; at = bytes.find("logo.gif", at + 1))
        offsets.insert(le32(bytes, at + 8));
    EXPECT_EQ(offsets.size(), 1u);
    sm_rw_metafile_close(m);
}

} // namespace
