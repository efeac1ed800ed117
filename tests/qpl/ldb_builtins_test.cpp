/* The local-data-block functions as QPL builtins. */
#include <cstring>
#include <vector>

#include "korv/ldb.h"
#include "korv/model.h"
#include "korv/model/ldb.h"
#include "korv/model/screenstack.h"
#include "model_cells.h"
#include "qpl_fixture.h"
#include "screen_builder.h"
#include "korv/winstack/wopen.h"

namespace {
enum { IMAGE_SIZE = 65520 };

// Data goes in through QPL and is read back through the C functions, then the other way round for
// the block's name, so both sides must work on the same block.
TEST_F(QplTest, BlocksAreLoadedWrittenAndNamedFromQpl)
{
    model_foundation_cells_fill();
    ldb_install();
    ScreenBuilder sb(5, 20);
    sb.widget(1, 1, 10, "cust");
    std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
    std::vector<char> image(IMAGE_SIZE, 0);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    // The list ends at the null name. Its entry points into image, which therefore has to outlive
    // the use of the list.
    FORMLIST_ITEM items[] = {{"blk", image.data()}, {nullptr, nullptr}};
    ASSERT_EQ(sm_formlist(items), 0);
    module("proc f()\n"
           "vars h = sm_ldb_load(\"blk\")\n"
           "call sm_ldb_h_state_set(h, 2, 1)\n"
           "call sm_n_ldb_putfield(\"cust\", \"blk\", \"Smith\")\n"
           "return h\n"
           "string proc g()\n"
           "vars h = sm_ldb_get_active()\n"
           "return sm_ldb_name(h)\n");
    int h = sm_qplcall("f");
    ASSERT_GT(h, 0);
    EXPECT_EQ(sm_ldb_h_state_get(h, LDB_ACTIVE), 1);
    char buffer[64] = "";
    // The answer is the length of the text, 5 for "Smith".
    EXPECT_EQ(sm_n_ldb_getfield(buffer, "cust", "blk"), 5);
    EXPECT_STREQ(buffer, "Smith");
    // g takes no handle: it finds the block as the active one, so f has to run first.
    EXPECT_EQ(squery("g"), "blk");
    sm_rmformlist();
}
} // namespace
