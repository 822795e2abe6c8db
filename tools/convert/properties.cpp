/*
 * Looks up a font's BDF properties, turns values between written and plain form, and words the
 * note on what an output drops. PropertyText and PropertyNumber build on FindProperty, and
 * KeepsItsCharset joins the unquoted registry with a test of the glyph codes. BdfPropertyOfYaff
 * maps yaff keys to BDF ones, and NoteLeftOut asks it which yaff keys are not BDF properties in
 * another form. No state is kept between calls; only NoteLeftOut changes an argument, adding at
 * most one line to notes.
 */
#include "tools/convert/properties.h"

#include <algorithm>

#include "tools/convert/limits.h"
#include "tools/convert/textlines.h"
#include "tools/convert/words.h"

namespace convert {

// The pointer reaches into font.properties, so it must not outlive a change to that list. Names
// compare with case.
const std::string* FindProperty(const Font& font, std::string_view name) {
  for (const auto& [key, value] : font.properties) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::optional<std::string> PropertyText(const Font& font, std::string_view name) {
  const std::string* value = FindProperty(font, name);
  if (!value) return std::nullopt;
  return UnquotedValue(*value);
}

std::string UnquotedValue(std::string_view value) {
  value = Trim(value);
  // A lone quote is both front and back, so the size test keeps it from passing as a quoted
  // string.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  // Stops before the closing quote. In "a""b" the first inner quote is copied and the second
  // skipped, which gives a"b.
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    out += value[i];
    if (value[i] == '"' && value[i + 1] == '"') ++i;
  }
  return out;
}

std::optional<long long> PropertyNumber(const Font& font, std::string_view name) {
  const std::string* value = FindProperty(font, name);
  if (!value) return std::nullopt;
  // Only trimmed, not unquoted as in PropertyText: a quoted number reaches IntegerOf with its
  // quotes.
  return IntegerOf(Trim(*value), -(1LL << 40), 1LL << 40);
}

bool IsUnicodeRegistry(std::string_view registry) {
  const std::string r = Upper(registry);
  return r == "ISO10646" || r == "UNICODE";
}

bool KeepsItsCharset(const Font& font) {
  const auto registry = PropertyText(font, "CHARSET_REGISTRY");
  // all_of is true for an empty list, so a font without glyphs has to be turned away here.
  if (!registry || IsUnicodeRegistry(*registry) || font.glyphs.empty()) return false;
  return std::all_of(font.glyphs.begin(), font.glyphs.end(),
                     [](const Glyph& g) { return g.code && *g.code <= MaxCode; });
}

std::string QuotedValue(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Without the cast, where char is signed, bytes from 0x80 up would be negative and turn into
    // spaces, spoiling UTF-8 text.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

std::string WritablePropertyName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) c = '_';
  }
  // Keywords a reader takes as the end of the list, or as no property.
  for (std::string_view keyword :
       {"COMMENT", "ENDPROPERTIES", "STARTPROPERTIES", "CHARS", "STARTCHAR", "ENDFONT"}) {
    // Compared after the replacement above and with case, so "chars" stays a valid name.
    if (out == keyword) return "";
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> BdfPropertyOfYaff(std::string_view key, std::string_view value) {
  static constexpr std::pair<std::string_view, std::string_view> Same[] = {
      {"family", "FAMILY_NAME"}, {"foundry", "FOUNDRY"},       {"copyright", "COPYRIGHT"},
      {"notice", "NOTICE"},      {"weight", "WEIGHT_NAME"}, {"setwidth", "SETWIDTH_NAME"}};
  const std::string k = Lower(key);
  for (const auto& [yaffKey, bdfName] : Same) {
    if (k == yaffKey) return std::pair{std::string(bdfName), QuotedValue(value)};
  }
  if (k == "slant") {
    const std::string v = Lower(Trim(value));
    // Any other slant gives nothing, so NoteLeftOut lists it among yaff's own properties.
    const char* letter = v == "roman" ? "R" : v == "italic" ? "I" : v == "oblique" ? "O" : nullptr;
    if (letter) return std::pair{std::string("SLANT"), QuotedValue(letter)};
  }
  return std::nullopt;
}

namespace {

constexpr std::size_t NamesShown = 4;

}  // namespace

void NoteLeftOut(const Font& font, const std::string& output, const char* format, Keeps keeps,
                 const std::vector<std::string_view>& kept, bool yaffKept, std::vector<std::string>& notes) {
  if (keeps == Keeps::All && yaffKept) return;
  std::vector<std::string> lost;
  if (keeps != Keeps::All) {
    auto isKept = [&](std::string_view name) {
      return keeps == Keeps::Some && std::find(kept.begin(), kept.end(), name) != kept.end();
    };
    // The copyright and the licence first: what matters most to know is gone.
    for (std::string_view first : {"COPYRIGHT", "NOTICE"}) {
      if (FindProperty(font, first) && !isKept(first)) lost.emplace_back(first);
    }
    if (!font.xlfd.empty() && !isKept("FONT")) lost.emplace_back("FONT");
    for (const auto& [name, value] : font.properties) {
      if (name == "COPYRIGHT" || name == "NOTICE" || isKept(name)) continue;
      // A name that occurs twice, or a FONT already taken from the xlfd, is listed once.
      if (std::find(lost.begin(), lost.end(), name) == lost.end()) lost.push_back(name);
    }
    if (!font.size.empty() && !isKept("SIZE")) lost.emplace_back("SIZE");
  }
  if (!yaffKept) {
    for (const auto& [key, value] : font.yaffProperties) {
      // One that gives a BDF property is that property, named above if lost.
      if (!BdfPropertyOfYaff(key, value)) lost.push_back(key);
    }
  }
  const std::size_t comments = keeps == Keeps::All ? 0 : font.comments.size();
  if (lost.empty() && comments == 0) return;
  std::vector<std::string> items;
  for (std::size_t i = 0; i < lost.size() && i < NamesShown; ++i) items.push_back(Shown(lost[i]));
  if (lost.size() > NamesShown) items.push_back(Num(lost.size() - NamesShown) + " more");
  if (comments) items.push_back(Num(comments) + (comments == 1 ? " comment" : " comments"));
  // With Keeps::All, lost can hold only yaff keys here, which is why the last wording speaks of
  // them alone.
  std::string text = output + ": " + format +
                     (keeps == Keeps::None   ? " keeps no properties: "
                      : keeps == Keeps::Some ? " keeps only some properties: "
                                             : " has no place for yaff's own properties: ");
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Three items read "A, B and C": a comma before the second, "and" before the last.
    if (i) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  notes.push_back(text + " left out");
}

}  // namespace convert
