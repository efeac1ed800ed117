/*
 * readers.cpp - the image-file readers: BMP and GIF through the portable
 * decoders, JPEG through korjpeg.dll when present, else through the
 * platform's imaging component.
 */
#include "mwpictures.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "korv/foundation/osfile.h"
#include "picdecode.h"
#include "wicjpeg.h"

namespace {

// Reads image files into movable memory that the caller then owns, null meaning failure. BMP and
// GIF files are loaded whole, decoded into a vector and copied out. For JPEG, the load function
// picks one of two routes and registers it under "jpg". The library route works through pointers
// kept in the shared picture record, so it answers null once the library is freed, even while its
// reader is still in the table.
enum { JPEG_TABLE_MAX = 256, JPEG_REDUCE_COLOURS = 256 };

typedef HGLOBAL(WINAPI *read_file_fn)(const char *file_name);
typedef HGLOBAL(WINAPI *reduce_fn)(HGLOBAL bitmap, int colours, int flags);

bool read_whole(const char *name, std::vector<uint8_t> &bytes)
{
    FILE *f = name && *name ? file_open_path(name, FOPEN_RB) : nullptr;
    if (!f)
        return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // The 14 bytes over the limit leave room for a BMP file header before a packed bitmap of the
    // largest size.
    ok = size >= 0 && static_cast<unsigned long>(size) <= PIC_MAX_BYTES + 14 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    file_close(f);
    return ok;
}

HGLOBAL decoded(bool (*decode)(const uint8_t *, size_t, std::vector<uint8_t> &), const char *name)
{
    std::vector<uint8_t> file, packed;
    // An empty file passes the read with size 0 and is left to the decoder to refuse.
    if (!read_whole(name, file) || !decode(file.data(), file.size(), packed))
        return nullptr;
    return mw_global_copy(packed.data(), packed.size());
}

/* The JPEG reader of korjpeg.dll: 256 colours at most. */
HGLOBAL korjpeg_read(const char *name)
{
    MW_PICTURES &p = mw_pictures();
    if (!p.read_file_into_dib || !name)
        return nullptr;
    HGLOBAL bitmap = reinterpret_cast<read_file_fn>(p.read_file_into_dib)(name);
    if (!bitmap)
        return nullptr;
    auto *h = static_cast<BITMAPINFOHEADER *>(GlobalLock(bitmap));
    // The library's block is checked against its real size before its header is used.
    if (!h || !pic_dib_check(reinterpret_cast<const uint8_t *>(h), GlobalSize(bitmap))) {
        if (h)
            GlobalUnlock(bitmap);
        GlobalFree(bitmap);
        return nullptr;
    }
    const int colours = sm_mw_dib_colors(h);
    // A 24-bit bitmap with colour count 0 reports no colours and is reduced; an 8-bit one reports
    // 256 and is kept.
    const bool reduce = colours > JPEG_TABLE_MAX || (colours == 0 && h->biBitCount > 8);
    // The header pointer is not used past this point, so both answers are taken before the unlock.
    GlobalUnlock(bitmap);
    // If the reduction fails, the unreduced bitmap is still returned.
    if (reduce)
        if (HGLOBAL smaller = reinterpret_cast<reduce_fn>(p.reduce_dib)(bitmap, JPEG_REDUCE_COLOURS, 1)) {
            GlobalFree(bitmap);
            bitmap = smaller;
        }
    return bitmap;
}

} // namespace

HGLOBAL mw_bmp_read(const char *file_name) { return decoded(pic_bmp_decode, file_name); }
HGLOBAL mw_gif_read(const char *file_name) { return decoded(pic_gif_decode, file_name); }

HGLOBAL mw_wic_jpeg_read(const char *file_name)
{
    const char *expanded = file_name && *file_name ? smbase_expand(file_name) : nullptr;
    return expanded ? static_cast<HGLOBAL>(mw_wic_jpeg_decode(expanded, PIC_MAX_BYTES)) : nullptr;
}

extern "C" {

// Answers 1 on both routes; only a non-null jpeg_library tells that the library is in use.
int sm_mw_jpeg_lib_load(void)
{
    MW_PICTURES &p = mw_pictures();
    if (HMODULE lib = LoadLibraryA("korjpeg.dll")) {
        FARPROC read = GetProcAddress(lib, "ReadFileIntoDIB"), reduce = GetProcAddress(lib, "ReduceDIB");
        // Both functions are required. With either missing, the library is let go and the imaging
        // component takes its place.
        if (read && reduce) {
            p.jpeg_library = lib;
            p.read_file_into_dib = reinterpret_cast<void *>(read);
            p.reduce_dib = reinterpret_cast<void *>(reduce);
            sm_mw_reader_add(korjpeg_read, "jpg");
            return 1;
        }
        FreeLibrary(lib);
    }
    /* Without the library: the platform's imaging component reads JPEG. */
    sm_mw_reader_add(mw_wic_jpeg_read, "jpg");
    return 1;
}

void sm_mw_jpeg_lib_free(void)
{
    MW_PICTURES &p = mw_pictures();
    if (p.jpeg_library)
        FreeLibrary(p.jpeg_library);
    p.jpeg_library = nullptr;
    p.read_file_into_dib = p.reduce_dib = nullptr;
}

} // extern "C"
