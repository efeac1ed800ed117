/*
 * Checks that setting the drawn attribute an element already has changes nothing and answers the
 * element, while a different one is stored, adds mark bits to those already set on element and
 * screen, and answers the widget.
 */
#include <gtest/gtest.h>

#include "drawnattr.h"

namespace {
TEST(DrawnAttr, ChangedAttributeMarksElementAndScreen)
{
    SCREEN_REC screen{};
    WIDGET_REC widget{};
    FIELD_REC element{};
    widget.h.owner = &screen;
    element.widget = &widget;
    element.base_attribute = 7;
    element.flags[3] = 0x01;
    screen.flags = 0x4;

    /* The attribute it already has changes nothing. */
    EXPECT_EQ(field_drawn_attr_set(&element, 7), &element);
    EXPECT_EQ(element.flags[3], 0x01);
    EXPECT_EQ(screen.flags, 0x4u);

    EXPECT_EQ(field_drawn_attr_set(&element, 0x70), &widget);
    EXPECT_EQ(element.base_attribute, 0x70u);
    EXPECT_EQ(element.flags[3], 0x01 | 0x40 | 0x10);
    EXPECT_EQ(screen.flags, 0x4u | 0x100000u);
}
} // namespace
