// jxrlib ships its own guiddef.h, so it lives in a file that never sees <windows.h>.
#include <JXRGlue.h>

int JxrProbeFactory()
{
    PKCodecFactory* factory = NULL;
    if (Failed(PKCreateCodecFactory(&factory, WMP_SDK_VERSION)) || !factory)
        return 0;
    factory->Release(&factory);
    return 1;
}
