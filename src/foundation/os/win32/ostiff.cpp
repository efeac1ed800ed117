/*
 * ostiff.cpp - the pages of a TIFF file through the platform's imaging
 * component: each page decoded and encoded again, without loss, as a
 * one-page TIFF file.
 */
#include "korv/foundation/ostiff.h"

#include "comptr.h"

#include <propidl.h>
#include <wincodec.h>

#include <string>

namespace {

/* TIFF tags: compression, and those copied as they are. */
enum : unsigned { TAG_COMPRESSION = 259 };
// Compression is not in this list: it goes through the encoder's option, since the pixels are
// encoded anew.
const unsigned COPIED_TAGS[] = {297 /* page number */, 315, 270, 271, 272, 305, 306, 316, 285, 269};
/* Wider than any page a scanner or fax makes; beyond it a header lies. */
enum : UINT { SIDE_MAX = 1u << 16 };

// Converts from the ANSI code page. A null, empty or unconvertible text gives an empty string,
// which the callers take as no name.
std::wstring wide(const char *text)
{
    int n = text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
    // The count includes the terminator: "a.tif" gives 6, cut to 5 characters below. So 1 means an
    // empty text and 0 a failure.
    if (n <= 1)
        return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

// Builds the metadata path of a tag in the page's directory: 259 gives /ifd/{ushort=259}.
std::wstring tag_query(unsigned tag) { return L"/ifd/{ushort=" + std::to_wstring(tag) + L"}"; }

/* The encoder's option for the compression the page has; "don't care"
   for one it does not offer (JPEG, PackBits ...). */
BYTE compression_option(IWICMetadataQueryReader *reader)
{
    PROPVARIANT v;
    PropVariantInit(&v);
    BYTE option = WICTiffCompressionDontCare;
    // The variant's type is checked before uiVal is read, so a missing tag or one of another type
    // leaves "don't care".
    if (reader && SUCCEEDED(reader->GetMetadataByName(tag_query(TAG_COMPRESSION).c_str(), &v)) && v.vt == VT_UI2) {
        switch (v.uiVal) {
        case 1: option = WICTiffCompressionNone; break;
        case 2: option = WICTiffCompressionRLE; break;
        case 3: option = WICTiffCompressionCCITT3; break;
        case 4: option = WICTiffCompressionCCITT4; break;
        case 5: option = WICTiffCompressionLZW; break;
        // TIFF files use both numbers for Deflate compression.
        case 8:
        case 32946: option = WICTiffCompressionZIP; break;
        default: break;
        }
    }
    PropVariantClear(&v);
    return option;
}

// Has an effect only before the frame's Initialize, which reads the bag.
void compression_set(IPropertyBag2 *options, BYTE option)
{
    if (!options || option == WICTiffCompressionDontCare)
        return;
    PROPBAG2 name{};
    name.pstrName = const_cast<LPOLESTR>(L"TiffCompressionMethod");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_UI1;
    value.bVal = option;
    options->Write(1, &name, &value); /* an encoder without it keeps its own */
}

/* Tags an encoder that keeps tags takes over; one that does not loses
   them, the pixels stay. */
void tags_copy(IWICMetadataQueryReader *reader, IWICBitmapFrameEncode *frame)
{
    Com<IWICMetadataQueryWriter> writer;
    if (!reader || FAILED(frame->GetMetadataQueryWriter(writer.out())))
        return;
    for (unsigned tag : COPIED_TAGS) {
        PROPVARIANT v;
        PropVariantInit(&v);
        std::wstring query = tag_query(tag);
        // Each tag stands alone: one the page lacks or the encoder refuses is skipped and the rest
        // still go over.
        if (SUCCEEDED(reader->GetMetadataByName(query.c_str(), &v)))
            writer->SetMetadataByName(query.c_str(), &v);
        // Frees what the value owns, such as the string of a text tag, before the next round.
        PropVariantClear(&v);
    }
}

// Encodes one page into the stream as a whole TIFF. Metadata, resolution and palette are best
// effort; a failure in size, format, pixels or commit makes the result false.
bool page_encode(IWICImagingFactory *factory, IWICBitmapFrameDecode *page, IStream *out)
{
    UINT width = 0, height = 0;
    // A side of 65536 still passes, 65537 does not.
    if (FAILED(page->GetSize(&width, &height)) || width == 0 || height == 0 || width > SIDE_MAX || height > SIDE_MAX)
        return false;
    Com<IWICMetadataQueryReader> reader;
    // A page without readable metadata is still written: both users of the reader accept null.
    if (FAILED(page->GetMetadataQueryReader(reader.out())))
        reader.p = nullptr;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatTiff, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(out, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), options.out())))
        return false;
    compression_set(options.p, compression_option(reader.p));
    WICPixelFormatGUID source_format{}, format{};
    double dpi_x = 0, dpi_y = 0;
    if (FAILED(frame->Initialize(options.p)) || FAILED(frame->SetSize(width, height)) ||
        FAILED(page->GetPixelFormat(&source_format)))
        return false;
    // Without a usable resolution the encoder's own default stays.
    if (SUCCEEDED(page->GetResolution(&dpi_x, &dpi_y)) && dpi_x > 0 && dpi_y > 0)
        frame->SetResolution(dpi_x, dpi_y);
    format = source_format;
    // The call may change format to the nearest one the encoder supports; comparing it with
    // source_format then tells whether the pixels need converting.
    if (FAILED(frame->SetPixelFormat(&format)))
        return false;
    IWICBitmapSource *source = page;
    // Declared outside the branch because source may point at it until WriteSource has run.
    Com<IWICFormatConverter> converter;
    if (IsEqualGUID(format, source_format)) {
        Com<IWICPalette> palette;
        /* only indexed pages have one */
        if (SUCCEEDED(factory->CreatePalette(palette.out())) && SUCCEEDED(page->CopyPalette(palette.p)))
            frame->SetPalette(palette.p);
    } else {
        if (FAILED(factory->CreateFormatConverter(converter.out())) ||
            FAILED(converter->Initialize(page, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeMedianCut)))
            return false;
        source = converter.p;
    }
    tags_copy(reader.p, frame.p);
    // A null rectangle means the whole page. The frame has to be committed before the encoder,
    // which completes the file.
    return SUCCEEDED(frame->WriteSource(source, nullptr)) && SUCCEEDED(frame->Commit()) &&
           SUCCEEDED(encoder->Commit());
}

} // namespace

// An open TIFF file: the factory and decoder are kept so that pages can be written one by one, and
// the page count is read once at opening.
struct OS_TIFF {
    ComThread com; /* first made, last gone */
    Com<IWICImagingFactory> factory;
    Com<IWICBitmapDecoder> decoder;
    UINT pages = 0;
};

// Returns null when the name is empty, the file cannot be decoded or its container is not TIFF.
// The caller gives the result back through os_tiff_close.
OS_TIFF *os_tiff_open(const char *path)
{
    std::wstring name = wide(path);
    if (name.empty())
        return nullptr;
    auto *t = new OS_TIFF;
    GUID container{};
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(t->factory.out()))) ||
        FAILED(t->factory->CreateDecoderFromFilename(name.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, t->decoder.out())) ||
        FAILED(t->decoder->GetContainerFormat(&container)) || !IsEqualGUID(container, GUID_ContainerFormatTiff) ||
        FAILED(t->decoder->GetFrameCount(&t->pages))) {
        // Deleting the object also drops whatever the chain had made before it failed.
        delete t;
        return nullptr;
    }
    return t;
}

int os_tiff_page_count(const OS_TIFF *t) { return t ? static_cast<int>(t->pages) : 0; }

// Pages count from 0, so a file of 3 takes 0 to 2. The result is -2 when the target has no name or
// cannot be opened for writing, and -1 for a bad handle or page or a failed encoding.
int os_tiff_page_write(OS_TIFF *t, int page, const char *path)
{
    std::wstring name = wide(path);
    if (!t || page < 0 || static_cast<UINT>(page) >= t->pages)
        return -1;
    if (name.empty())
        return -2;
    Com<IWICBitmapFrameDecode> frame;
    if (FAILED(t->decoder->GetFrame(static_cast<UINT>(page), frame.out())))
        return -1;
    bool written = false;
    {
        Com<IWICStream> out;
        if (FAILED(t->factory->CreateStream(out.out())) ||
            FAILED(out->InitializeFromFilename(name.c_str(), GENERIC_WRITE)))
            return -2;
        written = page_encode(t->factory.p, frame.p, out.p);
    }
    /* the stream is closed: a half-written file can go */
    if (!written)
        DeleteFileW(name.c_str());
    return written ? 0 : -1;
}

// Null is accepted, as delete ignores it.
void os_tiff_close(OS_TIFF *t) { delete t; }
