/*
 * printer_add.cpp - the end-to-end test's printer: a PostScript printer
 * added to the Wine prefix and made the default, printing to a port (a
 * file the test reads with Ghostscript).
 *
 *   printer_add.exe <printer name> <port>
 */
#include "testprinter.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: printer_add <printer name> <port>\n");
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
