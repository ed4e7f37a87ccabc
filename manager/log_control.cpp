/*
 * A read-only, self-drawn text view. Text goes into text_, with colour runs in runs_ pointing into
 * the styles_ table. layout_ breaks the text into rows using the per-character widths that Metrics
 * measures with the window's font. Painting draws only the rows that fall in the update rectangle.
 * The selection is the span between anchor_ and caret_; mouse clicks, drags with a scrolling timer
 * and navigation keys move them, and Copy or the primary selection take the text between them.
 * Metrics must be reset with the font before the layout uses it, and any change in client width
 * rewraps every row.
 */
#include "manager/log_control.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

// Added on the left when drawing and hit testing, and taken off both sides in WrapWidth.
constexpr int kMargin = 2;           // pixels between the border and the text
constexpr int kTabChars = 8;         // tab stops, in space widths
// Each tick of the drag timer scrolls one row.
constexpr int kDragScrollMs = 50;    // row step while a drag selects beyond the edge
// Example: one notch down (rotation -120, delta 120) gives notches -1, so top_ grows by 3.
constexpr int kWheelRows = 3;        // rows per wheel notch

// What a character is drawn as. Control characters get their visible
// symbols (the text keeps the characters themselves); the separators that
// would make the toolkit start a new line are shown as a newline symbol.
wxUniChar Shown(char32_t c) {
  // Each control character gets its own symbol, offset by its value.
  if (c < 0x20) return wxUniChar(0x2400 + c);
  if (c == 0x7F) return wxUniChar(0x2421);
  if (c == 0x85 || c == 0x2028 || c == 0x2029) return wxUniChar(0x2424);
  return wxUniChar(static_cast<wxUint32>(c));
}

}  // namespace

wxIMPLEMENT_CLASS(LogControl, wxWindow);

// --- Metrics ---------------------------------------------------------------

void LogControl::Metrics::reset(const wxFont& font) {
  // The graphics context is made once, with no window, and kept. A reset only changes its font and
  // drops the cached widths, which would be wrong for a new font.
  if (!gc_) gc_.reset(wxGraphicsContext::Create());
  gc_->SetFont(font, *wxBLACK);
  // -1 marks a width not yet measured; advance fills it on first use.
  latin1_.assign(256, -1.0);
  others_.clear();
  double w = 0, h = 0;
  // A sample with both ascender and descender sets the row height. It is rounded up and kept at
  // least 1, so the divisions by line_height never divide by zero.
  gc_->GetTextExtent(wxS("Ag|"), &w, &h);
  line_height_ = std::max(static_cast<int>(std::ceil(h)), 1);
  // Needs the new font's widths, so it comes after SetFont. Example: a 6-px space gives tab stops
  // every 48 px.
  tab_ = kTabChars * measure(U' ');
}

// Averaged over a run of the character, so rows of hundreds of characters
// add up to what is drawn.
double LogControl::Metrics::measure(char32_t c) const {
  // Example: a run of 16 measuring 97 px gives 6.0625 per character, instead of a width rounded
  // per glyph.
  constexpr int kRun = 16;
  double w = 0, h = 0;
  gc_->GetTextExtent(wxString(Shown(c), kRun), &w, &h);
  return w / kRun;
}

double LogControl::Metrics::advance(char32_t c, double x) const {
  if (c == U'\t') {
    // A zero tab width would divide by zero, so such a tab takes no room.
    if (tab_ <= 0) return 0;
    // The gap reaches the next stop after x. Example: tab_ 48 and x 50 give next 96, so the
    // advance is 46. At x 48 exactly, the gap is a full 48.
    const double next = (std::floor(x / tab_) + 1) * tab_;
    return next - x;
  }
  // Latin-1 widths sit in a vector and others in a map. Both are mutable, so the const advance can
  // cache them.
  if (c < 256) {
    double& w = latin1_[c];
    if (w < 0) w = measure(c);
    return w;
  }
  auto it = others_.find(c);
  if (it == others_.end()) it = others_.emplace(c, measure(c)).first;
  return it->second;
}

// --- Construction ----------------------------------------------------------

LogControl::LogControl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                 const wxSize& size, long style, const wxValidator& validator,
                 const wxString& name)
    : drag_timer_(this) {
  // The background is not erased by the toolkit; OnPaint fills the update rectangle itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // wxTE_* bits (the low 16, which a plain window leaves unused) are kept, so
  // the style reads as the text control's would.
  if (!(style & wxBORDER_MASK)) style |= wxBORDER_SIMPLE;  // the frame GTK draws for a plain window
  // Scrolling is done by rows through SetScrollbar and OnScroll, not by the toolkit moving pixels.
  Create(parent, id, pos, size, style | wxVSCROLL | wxALWAYS_SHOW_SB, name);
  SetValidator(validator);
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
  SetCursor(wxCursor(wxCURSOR_IBEAM));
  // Metrics are reset first because the layout and VisibleRows depend on the line height and
  // widths. The wrap width comes from the client size that Create set.
  metrics_.reset(GetFont());
  layout_.set_width(WrapWidth());

  Bind(wxEVT_PAINT, &LogControl::OnPaint, this);
  Bind(wxEVT_SIZE, &LogControl::OnSize, this);
  for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                    wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                    wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &LogControl::OnScroll, this);
  Bind(wxEVT_MOUSEWHEEL, &LogControl::OnMouseWheel, this);
  Bind(wxEVT_LEFT_DOWN, &LogControl::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &LogControl::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &LogControl::OnLeftDClick, this);
  Bind(wxEVT_MOTION, &LogControl::OnMotion, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &LogControl::OnCaptureLost, this);
  // Bound to the timer's id, so only its ticks reach OnDragTimer.
  Bind(wxEVT_TIMER, &LogControl::OnDragTimer, this, drag_timer_.GetId());
  Bind(wxEVT_KEY_DOWN, &LogControl::OnKeyDown, this);
  Bind(wxEVT_CONTEXT_MENU, &LogControl::OnContextMenu, this);
  Bind(wxEVT_SET_FOCUS, &LogControl::OnFocus, this);
  Bind(wxEVT_KILL_FOCUS, &LogControl::OnFocus, this);
  // Menu commands from a popup shown on this window come here; Copy itself does nothing without a
  // selection.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(); }, wxID_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { SelectAll(); }, wxID_SELECTALL);

  // Sets up the scroll bar for the empty text.
  UpdateScrollbar();
  // The initial value goes through AppendText, so it is laid out and sends wxEVT_TEXT like any
  // other append.
  if (!value.empty()) AppendText(value);
}

wxSize LogControl::DoGetBestClientSize() const {
  // Example: a line height of 16 gives a 640 by 80 client area.
  return wxSize(40 * metrics_.line_height(), 5 * metrics_.line_height());
}

bool LogControl::SetFont(const wxFont& font) {
  // Widths and rows are redone only when the base class accepts the font.
  if (!wxWindow::SetFont(font)) return false;
  metrics_.reset(GetFont());
  Rewrap();
  return true;
}

// --- Text ------------------------------------------------------------------

void LogControl::AppendText(const wxString& text) {
  // An empty append sends no event and causes no refresh.
  if (text.empty()) return;
  // The layout must match the current width before it is extended, or the new rows would wrap at
  // the old width.
  if (WidthChanged()) Rewrap();
  // Checked before the append. Example: with 10 rows, top_ at 3 and 7 visible, 3 + 7 >= 10, so the
  // view follows the end.
  const bool end_in_view = top_ + VisibleRows() >= layout_.rows();
  // extend may rewrap the last row, so it is the first row that can change.
  const std::size_t first_changed_row = layout_.rows() - 1;

  // The run is marked at the old end before appending, so the new text takes the current style.
  runs_.mark(text_.size(), current_style_);
  text_.append(text.wc_str(), text.length());
  layout_.extend(text_, metrics_);

  // Keeps the view following the end.
  if (end_in_view) top_ = LastTop();
  UpdateScrollbar();
  // Only repaints when changed rows can be seen; an append beyond the view only moves the scroll
  // bar.
  if (end_in_view || first_changed_row < top_ + VisibleRows()) Refresh();
  SendTextEvent();
}

void LogControl::SendTextEvent() {
  wxCommandEvent event(wxEVT_TEXT, GetId());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

// Colours are interned: each distinct pair is stored once, found by a linear search, and referred
// to by index from runs_. Unset colours become invalid colours, so an attribute without any
// matches style 0. Entries are never removed, not even by Clear.
int LogControl::StyleFor(const wxTextAttr& attr) {
  Colours c{attr.HasTextColour() ? attr.GetTextColour() : wxColour(),
            attr.HasBackgroundColour() ? attr.GetBackgroundColour() : wxColour()};
  auto it = std::find(styles_.begin(), styles_.end(), c);
  if (it != styles_.end()) return static_cast<int>(it - styles_.begin());
  styles_.push_back(c);
  return static_cast<int>(styles_.size() - 1);
}

bool LogControl::SetDefaultStyle(const wxTextAttr& style) {
  // An empty attribute replaces the default style; any other is merged into it.
  default_style_ = style.IsDefault() ? style : wxTextAttr::Merge(default_style_, style);
  current_style_ = StyleFor(default_style_);
  return true;
}

bool LogControl::GetStyle(long position, wxTextAttr& style) const {
  // The end position has no character under it, so it fails like a negative position.
  if (position < 0 || static_cast<std::size_t>(position) >= text_.size()) return false;
  const Colours& c = styles_[runs_.style_at(static_cast<std::size_t>(position))];
  // Invalid colours in the table fall back to the window's own, read at the time of the call.
  style.SetTextColour(c.text.IsOk() ? c.text : GetForegroundColour());
  style.SetBackgroundColour(c.background.IsOk() ? c.background : GetBackgroundColour());
  style.SetFont(GetFont());
  return true;
}

void LogControl::Clear() {
  text_.clear();
  runs_.clear();
  layout_.clear();
  // styles_, default_style_ and current_style_ survive, so the next append keeps the same colours.
  top_ = anchor_ = caret_ = 0;
  UpdateScrollbar();
  Refresh();
  SendTextEvent();
}

wxString LogControl::GetValue() const {
  return text_.range(0, text_.size());
}

wxString LogControl::GetRange(long from, long to) const {
  if (from < 0 || to < from) return wxString();
  return text_.range(static_cast<std::size_t>(from), static_cast<std::size_t>(to));
}

// --- Selection and clipboard -----------------------------------------------

void LogControl::SetSelection(long from, long to) {
  const long last = GetLastPosition();
  // (-1, -1) selects everything. Other values are clamped to [0, last], and from may exceed to,
  // since the anchor and caret can lie either way round.
  if (from == -1 && to == -1) {
    from = 0;
    to = last;
  }
  // The caret ends at `to`, so a later shift-move extends from there.
  anchor_ = static_cast<std::size_t>(std::clamp(from, 0L, last));
  caret_ = static_cast<std::size_t>(std::clamp(to, 0L, last));
  Refresh();
}

void LogControl::GetSelection(long* from, long* to) const {
  // Returned in order, whichever way the selection was made.
  if (from) *from = static_cast<long>(std::min(anchor_, caret_));
  if (to) *to = static_cast<long>(std::max(anchor_, caret_));
}

wxString LogControl::GetStringSelection() const {
  return text_.range(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

void LogControl::SelectNone() {
  // Collapses onto the caret, so the caret stays where it is.
  anchor_ = caret_;
  Refresh();
}

void LogControl::Copy() {
  // Without a selection the clipboard is left alone, and a failure to open it is ignored.
  if (!CanCopy() || !wxTheClipboard->Open()) return;
  wxTheClipboard->SetData(new wxTextDataObject(GetStringSelection()));
  wxTheClipboard->Close();
}

// X11 also offers a mouse selection as the primary selection (middle click).
void LogControl::SetPrimarySelection() {
#ifdef __WXGTK__
  if (!CanCopy()) return;
  // The flag is switched back even when Open fails, so a later Copy goes to the ordinary
  // clipboard.
  wxTheClipboard->UsePrimarySelection(true);
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(GetStringSelection()));
    wxTheClipboard->Close();
  }
  wxTheClipboard->UsePrimarySelection(false);
#endif
}

// The caller owns the menu; OnContextMenu deletes it once the popup returns.
wxMenu* LogControl::CreateContextMenu() const {
  auto* menu = new wxMenu;
  menu->Append(wxID_COPY, _("&Copy"));
  menu->Append(wxID_SELECTALL, _("Select &All"));
  menu->Enable(wxID_COPY, CanCopy());
  menu->Enable(wxID_SELECTALL, !IsEmpty());
  return menu;
}

void LogControl::OnContextMenu(wxContextMenuEvent&) {
  std::unique_ptr<wxMenu> menu(CreateContextMenu());
  PopupMenu(menu.get());
}

// --- Geometry and scrolling ------------------------------------------------

int LogControl::WrapWidth() const {
  return GetClientSize().x - 2 * kMargin;
}

std::size_t LogControl::VisibleRows() const {
  // At least 1, so paging and LastTop work in a window shorter than a row. Example: height 152
  // with a line height of 16 gives 9; a partial row does not count.
  return static_cast<std::size_t>(std::max(1, GetClientSize().y / metrics_.line_height()));
}

// The largest top that still fills the window. Example: 100 rows with 9 visible gives 91.
std::size_t LogControl::LastTop() const {
  const std::size_t rows = layout_.rows(), visible = VisibleRows();
  return rows > visible ? rows - visible : 0;
}

void LogControl::ScrollTo(std::size_t top) {
  // No scrolling past the end. An unchanged top neither refreshes nor touches the scroll bar.
  top = std::min(top, LastTop());
  if (top == top_) return;
  top_ = top;
  UpdateScrollbar();
  Refresh();
}

void LogControl::UpdateScrollbar() {
  // The scroll bar takes int; larger counts are capped at INT_MAX.
  const auto clip = [](std::size_t v) { return static_cast<int>(std::min<std::size_t>(v, INT_MAX)); };
  SetScrollbar(wxVERTICAL, clip(top_), clip(VisibleRows()), clip(layout_.rows()));
}

void LogControl::EnsureVisible(std::size_t pos) {
  const std::size_t row = layout_.row_of(pos), visible = VisibleRows();
  // Scrolls as little as needed. Example: with top_ 10 and 9 visible, row 25 becomes the bottom
  // row, so top_ becomes 17.
  if (row < top_)
    ScrollTo(row);
  else if (row >= top_ + visible)
    ScrollTo(row - visible + 1);
}

void LogControl::ShowPosition(long pos) {
  if (pos >= 0 && static_cast<std::size_t>(pos) <= text_.size())
    EnsureVisible(static_cast<std::size_t>(pos));
}

wxPoint LogControl::PositionToCoords(long pos) const {
  // The end position is allowed: it is where the caret stands after the last character.
  if (pos < 0 || static_cast<std::size_t>(pos) > text_.size()) return wxDefaultPosition;
  const std::size_t p = static_cast<std::size_t>(pos), row = layout_.row_of(p);
  const double x = layout_.x_of(text_, metrics_, row, p);
  // y is relative to top_, so it is negative for rows above the view.
  const long y = (static_cast<long>(row) - static_cast<long>(top_)) * metrics_.line_height();
  return wxPoint(kMargin + static_cast<int>(std::lround(x)), static_cast<int>(y));
}

std::size_t LogControl::PositionAtPoint(const wxPoint& pt) const {
  // floor makes a point above the window map to rows above top_. Example: y -5 with line height 16
  // gives top_ - 1.
  long row = static_cast<long>(top_) +
             static_cast<long>(std::floor(static_cast<double>(pt.y) / metrics_.line_height()));
  // Points before the first row map to position 0, and points past the last row map to the end of
  // the text.
  if (row < 0) return 0;
  if (static_cast<std::size_t>(row) >= layout_.rows()) return text_.size();
  return layout_.position_at(text_, metrics_, static_cast<std::size_t>(row), pt.x - kMargin);
}

void LogControl::Rewrap() {
  // Captured before rewrapping. top_pos is the first position of the top row, so the same text
  // stays at the top when the row count changes.
  const bool end_in_view = top_ + VisibleRows() >= layout_.rows();
  const std::size_t top_pos = layout_.row_start(std::min(top_, layout_.rows() - 1));
  layout_.set_width(WrapWidth());
  layout_.rewrap(text_, metrics_);
  // A view that followed the end keeps following it.
  top_ = end_in_view ? LastTop() : std::min(layout_.row_of(top_pos), LastTop());
  UpdateScrollbar();
  Refresh();
}

// The client area also narrows without a size event when GTK makes room for
// the scroll bar, so this is checked before appending and painting too.
bool LogControl::WidthChanged() const {
  return WrapWidth() != static_cast<int>(layout_.width());
}

void LogControl::OnSize(wxSizeEvent& event) {
  if (WidthChanged()) {
    Rewrap();
  } else {
    // Only the height changed: the rows stay, but more visible rows can lower LastTop.
    top_ = std::min(top_, LastTop());
    UpdateScrollbar();
    Refresh();
  }
  event.Skip();
}

void LogControl::OnScroll(wxScrollWinEvent& event) {
  // Horizontal scroll events are ignored.
  if (event.GetOrientation() != wxVERTICAL) return;
  const std::size_t page = VisibleRows();
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_SCROLLWIN_TOP)
    ScrollTo(0);
  else if (type == wxEVT_SCROLLWIN_BOTTOM)
    ScrollTo(LastTop());
  else if (type == wxEVT_SCROLLWIN_LINEUP)
    ScrollTo(top_ > 0 ? top_ - 1 : 0);
  else if (type == wxEVT_SCROLLWIN_LINEDOWN)
    ScrollTo(top_ + 1);
  else if (type == wxEVT_SCROLLWIN_PAGEUP)
    ScrollTo(top_ > page ? top_ - page : 0);
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
    ScrollTo(top_ + page);
  else
    ScrollTo(static_cast<std::size_t>(std::max(0, event.GetPosition())));
}

void LogControl::OnMouseWheel(wxMouseEvent& event) {
  // Events other than vertical ones, or ones without a usable delta, are passed on.
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) {
    event.Skip();
    return;
  }
  // Rotation is accumulated, so wheels that report fractions of a notch still scroll. Example:
  // with delta 120, three events of 40 make one notch with nothing left over. Integer division
  // truncates toward zero, so the remainder keeps its sign.
  wheel_rotation_ += event.GetWheelRotation();
  const int notches = wheel_rotation_ / event.GetWheelDelta();
  wheel_rotation_ -= notches * event.GetWheelDelta();
  // Positive rotation (wheel up) lowers top_.
  const long rows = -static_cast<long>(notches) * kWheelRows;
  const long top = std::max(0L, static_cast<long>(top_) + rows);
  ScrollTo(static_cast<std::size_t>(top));
}

// --- Painting --------------------------------------------------------------

void LogControl::OnPaint(wxPaintEvent&) {
  // The width can change without a size event, so it is checked before drawing.
  if (WidthChanged()) Rewrap();
  wxPaintDC dc(this);
  // Drawn through the graphics context directly: the DC's DrawText would lay
  // every piece out a second time just to track a bounding box.
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  const wxRect update = GetUpdateClientRect();
  gc->SetPen(*wxTRANSPARENT_PEN);
  gc->SetBrush(wxBrush(GetBackgroundColour()));
  gc->DrawRectangle(update.x, update.y, update.width, update.height);

  const int lh = metrics_.line_height();
  // Rows covering the update rectangle, last one excluded. Example: update y 20 to 39 with line
  // height 16 draws rows top_+1 and top_+2, which span pixels 16 to 47.
  const std::size_t first = top_ + static_cast<std::size_t>(std::max(0, update.y) / lh);
  const std::size_t last = std::min(
      layout_.rows(), top_ + static_cast<std::size_t>((update.GetBottom() + lh) / lh));
  const std::size_t sel_from = std::min(anchor_, caret_), sel_to = std::max(anchor_, caret_);
  // Shared across rows, so SetFont runs only when the colour changes.
  wxColour font_colour;  // the colour the context's font was last set with
  for (std::size_t row = first; row < last; ++row)
    DrawRow(*gc, row, static_cast<int>(row - top_) * lh, sel_from, sel_to, font_colour);

  // The caret is drawn as a 1-px bar only with focus; OnFocus repaints when focus changes.
  if (HasFocus()) {
    const wxPoint at = PositionToCoords(static_cast<long>(caret_));
    gc->SetBrush(wxBrush(GetForegroundColour()));
    gc->DrawRectangle(at.x, at.y, 1, lh);
  }
}

// Draws one row as pieces of equal colour and selection; each piece starts
// where the row's measured widths put it, so hit tests and drawing agree.
void LogControl::DrawRow(wxGraphicsContext& gc, std::size_t row, int y, std::size_t sel_from,
                         std::size_t sel_to, wxColour& font_colour) const {
  const int lh = metrics_.line_height();
  // Characters from row_text_end to row_end are not drawn; the check at the end fills their place
  // when selected.
  const std::size_t text_end = layout_.row_text_end(text_, row);
  const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  const wxColour highlight_text = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  const auto fill = [&](double from, double to, const wxColour& colour) {
    gc.SetBrush(wxBrush(colour));
    gc.DrawRectangle(std::round(kMargin + from), y, std::round(to - from), lh);
  };

  double x = 0;
  std::size_t p = layout_.row_start(row);
  wxString piece;
  while (p < text_end) {
    const bool selected = p >= sel_from && p < sel_to;
    const Colours& style = styles_[runs_.style_at(p)];
    // A piece ends at a colour change, a selection boundary or the row's text end.
    std::size_t limit = std::min(text_end, runs_.next_change(p));
    if (p < sel_from) limit = std::min(limit, sel_from);
    if (selected) limit = std::min(limit, sel_to);

    const double left = x;
    piece.clear();
    for (; p < limit; ++p) {
      const char32_t c = text_.at(p);
      // A tab ends the current piece and is taken alone on the next pass, so its gap can be filled
      // but no glyph is drawn.
      if (c == U'\t' && !piece.empty()) break;  // tabs are gaps drawn on their own
      // Each advance is taken at the running x, so tabs snap to stops measured from the row start.
      x += metrics_.advance(c, x);
      if (c == U'\t') {
        ++p;
        break;
      }
      piece += Shown(c);
    }
    // The selection highlight takes precedence over the text's own background.
    if (selected)
      fill(left, x, highlight);
    else if (style.background.IsOk())
      fill(left, x, style.background);
    if (!piece.empty()) {
      const wxColour colour =
          selected ? highlight_text : (style.text.IsOk() ? style.text : GetForegroundColour());
      if (colour != font_colour) {
        gc.SetFont(GetFont(), colour);
        font_colour = colour;
      }
      // Each piece is placed at the sum of measured advances, not where the toolkit's own layout
      // of the row would put it.
      gc.DrawText(piece, kMargin + left, y);
    }
  }
  // A selected line end shows as highlight to the right edge.
  if (text_end < layout_.row_end(text_, row) && text_end >= sel_from && text_end < sel_to)
    fill(x, std::max(x, static_cast<double>(WrapWidth())), highlight);
}

// --- Mouse -----------------------------------------------------------------

void LogControl::OnLeftDown(wxMouseEvent& event) {
  SetFocus();
  const std::size_t pos = PositionAtPoint(event.GetPosition());
  // Shift keeps the old anchor, extending the selection to the click.
  if (!event.ShiftDown()) anchor_ = pos;
  caret_ = pos;
  dragging_ = true;
  // Capturing keeps motion and button-up events coming while the pointer is outside the window.
  if (!HasCapture()) CaptureMouse();
  Refresh();
}

void LogControl::DragTo(const wxPoint& pt) {
  drag_point_ = pt;
  caret_ = PositionAtPoint(pt);
  // Only vertical overshoot scrolls; a point left or right of the window just hit-tests.
  const bool outside = pt.y < 0 || pt.y >= GetClientSize().y;
  // Started once; each tick scrolls a row until the pointer comes back.
  if (outside && !drag_timer_.IsRunning())
    drag_timer_.Start(kDragScrollMs);
  else if (!outside)
    drag_timer_.Stop();
  Refresh();
}

void LogControl::OnMotion(wxMouseEvent& event) {
  if (dragging_ && event.LeftIsDown()) DragTo(event.GetPosition());
}

void LogControl::OnDragTimer(wxTimerEvent&) {
  // A tick may arrive after the drag has ended.
  if (!dragging_) {
    drag_timer_.Stop();
    return;
  }
  if (drag_point_.y < 0)
    ScrollTo(top_ > 0 ? top_ - 1 : 0);
  else
    ScrollTo(top_ + 1);
  // Hit-tests the same point after scrolling, so the caret reaches the rows that just came into
  // view.
  DragTo(drag_point_);
}

void LogControl::OnLeftUp(wxMouseEvent& event) {
  if (!dragging_) return;
  DragTo(event.GetPosition());
  dragging_ = false;
  drag_timer_.Stop();
  if (HasCapture()) ReleaseMouse();
  // The primary selection is set once, when the drag ends, not on every motion.
  SetPrimarySelection();
}

void LogControl::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // The selection made so far is kept, but it is not offered as the primary selection.
  dragging_ = false;
  drag_timer_.Stop();
}

void LogControl::OnLeftDClick(wxMouseEvent& event) {
  qde::log::Span word;
  // When no word is found, the selection is left as it was.
  if (!qde::log::word_at(text_, layout_, PositionAtPoint(event.GetPosition()), &word)) return;
  anchor_ = word.from;
  caret_ = word.to;
  SetPrimarySelection();
  Refresh();
}

// --- Keyboard --------------------------------------------------------------

// Where a navigation key moves the caret; false for keys that do not navigate.
bool LogControl::MoveCaret(int key, bool ctrl, std::size_t* to) const {
  using qde::log::CaretMove;
  CaretMove move;
  switch (key) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: move = CaretMove::Left; break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: move = CaretMove::Right; break;
    case WXK_UP:
    case WXK_NUMPAD_UP: move = CaretMove::Up; break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: move = CaretMove::Down; break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: move = CaretMove::PageUp; break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: move = CaretMove::PageDown; break;
    case WXK_HOME:
    // Ctrl chooses the whole text instead of the row.
    case WXK_NUMPAD_HOME: move = ctrl ? CaretMove::TextStart : CaretMove::RowStart; break;
    case WXK_END:
    case WXK_NUMPAD_END: move = ctrl ? CaretMove::TextEnd : CaretMove::RowEnd; break;
    default: return false;
  }
  *to = qde::log::move_caret(text_, layout_, metrics_, caret_, move, VisibleRows());
  return true;
}

void LogControl::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool ctrl = event.ControlDown();
  // Checked before navigation; Ctrl+C and Ctrl+Insert both copy.
  if ((ctrl && key == 'C') || (ctrl && key == WXK_INSERT)) {
    Copy();
    return;
  }
  if (ctrl && key == 'A') {
    SelectAll();
    return;
  }
  std::size_t to = 0;
  if (!MoveCaret(key, ctrl, &to)) {
    event.Skip();  // not ours (Tab, letters): typing changes nothing
    return;
  }
  caret_ = to;
  // Shift keeps the anchor, so the selection grows or shrinks with the caret.
  if (!event.ShiftDown()) anchor_ = caret_;
  EnsureVisible(caret_);
  Refresh();
}

void LogControl::OnFocus(wxFocusEvent& event) {
  // The repaint shows or hides the caret; Skip lets the default focus handling run.
  Refresh();
  event.Skip();
}
