/* The file, process and character-class helpers as QPL builtins. */
#include <cstdio>
#include <fstream>
#include <string>

#include "qpl_fixture.h"

/* From the foundation's start-up header, whose message names clash with
   the interpreter's. */
void file_builtins_install();

namespace {
TEST_F(QplTest, FileHelpersAndCharacterClassesAreCalledFromQpl)
{
    file_builtins_install();
    /* Relative names: a drive's colon or a "\\" would be read by QPL. */
    std::string from = "korv_qpl_copy_from.txt";
    std::string to = "korv_qpl_copy_to.txt";
    std::ofstream(from) << "abc\n";
    std::remove(to.c_str());
    module("proc copy(a, b)\n"
           "return sm_file_copy(a, b, \"b\") * 10 + sm_file_exists(b)\n"
           "proc gone(b)\n"
           "vars r = sm_file_remove(b)\n"
           "return r * 10 + sm_file_exists(b)\n"
           "proc upper(c)\n"
           "return sm_toupper(c) * 1000 + sm_isalpha(c) * 10 + sm_isupper(c)\n"
           "string proc temp()\n"
           "return sm_tmpnam()\n");
    EXPECT_EQ(sm_qplcall(("copy(\"" + from + "\", \"" + to + "\")").c_str()), 1);
    std::string copied;
    std::getline(std::ifstream(to), copied);
    EXPECT_EQ(copied, "abc");
    EXPECT_EQ(sm_qplcall(("gone(\"" + to + "\")").c_str()), 0);
    int answer = sm_qplcall("upper(97)");
    EXPECT_EQ(answer / 1000, 'A');
    EXPECT_EQ(answer % 1000, 10); /* a letter, not upper case */
    std::string temp = squery("temp()");
    EXPECT_NE(temp.find("Krv"), std::string::npos) << temp;
    std::remove(temp.c_str());
    std::remove(from.c_str());
}
} // namespace
