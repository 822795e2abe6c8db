// Several inputs in one run (--out-dir): each output the same bytes as the
// one-file conversion gives, named after its input; a command line that
// would clash or overwrite an input refused before anything is written; a
// failing input reported on its own line while the others are written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tools/convert/formats.h"

namespace converttest {
namespace {

// A folder with in/ holding four fonts of four formats (one of them gzip
// data) and an empty out/.
struct Inputs {
  testsupport::TempDir dir;
  std::vector<std::string> names = {"in/normal.bdf", "in/system.psf.gz", "in/normal-copy.yaff", "in/8x8font.SET"};
  // The outputs' names without their ending, in the inputs' order.
  std::vector<std::string> stems = {"normal", "system", "normal-copy", "8x8font"};

  // The order of the steps matters: 8x8font.SET is copied into in/ first because system.psf.gz is
  // made from it. normal.set stays outside in/, so it serves only as a source for the two fonts
  // made from it.
  Inputs() {
    fs::create_directory(dir.path / "in");
    fs::create_directory(dir.path / "out");
    fs::copy_file(ShippedFont("8x8font.SET"), dir.path / "in/8x8font.SET");
    fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
    const std::pair<const char*, const char*> made[] = {
        {"normal.set", "in/normal.bdf"}, {"normal.set", "in/normal-copy.yaff"}, {"in/8x8font.SET", "in/system.psf.gz"}};
    for (const auto& [from, to] : made) {
      const Outcome o = RunConvert(dir.path, {from, to});
      // A constructor cannot use the ASSERT macros, which return from a void function. The
      // exception fails the test and names the font that could not be made.
      if (o.status != 0) throw std::runtime_error(std::string(to) + ": " + o.err);
    }
  }

  // Runs in the temporary folder, so inputs and --out-dir can be given relative to it. The options
  // go before the inputs.
  Outcome Batch(const std::vector<std::string>& options, const std::vector<std::string>& inputs) const {
    std::vector<std::string> args = options;
    args.insert(args.end(), inputs.begin(), inputs.end());
    return RunConvert(dir.path, args);
  }
};

// A last line without a newline is kept, and a closing newline adds no empty line: "a\nb" gives a
// and b, "a\n" gives only a. Without a newline, substr cuts the oversized length down to the rest
// of the text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Notes are dropped by their prefix and all other lines are kept, so an unexpected message of
// another form still shows up in the comparison.
std::vector<std::string> Errors(const std::string& err) {
  std::vector<std::string> errors;
  for (const std::string& line : Lines(err)) {
    if (line.rfind("tegn-convert: note: ", 0) != 0) errors.push_back(line);
  }
  return errors;
}

// The ending is given apart from the format because the two can differ: psf1 writes .psf and c
// writes .h. The options go to the batch run and to the one-file runs alike.
struct SameCase {
  const char* to;
  const char* ending;
  std::vector<std::string> options;
};

class BatchSameBytes : public ::testing::TestWithParam<SameCase> {};

// Converts all four inputs in one run, then each by itself into one/, and compares the files byte
// by byte. The batch must succeed first, or there would be nothing to compare.
TEST_P(BatchSameBytes, EveryOutputIsTheOneFileConversion) {
  const SameCase& c = GetParam();
  Inputs in;
  // An sfnt font records when it was made: both conversions give it one date.
  SourceDate date("1700000000");
  std::vector<std::string> options = c.options;
  options.insert(options.end(), {"--to", c.to, "--out-dir", "out"});
  const Outcome batch = in.Batch(options, in.names);
  ASSERT_EQ(batch.status, 0) << batch.err;
  std::vector<std::string> expected;
  fs::create_directory(in.dir.path / "one");
  for (std::size_t i = 0; i < in.names.size(); ++i) {
    const std::string name = in.stems[i] + "." + c.ending;
    expected.push_back(name);
    // The same name in another folder: C identifiers and font names come from it.
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--to", c.to, in.names[i], "one/" + name});
    const Outcome one = RunConvert(in.dir.path, args);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(ReadBytes(in.dir.path / "out" / name), ReadBytes(in.dir.path / "one" / name)) << name;
  }
  // The inputs' order is not alphabetical, so the expected names are sorted to match the folder
  // listing. Comparing the whole listing also catches files that should not be there.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderNames(in.dir.path / "out"), expected);
}

// The format's name becomes the end of the test's name, so each value of "to" must be unique here
// and made of characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(Formats, BatchSameBytes,
                         ::testing::Values(SameCase{"psf", "psf", {}}, SameCase{"psf1", "psf", {}},
                                           SameCase{"bdf", "bdf", {}}, SameCase{"yaff", "yaff", {}},
                                           SameCase{"set", "set", {"--range", "40-126"}},
                                           SameCase{"c", "h", {"--encoding", "latin1"}},
                                           SameCase{"png", "png", {"--grid"}},
                                           SameCase{"otb", "otb", {"--name", "Tegn Test"}}),
                         [](const ::testing::TestParamInfo<SameCase>& p) { return std::string(p.param.to); });

TEST(BatchOutputNames, TheInputsNameWithoutEndingAndGzipThenTheFormats) {
  const std::pair<const char*, const char*> cases[] = {
      {"fonts/Lat2-Terminus16.psf.gz", "Lat2-Terminus16.bdf"},
      {"a.b.yaff", "a.b.bdf"},
      {"/abs/dir/FONT.SET", "FONT.bdf"},
      {"noending", "noending.bdf"},
      {".hidden", ".hidden.bdf"},
      {"x.GZ", "x.bdf"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(convert::OutputNameOf(path, convert::Format::Bdf), name) << path;
  EXPECT_EQ(convert::OutputNameOf("a.bdf", convert::Format::Psf1), "a.psf");
  EXPECT_EQ(convert::OutputNameOf("a.bdf", convert::Format::CSource), "a.h");
}

// Status 64 stands for a wrong command line and 73 for an output folder that cannot be used.
struct RefusedCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* expect;  // the one line's text after "tegn-convert: "
};

class BatchRefused : public ::testing::TestWithParam<RefusedCase> {};

// Every case gets the same set of files, and the folders are compared before and after the run.
// The error text is compared whole, so a second complaint or a stray note fails the test too.
TEST_P(BatchRefused, OneLineAndNothingWritten) {
  const RefusedCase& c = GetParam();
  Inputs in;
  // Both files in other/ would share an output name with in/normal.bdf: one has the same name, the
  // other the same stem with a different ending.
  fs::create_directory(in.dir.path / "other");
  fs::copy_file(in.dir.path / "in/normal.bdf", in.dir.path / "other/normal.bdf");
  fs::copy_file(in.dir.path / "in/normal-copy.yaff", in.dir.path / "other/normal.yaff");
  WriteBytes(in.dir.path / "in/notes.txt", "not a font\n");
  WriteBytes(in.dir.path / "in/font.h", "/* a font */\n");
  // An output that is a link to one of the inputs.
  fs::create_directory(in.dir.path / "linked");
  // The target is relative to linked/, not to the working folder. Converting in/normal.bdf to set
  // would write linked/normal.set, and through the link that is the other input.
  fs::create_symlink("../in/8x8font.SET", in.dir.path / "linked/normal.set");
  // Each entry joins the folder, the name and the bytes, so a file added, removed or changed makes
  // the two snapshots differ.
  const auto before = [&] {
    std::vector<std::string> all;
    for (const char* folder : {"in", "out", "other", "linked"}) {
      for (const std::string& n : FolderNames(in.dir.path / folder))
        all.push_back(std::string(folder) + "/" + n + "=" + ReadBytes(in.dir.path / folder / n));
    }
    return all;
  };
  const std::vector<std::string> was = before();
  const Outcome o = RunConvert(in.dir.path, c.args);
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_EQ(o.err, std::string("tegn-convert: ") + c.expect + "\n");
  EXPECT_EQ(before(), was);
}

// The list is a static inside the function, built on the first call, so registering the tests does
// not depend on the order in which globals are initialised.
const std::vector<RefusedCase>& RefusedCases() {
  static const std::vector<RefusedCase> cases = {
      {"SameOutputName",
       {"--to", "psf", "--out-dir", "out", "in/normal.bdf", "in/8x8font.SET", "other/normal.bdf"},
       64,
       "in/normal.bdf and other/normal.bdf would both be written to out/normal.psf (see --help)"},
      {"SameNameOtherEnding",
       {"--to", "bdf", "--out-dir", "out/", "in/normal.bdf", "other/normal.yaff"},
       64,
       "in/normal.bdf and other/normal.yaff would both be written to out/normal.bdf (see --help)"},
      {"GivenTwice",
       {"--to", "yaff", "--out-dir", "out", "in/normal.bdf", "in/normal.bdf"},
       64,
       "in/normal.bdf is given twice (see --help)"},
      {"OutputIsTheInput",
       {"--to", "bdf", "--out-dir", "in", "in/8x8font.SET", "in/normal.bdf"},
       64,
       "in/normal.bdf is the input in/normal.bdf; converting would replace it (see --help)"},
      {"OutputLinksToAnInput",
       {"--to", "set", "--out-dir", "linked", "in/normal.bdf", "in/8x8font.SET"},
       64,
       "linked/normal.set is the input in/8x8font.SET; converting would replace it (see --help)"},
      {"NoSuchFolder",
       {"--to", "psf", "--out-dir", "nowhere", "in/normal.bdf"},
       73,
       "nowhere: no such folder (--out-dir names a folder that exists)"},
      {"FolderIsAFile",
       {"--to", "psf", "--out-dir", "in/normal.bdf", "in/8x8font.SET"},
       73,
       "in/normal.bdf: not a folder (--out-dir names a folder)"},
      {"StandardInput",
       {"--to", "psf", "--out-dir", "out", "in/normal.bdf", "-"},
       64,
       "standard input ('-') cannot be an input of --out-dir: its output has no name (see --help)"},
      {"UnknownFormat",
       {"--to", "psf", "--out-dir", "out", "in/normal.bdf", "in/notes.txt"},
       64,
       "cannot tell the format of 'in/notes.txt' from its name; give --from (see --help)"},
      {"InputOnlyWritten",
       {"--to", "psf", "--out-dir", "out", "in/font.h"},
       64,
       "in/font.h: C source can be written but not read (see --help)"},
      {"OutputOnlyRead",
       {"--to", "pcf", "--out-dir", "out", "in/normal.bdf"},
       64,
       "FreeType font can be read but not written (see --help)"},
      {"NoTo", {"--out-dir", "out", "in/normal.bdf"}, 64, "--out-dir needs --to FORMAT, the outputs' format (see --help)"},
      {"NoInputs", {"--to", "psf", "--out-dir", "out"}, 64, "--out-dir needs at least one input (see --help)"},
      {"WithInfo",
       {"--info", "--to", "psf", "--out-dir", "out", "in/normal.bdf"},
       64,
       "--info and --out-dir do not go together (see --help)"},
  };
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchRefused, ::testing::ValuesIn(RefusedCases()), CaseName());

// Bad data (65), a missing input (66) and a read-only output (73) among good
// inputs: each gets its line, the good ones are written, the status is the
// highest, and nothing is left behind.
TEST(Batch, EachInputOnItsOwnAndTheStatusIsTheHighest) {
  // The failing inputs stand between good ones, so a run that stopped at the first failure would
  // leave out system.yaff.
  Inputs in;
  WriteBytes(in.dir.path / "in/broken.bdf", "HELLO\n");
  // This is the name in/8x8font.SET converts to. Its old text shows afterwards whether the
  // read-only file was touched.
  WriteBytes(in.dir.path / "out/8x8font.yaff", "old");
  fs::permissions(in.dir.path / "out/8x8font.yaff", fs::perms::owner_read | fs::perms::group_read);
  const Outcome o = in.Batch({"--to", "yaff", "--out-dir", "out"},
                             {"in/normal.bdf", "in/broken.bdf", "in/missing.psf", "in/8x8font.SET", "in/system.psf.gz"});
  EXPECT_EQ(o.status, 73);
  // The errors come in the order of the inputs, whatever their status.
  EXPECT_EQ(Errors(o.err), (std::vector<std::string>{
                               "tegn-convert: in/broken.bdf:1: not a BDF font: expected STARTFONT, found 'HELLO'",
                               "tegn-convert: in/missing.psf: cannot open: No such file or directory",
                               "tegn-convert: out/8x8font.yaff: is read-only",
                           }));
  // The list has neither broken.yaff nor missing.yaff, so a failed input leaves no empty or
  // partial output.
  EXPECT_EQ(FolderNames(in.dir.path / "out"),
            (std::vector<std::string>{"8x8font.yaff", "normal.yaff", "system.yaff"}));
  EXPECT_EQ(ReadBytes(in.dir.path / "out/8x8font.yaff"), "old");
  EXPECT_EQ(ReadBack(in.dir.path / "out/normal.yaff").glyphs.size(), 96u);
  EXPECT_EQ(ReadBack(in.dir.path / "out/system.yaff").glyphs.size(), 256u);

  // Without the read-only file the missing input's 66 is the highest.
  const Outcome again = in.Batch({"--to", "yaff", "--out-dir", "out"}, {"in/broken.bdf", "in/missing.psf", "in/normal.bdf"});
  EXPECT_EQ(again.status, 66);
  EXPECT_EQ(Errors(again.err).size(), 2u) << again.err;
}

TEST(Batch, AFailedWriteIs74AndTheOthersAreWritten) {
  Inputs in;
  // One glyph of BDF is far below the limit; the 256 glyphs of the system font are not.
  WriteBytes(in.dir.path / "in/tiny.bdf",
             "STARTFONT 2.1\nFONT tiny\nSIZE 8 72 72\nFONTBOUNDINGBOX 8 2 0 0\n"
             "STARTPROPERTIES 2\nFONT_ASCENT 2\nFONT_DESCENT 0\nENDPROPERTIES\nCHARS 1\n"
             "STARTCHAR A\nENCODING 65\nDWIDTH 8 0\nBBX 8 2 0 0\nBITMAP\nFF\n81\nENDCHAR\nENDFONT\n");
  // The last argument, 2000, is the limit spoken of above. The font too large for it comes first,
  // so tiny.yaff shows that the run goes on after a failed write.
  const Outcome o = RunConvert(in.dir.path, {"--to", "yaff", "--out-dir", "out", "in/8x8font.SET", "in/tiny.bdf"}, 2000);
  EXPECT_EQ(o.status, 74);
  const std::vector<std::string> errors = Errors(o.err);
  ASSERT_EQ(errors.size(), 1u) << o.err;
  // Only the beginning is compared; the reason that follows is left open.
  EXPECT_EQ(errors[0].rfind("tegn-convert: out/8x8font.yaff: cannot write: ", 0), 0u) << errors[0];
  // The output that broke off must be gone, not left behind cut short.
  EXPECT_EQ(FolderNames(in.dir.path / "out"), std::vector<std::string>{"tiny.yaff"});
}

// More inputs than the outputs that wait for their sync at a time: every
// one written, nothing left behind.
TEST(Batch, ManyInputsAreAllWritten) {
  Inputs in;
  fs::create_directory(in.dir.path / "many");
  std::vector<std::string> inputs, expected;
  for (int i = 0; i < 150; ++i) {
    // Counting from 1000 gives f1000 to f1149, all of one length, so the order of creation is also
    // the sorted order and the expected names need no sorting.
    const std::string name = "f" + std::to_string(1000 + i);
    fs::copy_file(in.dir.path / "in/normal-copy.yaff", in.dir.path / "many" / (name + ".yaff"));
    inputs.push_back("many/" + name + ".yaff");
    expected.push_back(name + ".psf");
  }
  const Outcome o = in.Batch({"--to", "psf", "--out-dir", "out"}, inputs);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(FolderNames(in.dir.path / "out"), expected);
  // The one-file conversion supplies the reference; with no --to, the format has to come from the
  // ending .psf. All 150 inputs are copies of this one font, so one reference serves for every
  // output.
  ASSERT_EQ(RunConvert(in.dir.path, {"in/normal-copy.yaff", "one.psf"}).status, 0);
  const std::string one = ReadBytes(in.dir.path / "one.psf");
  // The first, the 65th and the last output stand for the rest; the listing above has already
  // shown that all 150 exist.
  for (const std::string& name : {expected.front(), expected[64], expected.back()}) {
    EXPECT_EQ(ReadBytes(in.dir.path / "out" / name), one) << name;
  }
}

TEST(Batch, NotesNameTheirFileAndAnExistingOutputIsReplaced) {
  Inputs in;
  WriteBytes(in.dir.path / "out/normal.bdf", "old");
  // Mode 0600 is narrower than the 0644 a new file commonly gets, so the check below can tell a
  // kept mode from a fresh one.
  fs::permissions(in.dir.path / "out/normal.bdf", fs::perms::owner_read | fs::perms::owner_write);
  const Outcome o = in.Batch({"--to", "bdf", "--out-dir", "out"}, {"in/normal.bdf", "in/system.psf.gz"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBack(in.dir.path / "out/normal.bdf").glyphs.size(), 96u);
  struct stat st {};
  ASSERT_EQ(::stat((in.dir.path / "out/normal.bdf").c_str(), &st), 0);
  // The mask leaves the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the replaced file's mode kept
  // The PSF font's baseline is a guess, and the note says which output it is about.
  ASSERT_FALSE(o.err.empty());
  // Every line has to be about system.bdf, so a note for normal.bdf, or one that names no output,
  // fails here.
  for (const std::string& line : Lines(o.err)) {
    EXPECT_EQ(line.rfind("tegn-convert: note: out/system.bdf: the baseline lies ", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace converttest
