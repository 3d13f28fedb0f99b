/*
 * Tests texture helpers at two levels. CPU-side image buffers (crop, get pixel, set pixel) are
 * checked without GL. textureObject, textureManager and the loaders are checked against a live GL
 * context by reading texture levels back. coordinateImage stores each pixel's position in its red
 * and green bytes, so a pixel read back shows where it came from after a flip or crop. ownsTexture
 * decides which objects delete their GL texture, and countedTexture counts destructor calls to
 * show which objects a manager frees.
 */
#include "EngineCore/render/textureManager.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"

#include "platform/image/appleImage.h"
#include "tests/support/glTestContext.h"
#include "tests/support/testSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class textureTest : public vxtest::GLTest {};

// A width x height RGBA buffer whose pixel (x, y) holds (x, y, 7, 255).
std::vector<unsigned char> coordinateImage(int width, int height)
{
    // The size is computed in size_t before the further multiplications, so large dimensions do
    // not overflow int.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // A coordinate fits in a byte only below 256, and every image in these tests stays
            // below that.
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = 7;
            p[3] = 255;
        }
    return pixels;
}

// The level-0 pixels of a GL texture, first row first.
std::vector<unsigned char> readTexture(GLuint texture, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are read tightly packed, with no padding, which matches the vector's size for any
    // width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Counts its destructions, to show which objects a manager really deletes.
class countedTexture : public textureObject {
public:
    countedTexture(const void* pixels, int w, int h, int* counterIn)
        : textureObject(pixels, w, h, true), counter(counterIn)
    {
    }
    ~countedTexture() override { ++*counter; }
    int* counter;
};

} // namespace

TEST(animatedTextureObject, GetFrameWrapsTheIndexOverTheFrames)
{
    animatedTextureObject texture(static_cast<const void*>(nullptr), 0, 0);
    // With no frames added, getFrame answers the full 0..1 rectangle for any index.
    textureFrameRect none = texture.getFrame(3);
    EXPECT_EQ(none.uMin, 0.f);
    EXPECT_EQ(none.uMax, 1.f);
    EXPECT_EQ(none.vMin, 0.f);
    EXPECT_EQ(none.vMax, 1.f);

    texture.addFrame(0.f, 0.25f, 0.f, 1.f);
    texture.addFrame(0.25f, 0.5f, 0.f, 1.f);
    texture.addFrame(0.5f, 0.75f, 0.f, 1.f);
    EXPECT_EQ(texture.getFrame(5).uMin, 0.5f) << "frame 5 of 3 is frame 2";
    EXPECT_EQ(texture.getFrame(5).uMax, 0.75f);
    EXPECT_EQ(texture.getFrame(3).uMin, 0.f);
    // -1 maps to frame 2 of 3, so the wrap behaves like a mathematical modulo rather than C++ %.
    EXPECT_EQ(texture.getFrame(-1).uMin, 0.5f) << "a negative index stays inside the list";
}

TEST(textureUtil, CropThatLeavesNothingGivesNullAndKeepsTheSize)
{
    std::vector<unsigned char> image = coordinateImage(10, 10);
    struct cropCase {
        int left, right, top, bottom;
    };
    // Cases: margins 4+6 use up all 10 columns, margins 5+5 use up all 10 rows, a right margin of
    // 11 exceeds the width, and a negative margin is refused.
    const cropCase empties[] = {{4, 6, 0, 0}, {0, 0, 5, 5}, {0, 11, 0, 0}, {-1, 0, 0, 0}};
    for (const cropCase& c : empties) {
        int width = 10;
        int height = 10;
        EXPECT_TRUE(cropImageBuffer(image.data(), image.size(), width, height, c.left, c.right, c.top, c.bottom).empty())
            << c.left << " " << c.right << " " << c.top << " " << c.bottom;
        // On a refused crop, the width and height arguments (which are both input and output) keep
        // their original values.
        EXPECT_EQ(width, 10);
        EXPECT_EQ(height, 10);
    }
    // A buffer smaller than the size it claims is refused, not read past its end.
    int width = 10;
    int height = 10;
    // 40 bytes is 10 pixels, far below the 400 bytes a 10 x 10 RGBA image needs.
    EXPECT_TRUE(cropImageBuffer(image.data(), 40, width, height, 1, 1, 1, 1).empty());
}

TEST(textureUtil, CropCopiesTheRectangleFromLeftAndTop)
{
    std::vector<unsigned char> image = coordinateImage(10, 8);
    int width = 10;
    int height = 8;
    // Margins left 2, right 3, top 1 and bottom 4 leave 10-2-3 = 5 columns and 8-1-4 = 3 rows,
    // starting at (2, 1).
    std::vector<unsigned char> cropped = cropImageBuffer(image.data(), image.size(), width, height, 2, 3, 1, 4);
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 3);
    ASSERT_EQ(cropped.size(), 5u * 3u * 4u);
    EXPECT_EQ(getImagePixel(cropped.data(), 0, 0, width, height), getImagePixel(image.data(), 2, 1, 10, 8));
    // The last cropped pixel (4, 2) maps back to (2+4, 1+2) = (6, 3).
    EXPECT_EQ(getImagePixel(cropped.data(), 4, 2, width, height), getImagePixel(image.data(), 6, 3, 10, 8));
}

TEST(textureUtil, PixelAccessStaysInsideTheBuffer)
{
    std::vector<unsigned char> image = coordinateImage(4, 3);
    // Pixel (2, 1) holds the bytes 2, 1, 7, 255; packed with red in the lowest byte, they give
    // 0xff070102.
    EXPECT_EQ(getImagePixel(image.data(), 2, 1, 4, 3), 0xff070102u) << "red is the lowest byte";
    // Coordinates out of range on any side read as 0 instead of touching memory.
    EXPECT_EQ(getImagePixel(image.data(), 4, 0, 4, 3), 0u);
    EXPECT_EQ(getImagePixel(image.data(), 0, 3, 4, 3), 0u);
    EXPECT_EQ(getImagePixel(image.data(), -1, 0, 4, 3), 0u);
    setImagePixel(image.data(), 1, 2, 4, 3, 0x44332211u);
    // Offset (2*4+1)*4 = 36 is pixel (1, 2); 0x11 lands in red and 0x44 in alpha.
    EXPECT_EQ(image[(2 * 4 + 1) * 4 + 0], 0x11);
    EXPECT_EQ(image[(2 * 4 + 1) * 4 + 3], 0x44);
    const std::vector<unsigned char> before = image;
    setImagePixel(image.data(), 4, 0, 4, 3, 0u);
    setImagePixel(image.data(), 0, -2, 4, 3, 0u);
    // Writes outside the image change nothing.
    EXPECT_EQ(image, before);
}

TEST_F(textureTest, SolidTexturesAreTwoByTwoOfOneColour)
{
    std::unique_ptr<textureObject> blank = createBlankTexture();
    std::unique_ptr<textureObject> red = createColorTexture(200, 0, 0, 200);
    ASSERT_TRUE(blank->ownsTexture);
    EXPECT_EQ(blank->width, 2);
    EXPECT_EQ(blank->height, 2);
    EXPECT_EQ(blank->uMax, 1.f);
    // The blank texture is all 255: white with full alpha.
    EXPECT_EQ(readTexture(blank->textureId, 2, 2), std::vector<unsigned char>(16, 255));
    const std::vector<unsigned char> pixels = readTexture(red->textureId, 2, 2);
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[15], 200);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, red->textureId);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    // Solid textures repeat, so a quad with UVs past 1 still shows one colour.
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST_F(textureTest, ImageTextureFlipsAndCropsAsAsked)
{
    const std::vector<unsigned char> image = coordinateImage(6, 4);
    const textureImageView view{image.data(), 6, 4};

    std::unique_ptr<textureObject> plain = createTextureFromImage(view, true, false);
    ASSERT_NE(plain->textureId, 0u);
    EXPECT_EQ(readTexture(plain->textureId, 6, 4), image);

    std::unique_ptr<textureObject> flipped = createTextureFromImage(view, true, true);
    const std::vector<unsigned char> flippedPixels = readTexture(flipped->textureId, 6, 4);
    // Green holds y, and the flipped first row shows 3, the last row of a 4-row image.
    EXPECT_EQ(flippedPixels[1], 3) << "the first row holds the image's bottom row";

    // cropLeft -1 disables cropping whatever the other margins say.
    std::unique_ptr<textureObject> uncropped = createTextureFromImage(view, true, false, -1, 1, 1, 0.f, 1.f, 0.f, 1.f, 1);
    EXPECT_EQ(uncropped->width, 6);
    EXPECT_EQ(uncropped->height, 4);

    // Left 1, right 2, top 1 and the trailing bottom 0 leave a 3 x 3 image starting at (1, 1), as
    // the first pixel read back confirms.
    std::unique_ptr<textureObject> cropped = createTextureFromImage(view, true, false, 1, 2, 1, 0.f, 1.f, 0.f, 1.f, 0);
    EXPECT_EQ(cropped->width, 3);
    EXPECT_EQ(cropped->height, 3);
    const std::vector<unsigned char> croppedPixels = readTexture(cropped->textureId, 3, 3);
    EXPECT_EQ(croppedPixels[0], 1);
    EXPECT_EQ(croppedPixels[1], 1);

    // A crop that leaves nothing keeps the whole image.
    std::unique_ptr<textureObject> whole = createTextureFromImage(view, true, false, 3, 3, 0, 0.f, 1.f, 0.f, 1.f, 0);
    // Margins of 3 + 3 use up all 6 columns, so the crop is dropped and the width stays 6.
    EXPECT_EQ(whole->width, 6);

    std::unique_ptr<textureObject> empty = createTextureFromImage(textureImageView{}, true, false);
    // An empty view yields an object with no GL texture, rather than null.
    EXPECT_EQ(empty->textureId, 0u);
    EXPECT_FALSE(empty->ownsTexture);
}

TEST_F(textureTest, AssignFromMovesTheNewTextureAndDeletesOnlyWhatItOwned)
{
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    textureObject character(white, 2, 2, true);
    character.name = "character";
    const GLuint oldId = character.textureId;
    auto donor = std::make_unique<textureObject>(white, 2, 2, true, GL_RGBA8, 0.f, 0.5f, 0.f, 0.5f);
    donor->name = "new pixels";
    const GLuint newId = donor->textureId;

    character.assignFrom(*donor);
    // Cleared by hand so that destroying the donor does not delete the texture that character now
    // holds.
    donor->ownsTexture = false;
    donor.reset();
    EXPECT_FALSE(glIsTexture(oldId)) << "the replaced texture is deleted";
    EXPECT_TRUE(glIsTexture(newId)) << "the donor no longer owns it";
    EXPECT_EQ(character.textureId, newId);
    EXPECT_TRUE(character.ownsTexture);
    EXPECT_EQ(character.uMax, 0.5f);
    EXPECT_EQ(character.name, "new pixels");

    // A non-owning view never deletes the texture it looked at.
    textureObject atlas(white, 2, 2, true);
    std::unique_ptr<textureObject> portion = textureObjectShared(atlas, 0.f, 0.5f, 0.f, 0.5f);
    EXPECT_FALSE(portion->ownsTexture);
    EXPECT_EQ(portion->textureId, atlas.textureId);
    textureObject other(white, 2, 2, true);
    // The portion did not own atlas's texture, so replacing it leaves that texture intact.
    portion->assignFrom(other);
    other.ownsTexture = false;
    EXPECT_TRUE(glIsTexture(atlas.textureId));
    portion.reset();
    EXPECT_FALSE(glIsTexture(other.textureId)) << "the portion took over ownership and freed it with itself";
}

TEST_F(textureTest, FlipsSwapTheirRange)
{
    textureObject texture;
    texture.uMin = 0.1f;
    texture.uMax = 0.6f;
    texture.vMin = 0.2f;
    texture.vMax = 0.9f;
    texture.flipHorizontally();
    texture.flipVertically();
    EXPECT_EQ(texture.uMin, 0.6f);
    EXPECT_EQ(texture.uMax, 0.1f);
    EXPECT_EQ(texture.vMin, 0.9f);
    EXPECT_EQ(texture.vMax, 0.2f);
}

TEST_F(textureTest, ManagerFindsRemovesAndClears)
{
    textureManager manager;
    auto first = createBlankTexture();
    first->name = "gizmo";
    textureObject* firstPtr = manager.addTexture(std::move(first));
    auto second = createBlankTexture();
    second->name = "gizmo";
    // A second texture under the same name is kept alongside the first, not merged with it.
    manager.addTexture(std::move(second));
    // A look-up returns the first match that was added.
    EXPECT_EQ(manager.getTexture("gizmo"), firstPtr);
    EXPECT_EQ(manager.getTexture("none"), nullptr);
    const GLuint firstId = firstPtr->textureId;
    // Removes only the first match and deletes its GL texture; the later duplicate then answers to
    // the name.
    manager.removeTexture("gizmo");
    EXPECT_FALSE(glIsTexture(firstId));
    ASSERT_NE(manager.getTexture("gizmo"), nullptr);
    EXPECT_NE(manager.getTexture("gizmo"), firstPtr);
    manager.removeTexture("none");
    EXPECT_EQ(manager.getTextureCount(), 1u);
}

TEST_F(textureTest, ClearingTwoOwnersOfOneTextureDeletesItOnceAndLeaksNoObject)
{
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    int destroyed = 0;
    textureManager manager;
    textureObject* owner = manager.addTexture(std::make_unique<countedTexture>(white, 2, 2, &destroyed));
    // The twin has no pixels of its own, but it is given the owner's id and marked as owning it,
    // which makes two owners of one GL texture.
    auto twin = std::make_unique<countedTexture>(nullptr, 0, 0, &destroyed);
    twin->textureId = owner->textureId;
    twin->ownsTexture = true;
    manager.addTexture(std::move(twin));
    // A non-owning view of the same id; as a plain textureObject, it does not touch the
    // destruction counter.
    manager.addTexture(textureObjectShared(*owner, 0.f, 1.f, 0.f, 1.f));
    const GLuint id = owner->textureId;

    vxtest::StdoutCapture out;
    manager.clearTextures();
    const std::string log = out.text();
    EXPECT_NE(log.find("textureManager::clearTextures() - WARNING! Cannot delete texture object because texture "
                       "index: " +
                       std::to_string(id) + " was already deleted!"),
              std::string::npos)
        << log;
    EXPECT_EQ(destroyed, 2) << "both owning objects are released";
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(manager.getTextureCount(), 0u);
    // "Deleting texture object" appears once: the GL texture was deleted once.
    EXPECT_EQ(log.find("Deleting texture object with index: "), log.rfind("Deleting texture object with index: "));
}

TEST_F(textureTest, LoadsPngFilesAndRefusesMissingOrCorruptOnes)
{
    vxtest::TempDir dir;
    std::vector<unsigned char> image = coordinateImage(5, 3);
    ASSERT_TRUE(writeApplePNG(dir.file("tiny.png"), image.data(), 5, 3));
    ASSERT_TRUE(vxtest::writeFile(dir.file("broken.png"), "\x89PNG\r\n\x1a\n not really"));

    std::unique_ptr<textureObject> fromFolder;
    {
        vxtest::StdoutCapture out;
        // A bare file name plus a folder is resolved inside that folder, and the load announces
        // the file on standard output.
        fromFolder = loadTextureFromFile("tiny.png", dir.path(), true, false, false);
        EXPECT_TRUE(out.contains("Loading texture: tiny.png"));
    }
    ASSERT_NE(fromFolder, nullptr);
    EXPECT_EQ(fromFolder->width, 5);
    EXPECT_EQ(fromFolder->height, 3);
    EXPECT_EQ(readTexture(fromFolder->textureId, 5, 3), image);

    std::unique_ptr<textureObject> fromPath =
        loadTextureFromFile(dir.file("tiny.png"), "", true, true, true, 1, 0.f, 1.f, 0.f, 1.f, 1, 0, 0);
    ASSERT_NE(fromPath, nullptr);
    EXPECT_EQ(fromPath->width, 3);

    vxtest::StdoutCapture quiet;
    // An absent file, a file whose data does not decode, and an unknown resource name all give
    // null.
    EXPECT_EQ(loadTextureFromFile("absent.png", dir.path(), true, false, false), nullptr);
    EXPECT_EQ(loadTextureFromFile(dir.file("broken.png"), "", true, false, true), nullptr);
    EXPECT_EQ(loadTextureFromFile("no-such-resource-image.png", "", true, false, false), nullptr);
    std::unique_ptr<textureObject> named = loadTextureFromImageNamed("no-such-resource-image.png", true, false);
    ASSERT_NE(named, nullptr);
    // loadTextureFromImageNamed behaves differently: an unknown name gives an object whose id is
    // 0, not null.
    EXPECT_EQ(named->textureId, 0u) << "an image the application lacks gives a texture without pixels";
}
