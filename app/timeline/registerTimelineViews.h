#pragma once
// Hands the timeline's widgets to the main window's view table: the transport
// bar under "PlaybackView", driving the window's animate view.
void registerTimelineViews();
