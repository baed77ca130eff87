#include "engine/CViewState.h"

#include <cstring>

int CompareViewOptions(const CViewOption& a, const CViewOption& b)
{
    return memcmp(&a, &b, sizeof(CViewOption));
}

CViewState::CViewState() : bAnimated(0), bPreviewShown(0), displayBitmap(nullptr)
{
    XBitmap* frame = new XBitmap();
    displayImage.AddFrame(frame, 0); // takes the frame, also when it throws
    displayBitmap = frame;
}

CViewState::~CViewState()
{
    displayBitmap = nullptr; // owned by displayImage
}
