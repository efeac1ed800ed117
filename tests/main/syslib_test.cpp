#include <gtest/gtest.h>

#include <vector>

#include "korv/foundation/vofile.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "screen_builder.h"
#include "volib.h"
#include "volib8.h"
#include "volibmem.h"
#include "vomem.h"

namespace {

std::vector<unsigned char> member_bytes(const char *library, const char *member)
{
    volib8_install();
    LIB_ERROR error{};
    QLIB *lib = volib_open(library, 0, &error);
    EXPECT_NE(lib, nullptr) << error.code;
    std::vector<unsigned char> bytes;
    if (!lib)
        return bytes;
    QFILE *memory = cfile_memory_create();
    if (volib_member_extract(lib, member, memory) == 0) {
        bytes.resize(static_cast<size_t>(vofile_size(memory)));
        vofile_seek(memory, 0, 0);
        vofile_read(memory, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    vofile_close(memory, 0);
    volib_close(lib);
    volib_reset();
    return bytes;
}

TEST(SystemLibrary, MessageScreenHasItsArrayAndButtons)
{
    std::vector<unsigned char> bytes = member_bytes(KORV_SYSLIB, "qmmessage");
    ASSERT_FALSE(bytes.empty());
    int result = -1;
    SCREEN_REC *screen = screen_from_bytes(bytes, &result);
    ASSERT_NE(screen, nullptr) << result;
    WIDGET_REC *message = screen_widget_by_name("message", screen);
    ASSERT_NE(message, nullptr);
    EXPECT_GT(message->elem_count, 1);
    for (const char *name : {"ok", "cancel"}) {
        WIDGET_REC *button = screen_widget_by_name(name, screen);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->widget_type, WT_PUSH_BUTTON) << name;
    }
    screen_free(screen);
}

TEST(SystemLibrary, MessageBoxScreenHasTheFieldsTheBoxFills)
{
    std::vector<unsigned char> bytes = member_bytes(KORV_SYSLIB, "qmmsgbox");
    ASSERT_FALSE(bytes.empty());
    int result = -1;
    SCREEN_REC *screen = screen_from_bytes(bytes, &result);
    ASSERT_NE(screen, nullptr) << result;
    WIDGET_REC *message = screen_widget_by_name("message", screen);
    ASSERT_NE(message, nullptr);
    EXPECT_GT(message->elem_count, 1);
    for (const char *name : {"button1", "button2", "button3", "button4", "button5"}) {
        WIDGET_REC *button = screen_widget_by_name(name, screen);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->widget_type, WT_PUSH_BUTTON) << name;
    }
    screen_free(screen);
}

} // namespace
