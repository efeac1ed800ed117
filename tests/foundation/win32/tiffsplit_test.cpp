/*
 * tiffsplit_test.cpp - splitTif on Windows: a multi-page TIFF made with
 * the platform's imaging component is split into one file per page, each
 * with that page's size, pixel format, pixels and compression.
 */
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <propidl.h>
#include <wincodec.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "korv/foundation/appfuncs.h"

namespace {

namespace fs = std::filesystem;

// Writes a three-page TIFF with the Windows Imaging Component, runs splitTif on it and decodes the
// results with the same component. The PAGES table drives both sides: write_tiff encodes from it
// and the checks compare against it, with pixels_of computing the same bytes each time. The
// fixture starts COM, then makes the factory and a temporary directory that the helpers share, and
// TearDown undoes this. A second test covers unreadable input and an output path that does not
// exist.
struct Page {
    UINT width, height;
    WICPixelFormatGUID format;
    UINT bytes_per_pixel;
    BYTE seed;
    BYTE compression; /* WICTiffCompressionOption */
};

// Sizes and seeds differ so that a page written under the wrong number is noticed. The seeds also
// keep the byte ranges apart: 10 to 38, 90 to 118 and 170 to 216. Only the second page has padding
// at the end of its rows.
const Page PAGES[] = {
    {8, 4, GUID_WICPixelFormat8bppGray, 1, 10, WICTiffCompressionNone},
    {5, 3, GUID_WICPixelFormat24bppBGR, 3, 90, WICTiffCompressionLZW},
    {12, 6, GUID_WICPixelFormat8bppGray, 1, 170, WICTiffCompressionZIP},
};

// Padding bytes stay zero, and the buffer in read starts as zeros too, so whole buffers can be
// compared. The 5 by 3 page has 15 pixel bytes in a stride of 16, 48 bytes in all.
std::vector<BYTE> pixels_of(const Page &p, UINT stride)
{
    std::vector<BYTE> bits(stride * p.height);
    for (UINT y = 0; y < p.height; ++y)
        for (UINT x = 0; x < p.width * p.bytes_per_pixel; ++x)
            bits[y * stride + x] = static_cast<BYTE>(p.seed + y * 7 + x);
    return bits;
}

// Rounds the row up to a multiple of four bytes: 8 stays 8, 15 becomes 16 and 12 stays 12.
UINT stride_of(const Page &p) { return (p.width * p.bytes_per_pixel + 3) / 4 * 4; }

std::wstring wide(const std::string &s) { return std::wstring(s.begin(), s.end()); }

class SplitTif : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // The result is kept because CoUninitialize must balance a successful call only. S_FALSE,
        // for COM already started on this thread, counts as success and needs balancing too.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IWICImagingFactory, reinterpret_cast<void **>(&factory_))));
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("korv-tiff-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        // The factory has to go before CoUninitialize, which may unload the component behind it.
        // It is null when SetUp failed to create it, as TearDown runs even then.
        if (factory_)
            factory_->Release();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    std::string path(const std::string &name) const { return (dir_ / name).string(); }

    /* The pages written as one TIFF file, each compressed as asked (where
       the encoder offers it). */
    void write_tiff(const std::string &file)
    {
        IWICStream *stream = nullptr;
        IWICBitmapEncoder *encoder = nullptr;
        ASSERT_TRUE(SUCCEEDED(factory_->CreateStream(&stream)));
        ASSERT_TRUE(SUCCEEDED(stream->InitializeFromFilename(wide(file).c_str(), GENERIC_WRITE)));
        ASSERT_TRUE(SUCCEEDED(factory_->CreateEncoder(GUID_ContainerFormatTiff, nullptr, &encoder)));
        ASSERT_TRUE(SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)));
        for (const Page &p : PAGES) {
            IWICBitmapFrameEncode *frame = nullptr;
            IPropertyBag2 *options = nullptr;
            ASSERT_TRUE(SUCCEEDED(encoder->CreateNewFrame(&frame, &options)));
            PROPBAG2 name{};
            name.pstrName = const_cast<LPOLESTR>(L"TiffCompressionMethod");
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_UI1;
            value.bVal = p.compression;
            // The option goes into the bag before Initialize, which is where the frame takes its
            // options.
            options->Write(1, &name, &value);
            ASSERT_TRUE(SUCCEEDED(frame->Initialize(options)));
            ASSERT_TRUE(SUCCEEDED(frame->SetSize(p.width, p.height)));
            // SetPixelFormat may replace the format with the nearest one the encoder supports, so
            // it gets a copy. The comparison afterwards stops the test then, because the pixels
            // are laid out for the format in the table.
            WICPixelFormatGUID format = p.format;
            ASSERT_TRUE(SUCCEEDED(frame->SetPixelFormat(&format)));
            ASSERT_TRUE(IsEqualGUID(format, p.format));
            std::vector<BYTE> bits = pixels_of(p, stride_of(p));
            ASSERT_TRUE(SUCCEEDED(frame->WritePixels(p.height, stride_of(p), static_cast<UINT>(bits.size()), bits.data())));
            // Each frame is committed before the next is created, and the encoder after them all;
            // without its commit the file is not complete.
            ASSERT_TRUE(SUCCEEDED(frame->Commit()));
            options->Release();
            frame->Release();
        }
        ASSERT_TRUE(SUCCEEDED(encoder->Commit()));
        encoder->Release();
        stream->Release();
    }

    // The defaults stand for a file that cannot be decoded: read returns them unchanged, with zero
    // frames.
    struct Read {
        UINT frames = 0, width = 0, height = 0;
        WICPixelFormatGUID format{};
        std::vector<BYTE> bits;
        int compression = -1; /* the tag; -1 when it cannot be read */
    };
    /* The first page of a file, in the page's format and stride. */
    Read read(const std::string &file, const Page &as)
    {
        Read r;
        IWICBitmapDecoder *decoder = nullptr;
        IWICBitmapFrameDecode *frame = nullptr;
        if (FAILED(factory_->CreateDecoderFromFilename(wide(file).c_str(), nullptr, GENERIC_READ,
                                                       WICDecodeMetadataCacheOnLoad, &decoder)))
            return r;
        decoder->GetFrameCount(&r.frames);
        if (SUCCEEDED(decoder->GetFrame(0, &frame))) {
            frame->GetSize(&r.width, &r.height);
            frame->GetPixelFormat(&r.format);
            r.bits.assign(stride_of(as) * r.height, 0);
            // The stride comes from the expected page, so pixels are copied only when the widths
            // agree. A failed copy empties the buffer, which then cannot equal the expected
            // pixels.
            if (r.width == as.width && FAILED(frame->CopyPixels(nullptr, stride_of(as), static_cast<UINT>(r.bits.size()), r.bits.data())))
                r.bits.clear();
            IWICMetadataQueryReader *reader = nullptr;
            if (SUCCEEDED(frame->GetMetadataQueryReader(&reader))) {
                PROPVARIANT v;
                PropVariantInit(&v);
                // Tag 259 is the TIFF Compression field, a 16-bit value, hence the check for
                // VT_UI2. Anything else leaves -1.
                if (SUCCEEDED(reader->GetMetadataByName(L"/ifd/{ushort=259}", &v)) && v.vt == VT_UI2)
                    r.compression = v.uiVal;
                PropVariantClear(&v);
                reader->Release();
            }
            frame->Release();
        }
        decoder->Release();
        return r;
    }
    // splitTif takes writable char pointers. The pointer lasts only as long as the string, so the
    // tests pass named strings, not temporaries.
    static char *c(std::string &s) { return s.data(); }

    HRESULT com_ = E_FAIL;
    IWICImagingFactory *factory_ = nullptr;
    fs::path dir_;
};

TEST_F(SplitTif, EveryPageBecomesAFileOfItsOwn)
{
    std::string in = path("multi.tif"), prefix = path("page");
    write_tiff(in);
    // A failed assertion in write_tiff ends only that helper, so the input is checked here before
    // it is split.
    ASSERT_EQ(read(in, PAGES[0]).frames, 3u) << "the fixture has three pages";
    EXPECT_EQ(splitTif(c(in), c(prefix)), SPLIT_OK);
    for (int n = 0; n < 3; ++n) {
        const Page &p = PAGES[n];
        // Pages are numbered from zero with five digits, so the second one is "page00001.tif".
        std::string out = prefix + "0000" + std::to_string(n) + ".tif";
        ASSERT_TRUE(fs::exists(out)) << out;
        Read r = read(out, p);
        EXPECT_EQ(r.frames, 1u) << out;
        EXPECT_EQ(r.width, p.width) << out;
        EXPECT_EQ(r.height, p.height) << out;
        EXPECT_TRUE(IsEqualGUID(r.format, p.format)) << out << ": the page's pixel format";
        EXPECT_EQ(r.bits, pixels_of(p, stride_of(p))) << out << ": the page's pixels, without loss";
        /* the encoder may not offer the compression asked for the fixture:
           the split page has the one the page has */
        const int source_compression = read(in, p).compression;
        // Without this check, two unreadable tags would both be -1 and compare equal.
        EXPECT_GE(source_compression, 1);
        EXPECT_EQ(r.compression, source_compression) << out << ": compressed as the page was";
    }
    EXPECT_FALSE(fs::exists(prefix + "00003.tif"));
}

TEST_F(SplitTif, WhatCannotBeReadWritesNothingAndWhatCannotBeWrittenSaysSo)
{
    std::string missing = path("none.tif"), prefix = path("p");
    // Input that cannot be opened still gives SPLIT_OK, so that status does not prove that any
    // page was written.
    EXPECT_EQ(splitTif(c(missing), c(prefix)), SPLIT_OK);
    std::string text = path("text.tif");
    FILE *f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The text starts with the little-endian TIFF signature, and the next four bytes, " the",
    // stand where the directory offset belongs. Read as 0x65687420, they point far past the end of
    // the file.
    const char bytes[] = "II*\0 then no directory where it should be";
    // The size comes from the array because the text holds a zero byte, where strlen would stop
    // after three characters. The subtraction drops the terminator.
    std::fwrite(bytes, 1, sizeof bytes - 1, f);
    std::fclose(f);
    EXPECT_EQ(splitTif(c(text), c(prefix)), SPLIT_OK);
    EXPECT_FALSE(fs::exists(prefix + "00000.tif"));
    // The input is a good file this time, so the missing directories in the prefix are what makes
    // the split fail.
    std::string in = path("multi.tif"), nowhere = path("no\\such\\dir\\p");
    write_tiff(in);
    EXPECT_EQ(splitTif(c(in), c(nowhere)), SPLIT_OUTPUT_FAILED);
}

} // namespace
