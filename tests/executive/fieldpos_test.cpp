/*
 * Checks the position arithmetic of the entry code: deleting and inserting at the cursor, finding
 * the field at a line and column, and sorting fields by position. The editing functions take no
 * field but work on the current screen's cursor, so field() prepares that state before they are
 * called. Lookup and sorting get a screen directly and can be steered by two callbacks in
 * grid_services(). Those callbacks are global and are reset after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "fieldpos.h"
#include "korv/executive/gridservices.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"

namespace {

class FieldPositions : public ::testing::Test {
  protected:
    void SetUp() override { model_reset(); }
    void TearDown() override
    {
        model_reset();
        // SamePositionOrderedByTheCell leaves its column_order callback set and relies on this to
        // keep it out of later tests.
        grid_services_reset();
    }
    /* A one-field screen with the cursor at offset; kind is the character edit. */
    FIELD_REC *field(ScreenBuilder &b, const char *text, int kind, int offset, bool right = false)
    {
        // The field is exactly as wide as the text, so trailing blanks in a test's text are its
        // only free room.
        WIDGET_REC *w = b.widget(2, 5, static_cast<int>(std::string(text).size()), "f");
        FIELD_REC *e = &w->elements[0];
        // The kind takes the low four bits; the upper four are kept.
        e->flags[0] = static_cast<uint8_t>((e->flags[0] & ~0x0f) | kind);
        if (right)
            e->flags[2] |= 0x40;
        SCREEN_REC *s = b.screen();
        model().current_screen = s;
        s->cur_field = e;
        s->cur_field_no = e->field_no;
        element_putfield(e, text);
        w->cursor_offset = static_cast<uint16_t>(offset);
        return e;
    }
    // Cut by the element's length and not at a blank, so expected texts must include the padding.
    static std::string text(FIELD_REC *e) { return std::string(e->text, e->widget->elem_length); }
};

TEST_F(FieldPositions, DeleteKeepsTheHyphen)
{
    ScreenBuilder b;
    FIELD_REC *e = field(b, "12-34", 1, 1);
    EXPECT_EQ(field_delete_at_cursor(), -1);
    // The 2 goes, and 3 and 4 each move one digit place left, across the hyphen, which stays in
    // column 2.
    EXPECT_EQ(text(e), "13-4 ");
}

TEST_F(FieldPositions, DeleteInAPlainFieldClosesUp)
{
    ScreenBuilder b;
    // With kind 0 the hyphen is ordinary text and moves along with the rest.
    FIELD_REC *e = field(b, "ab-cd", 0, 1);
    field_delete_at_cursor();
    EXPECT_EQ(text(e), "a-cd ");
}

TEST_F(FieldPositions, InsertIntoAFullFieldIsRefused)
{
    ScreenBuilder b;
    FIELD_REC *e = field(b, "12345", 1, 2);
    // The last column is occupied, so a shift would push the 5 out; nothing is moved.
    EXPECT_EQ(field_insert_room(1), -1);
    EXPECT_EQ(text(e), "12345");
}

TEST_F(FieldPositions, InsertOpensAGapAtTheCursor)
{
    ScreenBuilder b;
    FIELD_REC *e = field(b, "12-3  ", 1, 1);
    EXPECT_EQ(field_insert_room(1), 0);
    // The 2 jumps over the hyphen to column 3 and the 3 goes to column 4, leaving column 1 free
    // for typing.
    EXPECT_EQ(text(e), "1 -23 ");
}

TEST_F(FieldPositions, SqueezeBothWays)
{
    // Moves text one place toward from and blanks the place freed at to; a step of -1 works from
    // the right end. With kind 1 the points stay put: "1.2.3" becomes "2.3. ". In these rows the
    // answer is 0 if from held a blank and -1 otherwise.
    struct Case {
        const char *before;
        int from, to, step, kind;
        const char *after;
        int answer;
    } cases[] = {
        {"abc  ", 0, 4, 1, 0, "bc   ", -1},
        {" abc ", 0, 4, 1, 0, "abc  ", 0},
        {"ab c ", 4, 1, -1, 0, "a b c", 0},
        {"1.2.3", 0, 4, 1, 1, "2.3. ", -1},
        {"1.2.3", 0, 4, 1, 0, ".2.3 ", -1},
        {"..", 0, 1, 1, 1, "..", -1},
    };
    for (const Case &c : cases) {
        std::string t = c.before;
        EXPECT_EQ(squeeze(t.data(), c.from, c.to, c.step, c.kind), c.answer) << c.before;
        EXPECT_EQ(t, c.after) << c.before;
    }
}

TEST_F(FieldPositions, InputPositionsSkipLiterals)
{
    ScreenBuilder b;
    FIELD_REC *e = field(b, "-12-", 1, 0);
    EXPECT_EQ(field_first_column(e), 1);
    EXPECT_EQ(field_last_column(e), 2);
}

TEST_F(FieldPositions, ElementAtAPosition)
{
    ScreenBuilder b;
    b.widget(1, 10, 5, "a");
    b.widget(3, 2, 4, "b");
    b.widget(3, 20, 4, "c");
    b.widget(6, 0, 4, "d");
    SCREEN_REC *s = b.screen();
    // A hit gives the field number, counted from 1. A miss gives the complement of the number of
    // fields before the position, so it is negative even when there are none: ~0 is -1, distinct
    // from the 0 for a null screen.
    EXPECT_EQ(field_at_position(s, 1, 12), 1);
    EXPECT_EQ(field_at_position(s, 3, 21), 3);
    EXPECT_EQ(field_at_position(s, 3, 2), 2);
    /* Between fields on a line, and on an empty line: where it would go. */
    EXPECT_EQ(~field_at_position(s, 3, 10), 2);
    EXPECT_EQ(~field_at_position(s, 4, 0), 3);
    EXPECT_EQ(~field_at_position(s, 0, 0), 0);
    EXPECT_EQ(field_at_position(nullptr, 0, 0), 0);
}

/* Columns of a grid all start where the grid's cells start; the grid
 * says where each column's cell lies. */
TEST_F(FieldPositions, AGridColumnIsFoundWhereItsCellLies)
{
    ScreenBuilder b;
    b.widget(1, 5, 6, "first");
    b.widget(1, 5, 6, "second");
    b.widget(3, 5, 6, "plain");
    SCREEN_REC *s = b.screen();
    // -1 says the field is in no grid. The second cell starts at 12 and is six wide, so column 13
    // falls in it although the field's own column is 5.
    grid_services().cell_column = [](FIELD_REC *e) { return e->row != 1 ? -1 : e->field_no == 1 ? 5 : 12; };
    const struct {
        int line, column, field;
    } cases[] = {
        {1, 6, 1},  /* the first column's cell */
        {1, 13, 2}, /* the second column's cell, past the first one's */
        {3, 6, 3},  /* no grid column: its own column */
    };
    for (const auto &c : cases)
        EXPECT_EQ(field_at_position(s, c.line, c.column), c.field) << c.line << "," << c.column;
    grid_services().cell_column = nullptr;
    EXPECT_EQ(~field_at_position(s, 1, 13), 2) << "without the grid both cells start at 5: nothing at 13";
}

TEST_F(FieldPositions, HiddenElementIsNotFound)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 10, 5, "a");
    ASSERT_EQ(obj_hidden_state_set(w, 1), 0);
    EXPECT_LT(field_at_position(b.screen(), 1, 12), 0);
    /* the designer's second hidden state hides as well */
    obj_hidden_state_set(w, 2);
    EXPECT_LT(field_at_position(b.screen(), 1, 12), 0);
    // Shown again, the field is found at once, so the lookup goes by the state at the time of the
    // call.
    obj_hidden_state_set(w, 0);
    EXPECT_EQ(field_at_position(b.screen(), 1, 12), 1);
}

TEST_F(FieldPositions, SortByLineThenColumn)
{
    ScreenBuilder b;
    b.widget(4, 1, 2, "late");
    b.widget(1, 9, 2, "right");
    b.widget(1, 2, 2, "left");
    SCREEN_REC *s = b.screen();
    // True means that the order changed, so a second call on the sorted screen answers false. The
    // line counts before the column: row 4 comes last despite its column 1.
    EXPECT_TRUE(entry::screen_fields_sort(s));
    EXPECT_EQ(s->fields[0]->column, 2);
    EXPECT_EQ(s->fields[1]->column, 9);
    EXPECT_EQ(s->fields[2]->row, 4);
    EXPECT_FALSE(entry::screen_fields_sort(s));
}

TEST_F(FieldPositions, SamePositionOrderedByTheCell)
{
    ScreenBuilder b;
    b.widget(1, 1, 2, "x");
    b.widget(1, 1, 2, "y");
    SCREEN_REC *s = b.screen();
    FIELD_REC *first = s->fields[0];
    EXPECT_FALSE(entry::screen_fields_sort(s));
    // Asked because both fields are at the same position; it puts field 2 first. Without it, equal
    // positions were left in their order.
    grid_services().column_order = [](const FIELD_REC *a, const FIELD_REC *) { return a->field_no == 2 ? -1 : 1; };
    EXPECT_TRUE(entry::screen_fields_sort(s));
    // Row and column are equal, so only the pointer shows that the two changed places.
    EXPECT_NE(s->fields[0], first);
}

} // namespace
