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

TEST(ConstantHeader, CharacteristicConstantsAreBitNumbers)
{
    /* The N_ names are the symbolic bit numbers of the bit operations. */
    struct {
        int value, bit;
    } rows[] = {
        {N_ALL, 0},       {N_FCMASK, 6},    {N_RTJUST, 7},     {N_REQD, 8},      {N_VALIDED, 9},
        {N_MDT, 10},      {N_CLRINP, 11},   {N_MENU, 12},      {N_UPPER, 13},    {N_LOWER, 14},
        {N_FILLED, 16},   {N_NOTAB, 17},    {N_WRAP, 18},      {N_ADDLEDS, 19},  {N_EPROTECT, 20},
        {N_TPROTECT, 21}, {N_CPROTECT, 22}, {N_VPROTECT, 23},  {N_ALLPROTECT, 24}, {N_SELECTED, 25},
        {N_OPROTECT, 26}, {N_USRFLAG, 27},  {N_EDMASK, 28},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.value, r.bit);
}
TEST(ConstantHeader, TransactionAttributesAreTheirNumbers)
{
    /* Context attributes are named by their numbers, not by a value they hold. */
    struct {
        int value, number;
    } rows[] = {
        {TM_TRAN_NAME, 1}, {TM_VALUE, 7},       {TM_STATUS, 10},     {TM_OCC, 16},
        {TM_OCC_COUNT, 17}, {TM_CURRENT_MODE, 25}, {TM_FULL, 33},    {TM_MSG, 34},
        {TM_EMSG_USED, 38}, {TM_QUERY_ACTION, 45}, {TM_SV_SEL_COUNT, 54},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.value, r.number);
}
TEST(ConstantHeader, OptionAndInquiryNamesAreTheirCodes)
{
    /* Option names are option numbers and inquiry names their codes, not
     * the values those options or globals hold. */
    struct {
        int value, code;
    } rows[] = {
        {IND_OPTIONS, 29}, {SMSGPOS, 33},     {AUTO_TOGGLE, 70},    {MB_ACCATT, 87},  {IN_WRAP, 4},
        {XMIT_LAST, 72},   {GA_SELATT, 48},   {SB_OPTIONS, 31},     {I_NODISP, 0},    {I_LMASK, 3},
        {I_INHELP, 16387}, {I_INZOOM, 16394}, {MOUSE_FIELD_POS, 106}, {SC_NFLDS, 16650}, {SP_NAME, 513},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.value, r.code);
}
} // namespace
