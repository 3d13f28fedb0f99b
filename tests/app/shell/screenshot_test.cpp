#include "shellFixture.h"

#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshTriPackage.h"

#include <QDir>
#include <QImage>
#include <QSet>

// Saves the main window in the animate mode as build/test-artifacts/main-window.png.
TEST_F(ShellTest, MainWindowScreenshotIsSavedAsATestArtifact) {
    launch();
    splash()->setDismissCnt(1);
    splash()->closeOutWindow();
    auto* rig = new meshBoneComposition();
    rig->setRootBone(new meshBone("root", glm::vec4(0, 0, 0, 1), glm::vec4(10, 0, 0, 1)));
    rig->addTriPackage(new meshTriPackage());
    EngineAppUtilities::setBoneComposition(rig);
    window().resize(1280, 800);
    window().switchMainMode(2);
    QTest::qWait(50);

    const QImage shot = window().grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 1280 * shot.devicePixelRatio());
    // The animate view is filled with the preference clear colour (0.3 grey).
    const QPoint inView = window().getRigRenderView()->viewWidget()->mapTo(&window(), QPoint(10, 10));
    const QColor viewColour = shot.pixelColor(inView);
    EXPECT_NEAR(viewColour.redF(), 0.3, 0.01);
    // More than a flat fill: panels, menu bar and toolbar are drawn too.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7) {
        for (int x = 0; x < shot.width(); x += 7) {
            colours.insert(shot.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 4);

    QDir().mkpath(VX_TEST_ARTIFACT_DIR);
    const QString path = QString(VX_TEST_ARTIFACT_DIR) + "/main-window.png";
    EXPECT_TRUE(shot.save(path, "PNG"));
    std::cout << "screenshot: " << path.toStdString() << std::endl;
}
