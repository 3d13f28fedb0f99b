/*
 * Each test gets a fresh headless context; a failed creation aborts the test with its error.
 */
#include "tests/support/glTestContext.h"

namespace vxtest {

void GLTest::SetUp()
{
    gl = std::make_unique<headlessGLContext>();
    ASSERT_TRUE(gl->create(contextWidth(), contextHeight())) << gl->getError();
}

void GLTest::TearDown()
{
    gl.reset();
}

} // namespace vxtest
