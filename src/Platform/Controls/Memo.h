#pragma once
// The memo: TCustomMemo keeps lines of text in a multi-line edit model (EditModel.h: the edit's
// caret, selection, one level of undo, MaxLength and typing rules, line breaks as CR LF) and shows
// them wrapped at its width as DrawText wraps them, through Pango; TMemo publishes it. Each
// paragraph (a line of the text) keeps its wrapped lines, so a change wraps again only the
// paragraphs it touched. It has no border and paints every pixel of its client area.
//
// Keys (WM_KEYDOWN, after KeyDown): Left, Right, Ctrl+Left, Ctrl+Right, Delete and the commands
// (Ctrl+A, C, X, V, Z, Ctrl+Insert, Shift+Insert, Shift+Delete) as every edit control takes them
// (EditControl.h); Up, Down,
// Page Up, Page Down, Home and End by the lines as they show; Ctrl+Home and Ctrl+End to the text's
// ends; Shift extends the selection. Characters (WM_CHAR, after KeyPress) as the edit types them;
// Enter types a line break, Backspace at a line's start and Delete at its end join two lines. The
// memo claims the arrows, the characters and Enter (a read-only one leaves Enter to the form); Tab
// and Escape are the form's. The mouse: a press puts the caret at the character boundary nearest
// the pointer on the line under it, a drag selects and scrolls while the pointer is above or below
// the memo, a double click selects a word; the wheel scrolls the system's lines a notch.
//
// Scrolling: the window keeps the scroll information of the bars ScrollBars names. The vertical
// bar counts the lines as shown: range 0 to the last, page the lines that fit, position the first
// line shown. Lines always wrap, so the horizontal bar can never scroll and is disabled. WM_VSCROLL
// and WM_HSCROLL take the SB_ codes (positions beyond the range clamp); the parent hears EN_CHANGE
// of every change of the text and EN_VSCROLL whenever the lines shown move. Nothing of the bars is
// drawn here: whoever shows them reads the scroll information.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Classes/Strings.h"
#include "Platform/Controls/EditControl.h"
#include "Platform/Controls/StdCtrls.h"
#include "Platform/Graphics/Text.h"

class TMemoStrings;

class TCustomMemo : public TCustomEditControl {
  ZRL_CLASS(TCustomMemo, TCustomEditControl)

 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  // ---- Properties ----
  // The lines joined by CR LF, as the model keeps them: typing costs no copy of the text.
  // SetText (TControl's) assigns it; any kind of line break is read.
  const UnicodeString& Text() const noexcept override { return Model().EditText(); }
  // The text's lines, each without its break; a break at the text's very end starts no line.
  // Setting a line to text that holds breaks makes as many lines.
  TStrings* Lines() const noexcept;
  void SetLines(TStrings* AValue);
  // The bars whose scroll information the window keeps.
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle AValue);
  // (MaxLength counts a line break 2; SetSelText and pasted text keep their breaks as CR LF.)

  // ---- The caret by lines ----
  // The caret's line of Lines (Y) and its place in that line (X), in UTF-16 units.
  TPoint CaretPos();
  // Clamped to the lines and to the line's length.
  void SetCaretPos(const TPoint& AValue);
  // Empties the memo (the program's change: read-only or not).
  void Clear();

  // ---- The lines as they show, in client coordinates ----
  // The height of a line of the font.
  int32_t LineHeight();
  // How many lines the text wraps into, and how many fit (at least 1).
  int32_t VisualLineCount();
  int32_t VisibleLineCount();
  // The first line shown; setting it scrolls, clamped so that the last page stays full.
  int32_t TopLine() const noexcept { return FTopLine; }
  void SetTopLine(int32_t AValue);
  // The line APosition shows on (a position where a line wraps is the next line's).
  int32_t VisualLineOf(int32_t APosition);
  // Where the caret stands before APosition: the top-left of its place.
  TPoint PositionToPoint(int32_t APosition);
  // The character boundary nearest P on the line under it (above the memo the first line shown
  // whole, below it the last).
  int32_t PointToPosition(const TPoint& P);

 protected:
  friend class TMemoStrings;

  // The paragraphs the change touched wrap again; the caret is kept in view, the scroll
  // information follows, the memo repaints, and a new text is announced (EN_CHANGE too).
  void ModelChanged(bool AChanged) override;
  // Up, Down, Page Up, Page Down, Home and End by the lines as they show; Ctrl+Home, Ctrl+End.
  bool KeyPressed(uint16_t AKey, TShiftState AShift) override;
  void CaretToPoint(const TPoint& P, bool AExtend) override;
  int32_t CharacterAtPoint(const TPoint& P) override;
  bool BeyondEdge(const TPoint& P) override;
  // A line up or down, the caret following the pointer.
  void DragScroll(const TPoint& P) override;
  int32_t CaretHeight() override { return LineHeight(); }
  void UpdateCaret() override;

  void CreateParams(TCreateParams& AParams) override;
  void CreateWnd() override;
  void Paint() override;
  void Resize() override;
  bool DoMouseWheelDown(TShiftState AShift, TPoint AMousePos) override;
  bool DoMouseWheelUp(TShiftState AShift, TPoint AMousePos) override;
  // Enter (unless read-only), the scroll messages, then the edit controls' own handling (the
  // window's text, WM_GETTEXT, is the memo's Text as every control's is).
  void DefaultHandler(TMessage& AMessage) override;
  void CMTextChanged(TMessage& AMessage) override;
  void CMFontChanged(TMessage& AMessage) override;

 private:
  // A line of the text and the lines it wraps into.
  struct TParagraph {
    int32_t Start = 0;      // where it starts in the text
    int32_t Length = 0;     // without its break
    int32_t FirstLine = 0;  // the first of its lines among all the lines shown
    TWrappedText Wrap;
    // Its shaping, kept while it shows (or just changed) so that a repaint does not shape it again.
    std::unique_ptr<TTextParagraph> Shaped;
    int32_t LineCount() const noexcept { return static_cast<int32_t>(Wrap.Starts.size()); }
  };
  // Where a position shows: its paragraph, the line of the paragraph and its distance from the
  // line's left edge.
  struct TPlace {
    int32_t Paragraph = 0;
    int32_t Line = 0;
    int32_t X = 0;
  };
  // A line as it shows: its paragraph, its index there, the positions it runs over (a wrapped
  // line's last is the next line's first) and whether it wraps.
  struct TShownLine {
    const TParagraph* Paragraph = nullptr;
    int32_t Index = 0;
    int32_t First = 0;
    int32_t Last = 0;
    bool Wrapped = false;
    // Where the position AOffset (of the paragraph) stands on this line.
    int32_t XOf(int32_t AOffset) const;
  };

  int32_t WrapWidth() const;
  // The paragraphs, wrapped at the width, made anew when the font or the width changed.
  void EnsureLayout();
  void Relayout();
  // Wraps the paragraphs of the text from AStart to AEnd in place of paragraphs AFirst to ALast.
  void WrapParagraphs(int32_t AFirst, int32_t ALast, int32_t AStart, int32_t AEnd);
  // The paragraph holding APosition (a break belongs to the paragraph it ends).
  int32_t ParagraphOf(int32_t APosition) const;
  // The paragraph holding the line shown ALine.
  int32_t ParagraphOfLine(int32_t ALine) const;
  // The line shown ALine (clamped to the lines).
  TShownLine ShownLine(int32_t ALine);
  // The character boundaries of a paragraph's text.
  std::vector<int32_t> Boundaries(const TParagraph& AParagraph) const;
  // Where APosition shows; AAtLineEnd puts a position where a line wraps at the end of the line
  // before.
  TPlace PlaceOf(int32_t APosition, bool AAtLineEnd);
  // The character boundary nearest X on the line shown ALine; AAtLineEnd says whether it is the
  // end of a wrapped line.
  int32_t PositionInLine(int32_t ALine, int32_t X, bool& AAtLineEnd);
  // The line shown at Y, held to the lines that show whole (the first above the memo, the last
  // below it).
  int32_t LineAt(int32_t Y);
  int32_t MaxTopLine();

  // The caret to APosition (Shift extends), shown at a line's end with AAtLineEnd; the column kept
  // for Up and Down goes unless AKeepColumn. Both hold while the caret stays there.
  void MoveCaretTo(int32_t APosition, bool AExtend, bool AAtLineEnd = false, bool AKeepColumn = false);
  void ScrollToCaret();
  // Scrolls so that ALine is the first line shown (clamped); the parent hears of it.
  void ScrollTo(int32_t ALine);
  void ScrollByWheel(int32_t ADirection);
  void UpdateScrollInfo();
  void Notify(uint32_t ACode);
  void ScrollMessage(int32_t ABar, uint32_t ACode, int32_t AThumb);
  void MoveVertically(int32_t ALines, bool AExtend);

  TOwned<TMemoStrings> FLines;
  std::vector<TParagraph> FParagraphs;
  bool FLayoutValid = false;
  int32_t FLayoutWidth = -1;
  int32_t FLineHeight = 0;
  int32_t FTopLine = 0;
  TScrollStyle FScrollBars = ssNone;
  int32_t FGoalX = -1;           // the column Up and Down keep, -1 for none
  bool FCaretAtLineEnd = false;  // the caret shows at the end of the line before where a line wraps
  int32_t FPlacedCaret = 0;      // where the caret was when those two were set
};

class TMemo : public TCustomMemo {
  ZRL_CLASS(TMemo, TCustomMemo)
  ZRL_PUBLISHED(TMemo)

 public:
  using TCustomMemo::TCustomMemo;
};
