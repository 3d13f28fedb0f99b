#include "app/glviews/BoneRenderView.h"

#include "app/glviews/ClearColourFrame.h"

BoneRenderView::BoneRenderView(QWidget* parent) : GLEditingView("BoneRenderView", parent) {}

void BoneRenderView::drawView() { clearViewToPreferenceColour(*this); }
