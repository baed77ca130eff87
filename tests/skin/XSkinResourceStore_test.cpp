#include "skin/XSkinResourceStore.h"

#include <gtest/gtest.h>

#include <string>

#include "image/XBitmapCodec.h"
#include "skin/XSkinImage.h"
#include "skin/XSkinValues.h"
#include "tests/foundation/ScratchFolder.h"
#include "tests/foundation/ZipBuilder.h"
#include "tests/skin/SkinTestSupport.h"

namespace {

using skintest::DpiScope;

class Resolver : public IXSkinNameResolver
{
public:
    CStringW ResolveName(const wchar_t* value) override
    {
        return wcscmp(value, L"$BUTTON") == 0 ? L"images/button.png" : L"";
    }
};

// The bytes of a PNG file of a coordinate bitmap of the size and depth.
std::string PngBytes(const ScratchFolder& scratch, int width, int height, int bpp = 24)
{
    XBitmap bitmap;
    if (!skintest::MakeBitmap(bitmap, width, height, bpp,
                              [](int x, int y) { return skintest::At(x, y); }))
        return std::string();
    const std::wstring path = scratch / L"encode.png";
    XBitmapSaveOptions options = {0, 0, 0, XBFT_PNG};
    if (!bitmap.SaveToFile(path.c_str(), &options))
        return std::string();
    return ReadFileBytes(path);
}

// A skin below the sub-folder "sub", as a folder and as a zip file.
class SkinSource
{
public:
    SkinSource()
    {
        m_files = {
            {"images/button.png", PngBytes(m_scratch, 100, 10)},
            {"frame.png", PngBytes(m_scratch, 30, 30)},
            {"frame31.png", PngBytes(m_scratch, 30, 31)},
            {"plain.png", PngBytes(m_scratch, 8, 4)},
            {"small.png", std::string(PngBytes(m_scratch, 8, 4), 0, 25)},
            {"corrupt.png", "\x89PNG\r\n\x1a\n" + std::string(200, 'x')},
            {"readme.txt", "a skin text"},
        };
        CreateDirectoryW((m_scratch / L"skin").c_str(), nullptr);
        CreateDirectoryW((m_scratch / L"skin\\sub").c_str(), nullptr);
        CreateDirectoryW((m_scratch / L"skin\\sub\\images").c_str(), nullptr);
        ZipBuilder zip;
        for (const auto& file : m_files) {
            std::wstring name(file.first.begin(), file.first.end());
            for (wchar_t& c : name)
                if (c == L'/')
                    c = L'\\';
            m_scratch.WriteFile(L"skin\\sub\\" + name, file.second);
            zip.Add(ZipItem{"sub/" + file.first, Bytes(file.second.begin(), file.second.end())});
        }
        Bytes bytes = zip.Build();
        m_scratch.WriteFile(L"skin.data", std::string(bytes.begin(), bytes.end()));
    }

    std::wstring Folder() const { return m_scratch / L"skin"; }
    std::wstring Zip() const { return m_scratch / L"skin.data"; }
    const ScratchFolder& Scratch() const { return m_scratch; }
    std::string FileBytes(const std::string& name) const
    {
        for (const auto& f : m_files)
            if (f.first == name)
                return f.second;
        return std::string();
    }

private:
    ScratchFolder m_scratch;
    std::vector<std::pair<std::string, std::string>> m_files;
};

SkinSource& Source()
{
    static SkinSource source;
    return source;
}

std::string Read(XSkinResourceStore& store, const wchar_t* name, int* result)
{
    XSkinFileBuffer buffer;
    *result = store.ReadFile(name, buffer);
    return *result ? std::string(reinterpret_cast<char*>(buffer.data), buffer.length)
                   : std::string();
}

TEST(XSkinResourceStoreTest, FolderAndZipSourcesFindTheSameFiles)
{
    Resolver resolver;
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "folder");
        XSkinResourceStore store;
        const std::wstring source = zip ? Source().Zip() : Source().Folder();
        ASSERT_EQ(1, store.Open(&resolver, source.c_str(), L"\\sub", 0));
        EXPECT_EQ(zip ? 1 : 0, store.IsZip());
        EXPECT_EQ(zip ? 0 : 1, store.IsFolder());
        int result = 0;
        // separators either way, any case of A-Z (in a folder the file system decides)
        EXPECT_EQ(Source().FileBytes("images/button.png"), Read(store, L"images/Button.PNG", &result));
        EXPECT_EQ(1, result);
        EXPECT_EQ(Source().FileBytes("images/button.png"), Read(store, L"IMAGES\\button.png", &result));
        EXPECT_EQ(Source().FileBytes("images/button.png"), Read(store, L"$BUTTON", &result));
        EXPECT_EQ("a skin text", Read(store, L"readme.txt", &result));
        Read(store, L"missing.png", &result);
        EXPECT_EQ(0, result);
        Read(store, L"sub/readme.txt", &result);
        EXPECT_EQ(0, result) << "names are below the sub-folder";

        // a zip reader closed after the load reads nothing more; a folder stays readable
        store.CloseZip();
        Read(store, L"readme.txt", &result);
        EXPECT_EQ(zip ? 0 : 1, result);
    }
}

TEST(XSkinResourceStoreTest, SourcesThatAreNeitherFolderNorZipAreRefused)
{
    XSkinResourceStore store;
    EXPECT_EQ(0, store.Open(nullptr, (Source().Folder() + L"\\missing").c_str(), L"", 0));
    const std::wstring text = Source().Folder() + L"\\sub\\readme.txt";
    EXPECT_EQ(0, store.Open(nullptr, text.c_str(), L"", 0));
    int result = 1;
    Read(store, L"readme.txt", &result);
    EXPECT_EQ(0, result);
}

TEST(XSkinResourceStoreTest, ImagesAreCachedByNameFrameCodeAndDpiFlag)
{
    for (bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "zip" : "folder");
        XSkinResourceStore store;
        const std::wstring source = zip ? Source().Zip() : Source().Folder();
        ASSERT_EQ(1, store.Open(nullptr, source.c_str(), L"sub", 0));
        XBitmap* strip = store.LoadImageStrip(L"images/button.png", 1);
        ASSERT_TRUE(strip);
        EXPECT_EQ(32, strip->bitsPerPixel);
        EXPECT_EQ(skintest::At(30, 4), strip->GetPixel(30, 4));
        EXPECT_EQ(strip, store.LoadImage(L"Images/Button.png", 0, XSKIN_FRAME_STRIP4, 1))
            << "the same request gives the same bitmap";
        XBitmap* plain = store.LoadImage(L"images/button.png", 0, XSKIN_FRAME_NONE, 1);
        XBitmap* unscaled = store.LoadImage(L"images/button.png", 0, XSKIN_FRAME_STRIP4, 0);
        EXPECT_NE(strip, plain) << "codes 0 and 1 decode twice";
        EXPECT_NE(strip, unscaled);
        XBitmap* deep = store.LoadImagePlain(1, L"plain.png", 0);
        ASSERT_TRUE(deep);
        EXPECT_EQ(24, deep->bitsPerPixel) << "keep depth";
        EXPECT_EQ(strip, store.LoadImageStrip(L"images/button.png", 1));
    }
}

TEST(XSkinResourceStoreTest, FilesThatAreNoImagesGiveNothingAndStayUncached)
{
    ScratchFolder scratch;
    const std::string good = Source().FileBytes("plain.png");
    scratch.WriteFile(L"small.png", Source().FileBytes("small.png"));
    scratch.WriteFile(L"corrupt.png", Source().FileBytes("corrupt.png"));
    XSkinResourceStore store;
    ASSERT_EQ(1, store.Open(nullptr, scratch.Path().c_str(), L"", 0));
    EXPECT_EQ(25u, Source().FileBytes("small.png").size());
    EXPECT_EQ(nullptr, store.LoadImagePlain(0, L"small.png", 0)) << "25 bytes are no image";
    EXPECT_EQ(nullptr, store.LoadImagePlain(0, L"corrupt.png", 0));
    EXPECT_EQ(nullptr, store.LoadImagePlain(0, L"missing.png", 0));
    // nothing was cached: the same names load once the files are images
    scratch.WriteFile(L"small.png", good);
    scratch.WriteFile(L"corrupt.png", good);
    scratch.WriteFile(L"missing.png", good);
    EXPECT_TRUE(store.LoadImagePlain(0, L"small.png", 0));
    EXPECT_TRUE(store.LoadImagePlain(0, L"corrupt.png", 0));
    EXPECT_TRUE(store.LoadImagePlain(0, L"missing.png", 0));
}

TEST(XSkinResourceStoreTest, ImagesAreRescaledForTheSkinDpi)
{
    struct Case
    {
        int dpi;
        const wchar_t* name;
        int imageType; // -1: a 4-state strip
        int dpiResize;
        int width, height;
    } cases[] = {
        {144, L"images/button.png", -1, 1, 148, 15}, // 150 rounded down to a multiple of 4
        {192, L"images/button.png", -1, 1, 200, 20},
        {144, L"images/button.png", -1, 0, 100, 10}, // not asked to resize
        {96, L"images/button.png", -1, 1, 100, 10},
        {120, L"frame.png", XSKIN_IMAGE_FRAME, 1, 36, 36}, // 37.5 -> 38 -> 36
        {120, L"frame31.png", XSKIN_IMAGE_FRAME, 1, 38, 39}, // not multiples of 3: unrounded
        {120, L"frame.png", XSKIN_IMAGE_STRETCH, 1, 38, 38},
    };
    for (const Case& c : cases) {
        DpiScope dpi(c.dpi);
        XSkinResourceStore store; // a DPI change reloads the skin, so a new cache
        ASSERT_EQ(1, store.Open(nullptr, Source().Folder().c_str(), L"sub", 0));
        XBitmap* image = c.imageType < 0 ? store.LoadImageStrip(c.name, c.dpiResize)
                                         : store.LoadImageForType(c.imageType, c.name, c.dpiResize);
        ASSERT_TRUE(image);
        EXPECT_EQ(c.width, image->width) << c.dpi << " " << static_cast<const void*>(c.name);
        EXPECT_EQ(c.height, image->height) << c.dpi;
        EXPECT_EQ(32, image->bitsPerPixel);
    }
}

} // namespace
