#pragma once
#include "platform/gl/headlessGLContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace vxtest {

// A GoogleTest fixture with a current headless OpenGL context and a 64 x 64
// framebuffer (sizes can be changed by overriding contextWidth/Height). A
// machine without a usable context fails the test: CI must prove GL works.
class GLTest : public ::testing::Test {
protected:
    virtual int contextWidth() const { return 64; }
    virtual int contextHeight() const { return 64; }
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<headlessGLContext> gl;
};

} // namespace vxtest
