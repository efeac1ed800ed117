#include <string>

#include "rw_fixture.h"
#include "rwalloc.h"

namespace {

class RwAlloc : public RwTest {};

/* The report writer names its pictures, charts and preview files this way:
   the extension takes the place of the name's own, directories keep theirs. */
TEST_F(RwAlloc, ANameTakesTheExtensionInPlaceOfItsOwn)
{
    struct Case {
        const char *name, *extension, *want;
    } cases[] = {
        {"logo", "gif", "logo.gif"},
        {"logo.bmp", "gif", "logo.gif"},
        {"pics.d/logo", "bmp", "pics.d/logo.bmp"},
        {"/tmp/Krv1_2", "v", "/tmp/Krv1_2.v"},
    };
    for (const Case &c : cases) {
        char *got = sm_rw_add_extension(c.name, c.extension);
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_EQ(std::string(got), c.want) << c.name;
        sm_rw_free(got);
    }
    EXPECT_EQ(sm_rw_add_extension(nullptr, "gif"), nullptr);
    EXPECT_TRUE(shown().empty());
}

} // namespace
