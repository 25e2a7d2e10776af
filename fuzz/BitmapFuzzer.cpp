// Any bytes as a bitmap file: loading either refuses them or gives a picture
// whose every pixel, and a border of pixels outside it, reads as 0 or 1.

#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "platform/image/CImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name = writeInputFile(data, size, "input.bmp");
    CImage image;
    if (!image.Load(name.c_str()))
        return 0;
    for (int y = -1; y <= image.GetHeight(); ++y)
        for (int x = -1; x <= image.GetWidth(); ++x)
            if (image.GetPixel(x, y) > 1)
                std::abort();
    return 0;
}
