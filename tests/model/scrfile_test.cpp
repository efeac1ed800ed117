/*
 * Tests the writing of screens to bytes and the reading of them back. Some tests build a screen,
 * write it, read it and compare dumps or single fields; others put a file together by hand, record
 * by record, to reach old versions, odd values and damage that the writer wouldn't produce.
 * Screens read through the fixture are kept by it and freed at the end of the test. Hooks set by
 * the tests take no captures, so what they record goes into static variables that are cleared
 * first.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "alloc_watch.h"
#include "korv/model/build.h"
#include "colmap.h"
#include "korv/foundation/settings.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/foundation/hookcells.h"
#include "model_fixture.h"
#include "korv/model/nameindex.h"
#include "message_catch.h"
#include "message_texts.h"
#include "korv/model/objects.h"
#include "korv/foundation/records.h"
#include "korv/model/arrays.h"
#include "screen_builder.h"
#include "korv/model/scrfile.h"
#include "korv/foundation/vofile.h"
#include "korv/winstack/stackcells.h"
#include "vomem.h"

namespace {
/* Compares two dumps, showing only the first line that differs. */
::testing::AssertionResult same_dump(const std::string &a, const std::string &b)
{
    // Stops at the first byte that differs or at the end of the shorter dump. Only when both are
    // used up are they equal, so a dump cut short counts as a difference.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return ::testing::AssertionSuccess();
    size_t line = a.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    return ::testing::AssertionFailure() << "first difference:\n  " << a.substr(line, a.find('\n', at) - line)
                                         << "\n  " << b.substr(line, b.find('\n', at) - line);
}

using Bytes = std::vector<unsigned char>;

/* Raw screen files, record by record. */
struct RawFile {
    Bytes b;
    // Starts the file with its 12-byte header: the letters VO, the header's own length, the
    // version at bytes 6 and 7 with the high byte first, and the kind at byte 8. Version 1871, for
    // example, is stored as 7, 79.
    RawFile(int version, int kind = 0)
    {
        b = {'V', 'O', 0, 12, 0, 0, static_cast<unsigned char>(version >> 8),
             static_cast<unsigned char>(version & 0xFF), static_cast<unsigned char>(kind), 0, 0, 0};
    }
    // Adds one record: type, subtype, length and count in six bytes, then the payload. The length
    // includes those six bytes, so the 26 bytes of the screen header give 32. It is written as one
    // word only, so the payload must stay below 64 KB. Returning the object lets the calls be
    // chained.
    RawFile &rec(int type, int count, const Bytes &payload, int subtype = 0)
    {
        size_t length = payload.size() + 6;
        b.insert(b.end(), {static_cast<unsigned char>(type), static_cast<unsigned char>(subtype),
                           static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length & 0xFF),
                           static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count & 0xFF)});
        b.insert(b.end(), payload.begin(), payload.end());
        return *this;
    }
    // Makes the shortest usable record 1: the size in lines and columns and one attribute byte,
    // with the rest left at zero.
    RawFile &header(int lines = 10, int columns = 40)
    {
        Bytes p(26, 0);
        p[0] = static_cast<unsigned char>(lines);
        p[1] = static_cast<unsigned char>(columns);
        p[3] = 7;
        return rec(1, 0, p);
    }
    RawFile &end() { return rec(255, 0, {}); }
};

// Words in the file have their high byte first.
void put16(Bytes &b, int v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v & 0xFF));
}

/* One widget entry of one element at field number fldno. */
Bytes widget_entry(int fldno, const Bytes &edits, int flag0 = 0, int flag2 = 0)
{
    Bytes e;
    // The fixed part is 15 bytes: this length word, eleven single bytes and the field number. The
    // edit list comes on top, so a list of only its terminator gives 16.
    put16(e, static_cast<int>(15 + edits.size()));
    e.insert(e.end(), {1, 0, 0, 2, 3, 0, 7, 5, static_cast<unsigned char>(flag0), 0,
                       static_cast<unsigned char>(flag2)});
    put16(e, fldno);
    e.insert(e.end(), edits.begin(), edits.end());
    return e;
}

// Owns each screen that read returns, so a test may stop at a failed check without freeing
// anything.
class ScreenFile : public ModelTest {
  protected:
    void TearDown() override
    {
        // The screens are freed while the model of the base fixture still exists.
        for (SCREEN_REC *s : read_)
            screen_free(s);
        ModelTest::TearDown();
    }
    // Reads a file held in memory. A null result isn't stored; the result pointer may be left out
    // when only the screen matters.
    SCREEN_REC *read(const Bytes &bytes, int *result = nullptr)
    {
        SCREEN_REC *s = screen_from_bytes(bytes, result);
        if (s)
            read_.push_back(s);
        return s;
    }
    std::vector<SCREEN_REC *> read_;
};

TEST_F(ScreenFile, RoundTripKeepsEveryObject)
{
    ScreenBuilder sb(20, 70);
    SCREEN_REC *s = sb.screen();
    s->flags |= 0x20000 | SF_NO_RESIZE;
    s->border_style = 0x81;
    s->border_attribute = 0x34;
    s->attribute = 0x107;
    s->layout_mode = 2;
    WIDGET_REC *name = sb.widget(1, 10, 20, "name");
    WIDGET_REC *rows = sb.widget(3, 2, 8, "rows", 4, 1, 0);
    WIDGET_REC *across = sb.widget(9, 0, 3, "across", 3, 0, 5);
    WIDGET_REC *a = sb.widget(12, 0, 1, "a", 2, 0, 3);
    WIDGET_REC *b = sb.widget(13, 0, 1, "b", 2, 0, 3);
    sb.edit(name, HELPSCR, "helpscreen");
    sb.edit(rows, MEMO1, "memo");
    sb.edit_bytes(rows, 62, {1, 2, 3});
    rows->elements[0].flags[0] = rows->elements[1].flags[0] = rows->elements[2].flags[0] =
        rows->elements[3].flags[0] = 0x11;
    for (int i = 0; i < 4; ++i) {
        rows->elements[i].flags[2] = 0x05;
        rows->elements[i].flags[3] = 0x03;
    }
    across->widget_type = 7;
    across->ext_bits |= HIDDEN;
    // A block's size is its head plus its data, and ext_data gives the part after the head.
    EXT_BLOCK *opt = ext_block_attach(across, ext_block_new(EXT_WIDGET_OPTION, EXT_HEAD + sizeof(WIDGET_OPTION)));
    ext_data<WIDGET_OPTION>(opt)->value = 0x55;
    GROUP_REC *g = sb.group("grp", {a, b}, 0);
    sb.edit(g, MEMO1, "group memo");
    GROUP_REC *radio = sb.group("radio", {name}, GP_SINGLE);
    (void)radio;
    // The members are given in another order than their field numbers, and a second view has no
    // name.
    sb.tview("orders", {rows, name, across});
    sb.tview(nullptr, {a});
    REGION_REC *r1 = sb.region(0, 0, "Title");
    sb.region(18, 1, "Footer", 0x12);
    sb.edit(r1, NAMED, "title");
    BOX_REC *bx = sb.box(2, 1, 8, 30, 0x21);
    sb.edit(bx, LB_STYLE, "double");
    // A line of one row across all 70 columns; the box after it is one column wide, so a rectangle
    // and lines in both directions are written.
    sb.box(10, 0, 10, 69);
    sb.box(11, 5, 16, 5);
    sb.edit(s, NAMED, "screen");
    sb.edit(s, 36, "the title");
    // Fields are numbered name 1, rows 2 to 5, across 6 to 8, a 9 and 10, b 11 and 12. The
    // selections are thus fields 10 and 11, checked below as fields[9] and fields[10].
    a->elements[1].flags[2] |= FB2_SELECTED;
    b->elements[0].flags[2] |= FB2_SELECTED;

    Bytes bytes = screen_file_bytes(s);
    ASSERT_FALSE(bytes.empty());
    int result = 99;
    SCREEN_REC *back = read(bytes, &result);
    ASSERT_EQ(result, 0);
    ASSERT_NE(back, nullptr);
    std::string before = screen_dump(s), after = screen_dump(back);
    /* The reader marks every element changed; the dump ignores that bit,
       and selections come back through record 23. */
    EXPECT_TRUE(same_dump(before, after));
    EXPECT_EQ(back->flags & SF_NEW, SF_NEW);
    EXPECT_EQ(back->attribute, 0x107u);
    ASSERT_EQ(back->field_count, 12);
    EXPECT_EQ(screen_fldno_by_name("across", back), 6);
    EXPECT_EQ(screen_widget_of(back, 7)->ext_bits & HIDDEN, HIDDEN);
    EXPECT_EQ(back->fields[9]->flags[2] & FB2_SELECTED, FB2_SELECTED);
    EXPECT_EQ(back->fields[10]->flags[2] & FB2_SELECTED, FB2_SELECTED);
    EXPECT_EQ(back->fields[8]->flags[2] & FB2_SELECTED, 0);
    EXPECT_EQ(back->fields[0]->flags[3] & FB3_CHANGED, FB3_CHANGED);
    EXPECT_EQ(back->fields[0]->widget->widget_flags & WF_FROM_FILE, WF_FROM_FILE);
    /* Written again, the screen gives the same bytes. */
    EXPECT_EQ(screen_file_bytes(back), bytes);
}

TEST_F(ScreenFile, RadioSelectionRoundTrips)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 1, "a", 3, 0, 3);
    WIDGET_REC *b = sb.widget(2, 0, 1, "b", 3, 0, 3);
    sb.group("r", {a, b}, GP_SINGLE);
    sb.group("none", {sb.widget(3, 0, 1, "c")}, GP_SINGLE);
    // The second element of b is field 5, so index 4 is the only one selected. The group "none"
    // has no selection and must come back without one.
    b->elements[1].flags[2] |= FB2_SELECTED;
    SCREEN_REC *back = read(screen_file_bytes(sb.screen()));
    ASSERT_NE(back, nullptr);
    for (int f = 0; f < back->field_count; ++f)
        EXPECT_EQ((back->fields[f]->flags[2] & FB2_SELECTED) != 0, f == 4) << f;
}

TEST_F(ScreenFile, ShiftBlockAndRightJustifiedOffset)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 10, "shift");
    // Right justification decides the offset the reader works out for a shifting field.
    w->elements[0].flags[2] |= FB2_RTJUST;
    EXT_BLOCK *blk = ext_block_attach(w, ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO)));
    auto *shift = ext_data<SHIFT_INFO>(blk);
    shift->full_length = 40;
    shift->increment = 5;
    shift->options = 0;
    SCREEN_REC *back = read(screen_file_bytes(sb.screen()));
    ASSERT_NE(back, nullptr);
    WIDGET_REC *bw = screen_widget_of(back, 1);
    ASSERT_EQ(bw->ext_bits & 1, 1);
    auto *bs = ext_data<SHIFT_INFO>(ext_block_find(bw->h.extensions, EXT_SHIFT));
    EXPECT_EQ(bs->full_length, 40);
    EXPECT_EQ(bs->increment, 5);
    // The offset was never set here: the reader derives it as full length minus shown width, 40 -
    // 10 = 30, so that the right end is in view.
    EXPECT_EQ(bs->offset, 30);
    // The element's text holds the full 40 characters, not only the ten shown, and all of them are
    // blank.
    EXPECT_EQ(widget_data_length(bw), 40);
    EXPECT_EQ(std::string(bw->elements[0].text, 40), std::string(40, ' '));
}

TEST_F(ScreenFile, ManyWidgetsContinueInRecord14)
{
    ScreenBuilder sb(255, 255);
    std::string memo(200, 'm');
    for (int i = 0; i < 400; ++i) {
        // Rows 0 to 249 are used at column 0 and then again at column 100, so no two widgets
        // overlap.
        WIDGET_REC *w = sb.widget(i % 250, (i / 250) * 100, 10, ("w" + std::to_string(i)).c_str());
        // With a memo of 200 characters each, the 400 widgets need more than 80,000 bytes, which
        // is what makes the writer start a second record.
        sb.edit(w, MEMO1, memo);
    }
    Bytes bytes = screen_file_bytes(sb.screen());
    ASSERT_FALSE(bytes.empty());
    /* Find records 10, 11 and 14. */
    size_t at = 12;
    int count10 = -1, count11 = -1, count14 = -1;
    while (at + 6 <= bytes.size()) {
        int type = bytes[at];
        size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
        int count = (bytes[at + 4] << 8) | bytes[at + 5];
        // A length word of zero means that the real length follows in four bytes, high byte first.
        // Without this the walk would stand still at a long record.
        if (length == 0)
            length = (size_t{bytes[at + 6]} << 24) | (size_t{bytes[at + 7]} << 16) | (bytes[at + 8] << 8) | bytes[at + 9];
        if (type == 10)
            count10 = (bytes[at + 6] << 8) | bytes[at + 7];
        if (type == 11)
            count11 = count;
        if (type == 14)
            count14 = count;
        if (type == 255)
            break;
        at += length;
    }
    ASSERT_GT(count11, 0);
    ASSERT_GT(count14, 0);
    EXPECT_EQ(count11 + count14, 400);
    // Record 10 counts only the widgets in record 11, not those continued in record 14.
    EXPECT_EQ(count10, count11);
    SCREEN_REC *back = read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->field_count, 400);
    EXPECT_TRUE(same_dump(screen_dump(sb.screen()), screen_dump(back)));
}

TEST_F(ScreenFile, LongScreenEditListSurvives)
{
    ScreenBuilder sb;
    std::string text(250, 'x');
    // Each item takes a length byte, a type byte, 250 letters and a NUL, 253 bytes. All 280 make
    // 70,840, more than a 16-bit size can tell.
    for (int i = 1; i <= 280; ++i)
        ASSERT_EQ(edit_put_nth(&sb.screen()->h.extensions, MEMO1, i, text.c_str(), 0), 0);
    size_t size = edits_list_size(edits_list_find(&sb.screen()->h.extensions));
    ASSERT_GT(size, 70000u);
    SCREEN_REC *back = read(screen_file_bytes(sb.screen()));
    ASSERT_NE(back, nullptr);
    const edit_item *list = edits_list_find(&back->h.extensions);
    ASSERT_EQ(edits_list_size(list), size);
    EXPECT_EQ(std::memcmp(list, edits_list_find(&sb.screen()->h.extensions), size), 0);
}

TEST_F(ScreenFile, EditListReadRecoversLostUpperBits)
{
    Bytes list;
    // Builds a list of exactly 70,000 bytes. This loop adds 279 items of 250 bytes, 69,750 in all,
    // and stops when a full item might no longer leave the right remainder.
    while (list.size() < 70000 - 1 - 250) {
        list.push_back(250);
        list.push_back(MEMO1);
        list.insert(list.end(), 248, 'y');
    }
    while (list.size() < 70000 - 1) {
        // Here 249 bytes are left before the terminator, and one item fills them. An item's length
        // counts its own two lead bytes, so it holds k - 2 letters.
        size_t k = 70000 - 1 - list.size();
        if (k > 250)
            k = 200;
        list.push_back(static_cast<unsigned char>(k));
        list.push_back(MEMO1);
        list.insert(list.end(), k - 2, 'z');
    }
    list.push_back(0);
    ASSERT_EQ(list.size(), 70000u);
    QFILE *f = cfile_memory_open(list.data(), static_cast<long>(list.size()));
    EXT_BLOCK *chain = nullptr;
    // Only the low 16 bits of the size are passed, 70000 - 65536 = 4464. The reader has to go on
    // past that to the real end of the list and return the full size.
    EXPECT_EQ(edits_list_read(&chain, f, 70000 % 65536), 70000);
    EXPECT_EQ(edits_list_size(edits_list_find(&chain)), 70000u);
    vofile_close(f, 0);
    ext_chain_free(nullptr, &chain);

    // The single item fills all five bytes, so there is no terminator. The read fails and leaves
    // no block on the chain.
    Bytes broken = {5, 1, 'a', 'b', 'c'};
    f = cfile_memory_open(broken.data(), static_cast<long>(broken.size()));
    EXPECT_EQ(edits_list_read(&chain, f, 5), -1);
    EXPECT_EQ(chain, nullptr);
    vofile_close(f, 0);
}

TEST_F(ScreenFile, OptionItemBeforeAndAfter1537)
{
    // One edit item: its length of 4, type 1 for the name, the letter and a NUL.
    Bytes named = {4, 1, 'w', 0};
    /* 1537: the option item is taken out of the list and applied. */
    Bytes edits = {10, 5, 0x0B, 0, 0, 0, 0x80, 0, 9, 0x83};
    edits.insert(edits.end(), named.begin(), named.end());
    edits.push_back(0);
    Bytes widgets = widget_entry(1, edits);
    Bytes count = {0, 1, 0, 1};
    SCREEN_REC *s = read(RawFile(1537).header().rec(10, 0, count).rec(11, 1, widgets).end().b);
    ASSERT_NE(s, nullptr);
    WIDGET_REC *w = screen_widget_of(s, 1);
    EXPECT_EQ(w->widget_type, 9);
    EXPECT_EQ(w->elements[0].flags[3] & 0x0F, 0x0B);
    EXPECT_EQ(w->ext_bits & HIDDEN, HIDDEN);
    EXPECT_EQ(ext_data<WIDGET_OPTION>(ext_block_find(w->h.extensions, EXT_WIDGET_OPTION))->value, 3);
    EXPECT_EQ(edit_find(&w->h.extensions, REL6DATA), nullptr);
    EXPECT_EQ(screen_fldno_by_name("w", s), 1);

    /* 1536: no option item; the last three bytes are dropped and flag byte 0
       bit 8 becomes right-justified. */
    Bytes old = named;
    old.push_back(0);
    // These three bytes stand after the list's terminator, where the old version keeps them.
    old.insert(old.end(), {7, 7, 7});
    s = read(RawFile(1536).header().rec(10, 0, count).rec(11, 1, widget_entry(1, old, 8, 0)).end().b);
    ASSERT_NE(s, nullptr);
    w = screen_widget_of(s, 1);
    EXPECT_EQ(w->widget_type, 0);
    EXPECT_EQ(w->elements[0].flags[2] & FB2_RTJUST, FB2_RTJUST);
    // Four bytes for the name item and one for the terminator; the three trailing bytes are not
    // part of the list.
    EXPECT_EQ(edits_list_size(edits_list_find(&w->h.extensions)), 5u);

    /* Before 1536 a widget without bit 8 loses right-justification, and an
       entry whose list is only the terminator keeps no list. */
    s = read(RawFile(1280).header().rec(10, 0, count).rec(11, 1, widget_entry(1, {0}, 0, FB2_RTJUST)).end().b);
    ASSERT_NE(s, nullptr);
    w = screen_widget_of(s, 1);
    EXPECT_EQ(w->elements[0].flags[2] & FB2_RTJUST, 0);
    EXPECT_EQ(ext_block_find(w->h.extensions, EXT_EDITS), nullptr);
}

TEST_F(ScreenFile, FieldCountTakesSecondWordUnlessZero)
{
    // The second word is zero, so the first one, 2, gives the number of fields.
    Bytes count = {0, 2, 0, 0};
    Bytes widgets = widget_entry(2, {0});
    Bytes first = widget_entry(1, {0});
    // The entry for field 2 comes before that for field 1: each entry goes to the place its number
    // names, whatever the order in the file.
    widgets.insert(widgets.end(), first.begin(), first.end());
    SCREEN_REC *s = read(RawFile(1871).header().rec(10, 0, count).rec(11, 2, widgets).end().b);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->field_count, 2);
    /* A field number that no widget fills is a damaged file. */
    int result = 0;
    // Two fields are announced, but only number 2 is filled, so number 1 would be left without a
    // widget.
    EXPECT_EQ(read(RawFile(1871).header().rec(10, 0, count).rec(11, 1, widget_entry(2, {0})).end().b, &result),
              nullptr);
    EXPECT_EQ(result, -1);
}

TEST_F(ScreenFile, NewerMajorVersionAsksFirst)
{
    // The high byte is the major version: 2048 is 8.0, while 1871 has major version 7.
    Bytes file = RawFile(2048).header().end().b;
    int result = 0;
    // With no message box set there is nobody to ask, and the file is refused.
    EXPECT_EQ(read(file, &result), nullptr);
    EXPECT_EQ(result, -1);

    static std::string asked;
    static int answer;
    MessageTexts texts{{33135, "newer file %s?"}};
    stack_cells().message_box = [](const char *text, const char *title, int options) {
        asked = std::string(text) + "|" + title + "|" + std::to_string(options);
        return answer;
    };
    // Answer 2 refuses the file and 1 lets it be read.
    answer = 2;
    EXPECT_EQ(read(file, &result), nullptr);
    EXPECT_EQ(result, -1);
    // The file came from memory, so the %s in the question is filled with nothing.
    EXPECT_EQ(asked, "newer file ?| |305");
    answer = 1;
    EXPECT_NE(read(file, &result), nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_NE(read(RawFile(0x07FF).header().end().b, &result), nullptr);
}

TEST_F(ScreenFile, ReportKindNeedsTheReportWriter)
{
    // Messages have to be caught before the read, as the refusal reports one.
    message_catch_start();
    Bytes file = RawFile(1871, 13).header().end().b;
    int result = 0;
    EXPECT_EQ(read(file, &result), nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(messages_caught(), std::vector<std::string>{std::to_string(SM_FRMDATA)}); /* no message file */
    // Having a hook set is enough for this kind to be read. What the hook returns here is 0.
    hook_cells().report_writer_hook = [](int, int, void *) { return 0; };
    SCREEN_REC *s = read(file, &result);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags & SF_REPORT, SF_REPORT);
    // Kind 6 is refused even with the hook in place.
    EXPECT_EQ(read(RawFile(1871, 6).header().end().b, &result), nullptr);
}

TEST_F(ScreenFile, NameIndexBuiltAtEndWithoutLaterRecords)
{
    Bytes count = {0, 1, 0, 1};
    Bytes named = {9, 1, 'q', 'o', 'r', '_', 'm', 'e', 'n', 'u', 0, 0};
    named[0] = 10;
    SCREEN_REC *s = read(RawFile(1871).header().rec(10, 0, count).rec(11, 1, widget_entry(1, named)).end().b);
    ASSERT_NE(s, nullptr);
    // No record follows the widgets, so the index must be built when the file ends and not only on
    // the way to a later section.
    EXPECT_EQ(s->name_index_state, 1);
    // The field name qor_menu alone turns this flag on; nothing else in the file asks for it.
    EXPECT_EQ(s->flags & SF_MENU_MODE, SF_MENU_MODE);
}

TEST_F(ScreenFile, BoxesAtOnePositionKeepFileOrder)
{
    // Makes a box entry of 15 bytes with its top left corner at 2, 2. Both boxes share that
    // corner, and their bottoms, 5 and 9, tell them apart.
    auto box = [](int bottom, int right) {
        Bytes e;
        put16(e, 15);
        e.insert(e.end(), {0, 2, 2, static_cast<unsigned char>(bottom), static_cast<unsigned char>(right), 0, 0, 0, 0,
                           0, 7});
        put16(e, 16);
        return e;
    };
    Bytes boxes = box(5, 5);
    Bytes big = box(9, 9);
    boxes.insert(boxes.end(), big.begin(), big.end());
    SCREEN_REC *s = read(RawFile(1871).header().rec(25, 2, boxes).end().b);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->boxes, nullptr);
    // The list is sorted by position. Equal positions must go in behind what is there, or the
    // order would turn round with each read and write.
    EXPECT_EQ(s->boxes->bottom, 5);
    ASSERT_NE(s->boxes->next, nullptr);
    EXPECT_EQ(s->boxes->next->bottom, 9);
}

TEST_F(ScreenFile, RegionEditEntryOfSizeZeroAddsNothing)
{
    Bytes region = {0, 10, 2, 3, 0, 7, 2, 'a', 'b', 0};
    // An entry of six bytes: its length, the region's position in the file, and a list size of
    // zero.
    Bytes edits = {0, 6, 0, 1, 0, 0};
    // Starts at a value that is not expected, so that a read which never sets the result would be
    // noticed.
    int result = -9;
    SCREEN_REC *s = read(RawFile(1871).header().rec(20, 1, region).rec(27, 1, edits).end().b, &result);
    EXPECT_EQ(result, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->regions, nullptr);
    // An empty list must not leave an empty block on the region.
    EXPECT_EQ(s->regions->h.extensions, nullptr);
}

TEST_F(ScreenFile, StoredLineWithTwoExtentsBecomesBox)
{
    Bytes e;
    put16(e, 15);
    // From row 1 to 4 and column 1 to 9: neither extent is a single cell, so this can't be a line,
    // whatever the stored flags say.
    e.insert(e.end(), {0, 1, 1, 4, 9, 0, 0, 0, 0, 0, 7});
    put16(e, 8);
    SCREEN_REC *s = read(RawFile(1871).header().rec(25, 1, e).end().b);
    ASSERT_NE(s, nullptr);
    // The whole flag word is compared, so the flags stored in the file have to be replaced and not
    // added to.
    EXPECT_EQ(s->boxes->box_flags, BX_BOX);
}

TEST_F(ScreenFile, RadioPositionZeroSelectsNothing)
{
    Bytes count = {0, 1, 0, 1};
    Bytes group;
    // The entry is 8 bytes: this length, the number of the group, its flag byte, the member count
    // and one more byte.
    put16(group, 8);
    put16(group, 1);
    group.push_back(GP_SINGLE);
    put16(group, 1);
    group.push_back(0);
    SCREEN_REC *s = read(RawFile(1871)
                             .header()
                             .rec(10, 0, count)
                             .rec(11, 1, widget_entry(1, {0}))
                             .rec(16, 1, group)
                             .rec(23, 0, {0, 0})
                             .end()
                             .b);
    ASSERT_NE(s, nullptr);
    // Slot 0 and the group from the file.
    EXPECT_EQ(s->group_count, 2);
    EXPECT_EQ(s->fields[0]->flags[2] & FB2_SELECTED, 0);
}

TEST_F(ScreenFile, WriterSkipsEmptySectionsAndGeneratedObjects)
{
    ScreenBuilder sb;
    REGION_REC *gen = sb.region(1, 1, "gen");
    // Any region marked as generated belongs to the running program and is left out of the file,
    // together with its edits.
    gen->generated = 3;
    sb.edit(gen, NAMED, "g");
    REGION_REC *kept = sb.region(2, 1, "kept");
    sb.edit(kept, NAMED, "k");
    BOX_REC *runtime = sb.box(3, 3, 5, 5);
    // Boxes made at run time are left out too. As this is the only box, no record 25 is written.
    runtime->box_flags |= BX_RUNTIME;
    Bytes bytes = screen_file_bytes(sb.screen());
    std::vector<int> types;
    int region27_position = -1;
    // Collects the record types and stops at the end record. A zero length stops it as well, since
    // stepping by zero would never end.
    for (size_t at = 12; at + 6 <= bytes.size();) {
        types.push_back(bytes[at]);
        // The second word of a record 27 entry says which region the edits belong to.
        if (bytes[at] == 27)
            region27_position = (bytes[at + 8] << 8) | bytes[at + 9];
        size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
        if (bytes[at] == 255 || length == 0)
            break;
        at += length;
    }
    EXPECT_EQ(types, (std::vector<int>{1, 20, 27, 255}));
    // The generated region stands first in the list but isn't written, so it isn't counted either.
    // A position of 2 would give the edits to a region that the file doesn't have.
    EXPECT_EQ(region27_position, 1);
}

TEST_F(ScreenFile, ArrayRecordCarriesScrollIncrementAndMaximum)
{
    /* the payload of the written record 13 (short headers) */
    auto array_record = [](const Bytes &bytes) {
        // Returns the payload without its six-byte header, or nothing when the file has no record
        // 13.
        for (size_t at = 12; at + 6 <= bytes.size();) {
            size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
            if (bytes[at] == 13)
                return Bytes(bytes.begin() + static_cast<long>(at) + 6, bytes.begin() + static_cast<long>(at + length));
            if (bytes[at] == 255 || length == 0)
                break;
            at += length;
        }
        return Bytes{};
    };
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 6, "arr", 3);
    ARRAY_INFO *info = array_info_attach(w, 40000, 0x25, 2);
    ASSERT_NE(info, nullptr);
    Bytes file = screen_file_bytes(sb.screen());
    // The maximum 40000 is stored as 0x9C, 0x40 and the increment as 2. Of the flags 0x25 only
    // 0x21 is written: bit 4 stays out of the file.
    EXPECT_EQ(array_record(file), (Bytes{0, 1, 0x9C, 0x40, 2, 0x21, 6, 0}));
    /* read back, the array keeps its maximum and increment */
    SCREEN_REC *back = read(file);
    ASSERT_NE(back, nullptr);
    ARRAY_INFO *read_info = widget_array(back->fields[0]->widget);
    ASSERT_NE(read_info, nullptr);
    // 40000 is above 32767, so the word has to be read as unsigned or the maximum would come back
    // negative.
    EXPECT_EQ(read_info->maximum, 40000);
    EXPECT_EQ(read_info->scroll_increment, 2);
    // This maximum doesn't fit in a word. It is written as zero, not as its low 16 bits.
    info->maximum = 2147483647;
    Bytes big = array_record(screen_file_bytes(sb.screen()));
    ASSERT_GE(big.size(), 4u);
    EXPECT_EQ(big[2], 0);
    EXPECT_EQ(big[3], 0);
}

/* A box's line style is the number the colour map gives its name; an
 * unknown name or a number above 9 gives style 1. */
TEST_F(ScreenFile, BoxesTakeTheirLineStyleNumberFromTheColourMap)
{
    // The colour map has the same 12-byte header as a screen file, with 15 as its kind.
    Bytes map{'V', 'O', 0, 12, 0, 0, 0x01, 0x00, 15, 0, 0, 0};
    Bytes rows;
    for (auto [name, number] : {std::pair<std::string, int>{"single", 2}, {"double", 3}, {"wide", 12}}) {
        // A row is a length word, the number, the name and a NUL, so its length is the name's plus
        // 4: "double" gives 10.
        rows.insert(rows.end(), {0, static_cast<unsigned char>(name.size() + 4), static_cast<unsigned char>(number)});
        rows.insert(rows.end(), name.begin(), name.end());
        rows.push_back(0);
    }
    map.insert(map.end(), {12, 0, 0, static_cast<unsigned char>(rows.size() + 6), 0, 3});
    map.insert(map.end(), rows.begin(), rows.end());
    map.insert(map.end(), {0xFF, 0, 0, 6, 0, 0});
    ASSERT_EQ(colour_map_load_memory(map.data(), static_cast<long>(map.size())), 0);
    const struct {
        const char *name; /* null: no style edit */
        int style;
    } cases[] = {{"double", 3}, {"single", 2}, {"Double", 1}, {"wide", 1}, {nullptr, 1}};
    for (const auto &c : cases) {
        ScreenBuilder sb;
        BOX_REC *bx = sb.box(2, 2, 6, 30);
        if (c.name)
            sb.edit(bx, LB_STYLE, c.name);
        SCREEN_REC *back = read(screen_file_bytes(sb.screen()));
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->boxes, nullptr);
        EXPECT_EQ(back->boxes->line_style, c.style) << (c.name ? c.name : "no edit");
    }
    // The map is shared by all screens, so it must not stay loaded for the tests that follow.
    colour_map_free();
}

/* At the end of a read every widget is handed to the widget cell once,
 * in field order. */
TEST_F(ScreenFile, EveryWidgetIsHandedToTheWidgetCellAfterARead)
{
    static std::vector<int> initialised;
    initialised.clear();
    stack_cells().widget_init = [](WIDGET_REC *w) { initialised.push_back(w->elements[0].field_no); };
    ScreenBuilder sb;
    sb.widget(1, 0, 6, "rows", 2);
    sb.widget(3, 0, 6, "plain");
    SCREEN_REC *back = read(screen_file_bytes(sb.screen()));
    ASSERT_NE(back, nullptr);
    // The widget "rows" has fields 1 and 2 but is handed over once, seen here by its first field.
    // "plain" then starts at field 3.
    EXPECT_EQ(initialised, (std::vector<int>{1, 3}));
}

/* After a read an empty field with a null edit shows its null text and one
 * with a date default shows the date; neither comes out modified, a field
 * without either edit stays blank. */
TEST_F(ScreenFile, EmptyFieldsShowTheirNullTextOrDateDefaultAfterARead)
{
    // The two bits of flag byte 0 that must both be clear after the read.
    enum { MDT_AND_VALIDED = 0x60 };
    static std::vector<std::string> formats;
    formats.clear();
    // A fixed date takes the place of the clock, and each format asked for is written down.
    data_cells().sdtime = [](const char *format) -> const char * {
        formats.emplace_back(format);
        return "12/16/2026";
    };
    ScreenBuilder sb;
    // The first letter of the edit is not shown: it says whether the text repeats. With n the text
    // stands once and blanks fill the rest of the six columns.
    sb.edit(sb.widget(1, 0, 6, "nul"), NULLFLD, "nnone");
    sb.edit(sb.widget(2, 0, 10, "when"), SDATETIME, "n%0m/%0d/%4y");
    sb.widget(3, 0, 4, "plain");
    // With y the text is repeated over the whole width, so "-" fills all four columns, and it does
    // so in both elements.
    sb.edit(sb.widget(4, 0, 4, "rows", 2), NULLFLD, "y-");
    SCREEN_REC *back = read(screen_file_bytes(sb.screen()));
    ASSERT_NE(back, nullptr);
    const struct {
        int field;
        const char *text;
    } cases[] = {{1, "none  "}, {2, "12/16/2026"}, {3, "    "}, {4, "----"}, {5, "----"}};
    for (const auto &c : cases) {
        FIELD_REC *e = back->fields[c.field - 1];
        EXPECT_EQ(std::string(e->text, std::strlen(c.text)), c.text) << "field " << c.field;
        EXPECT_EQ(e->flags[0] & MDT_AND_VALIDED, 0) << "field " << c.field;
    }
    // The date is asked for once, and the format is passed on with its leading letter.
    EXPECT_EQ(formats, (std::vector<std::string>{"n%0m/%0d/%4y"}));
}

/* A control widget (type 20) just read is handed to the platform's
 * property registration; other widgets are not. */
TEST_F(ScreenFile, OnlyControlWidgetsHaveTheirPropertiesRegisteredAfterARead)
{
    enum { CONTROL_WIDGET = 20, PUSH_BUTTON = 4 };
    static std::vector<int> registered;
    registered.clear();
    stack_cells().activex_props_register = [](WIDGET_REC *w) { registered.push_back(w->elements[0].field_no); };
    ScreenBuilder sb;
    sb.widget(1, 0, 6, "plain");
    // Two elements, but the list checked below holds only field 2, so registration runs once for
    // the widget and not once for each element.
    sb.widget(2, 0, 10, "control", 2)->widget_type = CONTROL_WIDGET;
    sb.widget(4, 0, 6, "button")->widget_type = PUSH_BUTTON;
    SCREEN_REC *back = read(screen_file_bytes(sb.screen()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(registered, (std::vector<int>{2}));
}

/* The database hook hears request 11 with 1 before a screen is written and
 * with its answer afterwards. */
TEST_F(ScreenFile, WritingAScreenTellsTheDatabaseHookBeforeAndAfter)
{
    static std::vector<std::pair<int, int>> heard;
    heard.clear();
    // Clears settings left by earlier tests, among them any hook already set.
    settings_reset();
    ASSERT_EQ(dbi_hook_set([](int request, int value, void *) {
                  heard.emplace_back(request, value);
                  // A value unlike the 1 sent before the write, so that the second call can be
                  // seen to carry the hook's answer.
                  return 7;
              }),
              0);
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "a");
    EXPECT_FALSE(screen_file_bytes(sb.screen()).empty());
    // Takes the hook out again. Both calls have been heard by now, so the comparison below is
    // complete.
    settings_reset();
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{11, 1}, {11, 7}}));
}

TEST_F(ScreenFile, RecordHookSetterSwapsOnlyKnownHooks)
{
    // The plus turns the lambda into a plain function pointer, which can then be cast.
    auto hook = reinterpret_cast<void *>(+[](QFILE *, const REC_HEADER *) { return 0; });
    // The setter returns the hook that was there before: null the first time, then this one when
    // it is replaced by null.
    EXPECT_EQ(screen_record_hook_set(hook, 0), nullptr);
    EXPECT_EQ(screen_record_hook_set(nullptr, 0), hook);
    // Number 2 names no known hook. Null is returned and the hook of slot 0 stays as it was.
    EXPECT_EQ(screen_record_hook_set(hook, 2), nullptr);
    EXPECT_EQ(model().unknown_record_hook, nullptr);
}

TEST_F(ScreenFile, UnknownRecordsGoToTheHookOrAreSkipped)
{
    static int calls;
    calls = 0;
    Bytes file = RawFile(1871).header().rec(33, 1, {1, 2, 3}).rec(32, 0, {0, 0}).end().b;
    // Without a hook both records are skipped by their length, and the read still reaches the end
    // record.
    EXPECT_NE(read(file), nullptr);
    model().unknown_record_hook = [](QFILE *, const REC_HEADER *rec) {
        // The hook reads none of the payload, and the reader must find the next record all the
        // same. Adding the types shows that both records came: 33 + 32.
        calls += rec->type;
        return 0;
    };
    EXPECT_NE(read(file), nullptr);
    EXPECT_EQ(calls, 33 + 32);
}

TEST_F(ScreenFile, ErrorReportNamesMessageAndScreen)
{
    message_catch_start();
    MessageTexts texts{{SM_FRMDATA, "bad screen"}};
    // Record 10 needs two words but has one byte here, so it is damaged.
    Bytes file = RawFile(1871).header().rec(10, 0, {0}).end().b;
    int result = 0;
    EXPECT_EQ(read(file, &result), nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(messages_caught(), std::vector<std::string>{"bad screen"});
    // The code -6 is turned into -5, while -2 comes back unchanged.
    EXPECT_EQ(screen_open_error(-6), -5);
    EXPECT_EQ(screen_open_error(-2), -2);
}

/* A screen's edit list that ends before its stored size, or whose QPL
 * lines are not text, is damaged: read, it would silently lose what came
 * after the damage. */
TEST_F(ScreenFile, EditListsEndAtTheirSizeAndQplLinesAreText)
{
    ScreenBuilder sb;
    EXT_BLOCK **chain = &sb.screen()->h.extensions;
    int n = 0;
    for (const char *memo : {"first", "second"})
        ASSERT_EQ(edit_put_nth(chain, MEMO1, ++n, memo, 0), 0);
    n = 0;
    // A tab, a carriage return and an empty line all count as text, so the undamaged file has to
    // be read with its four lines.
    for (const char *line : {"proc find()", "\treturn 1\r", "", "stop"})
        ASSERT_EQ(edit_put_nth(chain, QPLTEXT, ++n, line, 0), 0);
    Bytes good = screen_file_bytes(sb.screen());
    SCREEN_REC *back = read(good);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(edit_count(&back->h.extensions, QPLTEXT, -1), 4);
    // Finds where a text lies in the written file, so that one chosen byte near it can be changed.
    auto at = [&](const char *text) {
        auto found = std::search(good.begin(), good.end(), text, text + std::strlen(text));
        return static_cast<size_t>(found - good.begin());
    };
    struct Case {
        const char *what;
        size_t at;
        unsigned char value;
    } cases[] = {
        {"an end marker in place of an item's length", at("second") - 2, 0},
        {"a control character in a line", at("return") + 2, 0x01},
        {"a line without its NUL", at("stop") + 4, 'x'},
    };
    for (const Case &c : cases) {
        ASSERT_LT(c.at, good.size()) << c.what;
        // Each case starts from a fresh copy, so only one byte is wrong at a time.
        Bytes bad = good;
        bad[c.at] = c.value;
        int result = 0;
        EXPECT_EQ(read(bad, &result), nullptr) << c.what;
        EXPECT_EQ(result, -1) << c.what;
    }
}

/* Damaged files: every cut and a sweep of byte changes give a clean result. */
TEST_F(ScreenFile, DamagedFilesGiveBadFormatNeverACrash)
{
    ScreenBuilder sb(12, 40);
    WIDGET_REC *a = sb.widget(1, 0, 4, "a", 3, 1, 0);
    WIDGET_REC *b = sb.widget(5, 0, 4, "b");
    sb.group("g", {a, b});
    sb.tview("t", {a, b});
    sb.region(8, 0, "text");
    sb.edit(sb.region(9, 0, "more"), NAMED, "r");
    sb.box(10, 0, 11, 30);
    sb.edit(sb.screen(), MEMO1, "screen memo");
    Bytes good = screen_file_bytes(sb.screen());
    // The undamaged file has to be readable, or the refusals below would prove nothing.
    ASSERT_NE(read(good), nullptr);
    // Every shorter piece of the file, even one that lacks only the last byte, must be refused
    // with a negative result.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        Bytes bad(good.begin(), good.begin() + static_cast<long>(cut));
        if (bad.empty())
            continue;
        int result = 0;
        EXPECT_EQ(read(bad, &result), nullptr) << cut;
        EXPECT_LT(result, 0) << cut;
    }
    // Starts behind the 12-byte file header and tries four values at each place.
    for (size_t at = 12; at < good.size(); ++at)
        for (unsigned char value : {0x00, 0x01, 0x7F, 0xFF}) {
            Bytes bad = good;
            bad[at] = value;
            int result = 0;
            read(bad, &result);
            // A changed byte may still give a valid screen, or may equal the old one, so 0 is
            // accepted as well as an error. A screen that is read is freed with the fixture.
            EXPECT_LE(result, 0);
        }
}
} // namespace

/* A screen whose per-occurrence property record claims 1.6 GB, found by
 * the screen reader's fuzz target: refused as damaged without allocating
 * what the file does not hold (with the memory of earlier inputs, such an
 * allocation ran the fuzz target out of memory). */
TEST_F(ScreenFile, ArrayRecordPastTheFileIsRefusedBeforeItIsAllocated)
{
    std::ifstream in(std::string(KORV_MODEL_DATA) + "/array_record_past_end.scr", std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the data file was found and is whole; a file that can't be opened would give
    // 0 bytes, and its refusal would say nothing.
    ASSERT_EQ(bytes.size(), 788u);
    int result = 0;
    size_t largest = 0;
    {
        // Only the read happens inside this block, so the largest request is taken from the reader
        // and not from the set-up.
        AllocWatch watch;
        EXPECT_EQ(read(bytes, &result), nullptr);
        largest = watch.largest();
    }
    EXPECT_NE(result, 0);
    // Where allocations can't be watched, only the refusal itself is tested. Otherwise no single
    // request may reach 1 MB, far above the file's 788 bytes and far below the claimed size.
    if (AllocWatch::available()) {
        EXPECT_LT(largest, size_t{1} << 20);
    }
}
