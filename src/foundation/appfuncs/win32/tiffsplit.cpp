/*
 * tiffsplit.cpp - splitTif on Windows: each page of a multi-page TIFF
 * file into a file of its own, through the platform's imaging component.
 */
#include <cstdio>
#include <string>

#include "appstate.h"
#include "korv/foundation/ostiff.h"

int splitTif(char *input, char *prefix)
{
    if (!input || !prefix)
        return SPLIT_OK;
    OS_TIFF *in = os_tiff_open(input);
    if (!in)
        return SPLIT_OK;
    int result = SPLIT_OK;
    for (int number = 0; number < os_tiff_page_count(in); ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "%.5d.tif", number);
        int written = os_tiff_page_write(in, number, (std::string(prefix) + name).c_str());
        if (written != 0) {
            result = written == -2 ? SPLIT_OUTPUT_FAILED : SPLIT_COPY_FAILED;
            break;
        }
    }
    os_tiff_close(in);
    return result;
}
