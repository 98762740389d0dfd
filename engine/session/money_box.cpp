#include "session/money_box.h"

#include "text/codec.h"
#include "text/number_text.h"

namespace {

constexpr std::int64_t MAX_SHOWN = 0x7FFFFFFF;  // the box's number is 32 bits

// The byte after the Fixnum's 'i' in a negative number's forms: 80 to FB
// short, FC to FF long. FB is refused too though Ruby reads it as 0 (its
// dump writes 0 as 00).
constexpr std::uint8_t MAX_ACCEPTED_HEADER = 0x7F;

// The most of a refused text the message repeats, in bytes.
constexpr std::size_t MAX_TYPED_SHOWN = 40;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The box's text without the blanks around it: ASCII spaces, tabs, line
// breaks and the ideographic space (GBK A1 A1), read a character at a time.
Text withoutBlanksAround(const Text& text) {
  std::size_t first = Text::npos, last = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t width = static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
    const bool blank = width == 1 ? isBlank(text[i]) : text.compare(i, 2, "\xA1\xA1") == 0;
    if (!blank) {
      if (first == Text::npos) first = i;
      last = i + width;
    }
    i += width;
  }
  return first == Text::npos ? Text() : text.substr(first, last - first);
}

// At most MAX_TYPED_SHOWN bytes of `text`, never half a character.
Text shortened(const Text& text) {
  if (text.size() <= MAX_TYPED_SHOWN) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t width = static_cast<unsigned char>(text[end]) >= 0x80 && end + 1 < text.size() ? 2 : 1;
    if (end + width > MAX_TYPED_SHOWN) break;
    end += width;
  }
  return text.substr(0, end) + "…";
}

}  // namespace

const SaveField* moneyField(const SaveEditorState& state) { return state.edits.model.find(MONEY_FIELDS.front()); }

bool showMoneyField(SaveEditorState& state, const EditorView& view) {
  const SaveField* gold = moneyField(state);
  if (gold == nullptr || !gold->editable || gold->value.type != ValueType::Integer || gold->extent < 2) return false;
  if (state.stored.saveContent[static_cast<std::size_t>(gold->at + 1)] > MAX_ACCEPTED_HEADER) return false;
  const std::int64_t amount = gold->value.integer;
  view.setMoneyText(intToText(static_cast<std::int32_t>(amount)));
  // Accept on the amount as the edit box now holds it.
  return amount >= 0 && amount <= MAX_SHOWN && textToInt(view.moneyText()) >= 0;
}

std::optional<std::int64_t> amountInBox(const Text& text) {
  return parseWholeNumber(withoutBlanksAround(text), NumberForms{.sign = false, .fullWidth = true});
}

Text amountRefusal(const Text& typed) {
  const Text rule = "魔币只能是 0～" + intToText(MAX_AMOUNT) + " 之间的整数，只填数字。";
  const Text shown = withoutBlanksAround(typed).empty() ? Text("（空）") : "“" + shortened(typed) + "”";
  return rule + "\r\n您填的是：" + shown + "\r\n存档未修改。";
}

bool moneyTyped(const SaveEditorState& state, const EditorView& view) {
  const SaveField* gold = moneyField(state);
  if (!state.stored.saveFile || gold == nullptr) return false;
  const std::optional<std::int64_t> shown = amountInBox(view.moneyText());
  return !shown || *shown != gold->value.integer;
}
