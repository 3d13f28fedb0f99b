/*
 * Shows a movie on a turned quad. The first draw calls initVideo, which starts a videoHolderData
 * loader thread; that thread opens a movieReader and hands it to the entity, then sets an atomic
 * loaded flag. Once draw sees the flag, it reads the movie's start and duration once and asks the
 * reader for the frame at videoTime, which setVideoTime maps. It uploads that frame into the
 * entity's texture only when the frame time changes, then draws the quad. The destructor resets
 * the holder, and the holder's destructor joins the thread before the entity's other members are
 * destroyed. The file also writes RGB buffers as BMP images in memory.
 */
#include "EngineCore/render/renderVideoEntity.h"

#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/render/effectQuad.h"
#include "EngineCore/render/shaderProgram.h"
#include "EngineCore/render/textureObject.h"
#include "platform/video/movieReader.h"

#include <cmath>
#include <iostream>
#include <limits>

// ---- videoHolderData ----------------------------------------------------------

videoHolderData::videoHolderData() = default;

videoHolderData::~videoHolderData()
{
    // The loader thread writes into the entity, so destroying the holder waits for that thread.
    join();
}

void videoHolderData::setEntity(renderVideoEntity* entity)
{
    local_video_entity = entity;
}

void videoHolderData::loadVideo()
{
    // Nothing happens without an entity, or while a started loader has not been joined.
    if (!local_video_entity || loader.joinable())
        return;
    renderVideoEntity* entity = local_video_entity;
    // The lambda gets its own copy of the file name.
    const std::string path = entity->fileName;
    loader = std::thread([entity, path] {
        auto reader = std::make_unique<movieReader>();
        std::string error;
        if (!reader->open(path, error)) {
            std::cerr << "renderVideoEntity::initVideo() - ERROR! Failed to load the tracks." << std::endl;
            std::cerr << "  " << error << std::endl;
            // On failure loaded stays false and opened stays true, so draw neither shows the movie
            // nor tries to load it again.
            entity->loadFailed.store(true, std::memory_order_release);
            return;
        }
        // The entity joins this thread before it goes, so it is alive here.
        entity->asset = std::move(reader);
        // The release pairs with the acquire in isLoaded, so a draw that sees the flag also sees
        // asset.
        entity->loaded.store(true, std::memory_order_release);
    });
}

void videoHolderData::join()
{
    if (loader.joinable())
        loader.join();
}

// ---- renderVideoEntity -----------------------------------------------------------

renderVideoEntity::renderVideoEntity(shaderProgram* programIn, const std::string& fileNameIn)
    : renderBasicEntity(nullptr),
      program(programIn),
      fileName(fileNameIn),
      texture(std::make_unique<textureObject>()),
      uploadedFrameTime(std::numeric_limits<double>::quiet_NaN())
{
    typeName = "VideoRender";
    glGenTextures(1, &texture->textureId);
    texture->ownsTexture = true;
}

renderVideoEntity::~renderVideoEntity()
{
    // The loader writes into this entity: it must be done first.
    holder.reset();
}

GLuint renderVideoEntity::getTextureId() const
{
    return texture->textureId;
}

void renderVideoEntity::waitForLoad()
{
    if (holder)
        holder->join();
}

// f is the position within the range. Past the end it keeps its fraction: range 0..4 with t=5
// gives 1.25, then 0.25. Below the start, -0.25 gives 1-0.75 = 0.25. With a duration of 10 s and a
// start of 0, 0.25 shows 2.5 s. Before the range is read, the duration is 0, so the result is
// rangeStart.
void renderVideoEntity::setVideoTime(float t, float rangeStartIn, float rangeEndIn)
{
    const float span = rangeEndIn - rangeStartIn;
    float f = 0.f;
    // An empty range would divide by zero: it shows the range start.
    if (span != 0.f && std::isfinite(span)) {
        f = (t - rangeStartIn) / span;
        if (!std::isfinite(f))
            f = 0.f;
        else if (f < 0.f)
            f = 1.f - std::fabs(f - std::floor(f));
        else if (f > 1.f)
            f = f - std::floor(f);
    }
    videoTime = static_cast<float>(f * rangeDuration + rangeStart);
}

void renderVideoEntity::initVideo()
{
    if (fileName.empty() || opened)
        return;
    std::cout << "renderVideoEntity::initVideo() - Trying to load video: " << fileName << std::endl;
    // opened is set before the loader starts, so the movie is asked for at most once; an empty
    // name never loads.
    opened = true;
    holder = std::make_unique<videoHolderData>();
    holder->setEntity(this);
    holder->loadVideo();
}

// Runs once after loading. It resets videoTime to the movie start, replacing any time set earlier.
void renderVideoEntity::readLoadedRange()
{
    if (!isLoaded() || rangeKnown)
        return;
    rangeStart = asset->getStartTime();
    rangeDuration = asset->getDuration();
    videoTime = static_cast<float>(rangeStart);
    rangeKnown = true;
}

void renderVideoEntity::draw()
{
    // Until the load finishes each draw returns without drawing; the first of them starts the
    // load.
    if (isLoaded()) {
        readLoadedRange();
        if (!rangeKnown || alpha <= 0.f)
            return;
    } else {
        if (!opened)
            initVideo();
        return;
    }

    movieFrame frame;
    // No program, or no frame at videoTime, means nothing is drawn this time.
    if (!program || !asset->readFrameAt(videoTime, frame))
        return;

    const effectQuad::streams s = effectQuad::begin(program, matrix);
    // Leaves the texture bound on unit 0 for the uploads below.
    effectQuad::bindTexture(program, "base_texture", 0, texture.get());
    // The texture is reallocated, filled white, when first used or when the frame size changes.
    // That clears uploadedFrameTime so the new frame is always uploaded.
    if (!textureAllocated || frame.width != frameWidth || frame.height != frameHeight) {
        // Allocated at the picture's own width: the padding at the end of the
        // reader's rows is skipped by the row length below, never shown.
        const std::vector<uint8_t> white(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4, 255);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     white.data());
        textureAllocated = true;
        uploadedFrameTime = std::numeric_limits<double>::quiet_NaN();
    }
    frameWidth = frame.width;
    frameHeight = frame.height;
    // NaN equals nothing, so the first frame after allocation always uploads; a frame with the
    // same time as the last upload is skipped.
    if (!(uploadedFrameTime == frame.time)) {
        // The row length is in pixels. Rows of 1928 bytes at width 480 give 482, so the 2 padding
        // pixels per row are stepped over. It is set back to 0 so other uploads are not affected.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.rowBytes / 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        uploadedFrameTime = frame.time;
    }
    // These parameters act on the texture bound above: linear filtering without mipmaps, and
    // clamped edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    float corners[12];
    effectQuad::corners(position, width, height, angle, corners);
    // The first row of the picture is its top: v = 0 at the upper corners.
    static const float uvs[8] = {0.f, 1.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f};
    float colours[16];
    effectQuad::fillColour(alpha, colours);
    effectQuad::drawStrip(s, corners, uvs, colours);
    effectQuad::end(s);
}

bool renderVideoEntity::containsPoint(const glm::vec2& point)
{
    // The point is turned into the quad's own frame. m adds pickMargin to the half size: with
    // width 20 and pickMargin 0.1, |x| may reach 12.
    const glm::vec2 local = rotateVec2(point - position, -angle);
    const float m = pickMargin + 0.5f;
    return std::fabs(local.x) <= width * m && std::fabs(local.y) <= height * m;
}

// ---- BMP ---------------------------------------------------------------------------

namespace {

void putLE(uint8_t* at, uint32_t value, int bytes)
{
    // Little endian: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

size_t writeBMPToMemory(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& out)
{
    out.clear();
    if (!rgb || width <= 0 || height <= 0)
        return 0;
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, rounded up to 16. The
    // 54 bytes are the 14-byte file header plus the 40-byte info header.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) / 4 * 4;
    const uint64_t dataBytes = rowBytes * static_cast<uint64_t>(height);
    const uint64_t fileBytes = dataBytes + 54;
    // The file size field is 32 bits, so larger images are refused.
    if (fileBytes > 0xffffffffull)
        return 0;
    out.assign(static_cast<size_t>(fileBytes), 0);
    uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    // Header fields follow the BMP layout: file size, offset of the pixel data, info header size,
    // width, then a positive height meaning bottom-up rows, 1 plane, 24 bits per pixel, image size
    // and the two resolution fields.
    putLE(h + 2, static_cast<uint32_t>(fileBytes), 4);
    putLE(h + 10, 54, 4);
    putLE(h + 14, 40, 4);
    putLE(h + 18, static_cast<uint32_t>(width), 4);
    putLE(h + 22, static_cast<uint32_t>(height), 4);
    putLE(h + 26, 1, 2);
    putLE(h + 28, 24, 2);
    putLE(h + 34, static_cast<uint32_t>(dataBytes), 4);
    putLE(h + 38, 2835, 4);
    putLE(h + 42, 2835, 4);
    // Rows bottom to top, pixels as blue, green, red; padding stays zero.
    for (int row = 0; row < height; ++row) {
        // BMP stores the bottom row first, so output row 0 reads source row height-1.
        const uint8_t* src = rgb + static_cast<size_t>(height - 1 - row) * static_cast<size_t>(width) * 3;
        uint8_t* dst = h + 54 + static_cast<size_t>(row) * rowBytes;
        for (int x = 0; x < width; ++x) {
            dst[x * 3] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3];
        }
    }
    return out.size();
}
