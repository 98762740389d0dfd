#pragma once
// The two web links of the main window: the update button and the credit
// label open the maker's pages in the default browser.

void onCheckUpdateClicked();
void onCreditPressed();
