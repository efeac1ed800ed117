/*
 * Checks the lists of edits kept in a block on an extension chain. An item is a run of bytes: its
 * total length, its type, an index for some types, then the payload; a zero length ends the list.
 * The tests start from a null chain or a built screen, change the list through the put, replace,
 * merge and set calls, and compare the result as text made by items_of. The calls take the address
 * of the chain because they may create or remove its block. The colon tests use the data fixture,
 * since expansion resolves a reference against the current screen.
 */
#include <cstring>
#include <string>
#include <vector>

#include "korv/model/edits.h"
#include "korv/model.h"
#include "data_fixture.h"
#include "model_fixture.h"
#include "korv/model/objects.h"
#include "screen_builder.h"

namespace {
using Edits = ModelTest;
/* Colon references resolve through the calculator's reference reader. */
using EditColons = DataTest;

/* The items of a chain as "type:payload" words, for compact comparison. */
std::string items_of(EXT_BLOCK **chain, bool indexed = false)
{
    // Steps from item to item by the length byte and stops at the zero length. Zero payload bytes
    // are left out, so terminators do not show. Unless indexed is set, an index byte appears as a
    // raw character, as in "62:\001a1".
    std::string out;
    for (const edit_item *it = edits_list_find(chain); *it; it += *it) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(it[1]) + ':';
        int header = 2;
        if (indexed) {
            out += std::to_string(it[2]) + ':';
            header = 3;
        }
        for (int i = header; i < it[0]; ++i)
            if (it[i])
                out += static_cast<char>(it[i]);
    }
    return out;
}

int tag259_blocks(EXT_BLOCK *chain)
{
    int n = 0;
    // The search resumes at the next block; starting again at b would find the same one forever.
    for (EXT_BLOCK *b = ext_block_find(chain, EXT_EDITS); b; b = ext_block_find(b->next, EXT_EDITS))
        ++n;
    return n;
}

TEST_F(Edits, PutFindAndPlainTypeEqualsEdForm)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 1, 5, "cust");
    model().current_screen = sb.screen();
    char *a = sm_edit_ptr(1, NAMED);
    char *b = sm_edit_ptr(1, ED_NAMED);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a + 2, "cust");
    // Length byte, type byte, four letters and the terminator make 7.
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(sm_n_edit_ptr("cust", NAMED), a);
    EXPECT_EQ(sm_edit_ptr(2, NAMED), nullptr);
    EXPECT_EQ(sm_edit_ptr(1, HELPSCR), nullptr);
    EXPECT_EQ(screen_edit_ptr(nullptr, 1, NAMED), nullptr);
    // A screen passed explicitly must be enough for the lookup, and the call must leave the
    // current screen as it was. sm_fedit_ptr takes no screen, so it has nothing to answer from
    // here.
    model().current_screen = nullptr;
    EXPECT_EQ(screen_edit_ptr(sb.screen(), 1, NAMED), a);
    EXPECT_EQ(model().current_screen, nullptr);
    EXPECT_EQ(sm_fedit_ptr(NAMED), nullptr);
    EXPECT_EQ(tag259_blocks(w->h.extensions), 1);
}

TEST_F(Edits, PairReplaceKeepsOnlyTheNewPartner)
{
    EXT_BLOCK *chain = nullptr;
    ASSERT_EQ(edit_put_text(&chain, HELPSCR, "help1"), 0);
    ASSERT_EQ(edit_put_text(&chain, NAMED, "n"), 0);
    // The length 5 counts itself, the type, two letters and the terminator; the final 0 ends the
    // list. HELPSCR and HARDHLP are partners, so storing one drops the other.
    edit_item item[] = {5, HARDHLP, 'h', 'h', 0, 0};
    ASSERT_EQ(edit_replace(&chain, HARDHLP, item), 0);
    EXPECT_EQ(items_of(&chain), "1:n 23:hh");
    // Both halves of the range pair are taken from the supplied list, while its item of type 9
    // belongs to neither and is ignored.
    edit_item range[] = {4, RANGEL, 'a', 0, 4, RANGEH, 'z', 0, 4, 9, 'x', 0, 0};
    ASSERT_EQ(edit_replace(&chain, RANGEL, range), 0);
    EXPECT_EQ(items_of(&chain), "1:n 23:hh 2:a 3:z");
    // Naming only the high end still removes the stored low end, since the pair is replaced as a
    // whole.
    edit_item only_high[] = {4, RANGEH, 'q', 0, 0};
    ASSERT_EQ(edit_replace(&chain, RANGEH, only_high), 0);
    EXPECT_EQ(items_of(&chain), "1:n 23:hh 3:q");
    ext_chain_free(nullptr, &chain);
}

TEST_F(Edits, QplTextTravelsWithItsCommands)
{
    EXT_BLOCK *chain = nullptr;
    edit_put_text(&chain, QPLTEXT, "old");
    edit_put_text(&chain, 53, "x");
    edit_put_text(&chain, QPLCMDS, "y");
    edit_put_text(&chain, NAMED, "n");
    // Types 40, 53 and 54 are replaced together whichever is asked for by name here: the old three
    // go, and the new ones are added behind the name in their given order. Type 9 is ignored.
    edit_item items[] = {4, QPLTEXT, 'A', 0, 4, QPLCMDS, 'B', 0, 4, 53, 'C', 0, 4, 9, 'D', 0, 0};
    ASSERT_EQ(edit_replace(&chain, QPLTEXT, items), 0);
    EXPECT_EQ(items_of(&chain), "1:n 40:A 54:B 53:C");
    ext_chain_free(nullptr, &chain);
}

TEST_F(Edits, PutNthReplacesInPlaceOrAddsAfterTheRun)
{
    EXT_BLOCK *chain = nullptr;
    edit_put_text(&chain, NAMED, "n");
    edit_put_text(&chain, MEMO1, "one");
    edit_put_text(&chain, HELPSCR, "h");
    // Only one MEMO1 exists, so the second is inserted directly behind it, ahead of the HELPSCR
    // item, to keep items of one type adjacent.
    ASSERT_EQ(edit_put_nth(&chain, MEMO1, 2, "two", 0), 0);
    EXPECT_EQ(items_of(&chain), "1:n 27:one 27:two 9:h");
    ASSERT_EQ(edit_put_nth(&chain, MEMO1, 3, "three", 0), 0);
    // The second MEMO1 exists now, so it is overwritten in place and the third keeps its position.
    ASSERT_EQ(edit_put_nth(&chain, MEMO1, 2, "TWO", 0), 0);
    EXPECT_EQ(items_of(&chain), "1:n 27:one 27:TWO 27:three 9:h");
    EXPECT_EQ(edit_count(&chain, MEMO1, -1), 3);
    int length = 0;
    edit_item *p = edit_find_nth(&chain, MEMO1, 3, &length);
    ASSERT_NE(p, nullptr);
    // The pointer is to the payload, not to the start of the item, and the length counts the
    // terminator: "three" gives 6.
    EXPECT_STREQ(reinterpret_cast<char *>(p), "three");
    EXPECT_EQ(length, 6);
    EXPECT_EQ(edit_find_nth(&chain, MEMO1, 4, &length), nullptr);
    EXPECT_EQ(tag259_blocks(chain), 1);
    ext_chain_free(nullptr, &chain);
}

TEST_F(Edits, IndexedItemsSpliceWithinTheirIndex)
{
    EXT_BLOCK *chain = nullptr;
    edit_put_indexed(&chain, 62, 1, "a1", 0);
    edit_put_indexed(&chain, 62, 3, "c1", 0);
    edit_put_text(&chain, NAMED, "n");
    EXPECT_EQ(items_of(&chain, false), "62:\001a1 62:\003c1 1:n");
    /* A second index-1 item goes right after the index-1 run. */
    ASSERT_EQ(edit_put_item(&chain, 62, 1, 2, "a2", 0), 0);
    EXPECT_EQ(items_of(&chain, false), "62:\001a1 62:\001a2 62:\003c1 1:n");
    int length = 0;
    edit_item *p = edit_find_index(&chain, 62, 3, &length);
    ASSERT_NE(p, nullptr);
    // For an indexed item the payload starts after the index byte, so "c1" and its terminator give
    // length 3.
    EXPECT_STREQ(reinterpret_cast<char *>(p), "c1");
    EXPECT_EQ(length, 3);
    // An index restricts the count to its own items, while -1 counts the type across all indexes.
    EXPECT_EQ(edit_count(&chain, 62, 1), 2);
    EXPECT_EQ(edit_count(&chain, 62, -1), 3);
    /* A new index goes after the whole run of the type. */
    ASSERT_EQ(edit_put_indexed(&chain, 62, 7, "g", 0), 0);
    EXPECT_EQ(items_of(&chain, false), "62:\001a1 62:\001a2 62:\003c1 62:\007g 1:n");
    // Only the item with the requested index is taken, so the one with index 2 is ignored. It
    // replaces both index-1 items, a1 and a2, and takes their place in front of index 3.
    edit_item repl[] = {5, 62, 1, 'Z', 0, 4, 62, 2, 0, 0};
    ASSERT_EQ(edit_replace_indexed(&chain, 62, 1, repl), 0);
    EXPECT_EQ(items_of(&chain, false), "62:\001Z 62:\003c1 62:\007g 1:n");
    ext_chain_free(nullptr, &chain);
}

TEST_F(Edits, RemovingTheLastItemRemovesTheBlock)
{
    EXT_BLOCK *chain = nullptr;
    edit_put_text(&chain, HELPSCR, "a");
    edit_put_nth(&chain, HELPSCR, 2, "b", 0);
    // A null payload removes every item of the type, here both "a" and "b". With nothing left, the
    // block goes too.
    ASSERT_EQ(edit_put(&chain, HELPSCR, nullptr, 0), 0);
    EXPECT_EQ(chain, nullptr);
    // An empty chain still answers a readable list that holds just the terminator, so callers can
    // walk it without a null check; its size of 1 is that byte.
    EXPECT_EQ(edits_list_find(&chain)[0], 0);
    EXPECT_EQ(edits_list_size(edits_list_find(&chain)), 1u);
}

TEST_F(Edits, TooLongItemIsRefusedAndListKept)
{
    EXT_BLOCK *chain = nullptr;
    edit_put_text(&chain, NAMED, "keep");
    // The item length must fit in one byte. Length, type and terminator add 3, so 253 characters
    // would need 256, while 252 give exactly 255.
    std::string longer(253, 'x');
    EXPECT_EQ(edit_put_text(&chain, MEMO1, longer.c_str()), -2);
    EXPECT_EQ(items_of(&chain), "1:keep");
    std::string fits(252, 'y');
    EXPECT_EQ(edit_put_text(&chain, MEMO1, fits.c_str()), 0);
    EXPECT_EQ(edit_find(&chain, MEMO1)[0], 255);
    ext_chain_free(nullptr, &chain);
}

/* A current screen whose field "v" holds the given text. */
struct ColonField {
    ScreenBuilder sb;
    explicit ColonField(const char *value)
    {
        WIDGET_REC *w = sb.widget(1, 0, 5, "v");
        // Copied without a terminator, so the value may have at most the five characters of the
        // field; the rest keeps its earlier content.
        std::memcpy(w->elements[0].text, value, std::strlen(value));
        model().current_screen = sb.screen();
    }
};

TEST_F(EditColons, ColonExpansionGivesScratchCopy)
{
    ColonField field("value");
    EXT_BLOCK *chain = nullptr;
    // Both items hold the same text, but only the range type is expandable; HELPSCR has to come
    // back as stored.
    edit_put_text(&chain, RANGEL, ":v");
    edit_put_text(&chain, HELPSCR, ":v");
    edit_item *range = edit_find(&chain, RANGEL);
    ASSERT_NE(range, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(range + 2), "value");
    // The expanded copy has its own length byte: 2 + 5 letters + 1 terminator = 8.
    EXPECT_EQ(range[0], 8);
    EXPECT_STREQ(reinterpret_cast<char *>(edit_items_find(edits_list_find(&chain), RANGEL) + 2), "value");
    // Walking the list itself gives the stored text, which shows that the expansion did not alter
    // the chain.
    EXPECT_STREQ(reinterpret_cast<char *>(edits_list_find(&chain) + 2), ":v");
    EXPECT_STREQ(reinterpret_cast<char *>(edit_find(&chain, HELPSCR) + 2), ":v");
    int length = 0;
    EXPECT_STREQ(reinterpret_cast<char *>(edit_find_len(&chain, RANGEL, &length)), "value");
    // The length is that of the stored payload, ":v" and its terminator, not of the expanded
    // "value" it comes with.
    EXPECT_EQ(length, 3);
    ext_chain_free(nullptr, &chain);
}

TEST_F(EditColons, ColonExpansionStartsWhereTheTypeSays)
{
    ColonField field("red  ");
    EXT_BLOCK *chain = nullptr;
    /* Colour types expand from their second payload byte. */
    edit_put(&chain, 83, ":v:v", 5);
    // The first byte, a colon, lies before the expandable part and is kept, so the first ":v" is
    // not seen as a reference. The second one becomes "red", without the blanks that fill the
    // field.
    EXPECT_STREQ(reinterpret_cast<char *>(edit_find(&chain, 83) + 2), ":vred");
    ext_chain_free(nullptr, &chain);
}

TEST_F(EditColons, AnItemEndingBeforeItsExpandableTextAnswersItsPayload)
{
    /* the scale parameters: ten bytes, expandable only from the eleventh */
    const unsigned char payload[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXT_BLOCK *chain = nullptr;
    ASSERT_EQ(edit_put(&chain, 14, payload, sizeof payload), 0);
    int length = 0;
    edit_item *found = edit_find_len(&chain, 14, &length);
    // The answer points into the list itself, two bytes past the start of the item, so no expanded
    // copy was made.
    EXPECT_EQ(found, edits_list_find(&chain) + 2);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(std::memcmp(found, payload, sizeof payload), 0);
    ext_chain_free(nullptr, &chain);
}

TEST_F(EditColons, TextsWithoutAnExpansionComeBackStored)
{
    ColonField field("x");
    const struct {
        const char *text;
        const char *answer;
    } rows[] = {
        {"plain", "plain"},        /* no reference */
        {":nosuch", ":nosuch"},    /* a reference that does not resolve */
        {"at 12:30", "at 12:30"},  /* a colon before a number */
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXT_BLOCK *chain = nullptr;
        edit_put_text(&chain, RANGEH, row.text);
        edit_item *stored = edit_find(&chain, RANGEH);
        ASSERT_NE(stored, nullptr);
        EXPECT_STREQ(reinterpret_cast<char *>(stored + 2), row.answer);
        ext_chain_free(nullptr, &chain);
    }
}

TEST_F(Edits, MergeAndSetAndTrim)
{
    EXT_BLOCK *chain = nullptr;
    edit_put_text(&chain, NAMED, "n");
    edit_put_text(&chain, HELPSCR, "h");
    edit_item items[] = {4, HELPSCR, 'a', 0, 4, HARDHLP, 'b', 0, 4, NAMED, 'x', 0, 0};
    edit_item more[] = {4, HARDHLP, 'c', 0, 0};
    // From the first list come the HELPSCR item and its partner HARDHLP, from the second the
    // further HARDHLP item. The old "h" is dropped, and the NAMED item in the first list does not
    // touch the stored name.
    ASSERT_EQ(edit_list_merge(&chain, HELPSCR, items, HARDHLP, more), 0);
    EXPECT_EQ(items_of(&chain), "1:n 9:a 23:b 23:c");
    // Unlike the merge, setting the list discards everything stored before, the name included.
    ASSERT_EQ(edit_list_set(&chain, more, 0), 0);
    EXPECT_EQ(items_of(&chain), "23:c");
    edit_item empty[] = {0};
    // A list of just the terminator removes the block instead of storing an empty one.
    ASSERT_EQ(edit_list_set(&chain, empty, 0), 0);
    EXPECT_EQ(chain, nullptr);
    edit_list_set(&chain, items, 0);
    // A block with a different tag is added so that the trim can be seen to remove the edits and
    // leave the rest of the chain.
    ext_block_push(&chain, ext_block_new(7, EXT_HEAD));
    edit_list_trim(&chain);
    EXPECT_EQ(tag259_blocks(chain), 0);
    EXPECT_NE(chain, nullptr);
    ext_chain_free(nullptr, &chain);
}

TEST_F(Edits, ValidateNeedsTerminatorWithinBytes)
{
    // The item takes three bytes and the terminator is the fourth, so a size of 3 cuts the
    // terminator off.
    const edit_item ok[] = {3, 1, 'a', 0};
    EXPECT_EQ(edits_list_validate(ok, 4), 0);
    EXPECT_EQ(edits_list_validate(ok, 3), -1);
    // A length of 9 would step beyond the four bytes given.
    const edit_item long_item[] = {9, 1, 'a', 0};
    EXPECT_EQ(edits_list_validate(long_item, 4), -1);
    // An item needs at least its length and type bytes, so a length of 1 is invalid.
    const edit_item bad_length[] = {1, 0};
    EXPECT_EQ(edits_list_validate(bad_length, 2), -1);
    EXPECT_EQ(edits_list_validate(ok, 0), -1);
}

TEST_F(Edits, LastNonblankCountsFromTheEnd)
{
    EXT_BLOCK *chain = nullptr;
    edit_put_nth(&chain, MEMO1, 1, "x", 0);
    edit_put_nth(&chain, MEMO1, 2, "y ", 0);
    edit_put_nth(&chain, MEMO1, 3, "   ", 0);
    // The third text is all blanks and is passed over; "y " counts despite its trailing blank, so
    // the answer is 2. A type without items gives 0.
    EXPECT_EQ(edit_last_nonblank(&chain, MEMO1, -1), 2);
    EXPECT_EQ(edit_last_nonblank(&chain, HELPSCR, -1), 0);
    ext_chain_free(nullptr, &chain);
}

TEST_F(Edits, FieldReplaceRebuildsNameIndex)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 1, 5, "old");
    model().current_screen = sb.screen();
    // Any non-null twin will do here; replacing the edit has to clear it.
    w->twin = w;
    edit_item named[] = {5, NAMED, 'n', 'e', 0, 0};
    ASSERT_EQ(field_edit_replace(1, NAMED, named), 0);
    // The lookup by name must follow the new edit at once: "ne" is found, and "old" gives 0,
    // meaning no such field.
    EXPECT_EQ(sm_n_fldno("ne"), 1);
    EXPECT_EQ(sm_n_fldno("old"), 0);
    EXPECT_EQ(w->twin, nullptr);
    // There is no field 9, yet the call answers 0, so the return value does not tell whether a
    // field was changed.
    EXPECT_EQ(field_edit_replace(9, NAMED, named), 0);
    edit_item help[] = {4, HELPSCR, 'h', 0, 0};
    EXPECT_EQ(n_field_edit_replace("ne", HELPSCR, help), 0);
    EXPECT_NE(sm_edit_ptr(1, HELPSCR), nullptr);
    // This edit belongs to the screen and not to a field, so it is read back with sm_fedit_ptr.
    EXPECT_EQ(screen_edit_replace(HELPSCR, help), 0);
    EXPECT_NE(sm_fedit_ptr(HELPSCR), nullptr);
}

TEST_F(Edits, PadCharAndTextStart)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 1, 8);
    FIELD_REC *e = &w->elements[0];
    EXPECT_EQ(field_pad_char(e), ' ');
    // The widget has no ACCEL edit yet, which gives -2; -1 is used further down for a blank text
    // and for a null element.
    EXPECT_EQ(field_text_start(e, "  Save  "), -2);
    sb.edit_bytes(w, PWDCHAR, {'*'});
    EXPECT_EQ(field_pad_char(e), '*');
    sb.edit_bytes(w, ACCEL, {1});
    EXPECT_EQ(field_text_start(e, "  Save  "), 2);
    EXPECT_EQ(field_text_start(e, "Save    "), 1);
    // The widget type affects the result: the same text gave 2 before and gives 3 for type 4.
    w->widget_type = 4;
    EXPECT_EQ(field_text_start(e, "  Save  "), 3);
    EXPECT_EQ(field_text_start(e, "        "), -1);
    EXPECT_EQ(field_text_start(nullptr, "x"), -1);
}
} // namespace
