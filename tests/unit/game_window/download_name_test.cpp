// The name the save dialog offers for the name a page suggests.

#include "game_window/download_name.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct Case {
  const char* name;
  std::string suggested;
  std::string expect;
};

const std::string kDefault(kDefaultDownloadName);
const std::string k300(300, 'a');

// 100 two-byte letters: 200 bytes exactly; one more and the cut must fall between letters.
std::string letters(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "é";
  return out;
}

std::string repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

const std::string kIdeographicSpace = "\xe3\x80\x80";
const std::string kZeroWidthSpace = "\xe2\x80\x8b";
const std::string kNoBreakSpace = "\xc2\xa0";

const Case kCases[] = {
    {"PlainName", "rapport.pdf", "rapport.pdf"},
    {"FrenchLetters", "compte rendu séance.txt", "compte rendu séance.txt"},
    {"ParentDirectoryAndHidden", "../.x", "x"},
    {"AbsolutePath", "/etc/passwd", "passwd"},
    {"BackslashPath", "C:\\Users\\elu\\motion.doc", "motion.doc"},
    {"TrailingSeparator", "dossier/", kDefault},
    {"LeadingDots", "...profile", "profile"},
    {"OnlyDots", "..", kDefault},
    {"LeadingSpaces", "  .bashrc", "bashrc"},
    {"TrailingSpaces", "vote.csv   ", "vote.csv"},
    {"Empty", "", kDefault},
    {"NulByte", std::string("a\0b.txt", 7), "a_b.txt"},
    {"Newline", "a\nb.txt", "a_b.txt"},
    {"Escape", "a\x1b[31mb.txt", "a_[31mb.txt"},
    {"Delete", "a\x7f" "b.txt", "a_b.txt"},
    {"C1Control", "a\xc2\x85" "b.txt", "a_b.txt"},
    {"C1Csi", "a\xc2\x9b" "b.txt", "a_b.txt"},
    {"RightToLeftOverride", "rapport\xe2\x80\xae" "fdp.exe", "rapport_fdp.exe"},
    {"RightToLeftIsolate", "a\xe2\x81\xa7" "b", "a_b"},
    {"ZeroWidthSpace", "a\xe2\x80\x8b" "b", "a_b"},
    {"ByteOrderMark", "\xef\xbb\xbf" "a.txt", "_a.txt"},
    {"LineSeparator", "a\xe2\x80\xa8" "b", "a_b"},
    {"InvalidByte", "a\xff" "b", "a_b"},
    {"TruncatedSequence", "a\xc3", "a_"},
    {"OverlongSlash", "a\xc0\xaf" "b", "a__b"},
    {"EncodedSurrogate", "a\xed\xa0\x80" "b", "a___b"},
    {"ControlBeforeDot", "\x01.hidden", "_.hidden"},
    {"OnlyControls", "\x01\x02", "_"},
    {"Emoji", "\xf0\x9f\x97\xb3 urne.txt", "\xf0\x9f\x97\xb3 urne.txt"},
    {"LongNameKeepsExtension", k300 + ".pdf", std::string(196, 'a') + ".pdf"},
    {"LongNameWithoutExtension", k300, std::string(200, 'a')},
    {"LongExtensionIsCut", "a." + k300, "a." + std::string(198, 'a')},
    {"LongNameExactlyAtBound", std::string(200, 'b'), std::string(200, 'b')},
    {"LongLettersCutBetweenLetters", letters(101), letters(100)},
    {"LongLettersOddBound", "x" + letters(100), "x" + letters(99)},
    {"LongLettersKeepExtension", letters(120) + ".txt", letters(98) + ".txt"},
    // Runs of blank or invisible characters cannot push the real extension out of sight.
    {"SpacesHideExtension", "facture.pdf" + std::string(60, ' ') + ".exe", "facture.pdf_.exe"},
    {"IdeographicSpacesHideExtension", "facture.pdf" + repeat(kIdeographicSpace, 40) + ".exe",
     "facture.pdf_.exe"},
    {"ZeroWidthRun", "a" + repeat(kZeroWidthSpace, 60) + ".exe", "a_.exe"},
    {"MixedBlankRun", "a " + kNoBreakSpace + kZeroWidthSpace + "\t.exe", "a_.exe"},
    {"TwoSpaces", "compte  rendu.txt", "compte_rendu.txt"},
    {"LoneNoBreakSpace", "compte" + kNoBreakSpace + "rendu.txt", "compte_rendu.txt"},
    {"HangulFillers", "a" + repeat("\xe3\x85\xa4", 30) + ".exe", "a_.exe"},
    {"BrailleBlanks", "a" + repeat("\xe2\xa0\x80", 30) + ".exe", "a_.exe"},
    {"TagCharacters", "a" + repeat("\xf3\xa0\x80\xa0", 30) + ".exe", "a_.exe"},
    {"SoftHyphens", "a" + repeat("\xc2\xad", 30) + ".exe", "a_.exe"},
    {"TrailingIdeographicSpaces", "vote.csv" + repeat(kIdeographicSpace, 5), "vote.csv"},
    {"LeadingNoBreakSpaces", repeat(kNoBreakSpace, 5) + "vote.csv", "vote.csv"},
    {"BlankRunBeforeLongExtension", std::string(300, 'a') + std::string(60, ' ') + ".exe",
     std::string(196, 'a') + ".exe"},
    {"HugeInputIsBounded", std::string(100000, 'z') + ".txt", std::string(200, 'z')},
};

class DownloadName : public ::testing::TestWithParam<Case> {};

TEST_P(DownloadName, IsMadeSafe) {
  const Case& c = GetParam();
  const std::string offered = safe_download_name(c.suggested);
  EXPECT_EQ(offered, c.expect);
  EXPECT_LE(offered.size(), kMaxDownloadNameBytes);
  EXPECT_EQ(offered.find('/'), std::string::npos);
  EXPECT_NE(offered.front(), '.');
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadName, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace orvane
