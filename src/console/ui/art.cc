/*
 * Paints the console's icons, tree images, toolbar pictures and splash with device-context calls.
 * Most go through Drawn(), which clears a bitmap to the key colour, runs a drawing lambda and
 * masks out whatever still has that colour. Small helpers for discs, pages and triangles set their
 * own pen and brush, so later steps must set theirs again. The image lists are made with new and
 * handed to the caller, and their indexes follow from the order in which bitmaps are added. The
 * splash fills its whole area and so needs no mask.
 */
#include "console/ui/art.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>

#include "console/logic/command_ids.h"

namespace kestrum::console {
namespace {

// A pixel left in exactly this colour vanishes, so no visible part of a picture may use it.
const wxColour kKey(255, 0, 255);  // transparent

// A bitmap of `w` by `h` whose key colour is transparent, drawn by `draw`.
template <typename Draw>
wxBitmap Drawn(int w, int h, Draw draw) {
  wxBitmap bmp(w, h, 24);
  {
    // The inner block ends the DC's life, which releases the bitmap before the mask is built from
    // it; a bitmap still selected into a DC must not be used that way.
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(kKey));
    dc.Clear();
    draw(dc);
  }
  // The bitmap takes ownership of the mask.
  bmp.SetMask(new wxMask(bmp, kKey));
  return bmp;
}

void Disc(wxDC& dc, const wxColour& fill, int cx = 8, int cy = 8, int r = 6) {
  // A lightness below 100 darkens, so the rim is a darker shade of the fill. The default centre
  // and radius keep the disc between 2 and 14 in a 16 by 16 picture.
  dc.SetPen(wxPen(fill.ChangeLightness(60)));
  dc.SetBrush(wxBrush(fill));
  dc.DrawCircle(cx, cy, r);
}

void Page(wxDC& dc) {
  dc.SetPen(wxPen(wxColour(90, 90, 90)));
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(3, 1, 10, 14);
  dc.DrawLine(5, 5, 11, 5);
  dc.DrawLine(5, 8, 11, 8);
  dc.DrawLine(5, 11, 9, 11);
}

void Triangle(wxDC& dc, const wxColour& c, int x, int y, int s) {
  // The triangle points right, `s` high and three quarters of that wide, in whole pixels. With x
  // 6, y 4 and s 8 the corners are (6,4), (6,12) and (12,8).
  wxPoint pts[3] = {{x, y}, {x, y + s}, {x + s * 3 / 4, y + s / 2}};
  dc.SetPen(wxPen(c));
  dc.SetBrush(wxBrush(c));
  dc.DrawPolygon(3, pts);
}

}  // namespace

wxIcon MainIcon(int size) {
  wxBitmap bmp = Drawn(size, size, [size](wxDC& dc) {
    // One pixel stays free at the edge: size 48 gives radius 23 around (24,24), so the disc spans
    // 1 to 47.
    const int r = size / 2 - 1;
    Disc(dc, wxColour(30, 90, 170), size / 2, size / 2, r);
    // Below size 10 the division gives 0, so the width is held at 1 or more; size 48 gives 4.
    dc.SetPen(wxPen(*wxWHITE, std::max(1, size / 10)));
    // Two arrows chasing each other: tables kept in step.
    dc.DrawLine(size / 4, size * 2 / 5, size * 3 / 4, size * 2 / 5);
    // This is the upper arrow's head, a single stroke back from the right end of its shaft. At
    // size 48 it runs from (36,19) to (28,12), and the lower arrow's head from (12,28) to (19,36).
    dc.DrawLine(size * 3 / 4, size * 2 / 5, size * 3 / 5, size / 4);
    dc.DrawLine(size / 4, size * 3 / 5, size * 3 / 4, size * 3 / 5);
    dc.DrawLine(size / 4, size * 3 / 5, size * 2 / 5, size * 3 / 4);
  });
  wxIcon icon;
  icon.CopyFromBitmap(bmp);
  return icon;
}

wxBitmap TreeBitmap(int index) {
  // An index outside the enum ends in the default case and gets the same small grey ring as the
  // unused ones.
  return Drawn(16, 16, [index](wxDC& dc) {
    switch (index) {
      case kImageBusy:
        Disc(dc, wxColour(240, 180, 0));
        Triangle(dc, *wxWHITE, 6, 4, 8);
        break;
      case kImageStopped:
        dc.SetPen(wxPen(wxColour(120, 0, 0)));
        dc.SetBrush(wxBrush(wxColour(200, 30, 30)));
        dc.DrawRectangle(3, 3, 10, 10);
        break;
      case kImageStarted:
        Disc(dc, wxColour(40, 170, 60));
        break;
      case kImageServicesRoot:
        dc.SetPen(wxPen(wxColour(40, 60, 120)));
        dc.SetBrush(wxBrush(wxColour(110, 140, 210)));
        dc.DrawRectangle(1, 3, 14, 11);
        dc.SetBrush(wxBrush(wxColour(230, 230, 230)));
        dc.DrawRectangle(4, 6, 3, 3);
        dc.DrawRectangle(9, 6, 3, 3);
        break;
      case kImageJobsRoot:
        dc.SetPen(wxPen(wxColour(140, 100, 0)));
        dc.SetBrush(wxBrush(wxColour(250, 210, 90)));
        dc.DrawRectangle(1, 5, 14, 9);
        dc.DrawRectangle(1, 3, 6, 3);
        break;
      case kImageStopRequested:
        Disc(dc, wxColour(240, 120, 20));
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(5, 7, 6, 2);
        break;
      case kImageStartedMarked:
        Disc(dc, wxColour(150, 150, 150));
        dc.SetPen(wxPen(wxColour(200, 0, 0), 2));
        dc.DrawLine(5, 5, 11, 11);
        dc.DrawLine(11, 5, 5, 11);
        break;
      case kImageActionIdle:
        Page(dc);
        break;
      case kImageActionRunning:
        Page(dc);
        Triangle(dc, wxColour(30, 150, 40), 7, 6, 8);
        break;
      default:  // images 5 and 10 stand for no item
        dc.SetPen(wxPen(wxColour(170, 170, 170)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(8, 8, 3);
        break;
    }
  });
}

wxImageList* MakeTreeImages() {
  auto* list = new wxImageList(16, 16, true, kTreeImageCount);
  // Each Add takes the next free index, so adding in order from 0 makes the list index equal the
  // TreeImage value. The unused numbers get a picture as well, since leaving them out would shift
  // the ones after them.
  for (int i = 0; i < kTreeImageCount; ++i) list->Add(TreeBitmap(i));
  return list;
}

namespace {

// A job's action list: a page with a numbered strip.
wxBitmap ActionListBitmap() {
  return Drawn(16, 16, [](wxDC& dc) {
    Page(dc);
    dc.SetPen(wxPen(wxColour(30, 110, 200), 2));
    dc.DrawLine(2, 3, 2, 13);
  });
}

// A category of action kinds: a closed folder.
wxBitmap CategoryBitmap() {
  return Drawn(16, 16, [](wxDC& dc) {
    dc.SetPen(wxPen(wxColour(140, 100, 0)));
    dc.SetBrush(wxBrush(wxColour(250, 210, 90)));
    dc.DrawRectangle(1, 3, 6, 3);
    dc.DrawRectangle(1, 5, 14, 9);
  });
}

}  // namespace

wxImageList* MakeActionListImages() {
  auto* list = new wxImageList(16, 16, true, 2);
  list->Add(ActionListBitmap());
  list->Add(TreeBitmap(kImageActionIdle));
  return list;
}

wxImageList* MakeActionPickerImages() {
  auto* list = new wxImageList(16, 16, true, 2);
  // The order must match kCategoryImage (0) and kKindImage (1) in the actions dialog.
  list->Add(CategoryBitmap());
  list->Add(TreeBitmap(kImageActionIdle));
  return list;
}

wxBitmap ToolBitmap(int command) {
  // These three commands return early with the art provider's pictures, which follow the
  // platform's look; the second switch handles only the drawn ones.
  switch (command) {
    case wxID_NEW:
      return wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, wxSize(16, 16));
    case wxID_OPEN:
      return wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR, wxSize(16, 16));
    case wxID_SAVE:
      return wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_TOOLBAR, wxSize(16, 16));
    default:
      break;
  }
  return Drawn(16, 15, [command](wxDC& dc) {
    switch (command) {
      case kCmdSend:  // an arrow out of a box
        dc.SetPen(wxPen(wxColour(60, 60, 60)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(1, 7, 9, 7);
        // The head's corners are (7,1), (7,9) and (13,5), so its tip is level with the shaft drawn
        // below at y 5.
        Triangle(dc, wxColour(30, 110, 200), 7, 1, 8);
        dc.SetPen(wxPen(wxColour(30, 110, 200), 2));
        dc.DrawLine(3, 5, 8, 5);
        break;
      // The braces give `pts` its own scope; without them the later case labels would jump over
      // its initialisation, which C++ forbids.
      case kCmdReceive: {  // an arrow into a box
        dc.SetPen(wxPen(wxColour(60, 60, 60)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(6, 7, 9, 7);
        wxPoint pts[3] = {{7, 2}, {7, 10}, {13, 6}};
        dc.SetPen(wxPen(wxColour(30, 150, 60)));
        dc.SetBrush(wxBrush(wxColour(30, 150, 60)));
        dc.DrawPolygon(3, pts);
        dc.SetPen(wxPen(wxColour(30, 150, 60), 2));
        dc.DrawLine(1, 6, 8, 6);
        break;
      }
      case kCmdActivate:
        Triangle(dc, wxColour(40, 170, 60), 3, 2, 11);
        break;
      case kCmdStop:
        dc.SetPen(wxPen(wxColour(120, 0, 0)));
        dc.SetBrush(wxBrush(wxColour(200, 30, 30)));
        dc.DrawRectangle(3, 2, 10, 10);
        break;
      case kCmdAdd:
        dc.SetPen(wxPen(wxColour(30, 110, 200), 3));
        dc.DrawLine(8, 2, 8, 13);
        dc.DrawLine(3, 7, 13, 7);
        break;
      case kCmdRemove:
        dc.SetPen(wxPen(wxColour(200, 30, 30), 3));
        dc.DrawLine(3, 3, 12, 12);
        dc.DrawLine(12, 3, 3, 12);
        break;
      case kCmdProperties:
        Page(dc);
        break;
      case kCmdProcessing:
        Page(dc);
        dc.SetPen(wxPen(wxColour(30, 110, 200), 2));
        dc.DrawLine(9, 9, 14, 14);
        // Page() leaves a white brush selected, which would fill the circle and hide the page's
        // lines behind it.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawCircle(8, 8, 3);
        break;
      // An unknown command draws nothing, so the whole picture keeps the key colour and comes out
      // transparent.
      default:
        break;
    }
  });
}

wxBitmap SplashBitmap() {
  wxBitmap bmp(344, 193, 24);
  wxMemoryDC dc(bmp);
  dc.GradientFillLinear(wxRect(0, 0, 344, 193), wxColour(20, 60, 130), wxColour(70, 140, 210), wxSOUTH);
  dc.SetPen(wxPen(wxColour(255, 255, 255, 90)));
  // Six lines, at y 150, 158 and so on to 190. DrawLine leaves out its end point, so 344 is needed
  // to reach the last column, 343.
  for (int y = 150; y < 193; y += 8) dc.DrawLine(0, y, 344, y);
  dc.DrawIcon(MainIcon(48), 24, 28);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFont(wxFontInfo(26).Bold()));
  dc.DrawText("Kestrum", 88, 30);
  dc.SetFont(wxFont(wxFontInfo(10)));
  dc.DrawText("Keeps database tables in step", 90, 78);
  dc.DrawText("Starting...", 24, 120);
  // Unlike in Drawn(), the DC lives until the function ends, so the bitmap is released by hand
  // before it is returned.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

}  // namespace kestrum::console
