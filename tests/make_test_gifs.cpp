// Writes a few small GIF pictures for the split-picture tests:
// make_test_gifs DIR NUMBER:WIDTHxHEIGHT...
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const std::string dir = argv[1];
    for (int a = 2; a < argc; ++a) {
        int number = 0, w = 0, h = 0;
        if (std::sscanf(argv[a], "%d:%dx%d", &number, &w, &h) != 3)
            return 2;
        const std::string path = dir + "/" + std::to_string(number) + ".gif";
        int error = 0;
        GifFileType *gif = EGifOpenFileName(path.c_str(), false, &error);
        if (!gif)
            return 1;
        GifColorType colors[4] = {{240, 240, 240}, {0, 0, 0}, {128, 128, 128}, {255, 255, 255}};
        ColorMapObject *map = GifMakeMapObject(4, colors);
        EGifPutScreenDesc(gif, w, h, 2, 0, map);
        EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
        std::vector<GifPixelType> line(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            // A picture that tells its number: a dark bar as long as number % w.
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = GifPixelType(x < number % w ? 1 : (y == 0 ? 2 : 0));
            EGifPutLine(gif, line.data(), w);
        }
        GifFreeMapObject(map);
        if (EGifCloseFile(gif, &error) != GIF_OK)
            return 1;
    }
    return 0;
}
