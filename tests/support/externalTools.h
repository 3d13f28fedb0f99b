#pragma once
// Running the third-party command-line tools (ImageMagick, ffmpeg, ffprobe)
// that make test inputs and check our output files.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vxtest {

inline bool haveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// True when the command exits with status 0; its output is discarded.
inline bool runQuietly(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// Standard output and standard error of a shell command (ImageMagick's compare
// reports on standard error).
inline std::string runTool(const std::string& command)
{
    std::string text;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), pipe)) > 0)
        text.append(buf, n);
    pclose(pipe);
    return text;
}

// ffprobe's view of a movie's first video stream: "codec_name=...",
// "avg_frame_rate=...", "nb_read_frames=..." one a line.
inline std::string probeVideoStream(const std::string& path)
{
    return runTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                   "stream=codec_name,avg_frame_rate,nb_read_frames -of default=noprint_wrappers=1 \"" + path + "\"");
}

} // namespace vxtest
