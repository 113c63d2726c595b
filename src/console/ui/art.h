#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/imaglist.h>

namespace kestrum::console {

// The tree's images, in the order whose indexes the state codes are.
enum TreeImage : int {
  kImageBusy = 0,
  kImageStopped = 1,
  kImageStarted = 2,
  kImageServicesRoot = 3,
  kImageJobsRoot = 4,
  kImageUnused5 = 5,
  kImageStopRequested = 6,
  kImageStartedMarked = 7,
  kImageActionIdle = 8,
  kImageActionRunning = 9,
  kImageUnused10 = 10,
  kTreeImageCount = 11,
};

// The console's pictures, drawn in code.
wxIcon MainIcon(int size);
// The eleven 16 by 16 tree images, in TreeImage order.
wxImageList* MakeTreeImages();
// The picture of tree image `index`.
wxBitmap TreeBitmap(int index);
// The two images of the action lists: the "Processing" page's (0: a job's
// list, 1: an action) and the "Actions List"'s (0: a category, 1: an
// action kind).
wxImageList* MakeActionListImages();
wxImageList* MakeActionPickerImages();
// A 16 by 15 toolbar picture for command `command`.
wxBitmap ToolBitmap(int command);
// The 344 by 193 splash picture.
wxBitmap SplashBitmap();

}  // namespace kestrum::console
