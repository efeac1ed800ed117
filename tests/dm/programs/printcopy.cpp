/*
 * printcopy.cpp - the print command of the print tests, the same program on
 * both targets: "printcopy FILE COPY" copies FILE to COPY; "printcopy --fail
 * FILE" fails, so a failing command can be seen to be reported.
 */
#include <cstring>
#include <filesystem>
#include <system_error>

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--fail") == 0)
        return 3;
    if (argc != 3)
        return 2;
    std::error_code ec;
    std::filesystem::copy_file(argv[1], argv[2], std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? 1 : 0;
}
