#pragma once
// saveedit-cli's fields and set FIELD=VALUE...: every field players edit,
// and several changes in one write.
#include <vector>

#include "text/text.h"

int listFields(const Text& path, bool json);
// `assignments`: FIELD=VALUE, at least one.
int setFields(const Text& path, const std::vector<Text>& assignments);
