#include "image/codecs/XBuiltinCodecs.h"

#include "image/XBitmapCodecRegistry.h"
#include "image/codecs/XLibBpg.h"
#include "image/codecs/XLibBpgEnc.h"
#include "image/codecs/XLibBmp.h"
#include "image/codecs/XLibDDS.h"
#include "image/codecs/XLibDng.h"
#include "image/codecs/XLibGif.h"
#include "image/codecs/XLibJpeg.h"
#include "image/codecs/XLibJxr.h"
#include "image/codecs/XLibOpenJpeg.h"
#include "image/codecs/XLibPcx.h"
#include "image/codecs/XLibPng.h"
#include "image/codecs/XLibPnm.h"
#include "image/codecs/XLibPsd.h"
#include "image/codecs/XLibRaw.h"
#include "image/codecs/XLibTga.h"
#include "image/codecs/XLibTiff.h"
#include "image/codecs/XLibWebP.h"
#include "image/codecs/XLibWebPSave.h"

void RegisterBuiltinCodecs(XBitmapCodecRegistry& registry)
{
    // The order is fixed: the first entry of a type serves it. A codec that is not in
    // this build yet is absent from the list; when it is added it takes its own place.
    RegisterJpegCodec(registry); //  1 JPEG (decoder and encoder)
    RegisterPngCodec(registry);  //  2 PNG (decoder and encoder)
    RegisterGifCodec(registry);  //  3 GIF
    RegisterTiffCodec(registry); //  4 TIFF
    RegisterJxrCodec(registry);  //  5 JPEG XR
    RegisterTgaCodec(registry); // 6 TGA
    RegisterPsdCodec(registry); //  7 PSD
    RegisterBmpCodec(registry); // 8 BMP (decoder and encoder)
    RegisterDngCodec(registry);      //  9 DNG
    RegisterWebPCodec(registry);     // 10 WebP decoder
    RegisterDdsCodec(registry);      // 11 DDS
    RegisterOpenJpegCodec(registry); // 12, 13 JPEG 2000: JP2, then J2K
    RegisterPcxCodec(registry); // 14 PCX
    RegisterRawCodecs(registry); // 15-32 camera RAW, CR2 to MRW in type order
    RegisterPnmCodec(registry); // 33 PNM
    RegisterWebPEncoder(registry); // 34 WebP encoder
    RegisterBpgCodec(registry);   // 35 BPG decoder
    RegisterBpgEncoder(registry); // 36 BPG encoder
}
