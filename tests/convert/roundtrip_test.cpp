// Round trips through the built tool: a .set font out to another format and
// back gives the same file byte for byte, for the shipped fonts and for the
// largest font the editor can hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tests/support/screenread.h"

namespace converttest {
namespace {

struct SetFont {
  const char* name;
  const char* cell;  // for reading a sheet back
};

const SetFont Fonts[] = {
    {"8x8font.SET", "8x8"},  // 8 x 8, codes 0 to 255
    {"normal.set", "8x12"},  // the editor's start-up font, codes 32 to 127
    {"big.set", "36x36"},    // 36 x 36, all 256 codes: 46087 bytes
    {"odd.set", "12x10"},    // 12 x 10, two bytes a row, codes 65 to 90
};

struct Middle {
  const char* file;              // the file name in between
  const char* magic;             // how that file starts: it really is the other format
  bool cell;                     // reading it back needs --cell
  bool grid;                     // a sheet with a grid
  bool eightWide;                // only fonts 8 pixels wide fit
  std::vector<std::string> out;  // more arguments for the way out
};

const Middle Middles[] = {
    {"mid.bdf", "STARTFONT 2.1\n", false, false, false, {}},
    {"mid.psf", "\x72\xB5\x4A\x86", false, false, false, {}},
    {"mid.psfu", "\x72\xB5\x4A\x86", false, false, false, {}},
    {"mid.psf.gz", "\x1F\x8B", false, false, false, {}},
    {"mid1.psf", "\x36\x04", false, false, true, {"--to", "psf1"}},
    {"mid.yaff", "# made by tegn-convert\n", false, false, false, {}},
    // A sheet made by the tool records its cell and grid: no --cell or --grid back.
    {"mid.png", "\x89PNG", false, false, false, {}},
    {"grid.png", "\x89PNG", false, false, false, {"--grid"}},
    {"mid.bdf.gz", "\x1F\x8B", false, false, false, {}},
};

void PrintTo(const SetFont& f, std::ostream* os) { *os << f.name; }
void PrintTo(const Middle& m, std::ostream* os) { *os << m.file; }

class RoundTrip : public ::testing::TestWithParam<std::tuple<SetFont, Middle>> {
 protected:
  testsupport::TempDir dir;

  fs::path Prepare(const SetFont& font) {
    const fs::path p = dir.path / font.name;
    const std::string name = font.name;
    if (name == "big.set") {
      WriteBytes(p, testsupport::MakeFontFile(36, 36, 0, 255, Pattern));
    } else if (name == "odd.set") {
      WriteBytes(p, testsupport::MakeFontFile(12, 10, 65, 90, Pattern));
    } else {
      fs::copy_file(ShippedFont(name), p);
    }
    return p;
  }
};

TEST_P(RoundTrip, GivesBackTheSameFile) {
  const auto& [font, middle] = GetParam();
  const fs::path in = Prepare(font);
  const std::string original = ReadBytes(in);
  ASSERT_GE(original.size(), 128u);
  std::vector<std::string> out = middle.out;
  out.insert(out.end(), {font.name, middle.file});
  const Outcome there = RunConvert(dir.path, out);
  if (middle.eightWide && original[4] != 8) {
    // PSF 1 holds glyphs 8 pixels wide only: refused, nothing written.
    EXPECT_EQ(there.status, 65);
    EXPECT_NE(there.err.find("PSF 1 holds at most 8 x 255"), std::string::npos) << there.err;
    EXPECT_FALSE(fs::exists(dir.path / middle.file));
    return;
  }
  ASSERT_EQ(there.status, 0) << there.err;
  const std::string between = ReadBytes(dir.path / middle.file);
  ASSERT_EQ(between.substr(0, std::string(middle.magic).size()), middle.magic);

  std::vector<std::string> back;
  if (middle.cell) back.insert(back.end(), {"--cell", font.cell});
  if (middle.grid) back.push_back("--grid");
  back.insert(back.end(), {middle.file, "back.set"});
  const Outcome home = RunConvert(dir.path, back);
  ASSERT_EQ(home.status, 0) << home.err;
  EXPECT_EQ(home.err.find("skipped"), std::string::npos) << home.err;
  const std::string result = ReadBytes(dir.path / "back.set");
  EXPECT_EQ(result.size(), original.size());
  EXPECT_TRUE(result == original) << "the font came back changed";
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(Fonts), ::testing::ValuesIn(Middles)),
                         [](const ::testing::TestParamInfo<RoundTrip::ParamType>& p) {
                           std::string name =
                               std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).file;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The encodings change what the other format says (BDF ENCODING, yaff
// labels, the PSF Unicode table) but every one of them comes back whole,
// codes without a character in the encoding included.
struct EncodingCase {
  const char* encoding;
  const char* bdfOf155;  // the BDF ENCODING line of byte code 155
  const char* bdfOf91;   // and of code 91 ('[' in ASCII)
};

const EncodingCase Encodings[] = {
    {"cp865", "ENCODING 248\n", "ENCODING 91\n"},          // ø
    {"cp437", "ENCODING 162\n", "ENCODING 91\n"},          // ¢
    {"iso646-dk", "ENCODING -1 155\n", "ENCODING 198\n"},  // no character; Æ
    {"latin1", "ENCODING 155\n", "ENCODING 91\n"},
    {"none", "ENCODING 155\n", "ENCODING 91\n"},  // FontSpecific codes
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.encoding; }

using EncodingRoundTrip = CaseTest<EncodingCase>;

TEST_P(EncodingRoundTrip, EveryFormatBringsBackAll256Codes) {
  fs::copy_file(ShippedFont("8x8font.SET"), dir.path / "in.set");
  const std::string original = ReadBytes(dir.path / "in.set");
  for (const char* mid : {"mid.bdf", "mid.yaff", "mid.psf"}) {
    SCOPED_TRACE(mid);
    ASSERT_EQ(RunConvert(dir.path, {"--encoding", c.encoding, "in.set", mid}).status, 0);
    const Outcome back = RunConvert(dir.path, {"--encoding", c.encoding, mid, "back.set"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(ReadBytes(dir.path / "back.set") == original);
  }
  const std::string bdf = ReadBytes(dir.path / "mid.bdf");
  // The glyphs keep the file's order, codes 0 to 255: the 92nd and 156th.
  std::vector<std::string> blocks;
  for (std::size_t at = bdf.find("STARTCHAR "); at != std::string::npos;
       at = bdf.find("STARTCHAR ", at + 1)) {
    blocks.push_back(bdf.substr(at, bdf.find("SWIDTH", at) - at));
  }
  ASSERT_EQ(blocks.size(), 256u);
  EXPECT_NE(blocks[155].find(c.bdfOf155), std::string::npos) << blocks[155];
  EXPECT_NE(blocks[91].find(c.bdfOf91), std::string::npos) << blocks[91];
  const bool unicode = std::string(c.encoding) != "none";
  EXPECT_EQ(bdf.find("CHARSET_REGISTRY \"ISO10646\"") != std::string::npos, unicode);
}

INSTANTIATE_TEST_SUITE_P(Encodings, EncodingRoundTrip, ::testing::ValuesIn(Encodings),
                         [](const ::testing::TestParamInfo<EncodingCase>& p) {
                           std::string name = p.param.encoding;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace converttest
