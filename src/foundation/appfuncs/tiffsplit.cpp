/*
 * tiffsplit.cpp - splitTif: each image of a multi-image TIFF file into a
 * file of its own, tags copied and image data copied raw, undecoded.
 */
#include <cstdint>
#include <cstdio>
#include <string>
#include <tiffio.h>
#include <vector>

#include "appstate.h"

namespace {

// Walks the directories of the input with libtiff linked directly, writing one numbered output for
// each. copy_tags goes through copy1 for single-value tags, whose T must match the type libtiff
// stores, and handles tags with several values itself. copy_data then moves the strips or tiles,
// relying on the layout tags being set by then. The first output that cannot be opened or filled
// ends the run, and outputs already written stay.
template <typename T> void copy1(TIFF *in, TIFF *out, ttag_t tag)
{
    T v{};
    if (TIFFGetField(in, tag, &v))
        TIFFSetField(out, tag, v);
}

void copy_tags(TIFF *in, TIFF *out)
{
    copy1<uint32_t>(in, out, TIFFTAG_SUBFILETYPE);
    copy1<uint32_t>(in, out, TIFFTAG_TILEWIDTH);
    copy1<uint32_t>(in, out, TIFFTAG_TILELENGTH);
    copy1<uint32_t>(in, out, TIFFTAG_IMAGEWIDTH);
    copy1<uint32_t>(in, out, TIFFTAG_IMAGELENGTH);
    copy1<uint16_t>(in, out, TIFFTAG_BITSPERSAMPLE);
    // Has to precede the predictor and fax option tags, which libtiff defines for the output only
    // after the codec is set.
    copy1<uint16_t>(in, out, TIFFTAG_COMPRESSION);
    copy1<uint16_t>(in, out, TIFFTAG_PREDICTOR);
    copy1<uint16_t>(in, out, TIFFTAG_PHOTOMETRIC);
    copy1<uint16_t>(in, out, TIFFTAG_THRESHHOLDING);
    copy1<uint16_t>(in, out, TIFFTAG_FILLORDER);
    copy1<uint16_t>(in, out, TIFFTAG_ORIENTATION);
    copy1<uint16_t>(in, out, TIFFTAG_SAMPLESPERPIXEL);
    copy1<uint16_t>(in, out, TIFFTAG_MINSAMPLEVALUE);
    copy1<uint16_t>(in, out, TIFFTAG_MAXSAMPLEVALUE);
    copy1<float>(in, out, TIFFTAG_XRESOLUTION);
    copy1<float>(in, out, TIFFTAG_YRESOLUTION);
    copy1<uint32_t>(in, out, TIFFTAG_GROUP3OPTIONS);
    copy1<uint32_t>(in, out, TIFFTAG_GROUP4OPTIONS);
    copy1<uint16_t>(in, out, TIFFTAG_RESOLUTIONUNIT);
    copy1<uint16_t>(in, out, TIFFTAG_PLANARCONFIG);
    copy1<uint32_t>(in, out, TIFFTAG_ROWSPERSTRIP);
    copy1<float>(in, out, TIFFTAG_XPOSITION);
    copy1<float>(in, out, TIFFTAG_YPOSITION);
    copy1<uint32_t>(in, out, TIFFTAG_IMAGEDEPTH);
    copy1<uint32_t>(in, out, TIFFTAG_TILEDEPTH);
    copy1<uint16_t>(in, out, TIFFTAG_SAMPLEFORMAT);
    uint16_t count = 0;
    uint16_t *samples = nullptr;
    // Samples per pixel is already set above, and libtiff checks the extra sample count against
    // it. The array belongs to the input handle, so it is not freed here.
    if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &count, &samples))
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, count, samples);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // Each array has 2^BitsPerSample entries, 256 for 8 bits, so libtiff needs the bit depth set
    // above to know how much to copy.
    if (TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue))
        TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
    uint16_t page = 0, pages = 0;
    if (TIFFGetField(in, TIFFTAG_PAGENUMBER, &page, &pages))
        TIFFSetField(out, TIFFTAG_PAGENUMBER, page, pages);
    for (ttag_t tag : {TIFFTAG_ARTIST, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL, TIFFTAG_SOFTWARE,
                       TIFFTAG_DATETIME, TIFFTAG_HOSTCOMPUTER, TIFFTAG_PAGENAME, TIFFTAG_DOCUMENTNAME})
        copy1<char *>(in, out, tag);
}

/* Tiles or strips, each read raw into a buffer of the library's unit size,
 * enlarged when a stored byte count is larger. */
bool copy_data(TIFF *in, TIFF *out)
{
    bool tiled = TIFFIsTiled(in);
    uint32_t units = tiled ? TIFFNumberOfTiles(in) : TIFFNumberOfStrips(in);
    tmsize_t unit_size = tiled ? TIFFTileSize(in) : TIFFStripSize(in);
    uint64_t *counts = nullptr;
    if (!TIFFGetField(in, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts)
        return units == 0;
    // At least one byte, so that the buffer has storage even when the library reports no unit
    // size.
    std::vector<unsigned char> buffer(static_cast<size_t>(unit_size > 0 ? unit_size : 1));
    for (uint32_t u = 0; u < units; ++u) {
        // The buffer only grows: with a unit size of 8192, a count of 9000 enlarges it to 9000 and
        // a following 4000 leaves it so.
        if (counts[u] > buffer.size())
            buffer.resize(static_cast<size_t>(counts[u]));
        tmsize_t want = static_cast<tmsize_t>(counts[u]);
        tmsize_t got = tiled ? TIFFReadRawTile(in, u, buffer.data(), want) : TIFFReadRawStrip(in, u, buffer.data(), want);
        if (got < 0)
            return false;
        tmsize_t put = tiled ? TIFFWriteRawTile(out, u, buffer.data(), got) : TIFFWriteRawStrip(out, u, buffer.data(), got);
        if (put != got)
            return false;
    }
    return true;
}

} // namespace

int splitTif(char *input, char *prefix)
{
    if (!input || !prefix)
        return SPLIT_OK;
    TIFF *in = TIFFOpen(input, "r");
    if (!in)
        return SPLIT_OK;
    int result = SPLIT_OK;
    for (int number = 0;; ++number) {
        char name[16];
        // Pads to five digits: prefix "out" gives out00000.tif, then out00001.tif. Even a
        // ten-digit number needs 15 bytes with .tif and the NUL, within the 16.
        std::snprintf(name, sizeof name, "%.5d.tif", number);
        std::string path = std::string(prefix) + name;
        TIFF *out = TIFFOpen(path.c_str(), "w");
        if (!out) {
            result = SPLIT_OUTPUT_FAILED;
            break;
        }
        copy_tags(in, out);
        bool copied = copy_data(in, out);
        // Closed before the result is looked at, so the output is released on failure too.
        TIFFClose(out);
        if (!copied) {
            result = SPLIT_COPY_FAILED;
            break;
        }
        if (!TIFFReadDirectory(in))
            break;
    }
    TIFFClose(in);
    return result;
}
