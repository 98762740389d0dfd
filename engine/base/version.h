#pragma once
// The product's version: the window's version information and
// `saveedit-cli --version` both show it.
#define SAVEEDIT_VERSION_NUMBERS 0, 4, 0, 0
#define SAVEEDIT_VERSION_TEXT "0.4.0.0"
