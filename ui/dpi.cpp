/*
 * Looks up each display-scaling entry point once, at first use, and falls back step by step:
 * dpiOfWindow tries the window's own DPI, then its monitor's, then systemDpi. systemDpi reads the
 * screen device context and returns BASE_DPI when that gives nothing above zero.
 * outerSizeForClient and windowFont size frames and fonts to a DPI taken from these.
 */
#include "dpi.h"

namespace {

template <class Function>
Function lookUp(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  if (loaded == nullptr) loaded = LoadLibraryW(module);
  return loaded == nullptr ? nullptr : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

}  // namespace

int systemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : BASE_DPI;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : BASE_DPI;
}

int dpiOfWindow(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Static, so the lookup happens on the first call only. A zero DPI from it falls through to the
  // next source.
  static const auto getDpiForWindow = lookUp<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  // Windows 8.1: the monitor's own DPI (MDT_EFFECTIVE_DPI is 0).
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = lookUp<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (getDpiForMonitor != nullptr &&
      SUCCEEDED(getDpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), 0, &x, &y)) && y > 0) {
    return static_cast<int>(y);
  }
  return systemDpi();
}

SIZE outerSizeForClient(SIZE client, DWORD style, DWORD exStyle, int dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = lookUp<AdjustForDpiFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT r{0, 0, client.cx, client.cy};
  if (adjustForDpi != nullptr) {
    adjustForDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi));
  } else {
    AdjustWindowRectEx(&r, style, FALSE, exStyle);  // the frame at the system's DPI
  }
  return {r.right - r.left, r.bottom - r.top};
}

HFONT windowFont(int dpi, HFONT old) {
  const auto stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HFONT font = stock;
  LOGFONTW logFont{};
  if (dpi != systemDpi() && GetObjectW(stock, sizeof(logFont), &logFont) == sizeof(logFont)) {
    // Scaled from the system DPI that the stock font is made for: a height of -12 at 96 becomes
    // -18 at 144.
    logFont.lfHeight = MulDiv(logFont.lfHeight, dpi, systemDpi());
    logFont.lfWidth = MulDiv(logFont.lfWidth, dpi, systemDpi());
    HFONT scaled = CreateFontIndirectW(&logFont);
    if (scaled != nullptr) font = scaled;
  }
  if (old != nullptr && old != stock && old != font) DeleteObject(old);
  return font;
}
