// Proves that every third-party library links into one static Windows program and
// works there: decodes small files of each image format and reads two archives.
#include <winsock2.h>  // before <windows.h>: libraw.h needs it
#include <windows.h>

#include <archive.h>
#include <archive_entry.h>
#include <gif_lib.h>
#include <lcms2.h>
#include <libde265/de265.h>
#include <libraw/libraw.h>
#include <openjpeg.h>
#include <png.h>
#include <squish.h>
#include <stdio.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <x265.h>
#include <zlib.h>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int JxrProbeFactory();

namespace {

std::vector<unsigned char> ReadAll(const char* name)
{
    std::ifstream f(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

TEST(ThirdParty, Versions)
{
    EXPECT_STREQ(zlibVersion(), "1.2.13");
    EXPECT_EQ(png_access_version_number(), 10639u);
    EXPECT_EQ(JPEG_LIB_VERSION, 80);
    EXPECT_EQ(GIFLIB_MAJOR * 100 + GIFLIB_MINOR, 502);
    EXPECT_NE(std::strstr(TIFFGetVersion(), "4.5.0"), nullptr);
    EXPECT_EQ(WebPGetDecoderVersion(), 0x010204);
    EXPECT_EQ(cmsGetEncodedCMMversion(), 2140);
    EXPECT_STREQ(opj_version(), "2.5.0");
    EXPECT_STREQ(LibRaw::version(), "0.20.2-Release");
    EXPECT_STREQ(archive_version_string(), "libarchive 3.6.2");
    EXPECT_STREQ(de265_get_version(), "1.0.11");
    EXPECT_NE(std::strstr(x265_version_str, "3.5"), nullptr);
    EXPECT_EQ(JxrProbeFactory(), 1);
}

TEST(ThirdParty, DecodesJpeg)
{
    auto data = ReadAll("photo.jpg");
    ASSERT_FALSE(data.empty());
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    ASSERT_EQ(tjDecompressHeader3(tj, data.data(), (unsigned long)data.size(), &w, &h, &sub, &cs), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    std::vector<unsigned char> px(size_t(w) * h * 3);
    EXPECT_EQ(tjDecompress2(tj, data.data(), (unsigned long)data.size(), px.data(), w, 0, h,
                            TJPF_BGR, 0),
              0);
    tjDestroy(tj);
    EXPECT_GT(px[2], 200);  // top row is red
}

TEST(ThirdParty, DecodesPngWithAlpha)
{
    png_image img = {};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, "rgba.png"));
    img.format = PNG_FORMAT_BGRA;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
    EXPECT_EQ(img.width, 40u);
    EXPECT_EQ(px[3], 204);  // 80 % opaque
}

TEST(ThirdParty, DecodesGif)
{
    int err = 0;
    GifFileType* gif = DGifOpenFileName("image.gif", &err);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 40);
    EXPECT_EQ(gif->ImageCount, 1);
    DGifCloseFile(gif, &err);
}

TEST(ThirdParty, DecodesTiff)
{
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen("image.tif", "r");
    ASSERT_NE(tif, nullptr);
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> px(size_t(w) * h);
    EXPECT_EQ(TIFFReadRGBAImageOriented(tif, w, h, px.data(), ORIENTATION_TOPLEFT, 0), 1);
    EXPECT_GT(TIFFGetG(px[0]), 200u);  // top row is green
    TIFFClose(tif);
}

TEST(ThirdParty, DecodesWebp)
{
    auto data = ReadAll("image.webp");
    int w = 0, h = 0;
    uint8_t* px = WebPDecodeBGRA(data.data(), data.size(), &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(px[3], 204);
    WebPFree(px);
    WebPData wd = {data.data(), data.size()};
    WebPDemuxer* dmx = WebPDemux(&wd);
    ASSERT_NE(dmx, nullptr);
    EXPECT_EQ(WebPDemuxGetI(dmx, WEBP_FF_FRAME_COUNT), 1u);
    WebPDemuxDelete(dmx);
}

TEST(ThirdParty, DecodesJp2)
{
    opj_stream_t* s = opj_stream_create_default_file_stream("image.jp2", OPJ_TRUE);
    ASSERT_NE(s, nullptr);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t p;
    opj_set_default_decoder_parameters(&p);
    ASSERT_TRUE(opj_setup_decoder(codec, &p));
    opj_image_t* img = nullptr;
    ASSERT_TRUE(opj_read_header(s, codec, &img));
    ASSERT_TRUE(opj_decode(codec, s, img));
    EXPECT_EQ(img->x1 - img->x0, 64u);
    EXPECT_EQ(img->numcomps, 3u);
    opj_image_destroy(img);
    opj_destroy_codec(codec);
    opj_stream_destroy(s);
}

TEST(ThirdParty, SquishAndLcms)
{
    unsigned char block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};  // DXT1, white
    unsigned char rgba[64];
    squish::Decompress(rgba, block, squish::kDxt1);
    EXPECT_EQ(rgba[0], 255);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_NE(srgb, nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_BGR_8, srgb, TYPE_BGR_8,
                                         INTENT_PERCEPTUAL, 0);
    ASSERT_NE(t, nullptr);
    unsigned char in[3] = {10, 128, 250}, out[3] = {};
    cmsDoTransform(t, in, out, 1);
    EXPECT_NEAR(out[1], 128, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
}

// Lists an archive and extracts "sub/b.bin" from it.
void CheckArchive(const char* name)
{
    archive* a = archive_read_new();
    archive_read_support_format_all(a);
    archive_read_support_filter_all(a);
    ASSERT_EQ(archive_read_open_filename(a, name, 16384), ARCHIVE_OK) << archive_error_string(a);
    archive_entry* e = nullptr;
    int files = 0;
    bool found = false;
    while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
        if (archive_entry_filetype(e) != AE_IFREG)
            continue;
        ++files;
        if (std::string(archive_entry_pathname(e)) == "sub/b.bin") {
            std::vector<unsigned char> data(size_t(archive_entry_size(e)));
            ASSERT_EQ(archive_read_data(a, data.data(), data.size()), (la_ssize_t)data.size());
            ASSERT_EQ(data.size(), 256u * 64);
            EXPECT_EQ(data[300], 300 % 256);
            found = true;
        }
    }
    EXPECT_EQ(files, 2);
    EXPECT_TRUE(found);
    archive_read_free(a);
}

TEST(ThirdParty, ReadsZipAnd7z)
{
    CheckArchive("deflate.zip");
    CheckArchive("lzma2.7z");
}

TEST(ThirdParty, LibRawAndHevcLink)
{
    LibRaw raw;
    char junk[] = "not a raw file";
    EXPECT_NE(raw.open_buffer(junk, sizeof junk), LIBRAW_SUCCESS);
    de265_decoder_context* ctx = de265_new_decoder();
    ASSERT_NE(ctx, nullptr);
    de265_free_decoder(ctx);
    x265_param* p = x265_param_alloc();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(x265_param_default_preset(p, "ultrafast", nullptr), 0);
    x265_param_free(p);
}

}  // namespace

// The codec wrappers throw C++ exceptions out of the C libraries' error callbacks;
// that needs the libraries built with unwind tables (-fexceptions). A corrupt file
// must end in the wrapper's catch, never in abort().
namespace {

struct LibraryError {
    int code;
};

void ThrowJpegError(j_common_ptr cinfo)
{
    throw LibraryError{cinfo->err->msg_code};
}

void SilenceJpeg(j_common_ptr, int) {}

void ThrowPngError(png_structp, png_const_charp)
{
    throw LibraryError{1};
}

struct PngBytes {
    const std::vector<unsigned char>* data;
    size_t pos;
};

void ReadPngBytes(png_structp png, png_bytep out, size_t n)
{
    auto* src = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (src->pos + n > src->data->size())
        png_error(png, "read past end");
    std::memcpy(out, src->data->data() + src->pos, n);
    src->pos += n;
}

TEST(ThirdParty, CorruptJpegThrowsThroughLibjpeg)
{
    auto data = ReadAll("photo.jpg");
    ASSERT_GT(data.size(), 200u);
    data[1] = 0x00;  // no SOI marker: libjpeg reports a fatal error
    jpeg_decompress_struct cinfo = {};
    jpeg_error_mgr jerr = {};
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = ThrowJpegError;
    jerr.emit_message = SilenceJpeg;
    jpeg_create_decompress(&cinfo);
    bool caught = false;
    try {
        jpeg_mem_src(&cinfo, data.data(), (unsigned long)data.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
    } catch (const LibraryError& e) {
        caught = true;
        EXPECT_NE(e.code, 0);
    }
    jpeg_destroy_decompress(&cinfo);
    EXPECT_TRUE(caught);
}

TEST(ThirdParty, CorruptPngThrowsThroughLibpng)
{
    auto data = ReadAll("rgba.png");
    ASSERT_GT(data.size(), 60u);
    data.resize(data.size() / 2);  // truncated inside IDAT
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowPngError,
                                             [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    PngBytes src{&data, 0};
    png_set_read_fn(png, &src, ReadPngBytes);
    bool caught = false;
    try {
        png_read_info(png, info);
        png_set_expand(png);
        png_set_bgr(png);
        png_read_update_info(png, info);
        std::vector<unsigned char> row(png_get_rowbytes(png, info));
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, row.data(), nullptr);
    } catch (const LibraryError&) {
        caught = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    EXPECT_TRUE(caught);
}

}  // namespace
