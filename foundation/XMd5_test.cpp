/*
 * Checks the MD5 functions against known digests. Md5Of runs the Init, Update, Final sequence over
 * a text, whole or in pieces, and Hex makes the result comparable with the printed digests. The
 * other tests look at the wiped context and at the wide-text helper.
 */
#include "foundation/XMd5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the high half of each byte first, so 0xd4 becomes "d4".
std::string Hex(const unsigned char digest[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        s += kHex[digest[i] >> 4];
        s += kHex[digest[i] & 15];
    }
    return s;
}

// Digest of data fed in pieces of the given size (0: all at once).
std::string Md5Of(const std::string& data, size_t piece = 0)
{
    Md5Context context;
    Md5Init(&context);
    // Turns 0 into the whole length, since a step of 0 would not advance the loop. Empty data gets
    // 1, but the loop then makes no Update call at all.
    if (piece == 0)
        piece = data.size() ? data.size() : 1;
    for (size_t at = 0; at < data.size(); at += piece) {
        // The last piece may be shorter: 80 bytes in pieces of 63 are fed as 63 and 17.
        size_t n = data.size() - at < piece ? data.size() - at : piece;
        Md5Update(&context, data.data() + at, static_cast<unsigned int>(n));
    }
    unsigned char digest[16];
    Md5Final(digest, &context);
    return Hex(digest);
}

TEST(Md5, Rfc1321TestSuite)
{
    const struct
    {
        const char* text;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(v.digest, Md5Of(v.text)) << v.text;
        // any split of the input gives the same digest (block-boundary handling)
        for (size_t piece : {1u, 3u, 63u, 64u, 65u})
            EXPECT_EQ(v.digest, Md5Of(v.text, piece)) << v.text << " / " << piece;
    }
    // 4093 is no multiple of 64, so the pieces start at changing offsets within a block; 244 full
    // pieces and one of 1308 bytes make up the million.
    EXPECT_EQ("7707d6ae4e027c70eea2a935c2296f21", Md5Of(std::string(1000000, 'a'), 4093));
}

TEST(Md5, FinalWipesTheContext)
{
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, "abc", 3);
    unsigned char digest[16];
    Md5Final(digest, &context);
    // Looks at the raw bytes, which covers the state, the bit count and the buffer alike.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&context);
    for (size_t i = 0; i < sizeof(context); ++i)
        ASSERT_EQ(0, raw[i]) << i;
}

TEST(GetMd5HexText, HashesUtf16LittleEndianCodeUnits)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* hex;
    } cases[] = {
        // the six bytes 61 00 62 00 63 00, not the MD5 of ASCII "abc"
        {L"abc", L"ce1473cf80c6b3fda8e3dfc006adc315"},
        {L"", L"d41d8cd98f00b204e9800998ecf8427e"},
        {nullptr, L"d41d8cd98f00b204e9800998ecf8427e"},
        {L"\u00e9t\u00e9 \u4e2d", L"99fa6e6b889b62986a5f782e2d7a9d40"},
    };
    for (const auto& c : cases) {
        wchar_t out[33];
        // Filled with a visible character, so that the digits and the final NUL must come from the
        // call itself.
        wmemset(out, L'#', 33);
        GetMd5HexText(c.text, out);
        EXPECT_STREQ(c.hex, out);
    }
}

} // namespace
