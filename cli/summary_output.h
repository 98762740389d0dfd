#pragma once
// A save's summary as saveedit-cli prints it for programs: JSON, UTF-8, null
// for a missing field.
#include <nlohmann/json.hpp>

#include "save/save_summary.h"

// money, play_time_seconds, save_count, steps, map_id, map_name, party
// ([{name, level}]), modified (ISO 8601, UTC).
nlohmann::json summaryJson(const SaveSummary& summary);
