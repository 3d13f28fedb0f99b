#pragma once
// One frame of a movie on a textured, turnable quad. The owner sets the time
// to show each frame; the movie is opened on the first draw and loads on a
// loader thread (videoHolderData), so drawing never waits for the file.
//
// The frame is uploaded into one texture as the reader delivers it (blue,
// green, red, alpha bytes) without conversion on the CPU: draw it with the
// "Swizzle Texture Program", which swaps red and blue back.
//
// Also here: writeBMPToMemory, a 24-bit Windows BMP image of an RGB buffer.

#include "platform/gl/glHeaders.h"

#include "EngineCore/render/renderBasicEntity.h"

#include <glm/vec2.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class movieReader;
class shaderProgram;
class textureObject;

// Opens the entity's movie on its own thread. The entity owns its loader and
// joins it when it goes, so the completion never outlives the entity.
class videoHolderData {
public:
    videoHolderData();
    ~videoHolderData();
    videoHolderData(const videoHolderData&) = delete;
    videoHolderData& operator=(const videoHolderData&) = delete;

    void setEntity(class renderVideoEntity* entity);
    // Starts opening the entity's movie; once it is open the entity gets the
    // reader and its loaded flag. A second call does nothing.
    void loadVideo();
    // Waits until the loading thread has finished.
    void join();

private:
    renderVideoEntity* local_video_entity = nullptr;
    std::thread loader;
};

class renderVideoEntity : public renderBasicEntity {
public:
    // Makes the texture name: a GL context must be current. Program not owned.
    renderVideoEntity(shaderProgram* programIn, const std::string& fileNameIn);
    ~renderVideoEntity() override;

    // Maps t within [rangeStartIn, rangeEndIn] onto the movie's loaded range:
    // times past the end wrap to the start, times before the start are
    // mirrored. An empty range shows the range start.
    void setVideoTime(float t, float rangeStartIn, float rangeEndIn);
    void initVideo();
    void readLoadedRange();
    void draw() override;
    int getBodyType() override { return 7; }
    bool containsPoint(const glm::vec2& point) override;

    // Blocks until the loader is done (the movie is open or has failed).
    void waitForLoad();
    bool isLoaded() const { return loaded.load(std::memory_order_acquire); }
    bool hasLoadFailed() const { return loadFailed.load(std::memory_order_acquire); }
    bool isRangeKnown() const { return rangeKnown; }
    float getVideoTime() const { return videoTime; }
    double getRangeStart() const { return rangeStart; }
    double getRangeDuration() const { return rangeDuration; }
    int getFrameWidth() const { return frameWidth; }
    int getFrameHeight() const { return frameHeight; }
    GLuint getTextureId() const;
    const std::string& getFileName() const { return fileName; }

    float alpha = 1.f;
    glm::vec2 position{0.f, 0.f};
    // radians
    float angle = 0.f;
    // full size, world units
    float width = 20.f;
    float height = 20.f;

private:
    friend class videoHolderData;

    // Set by the loader thread before the loaded flag (release); read by the
    // draw only after it sees the flag (acquire).
    std::unique_ptr<movieReader> asset;
    std::atomic<bool> loaded{false};
    std::atomic<bool> loadFailed{false};
    // The movie was asked for (initVideo ran).
    bool opened = false;
    std::unique_ptr<videoHolderData> holder;
    shaderProgram* program;
    // seconds
    float videoTime = 0.f;
    int frameWidth = 0;
    int frameHeight = 0;
    std::string fileName;
    double rangeStart = 0.0;
    double rangeDuration = 0.0;
    bool rangeKnown = false;
    std::unique_ptr<textureObject> texture;
    bool textureAllocated = false;
    // Time of the frame now in the texture; NaN before the first upload.
    double uploadedFrameTime;
};

// The BMP file image of an RGB buffer (3 bytes a pixel, rows top to bottom,
// no padding) into out; answers its size in bytes. Zero, with out empty, for
// a non-positive size or one whose file would not fit in 32 bits.
size_t writeBMPToMemory(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out);
