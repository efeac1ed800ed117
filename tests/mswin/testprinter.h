/*
 * testprinter.h - a PostScript printer for tests in the Wine prefix:
 * Wine's PostScript driver with a small description file (letter paper,
 * the standard fonts), printing to a port.
 */
#ifndef KORV_TESTS_TESTPRINTER_H
#define KORV_TESTS_TESTPRINTER_H

#include "korv/mswin/win.h"
#include <winspool.h>

#include <cstdio>
#include <string>

inline const char *const TEST_PRINTER_DRIVER = "Korv Test PostScript Driver";

/* A PostScript printer's description: letter paper and the standard
   fonts, which is all the driver needs. */
inline const char *const TEST_PRINTER_PPD = "*PPD-Adobe: \"4.3\"\n"
                        "*FormatVersion: \"4.3\"\n"
                        "*LanguageVersion: English\n"
                        "*ModelName: \"Korv Test PostScript\"\n"
                        "*NickName: \"Korv Test PostScript\"\n"
                        "*ShortNickName: \"Korv Test PostScript\"\n"
                        "*PSVersion: \"(3010.000) 0\"\n"
                        "*LanguageLevel: \"3\"\n"
                        "*ColorDevice: False\n"
                        "*DefaultResolution: 300dpi\n"
                        "*OpenUI *PageSize: PickOne\n"
                        "*DefaultPageSize: Letter\n"
                        "*PageSize Letter/Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                        "*CloseUI: *PageSize\n"
                        "*DefaultImageableArea: Letter\n"
                        "*ImageableArea Letter/Letter: \"18 18 594 774\"\n"
                        "*DefaultPaperDimension: Letter\n"
                        "*PaperDimension Letter/Letter: \"612 792\"\n"
                        "*DefaultFont: Courier\n"
                        "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
                        "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n"
                        "*Font Helvetica-Bold: Standard \"(001.007S)\" Standard ROM\n"
                        "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n";

inline std::string test_printer_temp_dir()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return dir;
}

/* The printer, once for the prefix, printing to a port (FILE:, or a file
   name); an error text when it cannot be made. */
inline std::string test_printer_install(const char *printer, const char *port)
{
    std::string ppd = test_printer_temp_dir() + "korv-test.ppd";
    if (FILE *f = std::fopen(ppd.c_str(), "w")) {
        std::fputs(TEST_PRINTER_PPD, f);
        std::fclose(f);
    } else {
        return "cannot write " + ppd;
    }
    /* The files are copied from where they are named into the spooler's
       driver folder, where the printer's settings look for them. */
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    std::string module = std::string(system) + "\\wineps.drv";
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char *>(TEST_PRINTER_DRIVER);
    driver.pDriverPath = module.data();
    driver.pDataFile = ppd.data();
    driver.pConfigFile = module.data();
    driver.pDefaultDataType = const_cast<char *>("RAW");
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE *>(&driver), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
        return "the driver was not added: error " + std::to_string(GetLastError());
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char *>(printer);
    info.pPortName = const_cast<char *>(port);
    info.pDriverName = const_cast<char *>(TEST_PRINTER_DRIVER);
    info.pPrintProcessor = const_cast<char *>("WinPrint");
    info.pDatatype = const_cast<char *>("RAW");
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE *>(&info));
    if (!added && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS)
        return "the printer was not added: error " + std::to_string(GetLastError());
    if (added)
        ClosePrinter(added);
    return "";
}

/* The printer removed again: the prefix's other tests expect none. */
inline bool test_printer_remove(const char *name)
{
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<char *>(name), &printer, &access))
        return false;
    BOOL removed = DeletePrinter(printer);
    ClosePrinter(printer);
    return removed != 0;
}

#endif
