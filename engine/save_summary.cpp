#include "save_summary.h"

#include "game_data_files.h"
#include "save_model.h"

// One walk for the model and the summary: the summary is the model's.
SaveSummaryResult summariseSave(ByteSpan content) {
  static const std::vector<FieldKey> none;
  return readSaveModel(content, &none).summary;
}

std::optional<std::string> mapNameIn(ByteSpan mapInfos, std::int64_t mapId) {
  const std::optional<NamesById> names = readMapNames(mapInfos);
  return names ? nameOf(*names, mapId) : std::nullopt;
}
