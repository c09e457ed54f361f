// The list of hidden download files: which entries count, and what a start removes.

#include "shell/partial_downloads.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/scratch_directory.h"

namespace orvane::shell {
namespace {

// Two layers are tested: string functions that touch no disk, and PartialDownloads working on real
// files under a scratch directory. The list file is the only state handed from one object to the
// next, so a test plays a killed run by noting paths, letting the object go, and sweeping with a
// second object on the same list. The order is note, optionally forget, then sweep in the later
// run.
struct NameCase {
  const char* name;
  const char* path;
  bool partial;
};

// A path counts when it is absolute and its file name is ".download-" plus exactly six letters or
// digits, with ".wkdownload" allowed after them. "a1B2c3" passes, while five or seven characters
// fail. "..aaaa" has the right length but the wrong characters, and the slash in "a1/2c3" makes
// the file name just "2c3".
const NameCase kNameCases[] = {
    {"HiddenFile", "/home/ana/Téléchargements/.download-a1B2c3", true},
    {"EngineFileBeside", "/home/ana/.download-a1B2c3.wkdownload", true},
    {"Relative", "home/.download-a1B2c3", false},
    {"Bare", ".download-a1B2c3", false},
    {"ShortRandomPart", "/home/ana/.download-a1B2c", false},
    {"LongRandomPart", "/home/ana/.download-a1B2c3d", false},
    {"PunctuationInRandomPart", "/home/ana/.download-a1/2c3", false},
    {"DotsInRandomPart", "/home/ana/.download-..aaaa", false},
    {"OtherHiddenFile", "/home/ana/.bashrc", false},
    {"ChosenName", "/home/ana/rapport.pdf", false},
    {"SuffixAlone", "/home/ana/rapport.wkdownload", false},
    {"FolderOnly", "/home/ana/", false},
    {"Empty", "", false},
};

class PartialName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PartialName, IsRecognised) {
  EXPECT_EQ(is_partial_download_path(GetParam().path), GetParam().partial);
}

INSTANTIATE_TEST_SUITE_P(Paths, PartialName, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PartialList, KeepsOnlyHiddenDownloadFiles) {
  // The input has a foreign path, an empty line and a last line without a newline. Three entries
  // must survive, in their original order.
  const auto paths = parse_partial_list(
      "/d/.download-aaaaaa\n/etc/passwd\n\n/d/.download-bbbbbb.wkdownload\n/d/.download-cccccc");
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/d/.download-aaaaaa", "/d/.download-bbbbbb.wkdownload",
                                      "/d/.download-cccccc"}));
  // Formatting and parsing must be inverses, or entries would be lost each time the list is
  // rewritten and read back.
  EXPECT_EQ(parse_partial_list(format_partial_list(paths)), paths);
}

class PartialDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::create_directories(root_ / "downloads");
  }

  std::filesystem::path make_file(const std::string& name) {
    const auto path = root_ / "downloads" / name;
    std::ofstream(path) << "partial";
    return path;
  }
  std::filesystem::path list() const { return root_ / "data" / "unfinished-downloads"; }

  testing::ScratchDirectory scratch_;
  // Initialised from scratch_, so it must stay declared after it: members are built in declaration
  // order.
  const std::filesystem::path root_ = scratch_.path();
};

TEST_F(PartialDownloadsTest, AStartRemovesWhatAKilledRunNoted) {
  const auto partial = make_file(".download-Kx81zQ");
  // This file is never noted. The sweep has to find it through the noted name beside it.
  const auto engine_file = make_file(".download-Kx81zQ.wkdownload");
  // "notes" is five characters, so the name does not match the pattern, and it is not in the list
  // either.
  const auto unrelated = make_file(".download-notes");
  const auto finished = make_file(".download-Fin1sh");
  {
    // The inner scope ends this object before the next one reads the list. Its destructor must
    // leave the list in place, which the assertion after the block confirms.
    PartialDownloads killed(list());
    killed.note(partial.string());
    killed.note(finished.string());
    killed.forget(finished.string());
    // The process dies here: nothing else happens to the list.
  }
  ASSERT_TRUE(std::filesystem::exists(list()));

  PartialDownloads next(list());
  next.sweep();
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_FALSE(std::filesystem::exists(engine_file));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
  EXPECT_TRUE(std::filesystem::exists(finished));  // forgotten: its transfer had ended
  EXPECT_FALSE(std::filesystem::exists(list()));
}

TEST_F(PartialDownloadsTest, ALinkOrAFolderOfThatNameIsLeftAlone) {
  const auto target = make_file("keep.txt");
  const auto link = root_ / "downloads" / ".download-Link01";
  std::filesystem::create_symlink(target, link);
  const auto folder = root_ / "downloads" / ".download-Dir001";
  std::filesystem::create_directory(folder);
  // Written directly, without note(), so that the sweep itself has to judge these entries. Both
  // names fit the six-character pattern, which leaves the file type as the reason to spare them.
  std::ofstream(list()) << link.string() << "\n" << folder.string() << "\n";

  PartialDownloads(list()).sweep();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(PartialDownloadsTest, AnEntryInAMissingFolderWaitsForIt) {
  const auto away = root_ / "stick" / ".download-Away01";
  {
    PartialDownloads killed(list());
    killed.note(away.string());
  }
  // SetUp makes no "stick" folder, so the file cannot be looked for yet. The entry must outlive
  // this sweep, or the second one would have nothing to remove.
  PartialDownloads(list()).sweep();
  ASSERT_TRUE(std::filesystem::exists(list()));

  std::filesystem::create_directories(away.parent_path());
  std::ofstream(away) << "partial";
  PartialDownloads(list()).sweep();
  EXPECT_FALSE(std::filesystem::exists(away));
  EXPECT_FALSE(std::filesystem::exists(list()));
}

TEST_F(PartialDownloadsTest, TheListIsPrivate) {
  PartialDownloads partials(list());
  partials.note((root_ / "downloads" / ".download-Priv01").string());
  // Masking with perms::all leaves the nine access bits and the set-id and sticky bits, so the
  // mode must be exactly 0600.
  EXPECT_EQ(std::filesystem::status(list()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace orvane::shell
