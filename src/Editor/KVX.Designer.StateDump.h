#pragma once
// What the main window shows that only the model knows, written out for the end-to-end tests (the
// test build writes it on its driver's request; a Release program never does): the history's steps,
// the structure tree's rows, the selected view, the views and the inspector's rows, each with its
// rectangle on the screen. Screenshots show where things are; this says what they are.
//
// One line a record, its fields separated by tabs (a tab or line break inside a text becomes a
// space); a rectangle is "left,top,right,bottom" on the screen, empty when it is not shown:
//   request   <the number the request carried>
//   title     <the window's caption>
//   modified  0 | 1
//   history   <steps from the current state: 0 current, -n undone by n, +n redone by n>  <name>  <commands>
//   structure <level>  <check 0|1>  <focused 0|1>  <row text>  <row rectangle>
//   structure-drop <the row a dragged row would land on>  <insert mode>   (only during such a drag)
//   selected  <name>  <class>  <rectangle>
//   frame     <the selection frame's rectangle>  <x,y>  <x,y>   (points of its band where a press drags
//             the view: on the top edge near the left, on the bottom edge near the right)
//   view      <level>  <name>  <class>  <rectangle>
//   inspected <name>  <class>
//   inspector <property's dotted path>  <value text>  <name cell>  <value cell>
//   control   <name>  <class>  <client rectangle>      (the window's named controls on the screen)
//   panel     <name>  <shown 0|1>  <its close button>    (every docking panel)
//   palette   <the view class an entry makes>  <its button>  <chosen 0|1>
//   zoom      <per cent>
//   menubar   <item's name>  <caption>  <its place on the bar>  <keyed 0|1: the bar has the keyboard
//             on it (after Alt or F10, no menu open)>
//   menu      <level: 0 the menu, 1 its open submenu, ...>  <caption>  <checked 0|1>  <enabled 0|1>
//             <selected 0|1>  <row rectangle>       (each row of the menus open now, no separators)
//   dialog    <name>  <caption>  <client rectangle>  (each other window of the program that shows)
//   dialog-control <dialog's name>  <name>  <class>  <client rectangle>  <text>
//   tab       <its tab control's name>  <caption>  <rectangle>   (each tab of a tab control listed
//             above; a control on a page behind its page control's active one is not listed)

#include <cstdint>

#include "Platform/System/Types.h"

class TfrmThemeEditorMain;

// The records above for AWindow as it stands, starting with "request ARequest".
UnicodeString EditorStateText(TfrmThemeEditorMain* AWindow, int64_t ARequest);
// EditorStateText written to AFileName whole: into a file beside it first, then renamed over it, so
// a reader never sees half of it. Raises EInOutError naming the file when it cannot be written.
void WriteEditorState(TfrmThemeEditorMain* AWindow, int64_t ARequest, const UnicodeString& AFileName);
