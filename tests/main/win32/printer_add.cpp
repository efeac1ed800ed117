/*
 * printer_add.cpp - the end-to-end test's printer: a PostScript printer
 * added to the Wine prefix and made the default, printing to a port (a
 * file the test reads with Ghostscript); removed again when the test is
 * done, as the prefix's other tests expect no printer.
 *
 *   printer_add.exe <printer name> <port>
 *   printer_add.exe --remove <printer name>
 */
#include "testprinter.h"

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--remove")
        return test_printer_remove(argv[2]) ? 0 : 1;
    if (argc != 3) {
        std::fprintf(stderr, "usage: printer_add <printer name> <port> | --remove <printer name>\n");
        return 2;
    }
    std::string error = test_printer_install(argv[1], argv[2]);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!SetDefaultPrinterA(argv[1])) {
        std::fprintf(stderr, "not made the default printer: error %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
