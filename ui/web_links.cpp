#include "web_links.h"

#include <windows.h>
#include <shellapi.h>

#include "text/wide_text.h"

namespace {

// The maker's pages. Placeholders under the reserved .example domain until
// the real addresses are known.
const Text FORUM_HOME_URL = "https://forum.qingyou.example";
const Text SITE_HOME_URL = "https://www.qingyou.example/?byi";

void openWebPage(const Text& address) {
  // The outcome is ignored: a missing browser is not the editor's business.
  ShellExecuteW(nullptr, L"open", textToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

void onCheckUpdateClicked() { openWebPage(FORUM_HOME_URL); }

void onCreditPressed() { openWebPage(SITE_HOME_URL); }
