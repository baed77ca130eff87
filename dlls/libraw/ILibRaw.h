// The contract of the camera-RAW library "libraw32.dll": its export "CreateLibRaw", the
// library object ILibRaw, the stream IMyLibRawStream through which the library reads the
// file, and the thumbnail record. The library (dlls/libraw) and the program
// (image/codecs/XLibRaw) both compile this header, so the slot order of both interfaces
// and the record layout are fixed: a slot is never moved or removed, and the record's
// i686 offsets are checked below.
//
// Calling convention: member functions are called as the compiler calls C++ virtual
// functions (thiscall on i686); "CreateLibRaw" is __stdcall with an undecorated name and
// no arguments. "ok" results are non-zero on success. An ILibRaw object is used by one
// thread at a time; two objects may work on two threads at once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The file as the library sees it. Implemented by the program over its own stream; the
// library calls it only from inside ILibRaw's operations, on the caller's thread.
// Positions and sizes are signed 32-bit.
class IMyLibRawStream
{
public:
    // 1 when all n bytes were read, else 0 (the bytes that were there are consumed).
    virtual int Read(void* dst, int n) = 0;
    // 1 when all n bytes were written.
    virtual int Write(const void* src, int n) = 0;
    // origin 0 begin, 1 current, 2 end; returns the new position.
    virtual int Seek(int offset, int origin) = 0;
    virtual int Tell() = 0;
    // The file size.
    virtual int GetSize() = 0;
    // The stream belongs to the program, never to the library.
    virtual ~IMyLibRawStream() {}
};

// The thumbnail as ILibRaw::GetThumbnail hands it out. Bytes 0 to 7 are the library's
// own and are not read. In the 32-bit build the record is 16 bytes with the pointer at
// byte 12; the 64-bit build aligns the pointer to byte 16.
struct LibRawThumbnail
{
    int32_t reserved[2];
    int32_t size;      // bytes of the encoded image
    const void* data;  // the encoded image (JPEG, or a BMP for a bitmap thumbnail); the
                       // library's, valid until the object's next Open, Recycle or Release
};
static_assert(offsetof(LibRawThumbnail, size) == 8, "LibRawThumbnail layout");
static_assert(sizeof(void*) != 4 || offsetof(LibRawThumbnail, data) == 12,
              "LibRawThumbnail: the i686 pointer is at byte 12");
static_assert(sizeof(void*) != 4 || sizeof(LibRawThumbnail) == 16,
              "LibRawThumbnail: the i686 record is 16 bytes");

// One RAW decoder object of the library.
class ILibRaw
{
public:
    // 1. Destroys the object.
    virtual void Release() = 0;
    // 2. Reads the file's metadata through the stream, which stays valid until the
    // object is released (or opened on another stream). Non-zero when the file is a raw
    // file the library handles.
    virtual int Open(IMyLibRawStream* stream) = 0;
    // 3, 4. The size of the developed image (after the library's own rotation and
    // stretching); known after Open.
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // 5. 1.0 for square developed pixels; 0.5 when the developed rows are half as tall as
    // wide and every row is to be shown twice.
    virtual double GetPixelAspect() = 0;
    // 6. Reads the raw data; non-zero on success.
    virtual int Unpack() = 0;
    // 7. Develops the image and writes GetHeight rows of GetWidth pixels, 3 bytes each in
    // the order B, G, R, top row first, row r at bits + r * rowStep. Fails (0) without
    // writing past those rows when the developed size is not the one GetWidth and
    // GetHeight give.
    virtual int DecodeRgb(void* bits, int rowStep) = 0;
    // 8. Non-zero when the file carries an embedded thumbnail.
    virtual int HasThumbnail() = 0;
    // 9. Fills the record with the thumbnail's size and bytes; non-zero on success.
    virtual int GetThumbnail(LibRawThumbnail* thumbnail) = 0;
    // 10. Drops the per-file data (called after a successful DecodeRgb).
    virtual void Recycle() = 0;
};

// The export "CreateLibRaw": a new library object, or null.
typedef ILibRaw*(__stdcall* CreateLibRawFn)();
