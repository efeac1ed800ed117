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
#include "korv/foundation/dll.h"

namespace {

/* libtiff's functions used here, from the library opened when splitTif
   first runs: start-up neither maps nor relocates it. */
#define KORV_TIFF_FUNCTIONS(X)                                                                                   \
    X(TIFFOpen) X(TIFFClose) X(TIFFGetField) X(TIFFSetField) X(TIFFIsTiled) X(TIFFNumberOfTiles)                 \
    X(TIFFNumberOfStrips) X(TIFFTileSize) X(TIFFStripSize) X(TIFFReadRawTile) X(TIFFReadRawStrip)               \
    X(TIFFWriteRawTile) X(TIFFWriteRawStrip) X(TIFFReadDirectory)

// Splits a TIFF through libtiff functions that are looked up at run time, so splitTif must get
// true from tiff_bind before any helper calls through libtiff(); until then the pointers are null.
// The pointers and the outcome of the lookup live in one static TiffState. For each image
// copy_tags runs before copy_data, because libtiff places raw strips and tiles by the layout tags
// already set on the output. Closing the output completes it, and the input then moves on to its
// next directory.
struct TiffFunctions {
// decltype takes just the function's type from tiffio.h, which adds no link-time reference to
// libtiff. The :: is needed because the member bears the same name as the function.
#define KORV_DECLARE(fn) decltype(&::fn) fn = nullptr;
    KORV_TIFF_FUNCTIONS(KORV_DECLARE)
#undef KORV_DECLARE
};

struct TiffState {
    LazyLibrary library;   /* libtiff */
    TiffFunctions bound;   /* its functions */
    bool complete = false; /* the library and every function were found */
};
TiffState &tiff_state()
{
    static TiffState s;
    return s;
}

const TiffFunctions &libtiff() { return tiff_state().bound; }

/* True when libtiff and all its functions used here are there. */
bool tiff_bind()
{
    TiffState &s = tiff_state();
    // The first outcome is final: a failed load is not tried again.
    if (s.library.tried)
        return s.complete;
    // Set before the lookups below, since lazy_function opens the library on its first call and
    // does not read the name again.
    s.library.file_name = KORV_TIFF_LIBRARY;
    s.complete = true;
// The assignment stands to the left of &&, so a function is still looked up after an earlier one
// was missing, while complete, once false, stays false.
#define KORV_BIND(fn) s.complete = (s.bound.fn = KORV_LAZY_FUNCTION(s.library, fn)) != nullptr && s.complete;
    KORV_TIFF_FUNCTIONS(KORV_BIND)
#undef KORV_BIND
    return s.complete;
}

// T must be the type libtiff stores for the tag, because both calls pass it through variable
// arguments that the compiler does not check: a uint16_t for a 32-bit tag would let TIFFGetField
// write past v. A tag absent from the input stays unset in the output.
template <typename T> void copy1(TIFF *in, TIFF *out, ttag_t tag)
{
    T v{};
    if (libtiff().TIFFGetField(in, tag, &v))
        libtiff().TIFFSetField(out, tag, v);
}

void copy_tags(TIFF *in, TIFF *out)
{
    copy1<uint32_t>(in, out, TIFFTAG_SUBFILETYPE);
    copy1<uint32_t>(in, out, TIFFTAG_TILEWIDTH);
    copy1<uint32_t>(in, out, TIFFTAG_TILELENGTH);
    copy1<uint32_t>(in, out, TIFFTAG_IMAGEWIDTH);
    copy1<uint32_t>(in, out, TIFFTAG_IMAGELENGTH);
    copy1<uint16_t>(in, out, TIFFTAG_BITSPERSAMPLE);
    // Compression goes before the predictor and the Group 3 and 4 options: those tags belong to a
    // codec, and libtiff accepts them only once that codec has been chosen.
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
    if (libtiff().TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &count, &samples))
        libtiff().TIFFSetField(out, TIFFTAG_EXTRASAMPLES, count, samples);
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (libtiff().TIFFGetField(in, TIFFTAG_COLORMAP, &red, &green, &blue))
        libtiff().TIFFSetField(out, TIFFTAG_COLORMAP, red, green, blue);
    uint16_t page = 0, pages = 0;
    if (libtiff().TIFFGetField(in, TIFFTAG_PAGENUMBER, &page, &pages))
        libtiff().TIFFSetField(out, TIFFTAG_PAGENUMBER, page, pages);
    for (ttag_t tag : {TIFFTAG_ARTIST, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL, TIFFTAG_SOFTWARE,
                       TIFFTAG_DATETIME, TIFFTAG_HOSTCOMPUTER, TIFFTAG_PAGENAME, TIFFTAG_DOCUMENTNAME})
        copy1<char *>(in, out, tag);
}

/* Tiles or strips, each read raw into a buffer of the library's unit size,
 * enlarged when a stored byte count is larger. */
bool copy_data(TIFF *in, TIFF *out)
{
    bool tiled = libtiff().TIFFIsTiled(in);
    uint32_t units = tiled ? libtiff().TIFFNumberOfTiles(in) : libtiff().TIFFNumberOfStrips(in);
    tmsize_t unit_size = tiled ? libtiff().TIFFTileSize(in) : libtiff().TIFFStripSize(in);
    uint64_t *counts = nullptr;
    // Without byte counts the copy succeeds just when there are no units to copy.
    if (!libtiff().TIFFGetField(in, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts)
        return units == 0;
    std::vector<unsigned char> buffer(static_cast<size_t>(unit_size > 0 ? unit_size : 1));
    for (uint32_t u = 0; u < units; ++u) {
        if (counts[u] > buffer.size())
            buffer.resize(static_cast<size_t>(counts[u]));
        tmsize_t want = static_cast<tmsize_t>(counts[u]);
        tmsize_t got = tiled ? libtiff().TIFFReadRawTile(in, u, buffer.data(), want) : libtiff().TIFFReadRawStrip(in, u, buffer.data(), want);
        if (got < 0)
            return false;
        // What was read is what gets written, so the check below compares with got and not with
        // want.
        tmsize_t put = tiled ? libtiff().TIFFWriteRawTile(out, u, buffer.data(), got) : libtiff().TIFFWriteRawStrip(out, u, buffer.data(), got);
        if (put != got)
            return false;
    }
    return true;
}

} // namespace

// Null arguments and an input that cannot be opened both give SPLIT_OK with no file written.
int splitTif(char *input, char *prefix)
{
    if (!input || !prefix)
        return SPLIT_OK;
    /* Without libtiff nothing can be copied. */
    if (!tiff_bind())
        return SPLIT_COPY_FAILED;
    TIFF *in = libtiff().TIFFOpen(input, "r");
    if (!in)
        return SPLIT_OK;
    int result = SPLIT_OK;
    for (int number = 0;; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "%.5d.tif", number);
        std::string path = std::string(prefix) + name;
        TIFF *out = libtiff().TIFFOpen(path.c_str(), "w");
        if (!out) {
            result = SPLIT_OUTPUT_FAILED;
            break;
        }
        copy_tags(in, out);
        bool copied = copy_data(in, out);
        libtiff().TIFFClose(out);
        if (!copied) {
            result = SPLIT_COPY_FAILED;
            break;
        }
        // TIFFOpen has already read the first directory, so the advance comes after the copy. A
        // zero return ends the loop and leaves the result SPLIT_OK.
        if (!libtiff().TIFFReadDirectory(in))
            break;
    }
    libtiff().TIFFClose(in);
    return result;
}
