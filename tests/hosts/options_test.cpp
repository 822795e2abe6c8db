// tegn's option table against what is written from it and about it: the usage
// text, and the manual page's option list, which is written by hand.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "hosts/core/options.h"
#include "tests/support/rig.h"

namespace {

// A roff line as a reader sees it: the macro's arguments in their fonts
// joined (.BI, .BR and the like alternate fonts without spaces, .B and .I
// take words), escapes for the minus sign and font changes taken out.
std::string RoffText(const std::string& line) {
  std::istringstream in(line);
  std::string macro;
  in >> macro;
  const bool alternating = macro.size() == 3;
  std::vector<std::string> args;
  for (char c; in >> std::ws && in.get(c);) {
    std::string arg;
    if (c == '"') {
      std::getline(in, arg, '"');
    } else {
      in.unget();
      in >> arg;
    }
    args.push_back(arg);
  }
  std::string text;
  for (const std::string& a : args) text += (alternating || text.empty() ? "" : " ") + a;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\-") == 0) {
      out += '-';
      ++i;
    } else if (text.compare(i, 2, "\\f") == 0) {
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The tags of the manual page's OPTIONS section: the line after each .TP.
std::vector<std::string> ManualOptionTags() {
  std::istringstream page(testsupport::ReadFile(std::string(TEGN_SOURCE_DIR) + "/docs/man/tegn.1"));
  std::vector<std::string> tags;
  bool inOptions = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SH", 0) == 0) inOptions = line == ".SH OPTIONS";
    if (inOptions && line == ".TP" && std::getline(page, line)) tags.push_back(RoffText(line));
  }
  return tags;
}

TEST(OptionTable, TheRoffReaderSeesTagsAsTheyPrint) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(.BI \-\-dump\-graphics " FILE")", "--dump-graphics FILE"},
      {R"(.BR \-h ", " \-\-help)", "-h, --help"},
      {R"(.BR \-\-resume " [" \fIN\fR "]")", "--resume [N]"},
      {R"(.B "\-\-resume list")", "--resume list"},
      {R"(.B \-\-vpc)", "--vpc"},
  };
  for (const auto& [roff, text] : cases) EXPECT_EQ(RoffText(roff), text) << roff;
}

TEST(OptionTable, TheManualPageListsEveryOptionInTheTablesOrderAndWords) {
  const std::vector<std::string> tags = ManualOptionTags();
  ASSERT_FALSE(tags.empty()) << "no OPTIONS section read";
  std::size_t at = 0;
  for (const hosts::OptionRow& row : hosts::OptionTable()) {
    const std::string tag = hosts::OptionTag(row);
    std::size_t found = at;
    while (found < tags.size() && tags[found] != tag) ++found;
    EXPECT_LT(found, tags.size()) << "the manual page has no entry '" << tag << "' after '"
                                  << (at > 0 ? tags[at - 1] : "") << "'";
    if (found < tags.size()) at = found + 1;
  }
}

TEST(OptionTable, EveryOptionTheManualPageListsIsInTheTable) {
  for (const std::string& tag : ManualOptionTags()) {
    const std::string first = tag.substr(0, tag.find_first_of(", "));
    bool known = false;
    for (const hosts::OptionRow& row : hosts::OptionTable()) known = known || row.name == first || row.alias == first;
    EXPECT_TRUE(known) << "the manual page lists '" << tag << "', which tegn does not take";
  }
}

TEST(OptionTable, TheUsageTextHasEveryRowWithEachLineOfItsAbout) {
  const std::string usage = hosts::UsageText();
  for (const hosts::OptionRow& row : hosts::OptionTable()) {
    const std::string tag = "\n  " + hosts::OptionTag(row);
    EXPECT_TRUE(usage.find(tag + " ") != std::string::npos || usage.find(tag + "\n") != std::string::npos) << row.name;
    std::istringstream about(row.about);
    for (std::string line; std::getline(about, line);)
      EXPECT_NE(usage.find("  " + line + "\n"), std::string::npos) << line;
    // The synopsis names each option but those given alone.
    EXPECT_EQ(usage.find("[" + std::string(row.name) + (row.value.empty() ? "]" : " ")) != std::string::npos, !row.alone)
        << row.name;
  }
}

TEST(OptionTable, AnAliasSetsWhatItsOptionSets) {
  const hosts::ParsedOptions shortForm = hosts::ParseOptions({"-h"});
  EXPECT_EQ(shortForm.error, "");
  EXPECT_TRUE(shortForm.options.help);
  EXPECT_EQ(hosts::ParseOptions({"--help=1"}).error, "--help takes no value");
}

}  // namespace
