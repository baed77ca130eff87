// The MD5 message digest of RFC 1321, and the hexadecimal MD5 name of a text.
#pragma once

#include <cstddef>
#include <cstdint>

struct Md5Context
{
    uint32_t state[4]; // A, B, C, D
    uint32_t count[2]; // number of bits fed, modulo 2^64, low half first
    unsigned char buffer[64];
};

void Md5Init(Md5Context* context);
void Md5Update(Md5Context* context, const void* input, unsigned int length);
// Pads, writes the 16 digest bytes and wipes the context.
void Md5Final(unsigned char digest[16], Md5Context* context);
void Md5Transform(uint32_t state[4], const unsigned char block[64]);
// Little-endian bytes to 32-bit words; length is a multiple of 4.
void Md5Decode(uint32_t* output, const unsigned char* input, unsigned int length);

// 32 lower-case hexadecimal digits and a NUL: the MD5 of the text's UTF-16LE code units
// as stored (no terminator, no conversion). A null text counts as empty.
void GetMd5HexText(const wchar_t* text, wchar_t out[33]);
