#pragma once
// The sketch canvas of the animate view, as the project files see it: strokes
// kept per clip in one file of the project folder ("guide_canvas.data"). The
// canvas itself lives with the editing views, which derive from this class
// and hand the document state a borrowed pointer (setGuideCanvas).

#include <string>

class GuideCanvas {
public:
    virtual ~GuideCanvas() = default;
    // Replaces the canvas strokes by the clip's strokes in the file (none
    // when the file or the clip is missing). False when the file exists but
    // cannot be read.
    virtual bool loadFromFile(const std::string& path, const std::string& clipName) = 0;
    // Writes the clip's strokes into the file, keeping the other clips already
    // in it. False when the file could not be written (the old file stays).
    virtual bool saveToFile(const std::string& path, const std::string& clipName) = 0;
};
