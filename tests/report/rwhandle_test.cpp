/*
 * Checks the handle table, the font table, the little-endian file writers and buffer readers, and
 * the list of web texts. Handles are numbered per class and their slots are handed out again, so
 * the expected numbers depend on what was freed before. The font tests pack strings into a byte
 * record, load them through a ByteCursor and compare the sequences a style change returns. The
 * number and web-text tests write to a temporary file, compare the raw bytes and parse them again
 * from an RW_READ_BUFFER.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "korv/foundation/bytecursor.h"
#include "rw_fixture.h"
#include "rwhandle.h"

namespace {

class RwHandles : public RwTest {};

TEST_F(RwHandles, SlotsAreReusedAndTrailingOnesTrimmed)
{
    RW_HANDLE a = sm_rw_handle_new(RW_CLASS_DEVICE, 16);
    RW_HANDLE b = sm_rw_handle_new(RW_CLASS_DEVICE, 16);
    RW_HANDLE c = sm_rw_handle_new(RW_CLASS_DEVICE, 16);
    // The class number fills the top byte and the slot index the rest, so the first three device
    // handles are 0x02000000, 0x02000001 and 0x02000002.
    EXPECT_EQ(a, 2u << 24);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    sm_rw_handle_free(b);
    EXPECT_EQ(sm_rw_handle_get(RW_CLASS_DEVICE, b), nullptr);
    // The gap left in the middle is filled before the table grows. Asking for 8 bytes instead of
    // 16 shows that a slot is not tied to its old size.
    EXPECT_EQ(sm_rw_handle_new(RW_CLASS_DEVICE, 8), b);
    sm_rw_handle_free(c);
    EXPECT_EQ(sm_rw_handle_slots(RW_CLASS_DEVICE), 2);
    EXPECT_EQ(sm_rw_handle_new(RW_CLASS_DEVICE, 8), c);
    /* wrong class, class 0, already freed: refused or harmless */
    EXPECT_EQ(sm_rw_handle_get(RW_CLASS_OUTPUT, a), nullptr);
    EXPECT_NE(sm_rw_handle_get(RW_CLASS_DEVICE, a), nullptr);
    sm_rw_handle_free(0);
    sm_rw_handle_free(c);
    sm_rw_handle_free(c);
    sm_rw_handle_free(b);
    sm_rw_handle_free(a);
    EXPECT_EQ(sm_rw_handle_slots(RW_CLASS_DEVICE), 0);
}

TEST_F(RwHandles, CopyIsAByteCopyInANewSlot)
{
    RW_HANDLE a = sm_rw_handle_new(RW_CLASS_OUTPUT, sizeof(int));
    *static_cast<int *>(sm_rw_handle_get(RW_CLASS_OUTPUT, a)) = 42;
    RW_HANDLE b = sm_rw_handle_copy(RW_CLASS_OUTPUT, a);
    ASSERT_NE(b, 0u);
    EXPECT_NE(b, a);
    EXPECT_EQ(*static_cast<int *>(sm_rw_handle_get(RW_CLASS_OUTPUT, b)), 42);
    EXPECT_EQ(sm_rw_handle_copy(RW_CLASS_DEVICE, a), 0u);
}

/* A device-description record holding the font strings, as the reader
 * hands it on. */
std::vector<unsigned char> strings(std::initializer_list<std::string> texts)
{
    std::vector<unsigned char> out;
    for (const std::string &t : texts) {
        out.push_back(static_cast<unsigned char>(t.size() >> 8));
        out.push_back(static_cast<unsigned char>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

int set(RW_HANDLE h, int tag, std::initializer_list<std::string> texts)
{
    std::vector<unsigned char> bytes = strings(texts);
    // The cursor only points into the local vector, which dies on return, so the strings found
    // later by sm_rw_font_switch must be the table's own copies.
    ByteCursor c{bytes.data(), bytes.size()};
    return sm_rw_font_table_set(h, tag, &c);
}

std::string switch_to(RW_HANDLE h, const char *font, int style)
{
    RW_ITEM_TEXT t{};
    t.font = const_cast<char *>(font);
    t.style = style;
    // Starts at -1 so that a call which does not store the length is caught below, even when the
    // sequence is empty.
    int n = -1;
    const char *s = sm_rw_font_switch(h, &t, &n);
    EXPECT_EQ(static_cast<size_t>(n), std::string(s).size());
    return s;
}

TEST_F(RwHandles, FontSwitchSendsOnlyTheChanges)
{
    RW_HANDLE h = sm_rw_font_table_new();
    const char *names[] = {"<B>", "</B>", "<I>", "</I>", "<U>", "</U>"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(set(h, 100 + i, {names[i]}), static_cast<int>(std::string(names[i]).size()));
    // Tags 230 and 231 carry a face name before the sequence, and the result counts the sequence
    // alone: 5 for the one that enters Big, 6 for the one that leaves it.
    EXPECT_EQ(set(h, 230, {"Big", "<BIG>"}), 5);
    EXPECT_EQ(set(h, 231, {"Big", "</BIG>"}), 6);
    EXPECT_EQ(set(h, 99, {"x"}), 0);
    // The steps share one handle, so each expects just the difference from the state the earlier
    // ones left. A style holds two bits per attribute, bold lowest, then italic, then underline,
    // and 1 in a pair means on: 1 | 1 << 4 is 17, bold and underline.
    struct Step {
        const char *font;
        int style;
        const char *sent;
    } steps[] = {
        {nullptr, 1 | 1 << 4, "<B><U>"}, /* bold and underline on */
        {nullptr, 0, "</B></U>"},        /* plain again */
        {nullptr, 0, ""},                /* still plain */
        {nullptr, 2 | 2 << 2, ""},       /* "off" is not "on" */
        {nullptr, 1 << 2, "<I>"},
        {"Big", 1, "<BIG>"},             /* a named font keeps the style bits */
        {nullptr, 1 << 2, "</BIG>"},     /* leave, then italic already on */
        {"Other", 0, "</I>"},            /* unknown face: styles only */
    };
    for (const Step &s : steps)
        EXPECT_EQ(switch_to(h, s.font, s.style), s.sent) << (s.font ? s.font : "-") << " " << s.style;
    sm_rw_font_table_free(h);
    EXPECT_EQ(switch_to(h, nullptr, 1), "");
}

TEST_F(RwHandles, FontStringCutInsideTheRecordIsRefused)
{
    RW_HANDLE h = sm_rw_font_table_new();
    std::vector<unsigned char> bytes = {0, 9, 'a', 'b'};
    ByteCursor c{bytes.data(), bytes.size()};
    EXPECT_EQ(sm_rw_font_table_set(h, 100, &c), -1);
    sm_rw_font_table_free(h);
}

TEST_F(RwHandles, LittleEndianNumbersAndBufferReaders)
{
    std::FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(sm_rw_put_u16(f, 0x1234), 0);
    EXPECT_EQ(sm_rw_put_u32(f, 0xA1B2C3D4u), 0);
    std::rewind(f);
    unsigned char b[8] = {};
    ASSERT_EQ(std::fread(b, 1, 8, f), 6u);
    std::fclose(f);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 6), (std::vector<unsigned char>{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1}));
    RW_READ_BUFFER r{b, 0, 6};
    EXPECT_EQ(sm_rw_buf_get_u16(&r), 0x1234u);
    EXPECT_EQ(sm_rw_buf_get_u32(&r), 0xA1B2C3D4u);
    // One byte is left at position 5, too few for 16 bits, so the reader returns 0 and does not
    // move.
    RW_READ_BUFFER one{b, 5, 6};
    EXPECT_EQ(sm_rw_buf_get_u16(&one), 0u);
    EXPECT_EQ(one.position, 5);
    const unsigned char text[] = {'a', 'b', 0, 'c', 'd'};
    RW_READ_BUFFER t{text, 0, 5};
    char out[8];
    // The 4 is a field width as well as the room in out: this call uses up a, b, the zero and c,
    // though the text ends at the zero. The next finds just d, short of a full field, and returns
    // 0.
    EXPECT_EQ(sm_rw_buf_get_text(&t, out, 4), 1);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(sm_rw_buf_get_text(&t, out, 4), 0);
    EXPECT_STREQ(out, "d");
    EXPECT_EQ(sm_rw_buf_get_text(&t, out, 4), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(RwHandles, WebTextsWriteAndReadBack)
{
    RW_WEB_TEXTS *web = static_cast<RW_WEB_TEXTS *>(sm_rw_alloc(sizeof(RW_WEB_TEXTS)));
    ASSERT_EQ(sm_rw_web_text_add(web, 9217, "abc"), 0);
    std::FILE *f = std::tmpfile();
    // Two bytes of key, two of length, then the text without a terminator: 2 + 2 + 3 = 7. Key 9217
    // is 0x2401, so its low byte 0x01 comes first.
    EXPECT_EQ(sm_rw_web_texts_write(f, web), 7);
    std::rewind(f);
    unsigned char b[32] = {};
    ASSERT_EQ(std::fread(b, 1, sizeof b, f), 7u);
    EXPECT_EQ(std::vector<unsigned char>(b, b + 7), (std::vector<unsigned char>{0x01, 0x24, 0x03, 0x00, 'a', 'b', 'c'}));
    sm_rw_web_text_add(web, RW_PR_JAVASCRIPT, "s1");
    sm_rw_web_text_add(web, RW_PR_JAVASCRIPT, "s2");
    std::rewind(f);
    int32_t n = sm_rw_web_texts_write(f, web);
    EXPECT_EQ(n, 7 + 6 + 6);
    std::rewind(f);
    ASSERT_EQ(std::fread(b, 1, sizeof b, f), 19u);
    std::fclose(f);
    RW_READ_BUFFER r{b, 0, n};
    RW_WEB_TEXTS *back = sm_rw_web_texts_read(&r);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(sm_rw_web_text(back, 9217), "abc");
    EXPECT_EQ(sm_rw_web_text(back, 9218), nullptr);
    ASSERT_NE(sm_rw_web_scripts(back), nullptr);
    EXPECT_STREQ(sm_rw_web_scripts(back)->text, "s1");
    EXPECT_STREQ(sm_rw_web_scripts(back)->next->text, "s2");
    sm_rw_web_texts_free(back);
    sm_rw_web_texts_free(web);
    /* an entry claiming more than is left is cut at the end */
    const unsigned char cut[] = {0x01, 0x24, 0x09, 0x00, 'x'};
    RW_READ_BUFFER c{cut, 0, 5};
    RW_WEB_TEXTS *part = sm_rw_web_texts_read(&c);
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(sm_rw_web_text(part, 9217), "x");
    sm_rw_web_texts_free(part);
}

} // namespace
