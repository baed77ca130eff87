// Compile-time checks that both builds (32- and 64-bit) agree on the sizes of the
// system records whose layout a file format fixes. Records of our own that a file
// format fixes carry their static_assert beside their definition.
#include <windows.h>

static_assert(sizeof(BITMAPFILEHEADER) == 14, "BMP file header is 14 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BMP info header is 40 bytes");
static_assert(sizeof(BITMAPV4HEADER) == 108, "BMP v4 header is 108 bytes");
static_assert(sizeof(BITMAPV5HEADER) == 124, "BMP v5 header is 124 bytes");
static_assert(sizeof(RGBQUAD) == 4, "palette entry is 4 bytes");
static_assert(sizeof(FILETIME) == 8, "FILETIME is 8 bytes");
static_assert(sizeof(DLGTEMPLATE) == 18, "dialog template header is 18 bytes");
static_assert(sizeof(DLGITEMTEMPLATE) == 18, "dialog item template is 18 bytes");
static_assert(sizeof(wchar_t) == 2, "UTF-16 text");
