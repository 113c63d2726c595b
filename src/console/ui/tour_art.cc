/*
 * Draws the pictures of a getting-started tour in code, at fixed pixel sizes. Three go through
 * Picture, which prepares a white canvas, runs the given drawing function and returns the bitmap;
 * the heading sets up its own because it starts from a gradient. Box and Arrow leave their pen and
 * brush set on the device context, so code that draws after them has to choose its own.
 */
#include "console/ui/tour_art.h"

#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>

#include "console/ui/art.h"

namespace kestrum::console {
namespace {

const wxColour kInk(40, 40, 40);
const wxColour kBlue(30, 90, 170);
const wxColour kPale(225, 236, 250);
const wxColour kMark(200, 60, 40);

template <typename Draw>
wxBitmap Picture(int w, int h, Draw draw) {
  wxBitmap bmp(w, h, 24);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetFont(wxFont(wxFontInfo(8)));
  dc.SetTextForeground(kInk);
  draw(dc);
  // A bitmap shouldn't stay selected in a memory DC while others use it, so it is released before
  // the return.
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

// A box with a caption centred in it.
void Box(wxDC& dc, const wxRect& r, const wxString& caption, const wxColour& fill) {
  dc.SetPen(wxPen(kBlue));
  dc.SetBrush(wxBrush(fill));
  dc.DrawRoundedRectangle(r, 4);
  dc.DrawLabel(caption, r, wxALIGN_CENTER);
}

// An arrow from `from` to `to` with its head at `to`.
void Arrow(wxDC& dc, wxPoint from, wxPoint to) {
  dc.SetPen(wxPen(kInk, 1));
  dc.DrawLine(from, to);
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  // At least 1, so two equal points don't cause a division by zero.
  const double len = std::max(1.0, std::hypot(dx, dy));
  const double ux = dx / len;
  const double uy = dy / len;
  // Seven pixels back along the line, three to either side.
  const wxPoint back(to.x - static_cast<int>(std::lround(7 * ux)), to.y - static_cast<int>(std::lround(7 * uy)));
  // Half the head's width, at right angles to the line. From (65, 112) to (322, 112), ux is 1 and
  // uy is 0, so `back` is (315, 112), sx is 0 and sy is 4, as lround takes 3.5 away from zero. The
  // head's other corners are then (315, 116) and (315, 108).
  const int sx = static_cast<int>(std::lround(-3.5 * uy));
  const int sy = static_cast<int>(std::lround(3.5 * ux));
  wxPoint head[3] = {to, {back.x + sx, back.y + sy}, {back.x - sx, back.y - sy}};
  dc.SetBrush(wxBrush(kInk));
  dc.DrawPolygon(3, head);
}

}  // namespace

wxBitmap TourHeadingBitmap() {
  wxBitmap bmp(456, 38, 24);
  wxMemoryDC dc(bmp);
  dc.GradientFillLinear(wxRect(0, 0, 456, 38), wxColour(20, 60, 130), wxColour(70, 140, 210), wxEAST);
  dc.DrawIcon(MainIcon(32), 6, 3);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFont(wxFontInfo(14).Bold()));
  dc.DrawText("Kestrum", 46, 8);
  dc.SetFont(wxFont(wxFontInfo(9)));
  const wxString tag = "Getting started";
  // The measured width makes the text end at x 446, 10 pixels from the right edge; the font must
  // be set before measuring.
  dc.DrawText(tag, 446 - dc.GetTextExtent(tag).GetWidth(), 12);
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

wxBitmap TourTableBitmap() {
  return Picture(329, 148, [](wxDC& dc) {
    const char* columns[] = {"NO", "CUSTOMER", "AMOUNT", "VOREPL_ID", "VOREPL_UPD"};
    const int widths[] = {30, 76, 60, 72, 91};
    const char* rows[3][5] = {{"1", "Smith", "120.00", "1000001", "2026-03-01"},
                              {"2", "Jones", "75.50", "1000002", "2026-03-01"},
                              {"3", "Brown", "12.30", "2000001", "2026-03-02"}};
    dc.DrawText("ORDERS", 2, 4);
    int x = 0;
    for (int c = 0; c < 5; ++c) {
      const bool repl = c >= 3;
      dc.SetPen(wxPen(kBlue));
      dc.SetBrush(wxBrush(repl ? wxColour(255, 228, 200) : kPale));
      dc.DrawRectangle(x, 22, widths[c], 22);
      dc.SetTextForeground(repl ? kMark : kInk);
      dc.DrawLabel(columns[c], wxRect(x, 22, widths[c], 22), wxALIGN_CENTER);
      dc.SetTextForeground(kInk);
      for (int r = 0; r < 3; ++r) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(x, 43 + r * 21, widths[c], 22);
        dc.DrawLabel(rows[r][c], wxRect(x + 3, 43 + r * 21, widths[c] - 4, 22), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
      }
      // Neighbouring cells share a border line, so the columns start at 0, 29, 104, 163 and 234.
      // Rows do the same, being 22 high but 21 apart.
      x += widths[c] - 1;
    }
    dc.SetTextForeground(kMark);
    dc.DrawText("VOREPL_ID: a key unique across the databases", 2, 112);
    dc.DrawText("VOREPL_UPD: the time of the row's last change", 2, 128);
  });
}

wxBitmap TourTransportBitmap() {
  return Picture(216, 146, [](wxDC& dc) {
    Box(dc, wxRect(4, 8, 84, 34), "Master", kPale);
    Box(dc, wxRect(128, 8, 84, 34), "Slave", kPale);
    Box(dc, wxRect(58, 96, 100, 40), "Mailbox\n(directory or FTP)", wxColour(255, 243, 205));
    Arrow(dc, {46, 42}, {86, 96});
    Arrow(dc, {170, 42}, {130, 96});
    dc.DrawText("Transport", 10, 60);
    dc.DrawText("Transport", 150, 60);
  });
}

wxBitmap TourExchangeBitmap() {
  wxBitmap bmp = Picture(387, 168, [](wxDC& dc) {
    Box(dc, wxRect(10, 6, 110, 26), "Master", kPale);
    Box(dc, wxRect(267, 6, 110, 26), "Slave", kPale);
    dc.SetPen(wxPen(kBlue, 1, wxPENSTYLE_SHORT_DASH));
    // The dashed lines hang from the box centres, 10 + 55 = 65 and 267 + 55 = 322, which are also
    // the ends of the arrows below.
    dc.DrawLine(65, 32, 65, 162);
    dc.DrawLine(322, 32, 322, 162);
    const struct {
      bool fromMaster;
      const char* text;
    } steps[] = {{false, "1. Slave sends its changes"},
                 {false, "2. Master receives and applies them"},
                 {true, "3. Master sends its changes"},
                 {true, "4. Slave receives and applies them"}};
    int y = 52;
    for (const auto& step : steps) {
      if (step.fromMaster) {
        Arrow(dc, {65, y}, {322, y});
      } else {
        Arrow(dc, {322, y}, {65, y});
      }
      // The label ends 2 pixels above its arrow: at y 52 it covers 36 to 50. With steps 30 apart
      // the last arrow is at 142, still above the end of the dashed lines at 162.
      dc.DrawLabel(step.text, wxRect(65, y - 16, 257, 14), wxALIGN_CENTER);
      y += 30;
    }
  });
  return bmp;
}

}  // namespace kestrum::console
