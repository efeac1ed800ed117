/* The generated constant header alone: its values are the table's. */
#include <gtest/gtest.h>

#include "korv/smconst.h"

namespace {
TEST(ConstantHeader, CarriesTheTableValues)
{
    EXPECT_EQ(SM_MALLOC, 32769);
    EXPECT_EQ(SM_YES, 32838);
    EXPECT_EQ(SM_DECIMAL, 32981);
    EXPECT_EQ(DM_NO_MORE_ROWS, 53256);
    EXPECT_EQ(DM_INIT_ERROR, 53276);
    EXPECT_EQ(PR_APPLICATION, 2147483647);
    EXPECT_EQ(PR_CURSCREEN, 2147483646);
    EXPECT_EQ(SI_QPLMODS, 21);
    EXPECT_EQ(SO_IBMWSADMIN, 22);
    EXPECT_EQ(EXIT, 259);
    EXPECT_EQ(ABORT, 4097);
}
} // namespace
