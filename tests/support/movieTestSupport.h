#pragma once
// Small movies made by the ffmpeg tool for the movie reader's tests and
// benchmark: a lavfi source graph encoded as H.264 in a QuickTime file.

#include <cstdlib>
#include <string>

namespace vxtest {

// gop: frames between key frames. True when the file was written.
inline bool makeTestMovie(const std::string& path, const std::string& lavfiGraph, int gop = 10,
                          const std::string& extraArgs = "")
{
    const std::string command = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"" + lavfiGraph +
                                "\" -c:v libx264 -pix_fmt yuv420p -g " + std::to_string(gop) + " " + extraArgs +
                                " \"" + path + "\"";
    return std::system(command.c_str()) == 0;
}

// Grey frames whose level is twice the frame number (lossless luma), so a
// decoded pixel tells which frame it came from.
inline std::string greyRampGraph(int width, int height, int rate, double seconds)
{
    return "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=" + std::to_string(rate) +
           ":d=" + std::to_string(seconds) + ",format=gray,geq=lum='2*N'";
}

} // namespace vxtest
