#pragma once
// The manager's log: a read-only, append-only text view.
//
// It offers the part of wxTextCtrl's interface that the manager uses on its
// log (AppendText, SetDefaultStyle with text and background colours, Clear,
// GetValue, selection and Copy) but draws the text itself: GTK's multi-line
// text control lays out a whole paragraph again on every append, which makes
// a device streaming unbroken HEX data freeze the window. Here an append
// wraps only the last row and the new text, and a repaint draws only the
// visible rows, so appends cost the same after megabytes as at the start.
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/log/log_caret.h"
#include "core/log/log_layout.h"
#include "core/log/log_text.h"

class wxGraphicsContext;
class wxMenu;

class LogControl : public wxWindow {
 public:
  // Same arguments as wxTextCtrl's constructor, so the log is created the
  // same way. Whatever the wxTE_* style bits say, the control is multi-line,
  // read-only and wrapping, with a vertical scroll bar.
  LogControl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
          long style = 0, const wxValidator& validator = wxDefaultValidator,
          const wxString& name = wxS("LogControl"));

  // Appends at the end in the default style. When the end was in view it
  // stays in view; the selection is kept. Like the text control, it sends
  // wxEVT_TEXT (here without the whole text in the event: GetValue has it).
  void AppendText(const wxString& text);
  // As wxTextCtrl: merges into the default style; an empty attribute resets it.
  bool SetDefaultStyle(const wxTextAttr& style);
  const wxTextAttr& GetDefaultStyle() const { return default_style_; }
  // Colours at a position (the window's own where none was set).
  bool GetStyle(long position, wxTextAttr& style) const;
  // Empties the log (and sends wxEVT_TEXT); the default style is kept.
  void Clear();

  wxString GetValue() const;
  wxString GetRange(long from, long to) const;
  long GetLastPosition() const { return static_cast<long>(text_.size()); }
  bool IsEmpty() const { return text_.size() == 0; }
  bool IsEditable() const { return false; }
  bool IsMultiLine() const { return true; }

  void SetSelection(long from, long to);  // (-1, -1) selects everything
  void GetSelection(long* from, long* to) const;
  wxString GetStringSelection() const;
  void SelectAll() { SetSelection(-1, -1); }
  void SelectNone();
  bool CanCopy() const { return anchor_ != caret_; }
  void Copy();

  // Client coordinates of the top left of a position's character, or
  // wxDefaultPosition when the position does not exist.
  wxPoint PositionToCoords(long pos) const;
  void ShowPosition(long pos);

  // The right-click menu: Copy (enabled with a selection) and Select All.
  wxMenu* CreateContextMenu() const;

  bool SetFont(const wxFont& font) override;

 protected:
  wxSize DoGetBestClientSize() const override;

 private:
  // Character widths of the window's font, measured once per character.
  class Metrics : public qde::log::CharMetrics {
   public:
    void reset(const wxFont& font);
    double advance(char32_t c, double x) const override;
    int line_height() const { return line_height_; }

   private:
    double measure(char32_t c) const;
    std::unique_ptr<wxGraphicsContext> gc_;  // measures as painting draws
    double tab_ = 0;
    int line_height_ = 1;
    mutable std::vector<double> latin1_;
    mutable std::unordered_map<char32_t, double> others_;
  };

  struct Colours {
    wxColour text, background;  // invalid: the window's own
    bool operator==(const Colours& o) const { return text == o.text && background == o.background; }
  };

  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void OnDragTimer(wxTimerEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnFocus(wxFocusEvent& event);

  void DrawRow(wxGraphicsContext& gc, std::size_t row, int y, std::size_t sel_from,
               std::size_t sel_to, wxColour& font_colour) const;
  int StyleFor(const wxTextAttr& attr);
  void Rewrap();
  bool WidthChanged() const;
  int WrapWidth() const;
  std::size_t VisibleRows() const;
  std::size_t LastTop() const;
  void ScrollTo(std::size_t top);
  void UpdateScrollbar();
  void EnsureVisible(std::size_t pos);
  std::size_t PositionAtPoint(const wxPoint& pt) const;
  bool MoveCaret(int key, bool ctrl, std::size_t* to) const;
  void DragTo(const wxPoint& pt);
  void SetPrimarySelection();
  void SendTextEvent();

  qde::log::LogText text_;
  qde::log::StyleRuns runs_;
  qde::log::LogLayout layout_;
  Metrics metrics_;
  std::vector<Colours> styles_{Colours{}};  // style 0: no colours of its own
  wxTextAttr default_style_;
  int current_style_ = 0;

  std::size_t top_ = 0;  // first visible row
  std::size_t anchor_ = 0, caret_ = 0;  // the selection runs between them
  bool dragging_ = false;
  wxPoint drag_point_;
  wxTimer drag_timer_;
  int wheel_rotation_ = 0;

  wxDECLARE_CLASS(LogControl);
  wxDECLARE_NO_COPY_CLASS(LogControl);
};
