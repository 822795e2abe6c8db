// What a font says about itself beside its glyphs: its BDF properties by
// name, the values BDF writes, and the note of an output that cannot hold
// them all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/convert/model.h"

namespace convert {

// The value of the font's first property of the name as written, or null.
const std::string* FindProperty(const Font& font, std::string_view name);
// Its text: a quoted value without the quotes (a doubled quote one quote),
// a number as written; nothing when the font has no such property.
std::optional<std::string> PropertyText(const Font& font, std::string_view name);
// Its value as a whole number, when it is one.
std::optional<long long> PropertyNumber(const Font& font, std::string_view name);

// A text as BDF writes a string value: in quotes, a quote inside doubled,
// a line end or other control character made a space.
std::string QuotedValue(std::string_view text);
// A property value as written, read back: a quoted string without its
// quotes ("" inside stands for one quote), a number as it stands.
std::string UnquotedValue(std::string_view value);

// A property name as BDF can write it: no spaces or control characters.
// Empty for a name no BDF file can hold as a property (empty, or a keyword
// of the format's own that a reader would take as the end of the list).
std::string WritablePropertyName(std::string_view name);

// True for a CHARSET_REGISTRY whose codes are Unicode's.
bool IsUnicodeRegistry(std::string_view registry);

// True when the font's properties name a charset other than Unicode and
// every glyph has a code: the codes are that charset's (a BDF or PCF font's
// own, or one passed on through yaff), and BDF and yaff write them, with
// the charset, as they were read. Their characters then follow from the
// charset; BDF writes those it cannot tell from it in the glyph's COMMENT.
bool KeepsItsCharset(const Font& font);

// The BDF property that a yaff property of the same meaning gives, name
// and value as BDF writes it ("family: Hand" gives FAMILY_NAME "Hand",
// "slant: italic" SLANT "I"); nothing for a key BDF has no property for.
std::optional<std::pair<std::string, std::string>> BdfPropertyOfYaff(std::string_view key, std::string_view value);

// What a writer keeps of the font's properties.
enum class Keeps : uint8_t { All, Some, None };

// The one note of an output that leaves out what the font says about
// itself: "out.psf: PSF keeps no properties: COPYRIGHT, NOTICE, FOUNDRY,
// FAMILY_NAME and 24 more left out". kept names the properties a writer of
// Keeps::Some holds; yaffKept says whether yaff's own properties survive.
void NoteLeftOut(const Font& font, const std::string& output, const char* format, Keeps keeps,
                 const std::vector<std::string_view>& kept, bool yaffKept, std::vector<std::string>& notes);

}  // namespace convert
