#include "more_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dpi.h"
#include "field_list_view.h"
#include "files/save_file.h"
#include "message_box.h"
#include "more_window_layout.h"
#include "resource.h"
#include "session/all_fields.h"
#include "session/outcome_texts.h"
#include "session/save_session.h"
#include "text/wide_text.h"
#include "work_area.h"

namespace {

constexpr wchar_t MORE_WINDOW_CLASS[] = L"SaveEditMoreWindow";
// Posted to give the focus back once the window is active again.
constexpr UINT WM_MORE_RESTORE_FOCUS = WM_APP + 11;
// Letters typed into the list within this many milliseconds of each other
// make one text to look for, as a Windows list does.
constexpr DWORD TYPE_AHEAD_PAUSE_MS = 1000;

// The window's state, made with it and reached from its handle.
struct MoreWindow {
  HWND window = nullptr;
  WindowSession* session = nullptr;  // its owner's: the open save it edits
  int dpi = 96;            // the DPI it is laid out for
  HFONT font = nullptr;    // its controls' font at that DPI
  HWND lastFocus = nullptr;  // the control that had the focus, given it back on activation
  FieldTab tab = FieldTab::Items;
  std::vector<FieldRow> rows;  // the list's rows as shown
  std::vector<ValueChoice> choices;  // the choice box's entries as shown
  std::wstring typed;          // the type-ahead's text so far; cleared when the selection moves otherwise
  DWORD typedAt = 0;           // the time of its last letter
  bool typing = false;         // the type-ahead is moving the selection
};

MoreWindow* stateOf(HWND window) { return reinterpret_cast<MoreWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

bool isMoreWindow(HWND window) {
  wchar_t name[64] = L"";
  return window != nullptr && GetClassNameW(window, name, 64) > 0 && std::wstring(name) == MORE_WINDOW_CLASS;
}

// The state of the window of more changes that `owner` owns; none when it
// has none open.
MoreWindow* moreWindowOf(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  EnumThreadWindows(
      GetWindowThreadProcessId(owner, nullptr),
      [](HWND window, LPARAM lParam) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(lParam);
        if (GetWindow(window, GW_OWNER) != s.owner || !isMoreWindow(window)) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr ? stateOf(search.found) : nullptr;
}

HWND item(const MoreWindow& m, int id) { return GetDlgItem(m.window, id); }

// The open save's fields and the changes asked on them: the session's, which
// the main window's money box uses too.
FieldEdits& editsOf(const MoreWindow& m) { return m.session->state.edits; }

std::wstring textOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring fileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

void showStatus(const MoreWindow& m, const Text& text) {
  SetWindowTextW(item(m, IDC_MORE_STATUS), textToWide(text).c_str());
}

void showCount(const MoreWindow& m) {
  const std::size_t count = changeCount(editsOf(m));
  const Text text = count == 0 ? Text() : "已修改 " + std::to_string(count) + " 项";
  SetWindowTextW(item(m, IDC_MORE_COUNT), textToWide(text).c_str());
  EnableWindow(item(m, IDC_MORE_SAVE), count > 0 ? TRUE : FALSE);
  EnableWindow(item(m, IDC_MORE_DISCARD), count > 0 ? TRUE : FALSE);
}

// The choice box's entries, filled anew only when they change (the
// player's choice and text kept).
void fillChoices(MoreWindow& m, std::vector<ValueChoice> choices) {
  const auto same = [](const ValueChoice& a, const ValueChoice& b) { return a.value == b.value && a.label == b.label; };
  if (std::equal(choices.begin(), choices.end(), m.choices.begin(), m.choices.end(), same)) return;
  HWND box = item(m, IDC_MORE_CHOICE);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  for (const ValueChoice& c : choices) {
    SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(utf8ToWide(c.label).c_str()));
  }
  m.choices = std::move(choices);
}

// The entry chosen in the choice box as it shows it; none when the text
// there is typed.
std::optional<ValueChoice> chosen(const MoreWindow& m) {
  HWND box = item(m, IDC_MORE_CHOICE);
  const auto at = static_cast<std::size_t>(SendMessageW(box, CB_GETCURSEL, 0, 0));
  if (at >= m.choices.size() || textOf(box) != utf8ToWide(m.choices[at].label)) return std::nullopt;
  return m.choices[at];
}

// The member of the first selected row on 队伍; 0 for none.
std::int32_t selectedMember(const MoreWindow& m) {
  const std::vector<FieldKey> keys = selectedFieldKeys(item(m, IDC_MORE_LIST), m.rows);
  return keys.empty() || keys.front().group != FieldGroup::Party ? 0 : keys.front().id;
}

// Under the list: on 队伍 the actors to join and the party's buttons, each
// enabled where its step is possible; elsewhere the value box, or in its
// place the choice box where the selected rows take a value from a list.
void showValueControls(MoreWindow& m) {
  const bool party = m.tab == FieldTab::Party;
  showPartyControls(m.window, party);
  const FieldEdits& edits = editsOf(m);
  HWND box = item(m, IDC_MORE_CHOICE);
  const std::vector<FieldKey> keys = selectedFieldKeys(item(m, IDC_MORE_LIST), m.rows);
  fillChoices(m, party ? actorsToJoin(edits) : valueChoices(edits, keys));
  const bool choosing = party || !m.choices.empty();
  ShowWindow(item(m, IDC_MORE_VALUE), choosing ? SW_HIDE : SW_SHOWNA);
  ShowWindow(box, choosing ? SW_SHOWNA : SW_HIDE);
  if (!party) {
    // What the selected rows wear now shows as chosen (none when they
    // differ); setting it so tells no change.
    const std::optional<std::int64_t> now = heldValue(edits, keys);
    const auto at = std::find_if(m.choices.begin(), m.choices.end(), [&](const ValueChoice& c) { return now && c.value == *now; });
    SendMessageW(box, CB_SETCURSEL, at == m.choices.end() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(at - m.choices.begin()), 0);
    return;
  }
  if (SendMessageW(box, CB_GETCURSEL, 0, 0) < 0 && !m.choices.empty()) SendMessageW(box, CB_SETCURSEL, 0, 0);
  const std::optional<ValueChoice> joining = chosen(m);
  const std::int32_t member = selectedMember(m);
  const struct { int id; PartyStep step; std::int32_t actor; } buttons[] = {
      {IDC_MORE_JOIN, PartyStep::Join, joining ? static_cast<std::int32_t>(joining->value) : 0},
      {IDC_MORE_LEAVE, PartyStep::Leave, member},
      {IDC_MORE_UP, PartyStep::Up, member},
      {IDC_MORE_DOWN, PartyStep::Down, member},
  };
  for (const auto& b : buttons) EnableWindow(item(m, b.id), partyStepPossible(edits, b.step, b.actor) ? TRUE : FALSE);
}

// The values the selected rows take, and why a selected row that cannot
// change cannot.
void onSelectionChanged(MoreWindow& m) {
  showValueControls(m);
  HWND list = item(m, IDC_MORE_LIST);
  SetWindowTextW(item(m, IDC_MORE_RANGE), textToWide(rangeText(editsOf(m), selectedFieldKeys(list, m.rows))).c_str());
  int row = -1;
  while ((row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
    if (static_cast<std::size_t>(row) < m.rows.size() && !m.rows[static_cast<std::size_t>(row)].editable) {
      return showStatus(m, "不能修改：" + m.rows[static_cast<std::size_t>(row)].why);
    }
  }
}

// The rows of the tab, as the filter and the check box choose them.
// `sameRows`: the rows shown before with their values as they are now, the
// selection kept; otherwise none is selected and the list starts at its top.
void showRows(MoreWindow& m, bool sameRows) {
  HWND list = item(m, IDC_MORE_LIST);
  const bool heldOnly = IsDlgButtonChecked(m.window, IDC_MORE_HELD_ONLY) == BST_CHECKED;
  const bool changedOnly = IsDlgButtonChecked(m.window, IDC_MORE_CHANGED_ONLY) == BST_CHECKED;
  m.rows = fieldRows(editsOf(m), m.tab, wideToUtf8(textOf(item(m, IDC_MORE_FILTER))), heldOnly, changedOnly);
  if (!sameRows) ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessageW(list, LVM_SETITEMCOUNT, m.rows.size(), sameRows ? LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL : 0);
  if (!sameRows && !m.rows.empty()) ListView_EnsureVisible(list, 0, FALSE);
  InvalidateRect(list, nullptr, FALSE);
  showCount(m);
  showStatus(m, "");
  onSelectionChanged(m);
}

// The session's model of the open save with every field, read with the
// game's names when it holds the money alone.
void readAllFields(SaveEditorState& state) {
  if (!state.edits.allFields) openAllFields(state, readGameData(folderOf(state.stored.namedPath)));
}

// The open save with every field: its rows, its name (as the player named
// it) in the caption.
void showSave(MoreWindow& m) {
  SaveEditorState& state = m.session->state;
  readAllFields(state);
  SetWindowTextW(m.window, (textToWide("更多修改 - ") + fileNameOf(textToWide(state.stored.namedPath))).c_str());
  showRows(m, false);
  showStatus(m, gameRunningNotice(state));  // the game, running, may write over the change
}

void onTabChanged(MoreWindow& m) {
  m.tab = static_cast<FieldTab>(SendMessageW(item(m, IDC_MORE_TABS), TCM_GETCURSEL, 0, 0));
  showRows(m, false);
}

void stepTab(MoreWindow& m, int step) {
  HWND tabs = item(m, IDC_MORE_TABS);
  const int now = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
  SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>((now + step + FIELD_TAB_COUNT) % FIELD_TAB_COUNT), 0);
  onTabChanged(m);  // TCM_SETCURSEL tells nobody
}

// 设为: the value typed, or chosen in the choice box where it is shown.
void onSetClicked(MoreWindow& m) {
  const std::vector<FieldKey> keys = selectedFieldKeys(item(m, IDC_MORE_LIST), m.rows);
  HWND box = item(m, IDC_MORE_CHOICE);
  const bool choosing = IsWindowVisible(box) != 0;
  const std::optional<ValueChoice> choice = choosing ? chosen(m) : std::nullopt;
  const std::wstring typed = textOf(item(m, choosing ? IDC_MORE_CHOICE : IDC_MORE_VALUE));
  const SetOutcome outcome = choice ? setChosenValue(editsOf(m), keys, choice->value)
                                    : setTypedValues(editsOf(m), keys, wideToText(typed), wideToUtf8(typed));
  if (outcome.done) showRows(m, true);
  showStatus(m, outcome.message);
}

// A step of the party's (加入 the actor chosen, 移出, 上移, 下移 the member
// selected); the member's row selected where it now stands.
void onPartyStep(MoreWindow& m, PartyStep step) {
  const std::optional<ValueChoice> joining = chosen(m);
  const std::int32_t actor = step == PartyStep::Join ? (joining ? static_cast<std::int32_t>(joining->value) : 0)
                                                     : selectedMember(m);
  const SetOutcome outcome = changeParty(editsOf(m), step, actor);
  if (outcome.done) {
    showRows(m, true);
    const auto row = std::find_if(m.rows.begin(), m.rows.end(), [&](const FieldRow& r) { return r.key.id == actor; });
    if (row != m.rows.end()) selectFieldRow(item(m, IDC_MORE_LIST), static_cast<int>(row - m.rows.begin()));
  }
  // A button the step disabled (加入 with no one left, 上移 at the top)
  // would keep the focus where no key reaches: the list takes it.
  HWND focus = GetFocus();
  if (focus == nullptr || !IsWindowEnabled(focus)) SetFocus(item(m, IDC_MORE_LIST));
  showStatus(m, outcome.message);
}

// A value picked in the choice box is set at once; on 队伍 it is the actor
// 加入 takes.
void onChoicePicked(MoreWindow& m) {
  if (m.tab == FieldTab::Party) return showValueControls(m);
  const auto at = static_cast<std::size_t>(SendMessageW(item(m, IDC_MORE_CHOICE), CB_GETCURSEL, 0, 0));
  if (at >= m.choices.size()) return;
  const SetOutcome outcome =
      setChosenValue(editsOf(m), selectedFieldKeys(item(m, IDC_MORE_LIST), m.rows), m.choices[at].value);
  if (outcome.done) showRows(m, true);
  showStatus(m, outcome.message);
}

// One write of every change; then both windows show the save as written.
// A refused write closes nothing: the save (read anew when the player asked
// for it) and the changes stay, and the status line says so. False when
// nothing was written.
bool saveMoreChanges(MoreWindow& m) {
  if (changeCount(editsOf(m)) == 0) return true;
  HWND window = m.window;
  WindowSession& session = *m.session;
  const bool saved = saveFieldEdits(session.state, session.view);
  SendMessageW(GetWindow(window, GW_OWNER), WM_SAVE_WRITTEN, 0, 0);
  if (!IsWindow(window)) return saved;
  const MoreWindow& shown = *stateOf(window);
  const std::size_t kept = changeCount(editsOf(shown));
  const Text notice = gameRunningNotice(session.state);
  if (saved) {
    showStatus(shown, notice.empty() ? "已保存。" + notesLine(editsOf(shown).savedNotes) : notice);
  } else if (kept > 0) {
    showStatus(shown, changesKeptStatus(kept));
  }
  return saved;
}

// The selected rows whose changes are taken back (Delete, 恢复原值).
void onRevert(MoreWindow& m) {
  const std::size_t reverted = revertFieldEdits(editsOf(m), selectedFieldKeys(item(m, IDC_MORE_LIST), m.rows));
  // Where only the changes are shown the rows go with them.
  showRows(m, IsDlgButtonChecked(m.window, IDC_MORE_CHANGED_ONLY) != BST_CHECKED);
  showStatus(m, reverted > 0 ? Text("已恢复原值。") : Text("选中的项没有修改。"));
}

void onToggle(MoreWindow& m, const std::vector<FieldKey>& keys) {
  const SetOutcome outcome = toggleSwitches(editsOf(m), keys);
  if (outcome.done) showRows(m, true);
  showStatus(m, outcome.message);
}

// A row chosen (double click, Enter): a switch or a skill turns; where a
// value is chosen from a list the list drops; another's value goes into the
// value box, selected, for the player to type over.
void onRowChosen(MoreWindow& m) {
  HWND list = item(m, IDC_MORE_LIST);
  const std::vector<FieldKey> keys = selectedFieldKeys(list, m.rows);
  if (keys.empty()) return;
  if (toggledFields(keys)) return onToggle(m, keys);
  if (m.tab == FieldTab::Party) return;
  HWND box = item(m, IDC_MORE_CHOICE);
  if (IsWindowVisible(box)) {
    SetFocus(box);
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    return;
  }
  int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED | LVNI_SELECTED));
  if (row < 0) row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (row < 0 || static_cast<std::size_t>(row) >= m.rows.size()) return;
  HWND value = item(m, IDC_MORE_VALUE);
  SetWindowTextW(value, utf8ToWide(m.rows[static_cast<std::size_t>(row)].value).c_str());
  SetFocus(value);
  SendMessageW(value, EM_SETSEL, 0, -1);
}

// A letter or digit typed into the list: the next row whose name or number
// begins with the text typed so far, that row alone (Shift or not); none
// moves nothing. One letter typed again steps to the next row with it.
void onTypeAhead(MoreWindow& m, wchar_t c, DWORD time) {
  const bool fresh = m.typed.empty() || time - m.typedAt > TYPE_AHEAD_PAUSE_MS;
  m.typed = fresh ? std::wstring(1, c) : m.typed + c;
  m.typedAt = time;
  HWND list = item(m, IDC_MORE_LIST);
  const int focus = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  const bool oneLetter = m.typed.find_first_not_of(m.typed.front()) == std::wstring::npos;
  const std::wstring wanted = oneLetter ? m.typed.substr(0, 1) : m.typed;
  const int start = fresh || oneLetter ? focus + 1 : std::max(focus, 0);
  const std::optional<std::size_t> found =
      findRowStartingWith(m.rows, wideToUtf8(wanted), static_cast<std::size_t>(std::max(start, 0)));
  if (!found) return;
  m.typing = true;
  selectFieldRow(list, static_cast<int>(*found));
  m.typing = false;
}

// The list's right-click menu: 恢复原值 for the selected rows with a change.
void onListMenu(MoreWindow& m, LPARAM lParam) {
  HWND list = item(m, IDC_MORE_LIST);
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (lParam == -1) {  // from the keyboard: at the focused row
    RECT r{LVIR_BOUNDS};
    const int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (row < 0 || !SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r))) {
      GetClientRect(list, &r);
    }
    at = {r.left + 8, r.bottom};
    ClientToScreen(list, &at);
  }
  bool changed = false;
  int row = -1;
  while ((row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
    if (static_cast<std::size_t>(row) < m.rows.size() && m.rows[static_cast<std::size_t>(row)].changed) changed = true;
  }
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (changed ? MF_ENABLED : MF_GRAYED), IDM_MORE_REVERT,
              (textToWide("恢复原值") + L"\tDel").c_str());
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m.window, nullptr);
  DestroyMenu(menu);
  if (chosen == IDM_MORE_REVERT) onRevert(m);
}

void onDiscardClicked(MoreWindow& m) {
  discardFieldEdits(editsOf(m));
  showRows(m, true);
}

// Its size at `dpi`, beside its owner in the work area of the monitor that
// the owner is on, the owner's title bar and money row left in reach (the
// owner moved up when nothing else leaves them so).
void placeForDpi(HWND window, HWND owner, int dpi) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT main{}, money{};
  GetWindowRect(owner, &main);
  GetWindowRect(GetDlgItem(owner, IDC_MONEY_EDIT), &money);
  RECT keep = main;
  keep.bottom = std::min(main.bottom, money.bottom + scaledForDpi(4, dpi));
  const SecondWindowPlace place =
      placeBesideMain(monitor.rcWork, main, keep, moreWindowSizeForDpi(dpi), moreWindowMinimumSize(dpi));
  if (place.mainShift != 0) {
    SetWindowPos(owner, nullptr, main.left, main.top + place.mainShift, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const RECT& r = place.window;
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Made hidden on the owner's monitor, then sized for that monitor's DPI,
// which the window knows once it is there.
void onMoreCreate(MoreWindow& m, const CREATESTRUCTW& create) {
  m.dpi = dpiOfWindow(m.window);
  m.font = windowFont(m.dpi, m.font);
  createMoreControls(m.window);
  placeForDpi(m.window, create.hwndParent, m.dpi);
  RECT client{};
  GetClientRect(m.window, &client);
  layoutMoreControls(m.window, {client.right, client.bottom}, m.dpi, m.font);
}

void onMoreCommand(MoreWindow& m, WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == IDC_MORE_FILTER && code == EN_CHANGE) return showRows(m, false);
  if (id == IDC_MORE_HELD_ONLY && code == BN_CLICKED) return showRows(m, false);
  if (id == IDC_MORE_CHANGED_ONLY && code == BN_CLICKED) return showRows(m, false);
  if (id == IDC_MORE_SET && code == BN_CLICKED) return onSetClicked(m);
  if (id == IDC_MORE_SAVE && code == BN_CLICKED) return static_cast<void>(saveMoreChanges(m));
  if (id == IDC_MORE_DISCARD && code == BN_CLICKED) return onDiscardClicked(m);
  if (id == IDC_MORE_CHOICE && code == CBN_SELCHANGE) return onChoicePicked(m);
  const struct { int id; PartyStep step; } steps[] = {
      {IDC_MORE_JOIN, PartyStep::Join}, {IDC_MORE_LEAVE, PartyStep::Leave},
      {IDC_MORE_UP, PartyStep::Up}, {IDC_MORE_DOWN, PartyStep::Down}};
  for (const auto& s : steps) {
    if (id == s.id && code == BN_CLICKED) return onPartyStep(m, s.step);
  }
}

LRESULT onMoreNotify(MoreWindow& m, NMHDR& note) {
  if (note.idFrom == IDC_MORE_TABS && note.code == TCN_SELCHANGE) {
    onTabChanged(m);
    return 0;
  }
  if (note.idFrom != IDC_MORE_LIST) return 0;
  switch (note.code) {
    case LVN_GETDISPINFOW: onFieldListText(reinterpret_cast<NMLVDISPINFOW&>(note), m.rows); return 0;
    case LVN_ITEMCHANGED:
      if (!(reinterpret_cast<const NMLISTVIEW&>(note).uChanged & LVIF_STATE)) return 0;
      if (!m.typing) m.typed.clear();
      onSelectionChanged(m);
      return 0;
    case LVN_ODSTATECHANGED:
      if (!m.typing) m.typed.clear();
      onSelectionChanged(m);
      return 0;
    case LVN_ODFINDITEMW: return onFieldListFind(reinterpret_cast<const NMLVFINDITEMW&>(note), m.rows);
    case NM_DBLCLK:
      if (reinterpret_cast<const NMITEMACTIVATE&>(note).iItem >= 0) onRowChosen(m);
      return 0;
    case NM_CUSTOMDRAW: return onFieldListDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(note), m.rows);
  }
  return 0;
}

void onMoreSize(const MoreWindow& m, WPARAM wParam, LPARAM lParam) {
  if (wParam == SIZE_MINIMIZED) return;
  layoutMoreControls(m.window, {LOWORD(lParam), HIWORD(lParam)}, m.dpi, m.font);
}

void onMoreMinMax(const MoreWindow& m, MINMAXINFO& info) {
  const SIZE least = moreWindowMinimumSize(m.dpi);
  info.ptMinTrackSize = {least.cx, least.cy};
}

// Moved to a monitor of another DPI: the place Windows suggests, the font
// and layout of the new DPI.
void onMoreDpiChanged(MoreWindow& m, WPARAM wParam, LPARAM lParam) {
  m.dpi = HIWORD(wParam);
  m.font = windowFont(m.dpi, m.font);
  const auto* r = reinterpret_cast<const RECT*>(lParam);
  SetWindowPos(m.window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(m.window, &client);
  layoutMoreControls(m.window, {client.right, client.bottom}, m.dpi, m.font);
}

// As a dialog does: the control that had the focus gets it back when the
// window is active again (after a message box).
void onMoreActivate(MoreWindow& m, WPARAM wParam) {
  HWND focus = GetFocus();
  if (LOWORD(wParam) == WA_INACTIVE) {
    if (focus != nullptr && IsChild(m.window, focus)) m.lastFocus = focus;
    return;
  }
  PostMessageW(m.window, WM_MORE_RESTORE_FOCUS, 0, 0);
}

void onMoreRestoreFocus(const MoreWindow& m) {
  HWND window = m.window;
  if (GetActiveWindow() != window) return;
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window, focus)) return;
  HWND last = m.lastFocus;
  HWND target = last != nullptr && IsWindow(last) && IsWindowEnabled(last) && IsWindowVisible(last)
                    ? last
                    : GetNextDlgTabItem(window, last, FALSE);
  if (target != nullptr) SetFocus(target);
}

void onMoreClose(HWND window) {
  // The window stays when the player keeps its changes, or their save fails.
  if (settlePendingChanges(GetWindow(window, GW_OWNER)) && IsWindow(window)) DestroyWindow(window);
}

// The model back to the money alone: the main window keeps no more of the
// save than its money needs.
void onMoreDestroyed(MoreWindow& m) {
  closeAllFields(m.session->state);
  if (m.font != nullptr && m.font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(m.font);
  m.font = nullptr;
}

// The state is made with the window, from the session its owner passes to
// CreateWindowExW, and goes with it.
void adoptState(HWND window, const CREATESTRUCTW& create) {
  auto* m = new MoreWindow;
  m->window = window;
  m->session = static_cast<WindowSession*>(create.lpCreateParams);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m));
}

void dropState(HWND window, MoreWindow* m) {
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  delete m;
}

LRESULT CALLBACK moreWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) adoptState(window, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
  MoreWindow* m = stateOf(window);
  if (m == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: onMoreCreate(*m, *reinterpret_cast<const CREATESTRUCTW*>(lParam)); return 0;
    case WM_COMMAND: onMoreCommand(*m, wParam); return 0;
    case WM_NOTIFY: return onMoreNotify(*m, *reinterpret_cast<NMHDR*>(lParam));
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wParam) != item(*m, IDC_MORE_LIST)) break;
      onListMenu(*m, lParam);
      return 0;
    case WM_SIZE: onMoreSize(*m, wParam, lParam); return 0;
    case WM_GETMINMAXINFO: onMoreMinMax(*m, *reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_DPICHANGED: onMoreDpiChanged(*m, wParam, lParam); return 0;
    case WM_ACTIVATE: onMoreActivate(*m, wParam); break;
    case WM_MORE_RESTORE_FOCUS: onMoreRestoreFocus(*m); return 0;
    case WM_CLOSE: onMoreClose(window); return 0;
    case WM_DESTROY: onMoreDestroyed(*m); return 0;
    case WM_NCDESTROY: dropState(window, m); break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool registerMoreWindowClass(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return true;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = moreWindowProcedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = MORE_WINDOW_CLASS;
  registered = RegisterClassExW(&wc) != 0;
  return registered;
}

}  // namespace

void openMoreWindow(HWND owner, WindowSession& session) {
  if (!session.state.stored.saveFile) return session.view.showMessage("请先打开存档。", MessageIcon::Error);
  if (const MoreWindow* open = moreWindowOf(owner)) {
    if (IsIconic(open->window)) ShowWindow(open->window, SW_RESTORE);
    SetForegroundWindow(open->window);
    return;
  }
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  if (!registerMoreWindowClass(instance)) return;
  RECT at{};
  GetWindowRect(owner, &at);
  HWND window = CreateWindowExW(0, MORE_WINDOW_CLASS, L"", MORE_WINDOW_STYLE, at.left, at.top, 100, 100, owner,
                                nullptr, instance, &session);
  if (window == nullptr) return;
  MoreWindow& m = *stateOf(window);
  showSave(m);
  ShowWindow(window, SW_SHOWNORMAL);
  SetFocus(item(m, IDC_MORE_LIST));
}

bool settlePendingChanges(HWND owner) {
  const MoreWindow* m = moreWindowOf(owner);
  const std::size_t count = m != nullptr ? changeCount(editsOf(*m)) : 0;
  if (count == 0) return true;
  const int answer = messageBox(owner, "有 " + std::to_string(count) + " 项修改还没有保存，要保存吗？",
                                MB_YESNOCANCEL | MB_ICONQUESTION);
  MoreWindow* still = moreWindowOf(owner);  // as the answer finds it
  if (answer == IDYES) return still == nullptr || saveMoreChanges(*still);
  if (answer != IDNO) return false;
  if (still != nullptr) onDiscardClicked(*still);
  return true;
}

void moreWindowFollowSave(HWND owner, bool anotherSave) {
  MoreWindow* m = moreWindowOf(owner);
  if (m == nullptr) return;
  const SaveEditorState& state = m->session->state;
  if (!state.stored.saveFile) {
    DestroyWindow(m->window);  // nothing left to change; its changes were settled before the save was left
    return;
  }
  if (anotherSave) return showSave(*m);
  // Opened again, the model holds the money alone; after a write the
  // session has read it again already.
  readAllFields(m->session->state);
  showRows(*m, true);
}

void enableMoreWindow(HWND owner, bool enabled) {
  if (const MoreWindow* m = moreWindowOf(owner)) EnableWindow(m->window, enabled ? TRUE : FALSE);
}

bool handleMoreWindowKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
  HWND window = GetAncestor(msg.hwnd, GA_ROOT);
  MoreWindow* m = isMoreWindow(window) ? stateOf(window) : nullptr;
  if (m == nullptr) return false;
  HWND list = item(*m, IDC_MORE_LIST);
  if (msg.message == WM_CHAR) {
    // The list's own search would select a range from row 0 with Shift.
    if (msg.hwnd != list || msg.wParam <= L' ') return false;
    onTypeAhead(*m, static_cast<wchar_t>(msg.wParam), msg.time);
    return true;
  }
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (msg.wParam) {
    case VK_TAB: {
      if (control) {
        stepTab(*m, shift ? -1 : 1);
        return true;
      }
      HWND next = GetNextDlgTabItem(window, GetFocus(), shift ? TRUE : FALSE);
      if (next == nullptr) return true;
      SetFocus(next);
      // As a dialog does: an edit box tabbed into has its text selected, typed over.
      if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
      return true;
    }
    case VK_DELETE:
      if (msg.hwnd != list) return false;
      onRevert(*m);
      return true;
    case VK_SPACE: {
      if (msg.hwnd != list || control || shift) return false;
      const std::vector<FieldKey> keys = selectedFieldKeys(list, m->rows);
      if (!toggledFields(keys)) return false;
      onToggle(*m, keys);
      return true;
    }
    case 'S':
      if (!control) return false;
      saveMoreChanges(*m);
      return true;
    case VK_RETURN:
      if (msg.hwnd == list) {
        onRowChosen(*m);
        return true;
      }
      if (GetParent(msg.hwnd) == item(*m, IDC_MORE_CHOICE)) {  // the choice box's own edit box
        if (m->tab == FieldTab::Party) {
          onPartyStep(*m, PartyStep::Join);
        } else {
          onSetClicked(*m);
        }
        return true;
      }
      if (msg.hwnd != item(*m, IDC_MORE_VALUE)) return false;
      onSetClicked(*m);
      return true;
    case VK_ESCAPE:
      if (msg.hwnd == item(*m, IDC_MORE_VALUE)) {
        SetWindowTextW(msg.hwnd, L"");
      } else {
        PostMessageW(window, WM_CLOSE, 0, 0);
      }
      return true;
  }
  return false;
}
