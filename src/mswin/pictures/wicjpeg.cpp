/*
 * wicjpeg.cpp - JPEG files through the platform's imaging component: the
 * first frame converted to 24-bit blue-green-red rows, bottom-up.
 */
#include "wicjpeg.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <cstring>
#include <vector>

namespace {

// Decodes a JPEG file into one block of movable memory that passes to the caller. The entry point
// opens the file and checks that it really is a JPEG, then hands the first frame to the packing
// function, which converts, copies and flips the rows. Any failing step leaves the block null, and
// the interfaces obtained so far are still released. The side limit keeps the sizes within 32
// bits: at 32767 by 32767 a row takes 98304 bytes and the rows 3221127168.
enum { SIDE_MAX = 32767 };

/* Pixels of a decoded frame as a 24-bit bottom-up packed bitmap. */
HGLOBAL wic_packed(IWICImagingFactory *factory, IWICBitmapFrameDecode *frame, size_t max_bytes)
{
    UINT width = 0, height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 || width > SIDE_MAX || height > SIDE_MAX)
        return nullptr;
    // Rows are padded to 4 bytes: a width of 3 needs 9 bytes and gets 12.
    const size_t stride = (size_t{width} * 24 + 31) / 32 * 4;
    const size_t size = sizeof(BITMAPINFOHEADER) + stride * height;
    if (size > max_bytes)
        return nullptr;
    IWICFormatConverter *converter = nullptr;
    if (FAILED(factory->CreateFormatConverter(&converter)))
        return nullptr;
    HGLOBAL block = nullptr;
    if (SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom))) {
        std::vector<BYTE> rows(stride * height);
        if (SUCCEEDED(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(rows.size()),
                                            rows.data()))) {
            // Zeroed memory leaves the header fields not set below at 0, among them the colour
            // count, as suits a bitmap without a table.
            block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
            auto *h = block ? static_cast<BITMAPINFOHEADER *>(GlobalLock(block)) : nullptr;
            if (h) {
                h->biSize = sizeof(BITMAPINFOHEADER);
                h->biWidth = static_cast<LONG>(width);
                h->biHeight = static_cast<LONG>(height);
                h->biPlanes = 1;
                h->biBitCount = 24;
                h->biCompression = BI_RGB;
                h->biSizeImage = static_cast<DWORD>(stride * height);
                BYTE *bits = reinterpret_cast<BYTE *>(h + 1);
                // The converter gives the top row first, while a positive height means bottom row
                // first. With height 3, row 0 goes to place 2.
                for (UINT y = 0; y < height; ++y)
                    std::memcpy(bits + (height - 1 - y) * stride, rows.data() + y * stride, stride);
                GlobalUnlock(block);
            } else if (block) {
                GlobalFree(block);
                block = nullptr;
            }
        }
    }
    converter->Release();
    return block;
}

} // namespace

void *mw_wic_jpeg_decode(const char *path, size_t max_bytes)
{
    wchar_t wide[MAX_PATH];
    // The length -1 converts the terminator too, and a path that does not fit in MAX_PATH
    // characters gives 0 and is refused.
    if (!path || !*path || !MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH))
        return nullptr;
    // A failure here does not stop the work: COM may already run on this thread in another mode,
    // and then the calls below still succeed.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory *factory = nullptr;
    IWICBitmapDecoder *decoder = nullptr;
    IWICBitmapFrameDecode *frame = nullptr;
    HGLOBAL block = nullptr;
    GUID container{};
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void **>(&factory))) &&
        SUCCEEDED(factory->CreateDecoderFromFilename(wide, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                     &decoder)) &&
        SUCCEEDED(decoder->GetContainerFormat(&container)) && IsEqualGUID(container, GUID_ContainerFormatJpeg) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)))
        block = wic_packed(factory, frame, max_bytes);
    // The interfaces must be released before COM is closed.
    if (frame)
        frame->Release();
    if (decoder)
        decoder->Release();
    if (factory)
        factory->Release();
    // Only a successful start is paired with a close, and that includes the answer that COM was
    // already started.
    if (SUCCEEDED(com))
        CoUninitialize();
    return block;
}

