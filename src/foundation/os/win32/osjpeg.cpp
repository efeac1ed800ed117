/*
 * osjpeg.cpp - JPEG files written through the platform's imaging
 * component: the rows encoded into a memory stream, then the stream's
 * bytes written to the file.
 */
#include "korv/foundation/osimage.h"

#include "comptr.h"

#include <objbase.h>
#include <wincodec.h>

#include <vector>

namespace {

// Turns the quality into the fraction the encoder's option takes, so 85 is written as 0.85. The
// result is false for a null bag or a refused write.
bool set_quality(IPropertyBag2 *options, int quality)
{
    PROPBAG2 name{};
    name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value{};
    value.vt = VT_R4;
    value.fltVal = static_cast<float>(quality) / 100.0f;
    return options && SUCCEEDED(options->Write(1, &name, &value));
}

// The memory block still belongs to the stream, so it is locked and unlocked here but not freed.
// The length comes from Stat because the block may be larger than what was written.
bool copy_out(IStream *stream, std::FILE *file)
{
    HGLOBAL memory = nullptr;
    STATSTG stat{};
    if (FAILED(GetHGlobalFromStream(stream, &memory)) || FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return false;
    const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
    const void *bytes = GlobalLock(memory);
    if (!bytes)
        return false;
    bool written = std::fwrite(bytes, 1, size, file) == size;
    GlobalUnlock(memory);
    return written;
}

// Nothing reaches the file until both commits have succeeded, so an encoder failure leaves it
// untouched.
int encode(std::FILE *file, UINT width, UINT height, const unsigned char *rgb, int quality)
{
    Com<IWICImagingFactory> factory;
    Com<IStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(factory.out()))) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), options.out())))
        return -1;
    // The options must be set before frame->Initialize, which takes them over.
    set_quality(options.p, quality); /* an encoder without the option keeps its own */
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat may replace the format with the nearest one the encoder has; the loop below
    // produces only 24-bit BGR, so any other answer is refused.
    if (FAILED(frame->Initialize(options.p)) || FAILED(frame->SetSize(width, height)) ||
        FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        return -1;
    // Rows are packed without padding: a width of 10 gives a stride of 30 bytes.
    const size_t stride = size_t{width} * 3;
    std::vector<BYTE> bgr(stride * height);
    for (size_t i = 0; i < bgr.size(); i += 3) {
        bgr[i] = rgb[i + 2];
        bgr[i + 1] = rgb[i + 1];
        bgr[i + 2] = rgb[i];
    }
    // The frame is committed before the encoder, and only then is the stream a complete JPEG that
    // can be copied.
    if (FAILED(frame->WritePixels(height, static_cast<UINT>(stride), static_cast<UINT>(bgr.size()), bgr.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return -1;
    return copy_out(stream.p, file) ? 0 : -1;
}

} // namespace

int os_jpeg_write(std::FILE *file, int32_t width, int32_t height, const unsigned char *rgb, int quality)
{
    if (!file || !rgb || width <= 0 || height <= 0)
        return -1;
    // Declared out here so that it outlives the interface pointers, which are locals of encode.
    ComThread com;
    return encode(file, static_cast<UINT>(width), static_cast<UINT>(height), rgb, quality);
}
